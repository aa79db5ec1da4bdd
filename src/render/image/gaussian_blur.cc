#include "render/image/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/image/parallel_bands.h"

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
  std::uint64_t mul = 0;    // division by total as (n * mul) >> shift
  int shift = 0;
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
  // Exact for every numerator below 2^30 (Granlund and Montgomery): l = ceil(log2(total)),
  // mul = ceil(2^(30 + l) / total), and the product stays below 2^61.
  int l = 0;
  while ((std::uint64_t{1} << l) < b.total) ++l;
  b.shift = 30 + l;
  b.mul = ((std::uint64_t{1} << b.shift) + b.total - 1) / b.total;
  return b;
}

// (256 * inner + outer * (left + right)) / total, rounded. With sigma at most 4096 the numerator
// stays below 2^30.
inline std::uint8_t box_value(const Box& b, std::uint32_t inner, std::uint32_t ends) {
  const std::uint64_t num =
      256 * std::uint64_t{inner} + std::uint64_t{b.outer} * ends + b.total / 2;
  return static_cast<std::uint8_t>((num * b.mul) >> b.shift);
}

// One pass along a row of `count` pixels with C channels interleaved; the edge pixels are
// repeated beyond the ends. `line` is scratch: the row with r + 1 repeated pixels at each end, so
// the loop needs no bounds tests.
template <int C>
void box_row(std::uint8_t* data, std::size_t count, const Box& b, std::vector<std::uint8_t>& line) {
  const std::size_t pad = static_cast<std::size_t>(b.r) + 1;
  line.resize((count + 2 * pad) * C);
  std::uint8_t* l = line.data();
  for (std::size_t i = 0; i < pad; ++i) {
    std::memcpy(l + i * C, data, C);
    std::memcpy(l + (pad + count + i) * C, data + (count - 1) * C, C);
  }
  std::memcpy(l + pad * C, data, count * C);
  const std::uint8_t* centre =
      l + pad * C;  // centre[k * C + c] is pixel k, k in [-pad, count + pad)
  const std::ptrdiff_t r = b.r;
  std::array<std::uint32_t, C> sum{};
  for (std::ptrdiff_t k = -r; k <= r; ++k) {
    for (int c = 0; c < C; ++c) sum[c] += centre[k * C + c];
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(i);
    const std::uint8_t* left = centre + (x - r - 1) * C;
    const std::uint8_t* right = centre + (x + r + 1) * C;
    const std::uint8_t* leaving = centre + (x - r) * C;
    for (int c = 0; c < C; ++c) {
      data[i * C + c] = box_value(b, sum[c], std::uint32_t{left[c]} + right[c]);
      sum[c] += right[c];
      sum[c] -= leaving[c];
    }
  }
}

// The vertical pass over the elements [begin, end) of every row, reading from `copy` (the image
// before the pass), row after row so memory is read in order.
void box_columns(std::uint8_t* data, const std::uint8_t* copy, std::size_t row, std::size_t height,
                 std::size_t begin, std::size_t end, const Box& b) {
  std::vector<std::uint32_t> sums(end - begin, 0);
  const int r = b.r;
  const auto last = static_cast<std::ptrdiff_t>(height) - 1;
  auto src = [&](std::ptrdiff_t y) {
    return copy + static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(y, 0, last)) * row + begin;
  };
  for (std::ptrdiff_t y = -r; y <= r; ++y) {
    const std::uint8_t* s = src(y);
    for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += s[i];
  }
  for (std::size_t y = 0; y < height; ++y) {
    const auto yy = static_cast<std::ptrdiff_t>(y);
    std::uint8_t* out = data + y * row + begin;
    const std::uint8_t* above = src(yy - r - 1);
    const std::uint8_t* below = src(yy + r + 1);
    const std::uint8_t* leaving = src(yy - r);
    for (std::size_t i = 0; i < sums.size(); ++i) {
      out[i] = box_value(b, sums[i], std::uint32_t{above[i]} + below[i]);
      sums[i] += below[i];
      sums[i] -= leaving[i];
    }
  }
}

// Below this many bytes a blur stays on the caller's thread.
constexpr std::size_t kParallelBytes = 256 * 1024;

template <int C>
void blur(std::uint8_t* data, std::uint32_t width, std::uint32_t height, float sigma) {
  if (width == 0 || height == 0 || !(sigma >= 0.5f)) return;
  // Past a few thousand pixels every box already spans the whole image.
  sigma = std::min(sigma, 4096.0f);
  const Box b = extended_box(sigma);
  const std::size_t row = std::size_t{width} * C;
  const std::size_t bytes = row * height;
  const std::size_t bands =
      bytes < kParallelBytes ? 1 : std::min<std::size_t>(image_worker_count() * 2, height);
  // Column bands of whole pixels, at least 64 bytes wide so threads do not share cache lines.
  const std::size_t column_bands = std::clamp<std::size_t>(row / 64, 1, bands);
  std::vector<std::uint8_t> copy(bytes);
  for (int pass = 0; pass < 3; ++pass) {
    run_bands(bands, [&](std::size_t band) {
      std::vector<std::uint8_t> line;
      const std::size_t y0 = height * band / bands, y1 = height * (band + 1) / bands;
      for (std::size_t y = y0; y < y1; ++y) box_row<C>(data + y * row, width, b, line);
    });
    std::memcpy(copy.data(), data, bytes);
    run_bands(column_bands, [&](std::size_t band) {
      const std::size_t x0 = width * band / column_bands, x1 = width * (band + 1) / column_bands;
      box_columns(data, copy.data(), row, height, x0 * C, x1 * C, b);
    });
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
