#include "render/svg/pixel_paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "render/image/parallel_bands.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vt {

Layer::Layer(const IntRect& box) {
  if (box.empty()) return;
  pixels.assign(static_cast<std::size_t>(box.width()) * box.height() * 4, 0);
  surface = {pixels.data(), static_cast<std::size_t>(box.width()) * 4, box};
}

namespace {

inline std::uint32_t div255(std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// Pixels as one 32-bit word each, bytes R, G, B, A in memory order.
inline std::uint32_t load(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Every byte of v times m / 255, rounded, two bytes per multiply.
inline std::uint32_t scale_bytes(std::uint32_t v, std::uint32_t m) {
  std::uint32_t rb = (v & 0x00FF00FFu) * m + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = ((v >> 8) & 0x00FF00FFu) * m + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

inline std::uint32_t alpha_of(std::uint32_t v) { return v >> 24; }

// Source-over of premultiplied s onto d. The sum cannot pass 255 for valid premultiplied input.
inline std::uint32_t over(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t sa = alpha_of(s);
  if (sa == 255) return s;
  if (s == 0) return d;
  return s + scale_bytes(d, 255 - sa);
}

// Source-over of n premultiplied colours onto the pixels at out, exactly as over() does.
void over_row(std::uint8_t* out, const std::uint32_t* colours, int n) {
  int i = 0;
#if defined(__SSE2__)
  // Four pixels at a time in 16-bit lanes: d * (255 - sa) / 255 rounded as div255 does (the
  // products stay below 65536), then plus s; for sa = 255 that adds nothing to s and for s = 0
  // it gives d back, as over()'s shortcuts do.
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi16(128);
  const __m128i all = _mm_set1_epi16(255);
  for (; i + 4 <= n; i += 4, out += 16) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + i));
    // Each pixel's alpha in all four of its byte lanes.
    __m128i a = _mm_srli_epi32(src, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i lo_keep = _mm_sub_epi16(all, _mm_unpacklo_epi8(a, zero));
    const __m128i hi_keep = _mm_sub_epi16(all, _mm_unpackhi_epi8(a, zero));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), lo_keep), round);
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), hi_keep), round);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    const __m128i kept = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(kept, src));
  }
#endif
  for (; i < n; ++i, out += 4) store(out, over(load(out), colours[i]));
}

// Source-over of one premultiplied pixel scaled by m (0..255).
inline void blend(std::uint8_t* d, std::uint32_t s, std::uint32_t m) {
  if (m != 255) s = scale_bytes(s, m);
  store(d, over(load(d), s));
}

std::uint32_t premultiplied(const Colour& c) {
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  auto ch = [&](float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * a * 255.0f));
  };
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(ch(c.r)), static_cast<std::uint8_t>(ch(c.g)),
      static_cast<std::uint8_t>(ch(c.b)), static_cast<std::uint8_t>(std::lround(a * 255.0f))};
  return load(bytes);
}

constexpr int kLutSize = 1024;

// Colours along t in 0..1, interpolated without premultiplication between the stops (as the
// oracle's gradients do), then premultiplied.
std::vector<std::uint32_t> gradient_lut(const Gradient& g) {
  std::vector<std::uint32_t> lut(kLutSize);
  const auto& stops = g.stops;
  for (int i = 0; i < kLutSize; ++i) {
    const double t = static_cast<double>(i) / (kLutSize - 1);
    Colour c;
    if (t <= stops.front().offset) {
      c = stops.front().colour;
    } else if (t >= stops.back().offset) {
      c = stops.back().colour;
    } else {
      std::size_t k = 1;
      while (k < stops.size() && stops[k].offset < t) ++k;
      const GradientStop& a = stops[k - 1];
      const GradientStop& b = stops[k];
      const double span = b.offset - a.offset;
      const float f = span > 0 ? static_cast<float>((t - a.offset) / span) : 1.0f;
      c.r = a.colour.r + (b.colour.r - a.colour.r) * f;
      c.g = a.colour.g + (b.colour.g - a.colour.g) * f;
      c.b = a.colour.b + (b.colour.b - a.colour.b) * f;
      c.a = a.colour.a + (b.colour.a - a.colour.a) * f;
    }
    lut[i] = premultiplied(c);
  }
  return lut;
}

inline int lut_index(double t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return kLutSize - 1;
  return static_cast<int>(t * (kLutSize - 1) + 0.5);
}

}  // namespace

namespace {
thread_local bool rows_alone = false;
}  // namespace

RowBandsAlone::RowBandsAlone(bool alone) : saved_(rows_alone) { rows_alone = alone; }
RowBandsAlone::~RowBandsAlone() { rows_alone = saved_; }
bool row_bands_alone() { return rows_alone; }

