#include "render/image/png_encode.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <set>

#include "image_fixtures.h"
#include "render/image/image_decode.h"

namespace vt {
namespace {

// Decodes with libpng's own reader, which checks every chunk's CRC and the zlib stream's
// checksum, and returns straight RGBA.
std::vector<std::uint8_t> libpng_decode(const std::vector<std::uint8_t>& bytes, std::uint32_t* w,
                                        std::uint32_t* h) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) << png.message;
  png.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(png));
  EXPECT_TRUE(png_image_finish_read(&png, nullptr, out.data(), 0, nullptr)) << png.message;
  *w = png.width;
  *h = png.height;
  return out;
}

// The filter type byte of every row, from the inflated image data.
std::set<int> filter_types(const std::vector<std::uint8_t>& png, std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> z;
  for (std::size_t p = 8; p + 12 <= png.size();) {
    const std::uint32_t len = std::uint32_t{png[p]} << 24 | std::uint32_t{png[p + 1]} << 16 |
                              std::uint32_t{png[p + 2]} << 8 | png[p + 3];
    if (std::memcmp(&png[p + 4], "IDAT", 4) == 0) {
      z.insert(z.end(), png.begin() + static_cast<std::ptrdiff_t>(p + 8),
               png.begin() + static_cast<std::ptrdiff_t>(p + 8 + len));
    }
    p += 12 + len;
  }
  const std::size_t row = std::size_t{w} * 4 + 1;
  std::vector<std::uint8_t> raw(row * h);
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, z.data(), z.size()), Z_OK);
  std::set<int> types;
  for (std::uint32_t y = 0; y < h; ++y) types.insert(raw[y * row]);
  return types;
}

// Sizes from one pixel to many bands (several threads, each band its own deflate segment), rows
// whose length is and is not a multiple of 8 bytes, and every filter type in use.
TEST(PngEncode, OpaqueRoundTripIsExact) {
  std::set<int> used;
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1},    {3, 17},     {17, 3},
                                                           {640, 15}, {1000, 300}, {257, 1031}};
  for (auto [w, h] : sizes) {
    const RgbaImage src = test::photo_like(w, h, w + h);
    auto bytes = encode_png(view_of(src));
    ASSERT_TRUE(bytes) << bytes.error().full();
    std::uint32_t dw = 0, dh = 0;
    const auto pixels = libpng_decode(*bytes, &dw, &dh);
    ASSERT_EQ(dw, w);
    ASSERT_EQ(dh, h);
    ASSERT_TRUE(std::equal(pixels.begin(), pixels.end(), src.pixels.begin(), src.pixels.end()))
        << w << "x" << h;
    for (int t : filter_types(*bytes, w, h)) used.insert(t);
    // The header says 8-bit RGBA.
    ASSERT_GE(bytes->size(), 33u);
    EXPECT_EQ((*bytes)[24], 8);
    EXPECT_EQ((*bytes)[25], 6);
  }
  // Rows that favour None (noise), Sub (a ramp across) and Up (a ramp down).
  RgbaImage mixed(96, 48);
  std::uint32_t s = 7;
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 0; x < 96; ++x) {
      std::uint8_t* p = mixed.row(y) + x * 4;
      s ^= s << 13, s ^= s >> 17, s ^= s << 5;
      const auto v = static_cast<std::uint8_t>(y < 16 ? s : y < 32 ? x * 5 + (s & 1) * 64 : y * 5);
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  auto bytes = encode_png(view_of(mixed));
  ASSERT_TRUE(bytes);
  auto back = decode_image(*bytes, ImageFormat::Png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, mixed.pixels);
  for (int t : filter_types(*bytes, 96, 48)) used.insert(t);
  EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3, 4}));
}

