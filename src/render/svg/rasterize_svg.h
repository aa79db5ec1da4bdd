// The one entry the render pipeline draws its SVG layers through.
#pragma once

#include <string_view>

#include "base/error.h"
#include "render/image/rgba_image.h"
#include "render/svg/svg_document.h"
#include "render/text/font_context.h"

namespace vt {

// The shared font database and the default family "Inter".
SvgParseOptions svg_parse_options(const FontContext& fonts);

// Parses the whole text as one document and draws it into the premultiplied target with the
// identity transform. A document that does not parse is "svg: {}" with the reader's message.
Status rasterize_svg(std::string_view svg, RgbaImage& target, const FontContext& fonts);

}  // namespace vt
