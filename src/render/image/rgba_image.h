// The pixel types of the image library: premultiplied RGBA8 and 8-bit grey images, views on
// pixels owned elsewhere, and the size limits every decoded or created image must keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/error.h"
#include "render/image/pixel_bytes.h"

namespace vt {

// A decoded or created image never exceeds these, so a hostile file cannot ask for gigabytes.
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 28;

// Fails with "image too large: {w}x{h} ..." beyond the limits and "image has no pixels" at 0.
Status check_image_size(std::uint64_t width, std::uint64_t height);

// Premultiplied RGBA8, row-major, rows packed (stride = width * 4).
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelBytes pixels;

  RgbaImage() = default;
  // All bytes 0 (fully transparent), cleared in parallel bands when large. The caller keeps
  // within the size limits.
  RgbaImage(std::uint32_t w, std::uint32_t h);
  // Bytes left as they are, for a maker that writes every one of them.
  static RgbaImage uninitialised(std::uint32_t w, std::uint32_t h);

  std::size_t stride() const { return std::size_t{width} * 4; }
  bool empty() const { return width == 0 || height == 0; }
  std::uint8_t* row(std::uint32_t y) { return pixels.data() + y * stride(); }
  const std::uint8_t* row(std::uint32_t y) const { return pixels.data() + y * stride(); }
};

// One byte per pixel, row-major, rows packed (masks, shadow grids).
struct GreyImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelBytes pixels;

  GreyImage() = default;
  // All bytes 0, cleared in parallel bands when large.
  GreyImage(std::uint32_t w, std::uint32_t h);
  // Bytes left as they are, for a maker that writes every one of them.
  static GreyImage uninitialised(std::uint32_t w, std::uint32_t h);
};

// A read-only window on RGBA8 pixels owned by someone else: a whole image, a crop of one, or a
// finished picture's bytes. `stride` is in bytes and may exceed width * 4.
struct RgbaView {
  const std::uint8_t* data = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride = 0;

  const std::uint8_t* row(std::uint32_t y) const { return data + y * stride; }
};

inline RgbaView view_of(const RgbaImage& image) {
  return {image.pixels.data(), image.width, image.height, image.stride()};
}

// Packed RGBA8 bytes such as a finished picture's (width * height * 4 of them).
inline RgbaView view_of_packed(const std::uint8_t* data, std::uint32_t width,
                               std::uint32_t height) {
  return {data, width, height, std::size_t{width} * 4};
}

// The rectangle (x, y, w, h) of a view, clipped to it; empty when nothing is left.
RgbaView sub_view(const RgbaView& view, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                  std::uint32_t h);

// A packed copy of the view's pixels.
RgbaImage copy_image(const RgbaView& view);

// Straight alpha to premultiplied, in place, rounding to nearest (255 stays as it is).
void premultiply_rgba(std::uint8_t* pixels, std::size_t pixel_count);

}  // namespace vt
