// Small encoded images made in memory with the reference libraries, so the tests need no files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Baseline JPEG of packed samples with `components` bytes a pixel in the given colour space.
inline std::vector<std::uint8_t> make_jpeg_samples(const std::uint8_t* samples, std::uint32_t w,
                                                   std::uint32_t h, int components,
                                                   J_COLOR_SPACE space, int quality = 95,
                                                   bool progressive = false,
                                                   unsigned restart_mcus = 0) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  c.restart_interval = restart_mcus;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = const_cast<JSAMPROW>(samples + std::size_t{c.next_scanline} * w * components);
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// Baseline JPEG of the image's RGB (alpha ignored), or of its red channel as grey.
inline std::vector<std::uint8_t> make_jpeg(const RgbaImage& img, bool grey = false) {
  if (!grey) return make_jpeg_samples(img.pixels.data(), img.width, img.height, 4, JCS_EXT_RGBA);
  std::vector<std::uint8_t> g(std::size_t{img.width} * img.height);
  for (std::size_t i = 0; i < g.size(); ++i) g[i] = img.pixels[i * 4];
  return make_jpeg_samples(g.data(), img.width, img.height, 1, JCS_GRAYSCALE);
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

// libpng's own writer at zlib level 1 with all filters adaptive: the reference to measure ours
// against.
inline std::vector<std::uint8_t> libpng_encode(const RgbaImage& img) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < img.height; ++y) png_write_row(png, img.row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace vt::test
