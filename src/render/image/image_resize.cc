#include "render/image/image_resize.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/image/parallel_bands.h"

namespace vt {
namespace {

// A separable resampler in fixed point: each output row is first gathered down the columns of
// the rows it reads, then across. The kernels and the sampling positions are those of
// stb_image_resize (its tent and Catmull-Rom filters, pixel centres mapped onto each other,
// edge pixels repeated), so the pixels come out within one level of its floating-point ones,
// at a fraction of its time.

// Weights are 14-bit fractions; the column pass keeps 6 fractional bits in 16-bit values (enough
// for the Catmull-Rom overshoot of an 8-bit value), and the row pass adds the other 14.
constexpr int kWeightBits = 14;
constexpr int kMidBits = 6;
constexpr std::int32_t kOne = 1 << kWeightBits;

double tent(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}

double catmull_rom(double x) {
  x = std::fabs(x);
  if (x < 1) return 1 - x * x * (2.5 - 1.5 * x);
  if (x < 2) return 2 - x * (4 + x * (0.5 * x - 2.5));
  return 0;
}

// For every output pixel along one axis: the first source pixel it reads and `taps` weights for
// it and the ones after it, summing to exactly kOne.
struct Axis {
  int taps = 0;
  std::vector<std::uint32_t> first;
  std::vector<std::int16_t> weights;  // out * taps

  Axis(std::uint32_t in, std::uint32_t out, ResizeFilter filter) : first(out) {
    const double scale = static_cast<double>(out) / in;
    const double radius = filter == ResizeFilter::Triangle ? 1.0 : 2.0;
    // Reducing widens the kernel to the output's pixel spacing.
    const double stretch = scale < 1 ? 1 / scale : 1;
    const double reach = radius * stretch;
    // Only source pixels closer than `reach` to the centre have weight: at most ceil(2 reach).
    taps = std::min<int>(static_cast<int>(std::ceil(2 * reach)), static_cast<int>(in));
    weights.assign(std::size_t{out} * taps, 0);
    std::vector<double> w(taps);
    for (std::uint32_t i = 0; i < out; ++i) {
      const double centre = (i + 0.5) / scale - 0.5;
      const auto lo = static_cast<std::int64_t>(std::floor(centre - reach)) + 1;
      const std::int64_t start =
          std::clamp<std::int64_t>(lo, 0, static_cast<std::int64_t>(in) - taps);
      first[i] = static_cast<std::uint32_t>(start);
      std::fill(w.begin(), w.end(), 0.0);
      double sum = 0;
      const auto hi = static_cast<std::int64_t>(std::ceil(centre + reach)) - 1;
      for (std::int64_t j = lo; j <= hi; ++j) {
        const double d = (static_cast<double>(j) - centre) / stretch;
        const double k = filter == ResizeFilter::Triangle ? tent(d) : catmull_rom(d);
        if (k == 0) continue;
        // Beyond the edges the edge pixel repeats.
        const std::int64_t at = std::clamp<std::int64_t>(j, 0, in - 1);
        if (at < start || at >= start + taps) continue;  // cannot happen; a guard on rounding
        w[static_cast<std::size_t>(at - start)] += k;
        sum += k;
      }
      if (!(sum != 0)) {  // no source pixel in reach: the nearest one
        const auto near = std::clamp<std::int64_t>(std::llround(centre), start, start + taps - 1);
        w[static_cast<std::size_t>(near - start)] = sum = 1;
      }
      std::int16_t* out_w = weights.data() + std::size_t{i} * taps;
      std::int32_t total = 0;
      int largest = 0;
      for (int t = 0; t < taps; ++t) {
        out_w[t] = static_cast<std::int16_t>(std::lround(w[t] / sum * kOne));
        total += out_w[t];
        if (std::abs(out_w[t]) > std::abs(out_w[largest])) largest = t;
      }
      // Flat areas stay exactly flat.
      out_w[largest] = static_cast<std::int16_t>(out_w[largest] + (kOne - total));
    }
  }
};

// Two 16-bit weights side by side, as the multiply-add of neighbouring 16-bit values takes them.
__m128i weight_pair(std::int16_t a, std::int16_t b) {
  return _mm_set1_epi32(
      static_cast<std::int32_t>(static_cast<std::uint16_t>(a)) |
      static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(b)) << 16));
}

// Four sums of 32 bits: a quarter of what 16 bytes of a row add up to.
struct Sums {
  __m128i v;
};