void for_row_bands(int y0, int y1, std::size_t pixels_per_row,
                   const std::function<void(int, int)>& fn) {
  const int rows = y1 - y0;
  if (rows <= 0) return;
  const std::size_t area = pixels_per_row * static_cast<std::size_t>(rows);
  const std::size_t workers = image_worker_count();
  if (rows_alone || area < 150000 || workers <= 1 || rows < 8) {
    fn(y0, y1);
    return;
  }
  const std::size_t bands = std::min<std::size_t>(static_cast<std::size_t>(rows) / 4, workers * 3);
  run_bands(bands, [&](std::size_t b) {
    const int a = y0 + static_cast<int>(static_cast<std::size_t>(rows) * b / bands);
    const int e = y0 + static_cast<int>(static_cast<std::size_t>(rows) * (b + 1) / bands);
    if (e > a) fn(a, e);
  });
}

namespace {

// Shorter runs of full coverage (inside glyphs, say) stay on the pixel-by-pixel path.
constexpr int kFullRunMin = 16;

// One paint made ready for drawing rows: the box it covers, its colour table and the inverse of
// its gradient space.
struct PreparedPaint {
  const Mask* mask = nullptr;
  IntRect box;
  std::uint32_t op = 255;
  const Gradient* g = nullptr;
  std::vector<std::uint32_t> lut;
  std::uint32_t solid = 0;
  Affine inv;
  double dx = 0, dy = 0, dd = 0;

  // False when it paints nothing.
  bool prepare(const Surface& target, const PaintJob& job) {
    mask = &job.mask;
    box = job.mask.box.intersect(target.box);
    if (box.empty() || !(job.opacity > 0)) return false;
    op = static_cast<std::uint32_t>(std::lround(std::min(job.opacity, 1.0f) * 255));
    if (op == 0) return false;
    g = job.shader.gradient;
    if (g) {
      lut = gradient_lut(*g);
      const auto maybe = job.shader.to_device.inverted();
      if (!maybe) return false;  // a gradient space without area paints nothing
      inv = *maybe;
      bool degenerate = false;
      if (g->radial) {
        degenerate = !(g->r > 0);
      } else {
        dx = g->x2 - g->x1;
        dy = g->y2 - g->y1;
        dd = dx * dx + dy * dy;
        degenerate = !(dd > 0);
      }
      if (degenerate) {
        solid = lut.back();
        g = nullptr;
      }
    } else {
      solid = premultiplied(job.shader.colour);
    }
    return g || solid != 0;
  }

  void rows(const Surface& target, int ya, int yb, std::vector<std::uint32_t>& row_colours) const {
    ya = std::max(ya, box.y0);
    yb = std::min(yb, box.y1);
    const int n = box.width();
    if (g) row_colours.resize(n);
    for (int y = ya; y < yb; ++y) {
      const std::uint8_t* cov = mask->solid ? nullptr : mask->row(y) + (box.x0 - mask->box.x0);
      std::uint8_t* out = target.at(box.x0, y);
      if (g) {
        const Point p0 = inv.apply({box.x0 + 0.5, y + 0.5});
        if (g->radial) {
          // In units of the radius, so that only the square root is left per pixel.
          const float inv_r = static_cast<float>(1.0 / g->r);
          const float gx0 = static_cast<float>((p0.x - g->cx) * inv_r);
          const float gy0 = static_cast<float>((p0.y - g->cy) * inv_r);
          const float sx = static_cast<float>(inv.a * inv_r),
                      sy = static_cast<float>(inv.b * inv_r);
          constexpr float kMax = kLutSize - 1;
          int i = 0;
#if defined(__SSE2__)
          // Four pixels at a time, with the same float operations as the loop below.
          std::int32_t index[4];
          const __m128 vgx0 = _mm_set1_ps(gx0), vgy0 = _mm_set1_ps(gy0);
          const __m128 vsx = _mm_set1_ps(sx), vsy = _mm_set1_ps(sy);
          const __m128 vmax = _mm_set1_ps(kMax), half = _mm_set1_ps(0.5f);
          const __m128i last = _mm_set1_epi32(kLutSize - 1);
          for (; i + 4 <= n; i += 4) {
            const __m128 fi = _mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3));
            const __m128 gx = _mm_add_ps(vgx0, _mm_mul_ps(vsx, fi));
            const __m128 gy = _mm_add_ps(vgy0, _mm_mul_ps(vsy, fi));
            const __m128 t = _mm_add_ps(
                _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(gx, gx), _mm_mul_ps(gy, gy))), vmax),
                half);
            const __m128i inside = _mm_castps_si128(_mm_cmplt_ps(t, vmax));
            const __m128i k = _mm_or_si128(_mm_and_si128(inside, _mm_cvttps_epi32(t)),
                                           _mm_andnot_si128(inside, last));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(index), k);
            for (int j = 0; j < 4; ++j) row_colours[i + j] = lut[index[j]];
          }
