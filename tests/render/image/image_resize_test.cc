#include "render/image/image_resize.h"

#include <gtest/gtest.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include "image_fixtures.h"

namespace vt {
namespace {

TEST(Resize, FlatColourStaysFlatWithBothFilters) {
  RgbaImage src(37, 23);
  for (std::size_t i = 0; i < src.pixels.size(); i += 4) {
    src.pixels[i] = 60, src.pixels[i + 1] = 30, src.pixels[i + 2] = 90, src.pixels[i + 3] = 128;
  }
  for (ResizeFilter f : {ResizeFilter::Triangle, ResizeFilter::CatmullRom}) {
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{9, 5}, {100, 70}, {37, 1}}) {
      auto out = resize_image(view_of(src), w, h, f);
      ASSERT_TRUE(out) << out.error().full();
      ASSERT_EQ(out->width, w);
      ASSERT_EQ(out->height, h);
      for (std::size_t i = 0; i < out->pixels.size(); i += 4) {
        ASSERT_EQ(out->pixels[i], 60);
        ASSERT_EQ(out->pixels[i + 1], 30);
        ASSERT_EQ(out->pixels[i + 2], 90);
        ASSERT_EQ(out->pixels[i + 3], 128);
      }
    }
  }
}

// Halving with the triangle filter averages neighbours; Catmull-Rom keeps an edge sharper than
// the triangle does and its overshoot is clamped to 0..255.
TEST(Resize, FilterShapesOnAnEdge) {
  RgbaImage edge(16, 1);
  for (std::uint32_t x = 0; x < 16; ++x) {
    const std::uint8_t v = x < 8 ? 0 : 255;
    std::uint8_t* p = edge.row(0) + x * 4;
    p[0] = p[1] = p[2] = v;
    p[3] = 255;
  }
  auto tri = resize_image(view_of(edge), 32, 1, ResizeFilter::Triangle);
  auto cr = resize_image(view_of(edge), 32, 1, ResizeFilter::CatmullRom);
  ASSERT_TRUE(tri && cr);
  // Just left of the edge the cubic rings below 0 (clamped), the tent is already rising.
  EXPECT_EQ(cr->pixels[14 * 4], 0);
  EXPECT_GT(tri->pixels[15 * 4], cr->pixels[15 * 4]);
  for (std::uint32_t x = 0; x < 32; ++x) {
    EXPECT_EQ(tri->pixels[x * 4], 255 - tri->pixels[(31 - x) * 4]) << x;  // symmetric
  }
  auto half = resize_image(view_of(edge), 8, 1, ResizeFilter::Triangle);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->pixels[0], 0);
  EXPECT_EQ(half->pixels[7 * 4], 255);
  EXPECT_GT(half->pixels[4 * 4], 100);
  EXPECT_LT(half->pixels[3 * 4], 155);
}

// The resampler is our own fixed-point one; it must give stb_image_resize's pixels within one
// level, on smooth pictures and on noise, reducing (by a little, as for a photo, and to a quarter,
// as for the frost) and enlarging, in bands on several threads without seams.
TEST(Resize, MatchesStbImageResizeWithinOneLevel) {
  RgbaImage noise(641, 401);  // rows of no whole number of 16-byte blocks
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < noise.pixels.size(); ++i) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    noise.pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(state >> 24);
  }
  const RgbaImage photo = test::photo_like(1600, 1000);
  struct Case {
    const RgbaImage* src;
    std::uint32_t w, h;
    stbir_filter f;
  };
  const Case cases[] = {
      {&photo, 1280, 800, STBIR_FILTER_CATMULLROM}, {&photo, 941, 589, STBIR_FILTER_CATMULLROM},
      {&photo, 2400, 1500, STBIR_FILTER_TRIANGLE},  {&photo, 400, 250, STBIR_FILTER_TRIANGLE},
      {&noise, 377, 233, STBIR_FILTER_CATMULLROM},  {&noise, 160, 100, STBIR_FILTER_TRIANGLE},
      {&noise, 1003, 640, STBIR_FILTER_TRIANGLE},   {&noise, 641, 1, STBIR_FILTER_CATMULLROM},
  };
  for (const Case& c : cases) {
    const RgbaImage& src = *c.src;
    auto ours = resize_image(
        view_of(src), c.w, c.h,
        c.f == STBIR_FILTER_TRIANGLE ? ResizeFilter::Triangle : ResizeFilter::CatmullRom);
    ASSERT_TRUE(ours);
    RgbaImage whole(c.w, c.h);
    ASSERT_TRUE(stbir_resize(src.pixels.data(), static_cast<int>(src.width),
                             static_cast<int>(src.height), static_cast<int>(src.stride()),
                             whole.pixels.data(), static_cast<int>(c.w), static_cast<int>(c.h),
                             static_cast<int>(c.w * 4), STBIR_TYPE_UINT8, 4, 3,
                             STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                             c.f, c.f, STBIR_COLORSPACE_LINEAR, nullptr));
    int worst = 0;
    for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
      worst = std::max(worst, std::abs(int{whole.pixels[i]} - int{ours->pixels[i]}));
    }
    EXPECT_LE(worst, 1) << src.width << "x" << src.height << " to " << c.w << "x" << c.h;
  }
}

TEST(Resize, BadSizesAreErrors) {
  const RgbaImage src = test::photo_like(4, 4);
  EXPECT_FALSE(resize_image(view_of(src), 0, 4, ResizeFilter::Triangle));
  EXPECT_FALSE(resize_image(view_of(src), 20000, 4, ResizeFilter::Triangle));
  EXPECT_FALSE(resize_image(RgbaView{}, 4, 4, ResizeFilter::Triangle));
}

}  // namespace
}  // namespace vt
