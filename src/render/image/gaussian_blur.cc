#include "render/image/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vt {
namespace {

// Widths of three boxes whose combined variance is closest to sigma^2 (the usual construction:
// boxes of the two odd widths around the ideal one).
std::array<int, 3> box_radii(float sigma) {
  constexpr int n = 3;
  const double s2 = static_cast<double>(sigma) * sigma;
  const double ideal = std::sqrt(12.0 * s2 / n + 1.0);
  int wl = static_cast<int>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double m_ideal = (12.0 * s2 - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0);
  const int m = static_cast<int>(std::lround(m_ideal));
  std::array<int, 3> radii{};
  for (int i = 0; i < n; ++i) radii[i] = ((i < m ? wl : wu) - 1) / 2;
  return radii;
}

// One box pass along a line of `count` samples, `step` elements apart, with C channels
// interleaved; the edge samples are repeated beyond the ends. `line` is the scratch copy.
template <int C>
void box_line(std::uint8_t* data, std::size_t count, std::size_t step, int r,
              std::vector<std::uint8_t>& line) {
  line.resize(count * C);
  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < C; ++c) line[i * C + c] = data[i * step + c];
  }
  const std::uint64_t d = 2 * static_cast<std::uint64_t>(r) + 1;
  // Division by d as a multiply: exact rounding for sums up to 255 * d.
  const std::uint64_t inv = ((std::uint64_t{1} << 32) + d - 1) / d;
  const auto last = static_cast<std::ptrdiff_t>(count) - 1;
  auto at = [&](std::ptrdiff_t i, int c) {
    return line[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, last)) * C + c];
  };
  std::array<std::uint64_t, C> sum{};
  for (int c = 0; c < C; ++c) {
    for (std::ptrdiff_t i = -r; i <= r; ++i) sum[c] += at(i, c);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto x = static_cast<std::ptrdiff_t>(i);
    for (int c = 0; c < C; ++c) {
      data[i * step + c] = static_cast<std::uint8_t>(((sum[c] + d / 2) * inv) >> 32);
      sum[c] += at(x + r + 1, c);
      sum[c] -= at(x - r, c);
    }
  }
}

// Vertical box pass over whole rows at once, so memory is read row after row.
template <int C>
void box_columns(std::uint8_t* data, std::size_t width, std::size_t height, int r,
                 std::vector<std::uint8_t>& copy, std::vector<std::uint32_t>& sums) {
  const std::size_t row = width * C;
  copy.assign(data, data + row * height);
  sums.assign(row, 0);
  const auto last = static_cast<std::ptrdiff_t>(height) - 1;
  auto src = [&](std::ptrdiff_t y) {
    return copy.data() + static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(y, 0, last)) * row;
  };
  for (std::ptrdiff_t y = -r; y <= r; ++y) {
    const std::uint8_t* s = src(y);
    for (std::size_t i = 0; i < row; ++i) sums[i] += s[i];
  }
  const std::uint64_t d = 2 * static_cast<std::uint64_t>(r) + 1;
  const std::uint64_t inv = ((std::uint64_t{1} << 32) + d - 1) / d;
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* out = data + y * row;
    const std::uint8_t* add = src(static_cast<std::ptrdiff_t>(y) + r + 1);
    const std::uint8_t* sub = src(static_cast<std::ptrdiff_t>(y) - r);
    for (std::size_t i = 0; i < row; ++i) {
      out[i] = static_cast<std::uint8_t>(((sums[i] + d / 2) * inv) >> 32);
      sums[i] += add[i];
      sums[i] -= sub[i];
    }
  }
}

template <int C>
void blur(std::uint8_t* data, std::uint32_t width, std::uint32_t height, float sigma) {
  if (width == 0 || height == 0 || !(sigma >= 0.5f)) return;
  // Past a few thousand pixels every box already spans the whole image.
  sigma = std::min(sigma, 4096.0f);
  std::vector<std::uint8_t> line, copy;
  std::vector<std::uint32_t> sums;
  for (int r : box_radii(sigma)) {
    if (r <= 0) continue;
    for (std::uint32_t y = 0; y < height; ++y) {
      box_line<C>(data + std::size_t{y} * width * C, width, C, r, line);
    }
    box_columns<C>(data, width, height, r, copy, sums);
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
