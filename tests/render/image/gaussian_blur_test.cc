#include "render/image/gaussian_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

// The blur worked out the plain way: three passes, each along every row and then every column,
// of a box of 2r + 1 samples of weight 1 plus one of weight outer / 256 at each end, the edges
// clamped, every pixel summed anew from the pass's input and divided exactly.
std::vector<std::uint8_t> reference_blur(std::vector<std::uint8_t> px, std::uint32_t w,
                                         std::uint32_t h, int C, float sigma) {
  const double v = static_cast<double>(sigma) * sigma / 3;
  const int r = static_cast<int>(std::floor(0.5 * std::sqrt(12.0 * v + 1.0) - 0.5));
  const double alpha = (2.0 * r + 1) * (r * (r + 1.0) - 3 * v) / (6 * (v - (r + 1.0) * (r + 1)));
  const auto outer = static_cast<std::uint64_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 256));
  const std::uint64_t total = 256 * (2 * std::uint64_t(r) + 1) + 2 * outer;
  // One pass along lines of `count` samples `step` bytes apart.
  auto pass = [&](std::size_t count, std::size_t step, std::size_t lines, auto start) {
    std::vector<std::uint8_t> in(count);
    for (std::size_t l = 0; l < lines; ++l) {
      std::uint8_t* p = start(l);
      for (std::size_t i = 0; i < count; ++i) in[i] = p[i * step];
      auto at = [&](std::ptrdiff_t i) {
        return std::uint64_t{in[static_cast<std::size_t>(
            std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(count) - 1))]};
      };
      for (std::size_t i = 0; i < count; ++i) {
        const auto x = static_cast<std::ptrdiff_t>(i);
        std::uint64_t inner = 0;
        for (std::ptrdiff_t k = x - r; k <= x + r; ++k) inner += at(k);
        const std::uint64_t num = 256 * inner + outer * (at(x - r - 1) + at(x + r + 1));
        p[i * step] = static_cast<std::uint8_t>((num + total / 2) / total);
      }
    }
  };
  const std::size_t row = std::size_t{w} * C;
  for (int n = 0; n < 3; ++n) {
    pass(w, C, std::size_t{h} * C, [&](std::size_t l) { return &px[l / C * row + l % C]; });
    pass(h, row, row, [&](std::size_t l) { return &px[l]; });
  }
  return px;
}

std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> out(n);
  for (auto& v : out) {
    seed = seed * 1664525u + 1013904223u;
    // Mostly 0 and 255, like masks, with grey between.
    const std::uint32_t k = seed >> 24;
    v = k < 96 ? 0 : k < 192 ? 255 : static_cast<std::uint8_t>(seed >> 16);
  }
  return out;
}

// Every pass reads the image as it was before the pass, so the column pass must keep the rows it
// has overwritten that a window still needs: heights around the box radius, radii far past the
// height, one and two rows, widths that leave a tail past the four-byte lanes, and images large
// enough to run in several column bands.
TEST(GaussianBlur, MatchesThePlainBlurAtEveryHeightAndRadius) {
  struct Size {
    int channels;
    std::uint32_t w, h;
  };
  std::vector<Size> sizes;
  for (std::uint32_t h : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 13u, 21u, 50u, 120u}) {
    sizes.push_back({1, 7, h});
    sizes.push_back({1, 37, h});
    sizes.push_back({4, 5, h});
  }
  // radii 0, 1, 2, 5, 19 and 99
  std::vector<float> sigmas = {0.5f, 1.5f, 3.0f, 6.0f, 20.0f, 100.0f};
  std::uint32_t seed = 1;
  auto check = [&](const Size& size, float sigma) {
    const auto input = noise(std::size_t{size.w} * size.h * size.channels, ++seed);
    const auto expected = reference_blur(input, size.w, size.h, size.channels, sigma);
    std::vector<std::uint8_t> got;
    if (size.channels == 1) {
      GreyImage img(size.w, size.h);
      std::copy(input.begin(), input.end(), img.pixels.begin());
      fast_gaussian_blur(img, sigma);
      got.assign(img.pixels.begin(), img.pixels.end());
    } else {
      RgbaImage img(size.w, size.h);
      std::copy(input.begin(), input.end(), img.pixels.begin());
      fast_gaussian_blur(img, sigma);
      got.assign(img.pixels.begin(), img.pixels.end());
    }
    const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
    ASSERT_TRUE(diff.first == got.end())
        << size.channels << " channels, " << size.w << "x" << size.h << ", sigma " << sigma
        << ": byte " << (diff.first - got.begin()) << " is " << int{*diff.first} << ", not "
        << int{*diff.second};
  };
  for (const Size& size : sizes) {
    for (float sigma : sigmas) check(size, sigma);
  }
  for (float sigma : {3.0f, 6.0f}) {
    check({1, 700, 400}, sigma);
    check({4, 300, 240}, sigma);
  }
}

}  // namespace
}  // namespace vt
