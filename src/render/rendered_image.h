// A finished picture: 8-bit sRGB RGBA, row-major, rows packed, alpha 255 throughout.
#pragma once

#include <cstdint>

#include "render/image/pixel_bytes.h"

namespace vt {

struct RenderedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelBytes pixels;  // width * height * 4 bytes
};

}  // namespace vt
