// Resampling premultiplied RGBA8 images with stb_image_resize.
#pragma once

#include <cstdint>

#include "base/error.h"
#include "render/image/rgba_image.h"

namespace vt {

enum class ResizeFilter : std::uint8_t {
  Triangle,    // linear (tent): previews, the frosted-glass copies
  CatmullRom,  // sharp cubic: reducing photos
};

// Resizes the view to width x height (either direction). Fails on an empty source, a zero target
// or a target beyond the size limits.
Result<RgbaImage> resize_image(const RgbaView& source, std::uint32_t width, std::uint32_t height,
                               ResizeFilter filter);

}  // namespace vt
