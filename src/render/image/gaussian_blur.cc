#include "render/image/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// box_value for four lanes of 32-bit numbers at once: the same products and shift, two lanes per
// multiply (the multiplier is below 2^32 and the numerator below 2^30, so each product fits 64
// bits, and the quotient 8).
struct BoxLanes {
  __m128i mul, outer, half;
  __m128i shift;

  explicit BoxLanes(const Box& b)
      : mul(_mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(b.mul)))),
        outer(_mm_set1_epi32(static_cast<int>(b.outer))),
        half(_mm_set1_epi32(static_cast<int>(b.total / 2))),
        shift(_mm_cvtsi32_si128(b.shift)) {}

  // inner: the window sums; ends: left + right (at most 510), as 32-bit lanes.
  __m128i value(__m128i inner, __m128i ends) const {
    // outer * ends in 32 bits: both fit 16 bits and the high halves are 0.
    const __m128i num =
        _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(inner, 8), _mm_madd_epi16(ends, outer)), half);
    const __m128i even = _mm_srl_epi64(_mm_mul_epu32(num, mul), shift);
    const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(num, 32), mul), shift);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  }
};

// Four bytes as four 32-bit lanes, and back.
inline __m128i widen4(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  const __m128i z = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), z), z);
}
inline void narrow4(std::uint8_t* p, __m128i v) {
  const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
  const std::int32_t out = _mm_cvtsi128_si32(packed);
  std::memcpy(p, &out, 4);
}
#endif

#if defined(__SSE2__)
// The running box along four interleaved lanes: centre[k * 4 + c] is sample k of lane c, for k in
// [-r - 1, count + r + 1). Writes the `count` results of each lane, interleaved, to `out`.
void box_lanes(const std::uint8_t* centre, std::size_t count, const Box& b, std::uint8_t* out) {
  const std::ptrdiff_t r = b.r;
  std::array<std::uint32_t, 4> sum{};
  for (std::ptrdiff_t k = -r; k <= r; ++k) {
    for (int c = 0; c < 4; ++c) sum[c] += centre[k * 4 + c];
  }
  const BoxLanes lanes(b);
  __m128i sums = _mm_setr_epi32(static_cast<int>(sum[0]), static_cast<int>(sum[1]),
                                static_cast<int>(sum[2]), static_cast<int>(sum[3]));
  for (std::size_t i = 0; i < count; ++i) {
    const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(i);
    const __m128i right = widen4(centre + (x + r + 1) * 4);
    narrow4(out + i * 4, lanes.value(sums, _mm_add_epi32(widen4(centre + (x - r - 1) * 4), right)));
    sums = _mm_sub_epi32(_mm_add_epi32(sums, right), widen4(centre + (x - r) * 4));
  }
}

inline __m128i load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// One pass along four grey rows `stride` bytes apart, as four lanes of one line: the same sums
// and rounding as box_row<1> on each row, four at a time. `line` is scratch.
void box_grey_rows4(std::uint8_t* data, std::size_t stride, std::size_t count, const Box& b,
                    std::vector<std::uint8_t>& line) {
  const std::size_t pad = static_cast<std::size_t>(b.r) + 1;
  line.resize((count + 2 * pad) * 4 + count * 4);
  std::uint8_t* l = line.data();
  std::uint8_t* const rows[4] = {data, data + stride, data + 2 * stride, data + 3 * stride};
  auto put = [&](std::size_t at, std::size_t k) {
    for (int c = 0; c < 4; ++c) l[at * 4 + c] = rows[c][k];
  };
  for (std::size_t i = 0; i < pad; ++i) {
    put(i, 0);
    put(pad + count + i, count - 1);
  }
  // Interleaved 16 samples at a time: a0 b0 c0 d0 a1 b1 c1 d1 ...
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m128i ab = _mm_unpacklo_epi8(load16(rows[0] + k), load16(rows[1] + k));
    const __m128i ab_hi = _mm_unpackhi_epi8(load16(rows[0] + k), load16(rows[1] + k));
    const __m128i cd = _mm_unpacklo_epi8(load16(rows[2] + k), load16(rows[3] + k));
    const __m128i cd_hi = _mm_unpackhi_epi8(load16(rows[2] + k), load16(rows[3] + k));
    std::uint8_t* at = l + (pad + k) * 4;
    store16(at, _mm_unpacklo_epi16(ab, cd));
    store16(at + 16, _mm_unpackhi_epi16(ab, cd));
    store16(at + 32, _mm_unpacklo_epi16(ab_hi, cd_hi));
    store16(at + 48, _mm_unpackhi_epi16(ab_hi, cd_hi));
  }
  for (; k < count; ++k) put(pad + k, k);
  std::uint8_t* out = l + (count + 2 * pad) * 4;
  box_lanes(l + pad * 4, count, b, out);
  // And back to the rows, 16 samples at a time.
  k = 0;
  for (; k + 16 <= count; k += 16) {
    const std::uint8_t* in = out + k * 4;
    const __m128i v0 = load16(in), v1 = load16(in + 16), v2 = load16(in + 32), v3 = load16(in + 48);
    const __m128i t0 = _mm_unpacklo_epi8(v0, v1), t1 = _mm_unpackhi_epi8(v0, v1);
    const __m128i t2 = _mm_unpacklo_epi8(v2, v3), t3 = _mm_unpackhi_epi8(v2, v3);
    const __m128i u0 = _mm_unpacklo_epi8(t0, t1), u1 = _mm_unpackhi_epi8(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi8(t2, t3), u3 = _mm_unpackhi_epi8(t2, t3);
    const __m128i w0 = _mm_unpacklo_epi8(u0, u1), w1 = _mm_unpackhi_epi8(u0, u1);
    const __m128i w2 = _mm_unpacklo_epi8(u2, u3), w3 = _mm_unpackhi_epi8(u2, u3);
    store16(rows[0] + k, _mm_unpacklo_epi64(w0, w2));
    store16(rows[1] + k, _mm_unpackhi_epi64(w0, w2));
    store16(rows[2] + k, _mm_unpacklo_epi64(w1, w3));
    store16(rows[3] + k, _mm_unpackhi_epi64(w1, w3));
  }
  for (; k < count; ++k) {
    for (int c = 0; c < 4; ++c) rows[c][k] = out[k * 4 + c];
  }
}
#endif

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
#if defined(__SSE2__)
  if constexpr (C == 4) {
    // The four channels of a pixel side by side, one lane each.
    box_lanes(centre, count, b, data);
    return;
  }
