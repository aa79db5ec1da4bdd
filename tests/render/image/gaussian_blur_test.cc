#include "render/image/gaussian_blur.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vt {
namespace {

// A vertical black/white edge blurred with sigma s must follow the Gaussian's integral
// 255 * Phi((x + 0.5 - edge) / s), within what three boxes and 8-bit rounding allow.
TEST(GaussianBlur, EdgeFollowsTheGaussianProfile) {
  for (float sigma : {1.0f, 2.0f, 5.625f, 12.0f, 40.0f}) {
    const std::uint32_t w = 400, h = 3, edge = 200;
    GreyImage img(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = edge; x < w; ++x) img.pixels[y * w + x] = 255;
    }
    fast_gaussian_blur(img, sigma);
    double worst = 0;
    for (std::uint32_t x = 0; x < w; ++x) {
      const double t = (x + 0.5 - edge) / sigma;
      const double expected = 255 * 0.5 * std::erfc(-t / std::sqrt(2.0));
      for (std::uint32_t y = 0; y < h; ++y) {
        worst = std::max(worst, std::abs(img.pixels[y * w + x] - expected));
      }
    }
    EXPECT_LT(worst, 6.0) << "sigma " << sigma;
  }
}

TEST(GaussianBlur, FlatStaysFlatAndTinySigmaIsNoOp) {
  GreyImage flat(31, 17);
  std::fill(flat.pixels.begin(), flat.pixels.end(), 77);
  fast_gaussian_blur(flat, 9.0f);
  for (auto v : flat.pixels) ASSERT_EQ(v, 77);

  GreyImage dot(5, 5);
  dot.pixels[12] = 255;
  const auto before = dot.pixels;
  for (float sigma : {0.0f, 0.3f, 0.49f, -2.0f, std::nanf("")}) {
    fast_gaussian_blur(dot, sigma);
    EXPECT_EQ(dot.pixels, before) << sigma;
  }
  RgbaImage empty;
  fast_gaussian_blur(empty, 3.0f);  // no pixels, no crash
}

// RGBA channels are blurred independently and exactly as a grey plane would be; the blur spreads
// an impulse symmetrically.
TEST(GaussianBlur, RgbaChannelsMatchGrey) {
  // Large enough that the RGBA blur runs in bands on several threads and the grey planes do not.
  const std::uint32_t w = 600, h = 400;
  RgbaImage rgba(w, h);
  GreyImage planes[4];
  for (auto& p : planes) p = GreyImage(w, h);
  for (std::uint32_t i = 0; i < w * h; ++i) {
    for (int c = 0; c < 4; ++c) {
      const auto v = static_cast<std::uint8_t>((i * (c + 3) * 37) % 256);
      rgba.pixels[i * 4 + c] = v;
      planes[c].pixels[i] = v;
    }
  }
  fast_gaussian_blur(rgba, 3.0f);
  for (int c = 0; c < 4; ++c) {
    fast_gaussian_blur(planes[c], 3.0f);
    for (std::uint32_t i = 0; i < w * h; ++i)
      ASSERT_EQ(rgba.pixels[i * 4 + c], planes[c].pixels[i]);
  }

  GreyImage dot(21, 21);
  dot.pixels[10 * 21 + 10] = 255;
  fast_gaussian_blur(dot, 1.5f);
  for (std::uint32_t d = 1; d <= 10; ++d) {
    EXPECT_EQ(dot.pixels[10 * 21 + 10 - d], dot.pixels[10 * 21 + 10 + d]);
    EXPECT_EQ(dot.pixels[(10 - d) * 21 + 10], dot.pixels[(10 + d) * 21 + 10]);
    // Rows and columns are rounded at different stages of each pass.
    EXPECT_NEAR(dot.pixels[(10 - d) * 21 + 10], dot.pixels[10 * 21 + 10 + d], 1);
  }
  EXPECT_GT(dot.pixels[10 * 21 + 10], dot.pixels[10 * 21 + 12]);
}

}  // namespace
}  // namespace vt
