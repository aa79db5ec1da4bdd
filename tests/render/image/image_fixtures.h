// Small encoded images made in memory with the reference libraries, so the tests need no files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <webp/encode.h>

#include "render/image/rgba_image.h"

namespace vt::test {

// A smooth picture with some texture, like a photo: gradients plus a little hashed noise.
inline RgbaImage photo_like(std::uint32_t w, std::uint32_t h, std::uint32_t seed = 1) {
  RgbaImage img(w, h);
  std::uint32_t s = seed * 2654435761u + 1;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      s ^= s << 13, s ^= s >> 17, s ^= s << 5;
      const int n = static_cast<int>(s & 7) - 4;
      std::uint8_t* p = img.row(y) + std::size_t{x} * 4;
      p[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255 * x / w) + n, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255 * y / h) + n, 0, 255));
      p[2] =
          static_cast<std::uint8_t>(std::clamp(128 + static_cast<int>((x ^ y) & 31) + n, 0, 255));
      p[3] = 255;
    }
  }
  return img;
}

// Baseline JPEG of straight RGB (alpha ignored) or grey samples.
inline std::vector<std::uint8_t> make_jpeg(const RgbaImage& img, bool grey = false,
                                           int quality = 95) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = img.width;
  c.image_height = img.height;
  c.input_components = grey ? 1 : 4;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_RGBA;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(img.stride());
  while (c.next_scanline < c.image_height) {
    const std::uint8_t* src = img.row(c.next_scanline);
    if (grey) {
      for (std::uint32_t x = 0; x < img.width; ++x) row[x] = src[x * 4];
    } else {
      std::memcpy(row.data(), src, img.stride());
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// PNG of straight-alpha RGBA pixels, written by libpng.
inline std::vector<std::uint8_t> make_png(const std::uint8_t* rgba, std::uint32_t w,
                                          std::uint32_t h) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = w;
  png.height = h;
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, rgba, 0, nullptr);
  std::vector<std::uint8_t> bytes(size);
  png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba, 0, nullptr);
  bytes.resize(size);
  return bytes;
}

// Lossless WebP of straight-alpha RGBA pixels.
inline std::vector<std::uint8_t> make_webp(const std::uint8_t* rgba, std::uint32_t w,
                                           std::uint32_t h) {
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba, static_cast<int>(w), static_cast<int>(h),
                                                  static_cast<int>(w * 4), &out);
  std::vector<std::uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

}  // namespace vt::test
