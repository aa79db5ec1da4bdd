// Coverage of shaped text on axis-aligned, unrotated axes, put together from masks of single
// glyphs that each thread keeps once drawn (glyph origins on a 1/16-pixel grid), so that a
// glyph is rasterised once and not at every text element.
#pragma once

#include "render/svg/outline_raster.h"
#include "render/text/text_shaper.h"

namespace vt {

// The coverage of the text whose baseline origin lies at device (x, y), scaled by `scale`
// (device pixels per user unit), inside clip. Overlapping glyphs cover as their union does.
Mask text_mask(const ShapedText& text, double x, double y, double scale, const IntRect& clip);

}  // namespace vt
