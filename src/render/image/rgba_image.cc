#include "render/image/rgba_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "render/image/parallel_bands.h"

namespace vt {

Status check_image_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return fail("image has no pixels");
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
    return failf("image too large: {}x{} (at most {} pixels a side and {} pixels in all)", width,
                 height, kMaxImageSide, kMaxImagePixels);
  }
  return {};
}

RgbaView sub_view(const RgbaView& view, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                  std::uint32_t h) {
  if (x >= view.width || y >= view.height) return {view.data, 0, 0, view.stride};
  w = std::min(w, view.width - x);
  h = std::min(h, view.height - y);
  return {view.data + y * view.stride + std::size_t{x} * 4, w, h, view.stride};
}

namespace {

// Zeroes a fresh store in bands of at least band_bytes, at most max_bands of them: its pages are
// first touched on every core, not all on one.
void clear_in_bands(PixelBytes& pixels, std::size_t band_bytes, std::size_t max_bands) {
  const std::size_t size = pixels.size();
  const std::size_t bands = std::clamp<std::size_t>(size / band_bytes, 1, max_bands);
  run_bands(bands, [&](std::size_t b) {
    const std::size_t from = size * b / bands, to = size * (b + 1) / bands;
    std::memset(pixels.data() + from, 0, to - from);
  });
}

}  // namespace

RgbaImage::RgbaImage(std::uint32_t w, std::uint32_t h) : RgbaImage(uninitialised(w, h)) {
  // Cleared in bands of at least 2 MiB (a large page): a fresh picture's pages are touched on
  // every core, which on some machines costs more than the clearing.
  clear_in_bands(pixels, std::size_t{2} << 20, SIZE_MAX);
}

RgbaImage RgbaImage::uninitialised(std::uint32_t w, std::uint32_t h) {
  RgbaImage image;
  image.width = w;
  image.height = h;
  image.pixels = PixelBytes(std::size_t{w} * h * 4);
  return image;
}

GreyImage::GreyImage(std::uint32_t w, std::uint32_t h) : GreyImage(uninitialised(w, h)) {
  // Masks are mostly a few megabytes from the heap, in small pages: bands as small as any other
  // banded pass takes. A store mapped in large pages is cleared a large page at a time.
  const std::size_t band =
      pixels.size() >= kOwnMappingBytes ? std::size_t{2} << 20 : std::size_t{256} << 10;
  clear_in_bands(pixels, band, 2 * image_worker_count());
}

GreyImage GreyImage::uninitialised(std::uint32_t w, std::uint32_t h) {
  GreyImage image;
  image.width = w;
  image.height = h;
  image.pixels = PixelBytes(std::size_t{w} * h);
  return image;
}

RgbaImage copy_image(const RgbaView& view) {
  RgbaImage out = RgbaImage::uninitialised(view.width, view.height);
  for (std::uint32_t y = 0; y < view.height; ++y) {
    std::memcpy(out.row(y), view.row(y), out.stride());
  }
  return out;
}

void premultiply_rgba(std::uint8_t* p, std::size_t pixel_count) {
  for (std::size_t i = 0; i < pixel_count; ++i, p += 4) {
    const unsigned a = p[3];
    if (a == 255) continue;
    // (c * a + 127) / 255, exact for 8-bit values.
    for (int c = 0; c < 3; ++c) {
      const unsigned t = p[c] * a + 128;
      p[c] = static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
    }
  }
}

}  // namespace vt
