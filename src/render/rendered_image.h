// A finished picture: 8-bit sRGB RGBA, row-major, rows packed, alpha 255 throughout.
#pragma once

#include <cstdint>
#include <vector>

namespace vt {

struct RenderedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

}  // namespace vt
