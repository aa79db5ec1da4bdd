// A fast approximation of a Gaussian blur: three box blurs in each direction, each with fractional
// end weights so their variance matches sigma^2, with the edges clamped. Cost does not grow with
// sigma.
#pragma once

#include "render/image/rgba_image.h"

namespace vt {

// Blurs in place; a sigma below 0.5 or an empty image leaves it unchanged.
void fast_gaussian_blur(GreyImage& image, float sigma);
void fast_gaussian_blur(RgbaImage& image, float sigma);

}  // namespace vt