// PNG keeps straight alpha: premultiplied pixels are divided out on the way in and come back as
// they were through our premultiplying decoder.
TEST(PngEncode, TransparentPixelsAreStoredStraight) {
  RgbaImage src(4, 40);
  for (std::uint32_t y = 0; y < src.height; ++y) {
    for (std::uint32_t x = 0; x < src.width; ++x) {
      std::uint8_t* p = src.row(y) + x * 4;
      const std::uint8_t a = static_cast<std::uint8_t>((y * 4 + x) * 255 / 159);
      p[0] = a, p[1] = static_cast<std::uint8_t>(a / 2), p[2] = static_cast<std::uint8_t>(a / 3);
      p[3] = a;
    }
  }
  auto bytes = encode_png(view_of(src));
  ASSERT_TRUE(bytes);
  std::uint32_t w = 0, h = 0;
  const auto straight = libpng_decode(*bytes, &w, &h);
  // Row 20, pixel 0: alpha 128, premultiplied red 128 is straight 255.
  EXPECT_EQ(straight[(20 * 4) * 4 + 0], 255);
  EXPECT_EQ(straight[(20 * 4) * 4 + 3], 128);
  auto back = decode_image(*bytes, ImageFormat::Png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, src.pixels);
}

// A sub-view with a stride wider than its rows encodes only its own pixels.
TEST(PngEncode, ViewsWithPaddedRows) {
  const RgbaImage big = test::photo_like(50, 40);
  const RgbaView part = sub_view(view_of(big), 10, 5, 20, 30);
  auto bytes = encode_png(part);
  ASSERT_TRUE(bytes);
  auto back = decode_image(*bytes, ImageFormat::Png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, copy_image(part).pixels);
}

std::size_t libpng_size(const RgbaImage& img) { return test::libpng_encode(img).size(); }

// The sampled filter choice, the split into bands and the fast compressor cost little: within
// 10 % of libpng's size on a textured picture and a gradient. A flat picture shrinks to half a
// percent of its bytes either way; there the compressor's long matches cost up to a third more.
TEST(PngEncode, CompressesAboutAsWellAsLibpng) {
  RgbaImage flat(1200, 700), gradient(1200, 700);
  for (std::uint32_t y = 0; y < 700; ++y) {
    for (std::uint32_t x = 0; x < 1200; ++x) {
      std::uint8_t* f = flat.row(y) + x * 4;
      f[0] = 20, f[1] = 22, f[2] = 36, f[3] = 255;
      std::uint8_t* g = gradient.row(y) + x * 4;
      g[0] = static_cast<std::uint8_t>(x * y / 3300), g[1] = static_cast<std::uint8_t>(x / 5);
      g[2] = static_cast<std::uint8_t>(y / 3), g[3] = 255;
    }
  }
  for (const RgbaImage* img : {&flat, &gradient}) {
    auto bytes = encode_png(view_of(*img));
    ASSERT_TRUE(bytes);
    const double limit = img == &flat ? 1.3 : 1.1;
    EXPECT_LT(static_cast<double>(bytes->size()), limit * static_cast<double>(libpng_size(*img)))
        << (img == &flat ? "flat" : "gradient");
    auto back = decode_image(*bytes, ImageFormat::Png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, img->pixels);
  }
  const RgbaImage photo = test::photo_like(1200, 700);
  auto bytes = encode_png(view_of(photo));
  ASSERT_TRUE(bytes);
  EXPECT_LT(static_cast<double>(bytes->size()), 1.1 * static_cast<double>(libpng_size(photo)));
}

TEST(PngEncode, SinkErrorStopsTheEncoding) {
  // In the header, and among the bands of a picture large enough to be written while it is
  // still being compressed: the sink is never called again after its error.
  const RgbaImage small = test::photo_like(64, 64);
  const RgbaImage large = test::photo_like(700, 900);
  for (const auto& [src, failing] :
       {std::pair{&small, 3}, std::pair{&large, 3}, std::pair{&large, 20}, std::pair{&large, 41}}) {
    std::atomic<int> calls = 0;
    auto status = encode_png(view_of(*src), [&](std::span<const std::uint8_t>) -> Status {
      if (++calls == failing) return fail("disk full");
      return {};
    });
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().full(), "disk full");
    EXPECT_EQ(calls.load(), failing);
  }
}

TEST(PngEncode, EmptyImageIsAnError) {
  EXPECT_EQ(encode_png(RgbaView{}).error().full(), "png: the image is empty");
}

}  // namespace
}  // namespace vt
