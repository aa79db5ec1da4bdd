// The footer lines at the bottom right: the photo credit and the made-with line with the sign.
#pragma once

#include <optional>
#include <string_view>

#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

// The product's web address that ends the made-with line.
inline constexpr std::string_view kProductWebAddress = "vistane.app";

// Without an ink colour the lines are white and go into text_a_svg; with one (the poster's) into
// layer2_svg. Records a "credit" and a "made" block for each line written.
void write_footer_lines(ComposedLayers& layers, const Scene& scene, const ComposeFrame& frame,
                        const FontContext& fonts, std::optional<std::string_view> ink,
                        bool allow_credit);

}  // namespace vt