#endif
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

// The vertical pass over the elements [begin, end) of every row, row after row so memory is read
// in order. A window reads the rows as they were before the pass; those it has already
// overwritten (the rows y - r - 1 and y - r, clamped at 0) come from a ring of the last r + 2
// original rows of this band's columns, which also holds row 0 for as long as the top clamps to
// it.
void box_columns(std::uint8_t* data, std::size_t row, std::size_t height, std::size_t begin,
                 std::size_t end, const Box& b) {
  const std::size_t n = end - begin;
  std::vector<std::uint32_t> sums(n, 0);
  const int r = b.r;
  const auto last = static_cast<std::ptrdiff_t>(height) - 1;
  const std::size_t ring_rows = std::min(static_cast<std::size_t>(r) + 2, height);
  const auto ring = std::make_unique_for_overwrite<std::uint8_t[]>(ring_rows * n);
  // Row k before the pass, as seen at step `done` (rows up to `done` are in the ring).
  auto src = [&](std::ptrdiff_t k, std::ptrdiff_t done) -> const std::uint8_t* {
    const auto y = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(k, 0, last));
    if (static_cast<std::ptrdiff_t>(y) <= done) return ring.get() + (y % ring_rows) * n;
    return data + y * row + begin;
  };
  for (std::ptrdiff_t y = -r; y <= r; ++y) {
    const std::uint8_t* s = src(y, -1);
    for (std::size_t i = 0; i < n; ++i) sums[i] += s[i];
  }
#if defined(__SSE2__)
  const BoxLanes lanes(b);
#endif
  for (std::size_t y = 0; y < height; ++y) {
    const auto yy = static_cast<std::ptrdiff_t>(y);
    std::uint8_t* out = data + y * row + begin;
    std::memcpy(ring.get() + (y % ring_rows) * n, out, n);
    const std::uint8_t* above = src(yy - r - 1, yy);
    const std::uint8_t* below = src(yy + r + 1, yy);
    const std::uint8_t* leaving = src(yy - r, yy);
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= sums.size(); i += 4) {
      __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums.data() + i));
      const __m128i in = widen4(below + i);
      narrow4(out + i, lanes.value(sum, _mm_add_epi32(widen4(above + i), in)));
      sum = _mm_sub_epi32(_mm_add_epi32(sum, in), widen4(leaving + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums.data() + i), sum);
    }
#endif
    for (; i < sums.size(); ++i) {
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
  for (int pass = 0; pass < 3; ++pass) {
    run_bands(bands, [&](std::size_t band) {
      std::vector<std::uint8_t> line;
      const std::size_t y0 = height * band / bands, y1 = height * (band + 1) / bands;
      std::size_t y = y0;
#if defined(__SSE2__)
      if constexpr (C == 1) {
        for (; y + 4 <= y1; y += 4) box_grey_rows4(data + y * row, row, width, b, line);
      }
#endif
      for (; y < y1; ++y) box_row<C>(data + y * row, width, b, line);
    });
    run_bands(column_bands, [&](std::size_t band) {
      const std::size_t x0 = width * band / column_bands, x1 = width * (band + 1) / column_bands;
      box_columns(data, row, height, x0 * C, x1 * C, b);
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
