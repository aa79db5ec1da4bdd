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

// Large resizes run in bands on several threads; the result must equal one call over the
// whole picture (no seams between bands).
TEST(Resize, BandsMatchOneWholeResize) {
  const RgbaImage src = test::photo_like(1600, 1000);
  for (auto [w, h, f] : {std::tuple{1280u, 800u, STBIR_FILTER_CATMULLROM},
                         {2400u, 1500u, STBIR_FILTER_TRIANGLE},
                         {400u, 250u, STBIR_FILTER_TRIANGLE}}) {
    auto ours = resize_image(
        view_of(src), w, h,
        f == STBIR_FILTER_TRIANGLE ? ResizeFilter::Triangle : ResizeFilter::CatmullRom);
    ASSERT_TRUE(ours);
    RgbaImage whole(w, h);
    ASSERT_TRUE(stbir_resize(src.pixels.data(), 1600, 1000, 1600 * 4, whole.pixels.data(),
                             static_cast<int>(w), static_cast<int>(h), static_cast<int>(w * 4),
                             STBIR_TYPE_UINT8, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED,
                             STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, f, f, STBIR_COLORSPACE_LINEAR,
                             nullptr));
    int worst = 0;
    for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
      worst = std::max(worst, std::abs(int{whole.pixels[i]} - int{ours->pixels[i]}));
    }
    EXPECT_LE(worst, 1) << w << "x" << h;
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