#endif
          for (; i < n; ++i) {
            const float gx = gx0 + sx * static_cast<float>(i),
                        gy = gy0 + sy * static_cast<float>(i);
            const float t = std::sqrt(gx * gx + gy * gy) * kMax + 0.5f;
            row_colours[i] = lut[t < kMax ? static_cast<int>(t) : kLutSize - 1];
          }
        } else {
          double t = ((p0.x - g->x1) * dx + (p0.y - g->y1) * dy) / dd;
          const double step = (inv.a * dx + inv.b * dy) / dd;
          for (int i = 0; i < n; ++i) {
            row_colours[i] = lut[lut_index(t)];
            t += step;
          }
        }
      }
      // Pixels [i, i + count) at full coverage and opacity: exactly blend() at 255, a row at a
      // time.
      auto full_run = [&](int i, int count) {
        std::uint8_t* o = out + static_cast<std::size_t>(i) * 4;
        if (g) {
          over_row(o, row_colours.data() + i, count);
        } else if (alpha_of(solid) == 255) {
          for (int k = 0; k < count; ++k, o += 4) store(o, solid);
        } else {
          for (int k = 0; k < count; ++k, o += 4) store(o, over(load(o), solid));
        }
      };
      if (!cov && op == 255) {
        // The common case of full-canvas fills: no coverage to apply.
        full_run(0, n);
        continue;
      }
      for (int i = 0; i < n;) {
        std::uint32_t m = cov ? cov[i] : 255;
        if (cov && m == 255 && op == 255) {
          // A rectangle that ends inside a pixel (any scale that is not whole) is fractional
          // only on its edges: its inside rows take the full-coverage path.
          int j = i + 1;
          while (j < n && cov[j] == 255) ++j;
          if (j - i >= kFullRunMin) {
            full_run(i, j - i);
          } else {
            for (int k = i; k < j; ++k) {
              blend(out + static_cast<std::size_t>(k) * 4, g ? row_colours[k] : solid, 255);
            }
          }
          i = j;
          continue;
        }
        if (m != 0) {
          if (op != 255) m = div255(m * op);
          blend(out + static_cast<std::size_t>(i) * 4, g ? row_colours[i] : solid, m);
        }
        ++i;
      }
    }
  }
};

// Rows per band when several paints share one pass: small enough to stay in the cache between
// the paints.
constexpr int kBandRows = 8;

}  // namespace

void paint_masks(const Surface& target, std::span<const PaintJob> jobs) {
  std::vector<PreparedPaint> ready;
  ready.reserve(jobs.size());
  IntRect rows{0, 0, 0, 0};
  bool any = false;
  for (const PaintJob& job : jobs) {
    PreparedPaint p;
    if (!p.prepare(target, job)) continue;
    if (!any) rows = p.box;
    rows = IntRect{std::min(rows.x0, p.box.x0), std::min(rows.y0, p.box.y0),
                   std::max(rows.x1, p.box.x1), std::max(rows.y1, p.box.y1)};
    any = true;
    ready.push_back(std::move(p));
  }
  if (!any) return;
  std::size_t area = 0;
  for (const PreparedPaint& p : ready)
    area += static_cast<std::size_t>(p.box.width()) * p.box.height();
  const int height = rows.height();
  for_row_bands(rows.y0, rows.y1, area / static_cast<std::size_t>(height), [&](int ya, int yb) {
    std::vector<std::uint32_t> row_colours;
    for (int y = ya; y < yb; y += kBandRows) {
      const int e = std::min(yb, y + kBandRows);
      for (const PreparedPaint& p : ready) p.rows(target, y, e, row_colours);
    }
  });
}

void paint_mask(const Surface& target, const Mask& mask, const Shader& shader, float opacity) {
  // The mask is borrowed for the call; a job holds its own, so this copies only the header
  // of a solid mask and otherwise moves nothing of the caller's.
  PaintJob job{Mask{}, shader, opacity};
  job.mask.box = mask.box;
  job.mask.solid = mask.solid;
  PreparedPaint p;
  if (!p.prepare(target, job)) return;
  p.mask = &mask;
  for_row_bands(p.box.y0, p.box.y1, static_cast<std::size_t>(p.box.width()), [&](int ya, int yb) {
    std::vector<std::uint32_t> row_colours;
    p.rows(target, ya, yb, row_colours);
  });
}

void composite_over(const Surface& dst, const Surface& src, float opacity) {
  const IntRect box = dst.box.intersect(src.box);
  if (box.empty() || !(opacity > 0)) return;
  const std::uint32_t op = static_cast<std::uint32_t>(std::lround(std::min(opacity, 1.0f) * 255));
  if (op == 0) return;
  for_row_bands(box.y0, box.y1, static_cast<std::size_t>(box.width()), [&](int ya, int yb) {
    for (int y = ya; y < yb; ++y) {
      const std::uint8_t* s = src.at(box.x0, y);
      std::uint8_t* d = dst.at(box.x0, y);
      for (int i = 0; i < box.width(); ++i, s += 4, d += 4) {
        const std::uint32_t v = load(s);
        if (v != 0) blend(d, v, op);
      }
    }
  });
}

}  // namespace vt
