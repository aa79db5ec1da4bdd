#include "render/image/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vt {
namespace {

// One extended box (Gwosdek et al., "Theoretical foundations of Gaussian convolution by extended
// box filtering"): 2r + 1 samples of weight 1 and one of weight alpha at each end, so three passes
// match the variance sigma^2 exactly even where whole-pixel boxes cannot (small sigmas). Weights
// are fixed point in 1/256.
struct Box {
  int r = 0;
  std::uint32_t outer = 0;  // alpha * 256
  std::uint64_t total = 0;  // the weights' sum * 256
  double inv = 0;           // 1 / total
};

Box extended_box(float sigma) {
  constexpr double n = 3;
  const double v = static_cast<double>(sigma) * sigma / n;  // variance of one pass
  Box b;
  b.r = static_cast<int>(std::floor(0.5 * std::sqrt(12.0 * v + 1.0) - 0.5));
  const double r = b.r;
  const double alpha = (2 * r + 1) * (r * (r + 1) - 3 * v) / (6 * (v - (r + 1) * (r + 1)));
  b.outer = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 256));
  b.total = 256 * (2 * static_cast<std::uint64_t>(b.r) + 1) + 2 * std::uint64_t{b.outer};
  b.inv = 1.0 / static_cast<double>(b.total);
  return b;
}

// (256 * inner + outer * (left + right)) / total, rounded; a double holds these sums exactly and
// its reciprocal is far closer than the gap between two quotients.
inline std::uint8_t box_value(const Box& b, std::uint64_t inner, std::uint64_t ends) {
  const std::uint64_t num = 256 * inner + b.outer * ends + b.total / 2;
  return static_cast<std::uint8_t>(static_cast<double>(num) * b.inv);
}

// One pass along a line of `count` samples, `step` elements apart, with C channels interleaved;
// the edge samples are repeated beyond the ends. `line` is the scratch copy.
template <int C>
void box_line(std::uint8_t* data, std::size_t count, std::size_t step, const Box& b,
              std::vector<std::uint8_t>& line) {
  line.resize(count * C);
  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < C; ++c) line[i * C + c] = data[i * step + c];
  }
  const int r = b.r;
  const auto last = static_cast<std::ptrdiff_t>(count) - 1;
  auto at = [&](std::ptrdiff_t i, int c) -> std::uint64_t {
    return line[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, last)) * C + c];
  };
  std::array<std::uint64_t, C> sum{};
  for (int c = 0; c < C; ++c) {
    for (std::ptrdiff_t i = -r; i <= r; ++i) sum[c] += at(i, c);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto x = static_cast<std::ptrdiff_t>(i);
    for (int c = 0; c < C; ++c) {
      data[i * step + c] = box_value(b, sum[c], at(x - r - 1, c) + at(x + r + 1, c));
      sum[c] += at(x + r + 1, c);
      sum[c] -= at(x - r, c);
    }
  }
}

// The vertical pass over whole rows at once, so memory is read row after row.
template <int C>
void box_columns(std::uint8_t* data, std::size_t width, std::size_t height, const Box& b,
                 std::vector<std::uint8_t>& copy, std::vector<std::uint32_t>& sums) {
  const std::size_t row = width * C;
  copy.assign(data, data + row * height);
  sums.assign(row, 0);
  const int r = b.r;
  const auto last = static_cast<std::ptrdiff_t>(height) - 1;
  auto src = [&](std::ptrdiff_t y) {
    return copy.data() + static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(y, 0, last)) * row;
  };
  for (std::ptrdiff_t y = -r; y <= r; ++y) {
    const std::uint8_t* s = src(y);
    for (std::size_t i = 0; i < row; ++i) sums[i] += s[i];
  }
  for (std::size_t y = 0; y < height; ++y) {
    const auto yy = static_cast<std::ptrdiff_t>(y);
    std::uint8_t* out = data + y * row;
    const std::uint8_t* above = src(yy - r - 1);
    const std::uint8_t* below = src(yy + r + 1);
    const std::uint8_t* leaving = src(yy - r);
    for (std::size_t i = 0; i < row; ++i) {
      out[i] = box_value(b, sums[i], std::uint64_t{above[i]} + below[i]);
      sums[i] += below[i];
      sums[i] -= leaving[i];
    }
  }
}

template <int C>
void blur(std::uint8_t* data, std::uint32_t width, std::uint32_t height, float sigma) {
  if (width == 0 || height == 0 || !(sigma >= 0.5f)) return;
  // Past a few thousand pixels every box already spans the whole image.
  sigma = std::min(sigma, 4096.0f);
  const Box b = extended_box(sigma);
  std::vector<std::uint8_t> line, copy;
  std::vector<std::uint32_t> sums;
  for (int pass = 0; pass < 3; ++pass) {
    for (std::uint32_t y = 0; y < height; ++y) {
      box_line<C>(data + std::size_t{y} * width * C, width, C, b, line);
    }
    box_columns<C>(data, width, height, b, copy, sums);
  }
}

}  // namespace

void fast_gaussian_blur(GreyImage& image, float sigma) {
  blur<1>(image.pixels.data(), image.width, image.height, sigma);
}

void fast_gaussian_blur(RgbaImage& image, float sigma) {
  blur<4>(image.pixels.data(), image.width, image.height, sigma);
}

}  // namespace vt
