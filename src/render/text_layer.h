// Drawing one text layer over the picture: the text rasterised on its own, the two soft shadows
// its glyphs cast, then the text itself.
#pragma once

#include <string_view>

#include "base/error.h"
#include "render/image/rgba_image.h"

namespace vt {

class FontContext;

// Draws the layer body (elements inside the scale group of a layer document at scale s) over the
// buffer. With shadow_opacity above 0 the text first casts two shadows: one 2 s down, blurred at
// 11 s, and one s down, blurred at 1.5 s and 0.12 darker. A body that does not parse is
// "svg: {}" and nothing is drawn.
Status draw_text_layer(RgbaImage& buffer, std::string_view body, float s, float shadow_opacity,
                       const FontContext& fonts);

}  // namespace vt