// Sums of weighted rows, 16 bytes at a time, two rows per multiply-add.
void gather_down(const RgbaView& src, const Axis& down, std::uint32_t y, std::size_t in_values,
                 std::uint8_t* padded0, std::uint8_t* padded1, Sums* sums) {
  const std::size_t blocks = (in_values + 15) / 16;
  for (std::size_t b = 0; b < blocks * 4; ++b) sums[b].v = _mm_setzero_si128();
  const std::int16_t* wy = down.weights.data() + std::size_t{y} * down.taps;
  const __m128i zero = _mm_setzero_si128();
  auto row_of = [&](int t, std::uint8_t* padded) {
    const std::uint8_t* row = src.row(down.first[y] + static_cast<std::uint32_t>(t));
    if (in_values % 16 == 0) return row;
    // The last block of a row would read past its end: a copy padded with zeros.
    std::memcpy(padded, row, in_values);
    return static_cast<const std::uint8_t*>(padded);
  };
  for (int t = 0; t < down.taps; t += 2) {
    const bool pair = t + 1 < down.taps;
    const __m128i w = weight_pair(wy[t], pair ? wy[t + 1] : 0);
    const std::uint8_t* r0 = row_of(t, padded0);
    const std::uint8_t* r1 = pair ? row_of(t + 1, padded1) : r0;
    for (std::size_t b = 0; b < blocks; ++b) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + b * 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + b * 16));
      const __m128i a_lo = _mm_unpacklo_epi8(a, zero), a_hi = _mm_unpackhi_epi8(a, zero);
      const __m128i c_lo = _mm_unpacklo_epi8(c, zero), c_hi = _mm_unpackhi_epi8(c, zero);
      Sums* s = sums + b * 4;
      s[0].v = _mm_add_epi32(s[0].v, _mm_madd_epi16(_mm_unpacklo_epi16(a_lo, c_lo), w));
      s[1].v = _mm_add_epi32(s[1].v, _mm_madd_epi16(_mm_unpackhi_epi16(a_lo, c_lo), w));
      s[2].v = _mm_add_epi32(s[2].v, _mm_madd_epi16(_mm_unpacklo_epi16(a_hi, c_hi), w));
      s[3].v = _mm_add_epi32(s[3].v, _mm_madd_epi16(_mm_unpackhi_epi16(a_hi, c_hi), w));
    }
  }
}

void resample_rows(const RgbaView& src, RgbaImage& out, const Axis& across, const Axis& down,
                   std::uint32_t y0, std::uint32_t y1) {
  const std::size_t in_values = std::size_t{src.width} * 4;
  const std::size_t blocks = (in_values + 15) / 16;
  std::vector<Sums> sums(blocks * 4);
  // One pixel more than the row, for a pair of taps whose second one has no weight.
  std::vector<std::int16_t> column(blocks * 16 + 8, 0);
  std::vector<std::uint8_t> padded0(blocks * 16, 0), padded1(blocks * 16, 0);
  constexpr int kDrop = kWeightBits - kMidBits;
  constexpr int kShift = kWeightBits + kMidBits;
  const __m128i drop_round = _mm_set1_epi32(1 << (kDrop - 1));
  const __m128i round = _mm_set1_epi32(1 << (kShift - 1));
  for (std::uint32_t y = y0; y < y1; ++y) {
    gather_down(src, down, y, in_values, padded0.data(), padded1.data(), sums.data());
    for (std::size_t b = 0; b < blocks; ++b) {
      const Sums* s = sums.data() + b * 4;
      auto mid = [&](int k) { return _mm_srai_epi32(_mm_add_epi32(s[k].v, drop_round), kDrop); };
      _mm_storeu_si128(reinterpret_cast<__m128i*>(column.data() + b * 16),
                       _mm_packs_epi32(mid(0), mid(1)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(column.data() + b * 16 + 8),
                       _mm_packs_epi32(mid(2), mid(3)));
    }
    std::uint8_t* dst = out.row(y);
    for (std::uint32_t x = 0; x < out.width; ++x, dst += 4) {
      const std::int16_t* wx = across.weights.data() + std::size_t{x} * across.taps;
      const std::int16_t* p = column.data() + std::size_t{across.first[x]} * 4;
      __m128i c = round;
      for (int t = 0; t < across.taps; t += 2, p += 8) {
        // Two neighbouring pixels, channel by channel: (c0, c0', c1, c1', ...).
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i mixed = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
        c = _mm_add_epi32(
            c, _mm_madd_epi16(mixed, weight_pair(wx[t], t + 1 < across.taps ? wx[t + 1] : 0)));
      }
      c = _mm_srai_epi32(c, kShift);
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(c, c), _mm_setzero_si128());
      const std::int32_t v = _mm_cvtsi128_si32(bytes);
      std::memcpy(dst, &v, 4);
    }
  }
}

// Below this many output pixels the rows run on the caller's thread alone.
constexpr std::uint64_t kParallelPixels = 16 * 1024;

}  // namespace

Result<RgbaImage> resize_image(const RgbaView& source, std::uint32_t width, std::uint32_t height,
                               ResizeFilter filter) {
  if (source.width == 0 || source.height == 0 || source.data == nullptr) {
    return fail("resize: the source image is empty");
  }
  if (auto ok = check_image_size(width, height); !ok) return fail(ok.error().context("resize"));
  RgbaImage out = RgbaImage::uninitialised(width, height);  // every pixel is written
  const Axis across(source.width, width, filter);
  const Axis down(source.height, height, filter);
  if (std::uint64_t{width} * height < kParallelPixels) {
    resample_rows(source, out, across, down, 0, height);
    return out;
  }
  const std::size_t bands = std::min<std::size_t>(height, image_worker_count() * 3);
  run_bands(bands, [&](std::size_t b) {
    const auto y0 = static_cast<std::uint32_t>(std::uint64_t{height} * b / bands);
    const auto y1 = static_cast<std::uint32_t>(std::uint64_t{height} * (b + 1) / bands);
    resample_rows(source, out, across, down, y0, y1);
  });
  return out;
}

}  // namespace vt
