/*
 * Works directly on the pixels of a picture: soft shadows, frosted panels and film-like grain,
 * plus the rounded-rectangle masks that shape them. A shape becomes a path and then a coverage
 * mask; a shadow shrinks and blurs such a mask and darkens the picture by it, while a frosted
 * panel shrinks and blurs the picture itself and draws it back through the mask. The work is split
 * into bands of rows, each band writing its own rows only. Where there is an SSE2 branch, it
 * repeats the arithmetic of the plain loop, so a change to one has to be made in both.
 */
#include "render/effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/image/gaussian_blur.h"
#include "render/image/image_resize.h"
#include "render/parallel_rows.h"

namespace vt {
namespace {

// Distance of a cubic's control points from its end points for a quarter circle of radius 1.
constexpr float kKappa = 0.5522848f;

// Written as !(v > 0) so that NaN also gives 0; converting NaN or an out-of-range float to a byte
// is undefined.
std::uint8_t to_byte_truncated(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<std::uint8_t>(v);
}

// NaN and minus infinity give INT32_MIN, plus infinity INT32_MAX. Finite values are held within
// 2e9, so callers can add margins in 64 bits without overflow.
std::int64_t trunc_to_int(float v) {
  if (!std::isfinite(v)) return v > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<std::int64_t>(std::clamp(v, -2.0e9f, 2.0e9f));
}

// Sampling positions of a tent-filter enlargement from `from` pixels to `to` pixels along one
// axis: output pixel i lies between source pixels first[i] and second[i], weight[i] of the way.
struct LinearAxis {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> second;
  std::vector<float> weight;

  // Maps pixel centres to pixel centres; from must be at least 1, or from - 1 wraps around. Going
  // from 2 to 8 pixels the step is 0.25: output 3 lands at 3.5 x 0.25 - 0.5 = 0.375, between
  // pixels 0 and 1, and output 7 is clamped to pixel 1 with weight 0.
  LinearAxis(std::uint32_t to, std::uint32_t from) : first(to), second(to), weight(to) {
    const float step = static_cast<float>(from) / static_cast<float>(to);
    for (std::uint32_t i = 0; i < to; ++i) {
      const float u = std::clamp((static_cast<float>(i) + 0.5f) * step - 0.5f, 0.0f,
                                 static_cast<float>(from - 1));
      first[i] = static_cast<std::uint32_t>(u);
      second[i] = std::min(first[i] + 1, from - 1);
      weight[i] = u - static_cast<float>(first[i]);
    }
  }
};

// Source-over of a premultiplied pixel through a coverage byte.
inline void blend_over(std::uint8_t* d, const std::uint8_t* s, std::uint32_t m) {
  if (m == 255 && s[3] == 255) {
    std::copy_n(s, 4, d);
    return;
  }
  // Adding 127 rounds the division by 255 to nearest. The sum fits a byte only because no source
  // channel exceeds its alpha. With alpha 255 and m = 128, sa is 128 and keep is 127; a source of
  // 100 over 200 gives 50 + 100 = 150.
  const std::uint32_t sa = (s[3] * m + 127) / 255;
  const std::uint32_t keep = 255 - sa;
  for (int c = 0; c < 4; ++c) {
    d[c] = static_cast<std::uint8_t>((s[c] * m + 127) / 255 + (d[c] * keep + 127) / 255);
  }
}

}  // namespace

// Gives none for an empty, negative or non-finite rectangle; the test on w and h is written so
// that NaN fails it too. The radius is held to half the shorter side, so 100 x 20 with radius 30
// gets 10 and round ends.
std::optional<MaskPath> rounded_rect_path(float x, float y, float w, float h, float r) {
  if (!(w > 0 && h > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) ||
      !std::isfinite(h)) {
    return std::nullopt;
  }
  // A negative or missing radius draws square corners.
  const float rr = std::max(0.0f, std::min({std::isnan(r) ? 0.0f : r, w / 2, h / 2}));
  const float k = rr * kKappa;
  MaskPath p;
  // Runs from the end of the top left corner through the top right, bottom right and bottom left
  // corners back to the start point, so the outline closes by itself.
  p.move_to(x + rr, y);
  p.line_to(x + w - rr, y);
  p.cubic_to(x + w - rr + k, y, x + w, y + rr - k, x + w, y + rr);
  p.line_to(x + w, y + h - rr);
  p.cubic_to(x + w, y + h - rr + k, x + w - rr + k, y + h, x + w - rr, y + h);
  p.line_to(x + rr, y + h);
  p.cubic_to(x + rr - k, y + h, x, y + h - rr + k, x, y + h - rr);
  p.line_to(x, y + rr);
  p.cubic_to(x, y + rr - k, x + rr - k, y, x + rr, y);
  return p;
}

// The mask has the size of the whole picture. The shape is in reference pixels, and position, size
// and radius are all multiplied by s before the path is built.
std::optional<GreyImage> rasterize_shape_mask(std::uint32_t width, std::uint32_t height, float x,
                                              float y, float shape_width, float shape_height,
                                              float radius, float s) {
  auto path = rounded_rect_path(x * s, y * s, shape_width * s, shape_height * s, radius * s);
  if (!path) return std::nullopt;
  GreyImage mask(width, height);
  fill_path_mask(mask, *path);
  return mask;
}

// Like rasterize_shape_mask, but the mask covers only the shape's surroundings and carries its
// position. None means the shape itself is unusable; a shape that lies wholly outside the picture
// gives an empty ShapeMask instead.
std::optional<ShapeMask> rasterize_shape_region(std::uint32_t width, std::uint32_t height, float x,
                                                float y, float shape_width, float shape_height,
                                                float radius, float s) {
  auto path = rounded_rect_path(x * s, y * s, shape_width * s, shape_height * s, radius * s);
  if (!path) return std::nullopt;
  // Every point of the outline lies on the rectangle's edges; one pixel more on each side.
  const auto& first = path->points.front();
  float lo_x = first.x, hi_x = first.x, lo_y = first.y, hi_y = first.y;
  for (const auto& p : path->points) {
    lo_x = std::min(lo_x, p.x), hi_x = std::max(hi_x, p.x);
    lo_y = std::min(lo_y, p.y), hi_y = std::max(hi_y, p.y);
  }
  auto edge = [](float v, std::uint32_t size) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(trunc_to_int(v), 0, size));
  };
  // A shape from 10.2 to 50.7 gets columns 9 up to, not including, 52. Clamping to the picture
  // turns a shape beyond an edge into x1 <= x0 or y1 <= y0.
  const std::uint32_t x0 = edge(std::floor(lo_x) - 1, width);
  const std::uint32_t y0 = edge(std::floor(lo_y) - 1, height);
  const std::uint32_t x1 = edge(std::ceil(hi_x) + 1, width);
  const std::uint32_t y1 = edge(std::ceil(hi_y) + 1, height);
  ShapeMask out;
  if (x1 <= x0 || y1 <= y0) return out;
  out.x = x0;
  out.y = y0;
  out.mask = GreyImage(x1 - x0, y1 - y0);
  // The offsets tell the fill which picture pixel the mask's first pixel stands for, as the path
  // stays in picture coordinates.
  fill_path_mask(out.mask, *path, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0));
  return out;
}

// Chooses how far a shadow is shrunk before its blur, so that a wide blur costs little. Sigma 12
// gives factor 4 and a grid sigma of 3; sigma 30 stops at factor 8 with 3.75. A grid sigma below
// 0.5 becomes 0, which skips the blur; a sigma that is not finite counts as 0.
ShadowGrid shadow_grid(float sigma) {
  const float s = std::isfinite(sigma) ? std::max(sigma, 0.0f) : 0.0f;
  ShadowGrid grid;
  grid.factor = static_cast<int>(std::clamp(std::round(s / 3), 1.0f, 8.0f));
  const float blur = s / static_cast<float>(grid.factor);
  grid.grid_sigma = blur >= 0.5f ? blur : 0.0f;
  return grid;
}

// For a mask of the picture's own size; a mask of another size draws nothing.
void draw_alpha_shadow(RgbaImage& buffer, const GreyImage& mask, float dy, float sigma,
                       float opacity) {
  if (mask.width != buffer.width || mask.height != buffer.height) return;
  draw_alpha_shadow_at(buffer, mask, 0, 0, dy, sigma, opacity);
}

// Darkens the picture by the mask, blurred and moved down by dy. The steps build on each other:
// find the covered box, widen it, average it into a coarse grid, blur the grid, then sample it for
// each pixel of the widened box.
void draw_alpha_shadow_at(RgbaImage& buffer, const GreyImage& mask, std::uint32_t mask_x,
                          std::uint32_t mask_y, float dy, float sigma, float opacity) {
  const std::uint32_t W = buffer.width;
  const std::uint32_t H = buffer.height;
  const std::uint32_t MW = mask.width;
  // The sizes are unsigned, so mask_x > W has to be tested before W - mask_x is computed, and
  // likewise for the rows. NaN as the opacity fails the first test.
  if (!(opacity > 0) || mask_x > W || mask_y > H || MW > W - mask_x || mask.height > H - mask_y ||
      mask.pixels.size() != static_cast<std::size_t>(MW) * mask.height || !std::isfinite(dy) ||
      !std::isfinite(sigma)) {
    return;
  }
  // Bounding box of the covered bytes, in picture pixels: each band's, then their union.
  std::int64_t min_x = W, max_x = -1, min_y = H, max_y = -1;
  // Each band searches with its own local box and takes the lock once to merge it, so threads do
  // not wait for each other on every row.
  std::mutex box_lock;
  parallel_rows(mask.height, MW, [&](std::uint32_t r0, std::uint32_t r1) {
    std::int64_t lo_x = W, hi_x = -1, lo_y = H, hi_y = -1;
    for (std::uint32_t y = r0; y < r1; ++y) {
      const std::uint8_t* row = mask.pixels.data() + static_cast<std::size_t>(y) * MW;
      const std::uint8_t* end = row + MW;
      const std::uint8_t* first = std::find_if(row, end, [](std::uint8_t v) { return v != 0; });
      if (first == end) continue;
      // The row has a covered byte at first, so the walk back from the end stops there at the
      // latest.
      const std::uint8_t* last = end - 1;
      while (*last == 0) --last;
      lo_x = std::min<std::int64_t>(lo_x, mask_x + (first - row));
      hi_x = std::max<std::int64_t>(hi_x, mask_x + (last - row));
      lo_y = std::min<std::int64_t>(lo_y, mask_y + y);
      hi_y = mask_y + y;
    }
    if (hi_y < 0) return;
    const std::lock_guard hold(box_lock);
    min_x = std::min(min_x, lo_x), max_x = std::max(max_x, hi_x);
    min_y = std::min(min_y, lo_y), max_y = std::max(max_y, hi_y);
  });
  if (max_y < 0) return;

  sigma = std::max(sigma, 0.0f);
  // Room for the shift, for three sigmas of blur and for two pixels more. With dy 8 and sigma 12
  // that is 8 + 36 + 2 = 46 on each side, before clipping to the picture.
  const std::int64_t pad = static_cast<std::int64_t>(std::ceil(std::fabs(dy))) +
                           static_cast<std::int64_t>(std::ceil(3 * sigma)) + 2;
  const std::int64_t x0 = std::max<std::int64_t>(0, min_x - pad);
  const std::int64_t y0 = std::max<std::int64_t>(0, min_y - pad);
  const std::int64_t x1 = std::min<std::int64_t>(W, max_x + 1 + pad);
  const std::int64_t y1 = std::min<std::int64_t>(H, max_y + 1 + pad);
  const ShadowGrid plan = shadow_grid(sigma);
  const int d = plan.factor;

  // The down-sampled grid: each cell the truncated mean of its d x d block, the picture outside
  // the mask counting as 0.
  const auto gw = static_cast<std::uint32_t>((x1 - x0 + d - 1) / d);
  // Rounded up, so the last cell may stand for fewer pixels: 10 rows at factor 4 make 3 cells, the
  // last of 2 rows.
  const auto gh = static_cast<std::uint32_t>((y1 - y0 + d - 1) / d);
  const std::int64_t mx0 = mask_x, mx1 = mask_x + std::int64_t{MW};
  const std::int64_t my0 = mask_y, my1 = mask_y + std::int64_t{mask.height};
  // Every cell is written below, each row by the band that owns it.
  GreyImage grid = GreyImage::uninitialised(gw, gh);
  parallel_rows(gh, std::size_t{gw} * d * d, [&](std::uint32_t g0, std::uint32_t g1) {
    for (std::uint32_t gy = g0; gy < g1; ++gy) {
      const std::int64_t by0 = y0 + static_cast<std::int64_t>(gy) * d;
      const std::int64_t by1 = std::min<std::int64_t>(by0 + d, y1);
      std::uint8_t* cells = grid.pixels.data() + static_cast<std::size_t>(gy) * gw;
      const std::int64_t ry0 = std::max(by0, my0), ry1 = std::min(by1, my1);
      const std::int64_t cx0 = std::max(x0, mx0), cx1 = std::min(x1, mx1);
      // At factor 1 the copy below needs a column range that is not empty, hence the extra test;
      // at larger factors an empty range just sums to 0.
      if (ry0 >= ry1 || (d == 1 && cx0 >= cx1)) {  // rows outside the mask
        std::fill_n(cells, gw, 0);
        continue;
      }
      auto mask_row = [&](std::int64_t y) {
        return mask.pixels.data() + static_cast<std::size_t>(y - my0) * MW;
      };
      // A factor of 1 needs no averaging: the mask's bytes are copied, with zeros to the left and
      // right of them.
      if (d == 1) {
        std::fill_n(cells, cx0 - x0, 0);
        std::copy_n(mask_row(by0) + (cx0 - mx0), cx1 - cx0, cells + (cx0 - x0));
        std::fill(cells + (cx1 - x0), cells + gw, 0);
        continue;
      }
      for (std::uint32_t gx = 0; gx < gw; ++gx) {
        const std::int64_t bx0 = x0 + static_cast<std::int64_t>(gx) * d;
        const std::int64_t bx1 = std::min<std::int64_t>(bx0 + d, x1);
        const std::int64_t sx0 = std::max(bx0, cx0), sx1 = std::min(bx1, cx1);
        std::uint32_t sum = 0;
        for (std::int64_t y = ry0; y < ry1; ++y) {
          const std::uint8_t* row = mask_row(y);
          for (std::int64_t x = sx0; x < sx1; ++x) sum += row[x - mx0];
        }
        // Divides by the block's full size within the box, not by the part the mask covers. A 4 x
        // 4 block with two columns of 255 gives 2040 / 16 = 127.
        cells[gx] =
            static_cast<std::uint8_t>(sum / static_cast<std::uint32_t>((by1 - by0) * (bx1 - bx0)));
      }
    }
  });
  if (plan.grid_sigma > 0) fast_gaussian_blur(grid, plan.grid_sigma);

  // Horizontal sampling positions depend only on the column.
  const auto rw = static_cast<std::size_t>(x1 - x0);
  std::vector<std::uint32_t> ix0(rw), ix1(rw);
  std::vector<float> fx(rw);
  for (std::size_t i = 0; i < rw; ++i) {
    const float u = std::max(0.0f, static_cast<float>(i) / d - 0.5f);
    const auto iu = static_cast<std::uint32_t>(u);
    // Both indices stop at the last cell, so the right edge repeats it and a grid of one column
    // still works.
    ix0[i] = std::min(iu, gw - 1);
    ix1[i] = std::min(iu + 1, gw - 1);
    fx[i] = u - static_cast<float>(iu);
  }
  // Takes in the division by 255, so the sampled values become a share between 0 and 1. The cap on
  // the opacity keeps 1 - a from going negative.
  const float strength = std::min(opacity, 1.0f) / 255.0f;
  parallel_rows(
      static_cast<std::uint32_t>(y1 - y0), rw * 4, [&](std::uint32_t r0, std::uint32_t r1) {
        for (std::uint32_t r = r0; r < r1; ++r) {
          const std::int64_t y = y0 + r;
          // Subtracting dy reads the grid further up, which moves the shadow down for a positive
          // dy.
          const float v =
              std::max(0.0f, (static_cast<float>(y) - dy - static_cast<float>(y0)) / d - 0.5f);
          // The limit keeps the conversion to an unsigned integer in range when dy is a very large
          // negative number; fy is capped below for the same reason.
          const auto iv = static_cast<std::uint32_t>(std::min(v, 1.0e9f));
          const std::uint32_t iy0 = std::min(iv, gh - 1);
          const std::uint32_t iy1 = std::min(iv + 1, gh - 1);
          const float fy = std::min(v - static_cast<float>(iv), 1.0f);
          const std::uint8_t* g0 = grid.pixels.data() + static_cast<std::size_t>(iy0) * gw;
          const std::uint8_t* g1 = grid.pixels.data() + static_cast<std::size_t>(iy1) * gw;
          std::uint8_t* px = buffer.row(static_cast<std::uint32_t>(y)) + x0 * 4;
          std::size_t i = 0;
#if defined(__SSE2__)
          // Four pixels at a time with the same float operations as the loop below. A pixel the
          // shadow leaves alone is scaled by exactly 1, and alpha always is.
          const __m128 vfy = _mm_set1_ps(fy), vstrength = _mm_set1_ps(strength);
          const __m128 one = _mm_set1_ps(1.0f), least = _mm_set1_ps(0.002f);
          const __m128i zero = _mm_setzero_si128();
          auto cells = [&](const std::uint8_t* g, const std::uint32_t* at) {
            return _mm_cvtepi32_ps(_mm_setr_epi32(g[at[0]], g[at[1]], g[at[2]], g[at[3]]));
          };
          for (; i + 4 <= rw; i += 4, px += 16) {
            const __m128 f = _mm_loadu_ps(fx.data() + i);
            const __m128 t0 = cells(g0, ix0.data() + i), t1 = cells(g0, ix1.data() + i);
            const __m128 b0 = cells(g1, ix0.data() + i), b1 = cells(g1, ix1.data() + i);
            const __m128 top = _mm_add_ps(t0, _mm_mul_ps(_mm_sub_ps(t1, t0), f));
            const __m128 bottom = _mm_add_ps(b0, _mm_mul_ps(_mm_sub_ps(b1, b0), f));
            const __m128 a = _mm_mul_ps(
                _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), vfy)), vstrength);
            const __m128 darkens = _mm_cmpgt_ps(a, least);
            // The pointer and index still advance in the loop header, so a group the shadow does
            // not reach is skipped without touching its bytes.
            if (_mm_movemask_ps(darkens) == 0) continue;
            const __m128 keep = _mm_or_ps(_mm_and_ps(darkens, _mm_sub_ps(one, a)),
                                          _mm_andnot_ps(darkens, one));
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
            const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
            alignas(16) float k[4];
            _mm_store_ps(k, keep);
            auto scaled = [&](__m128i words, int pixel) {
              const __m128 factor = _mm_setr_ps(k[pixel], k[pixel], k[pixel], 1.0f);
              // Truncates as to_byte_truncated does in the plain loop; rounding here would make
              // pixels differ between the two.
              return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(words), factor));
            };
            const __m128i p0 = scaled(_mm_unpacklo_epi16(lo, zero), 0);
            const __m128i p1 = scaled(_mm_unpackhi_epi16(lo, zero), 1);
            const __m128i p2 = scaled(_mm_unpacklo_epi16(hi, zero), 2);
            const __m128i p3 = scaled(_mm_unpackhi_epi16(hi, zero), 3);
            const __m128i out =
                _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(px), out);
          }
#endif
          // With SSE2 this handles the last one to three pixels of a row, without it the whole
          // row.
          for (; i < rw; ++i, px += 4) {
            const float top = g0[ix0[i]] + (g0[ix1[i]] - g0[ix0[i]]) * fx[i];
            const float bottom = g1[ix0[i]] + (g1[ix1[i]] - g1[ix0[i]]) * fx[i];
            const float a = (top + (bottom - top) * fy) * strength;
            if (a <= 0.002f) continue;
            const float keep = 1 - a;
            // Only the colours are scaled, as when black is laid over the pixel; alpha keeps its
            // value. With a = 0.25 a channel of 200 becomes 150.
            px[0] = to_byte_truncated(px[0] * keep);
            px[1] = to_byte_truncated(px[1] * keep);
            px[2] = to_byte_truncated(px[2] * keep);
          }
        }
      });
}

// Replaces what lies under the panel with a blurred copy of it, optionally with changed
// saturation. Panels that overlap affect each other, since each one reads the picture as the
// previous one left it.
void frost_panel(RgbaImage& buffer, const GlassPanel& panel, float s) {
  const std::int64_t W = buffer.width;
  const std::int64_t H = buffer.height;
  const float b = (panel.saturation > 1.2f ? 26.0f : 22.0f) * s;
  // The region reaches two blur widths past the panel, so that the blur near the panel's edge
  // takes in the real picture around it.
  const std::int64_t m = trunc_to_int(2 * b);
  const std::int64_t x0 = std::max<std::int64_t>(0, trunc_to_int(s * panel.x) - m);
  const std::int64_t y0 = std::max<std::int64_t>(0, trunc_to_int(s * panel.y) - m);
  const std::int64_t x1 = std::min(W, trunc_to_int(s * panel.x + s * panel.width) + m);
  const std::int64_t y1 = std::min(H, trunc_to_int(s * panel.y + s * panel.height) + m);
  if (x1 <= x0 || y1 <= y0) return;
  const auto rw = static_cast<std::uint32_t>(x1 - x0);
  const auto rh = static_cast<std::uint32_t>(y1 - y0);

  const RgbaView region = sub_view(view_of(buffer), static_cast<std::uint32_t>(x0),
                                   static_cast<std::uint32_t>(y0), rw, rh);
  // A quarter of the size makes the blur cheaper, and the blur width is divided by 4 to match: 22
  // becomes 5.5. The maximum with 1 keeps a region under 4 pixels from shrinking to nothing. Being
  // a separate image, the copy can be read while the picture is overwritten.
  auto small =
      resize_image(region, std::max(1u, rw / 4), std::max(1u, rh / 4), ResizeFilter::Triangle);
  if (!small) return;
  fast_gaussian_blur(*small, b / 4);
  // Back to the region's size with the same tent filter, done in the drawing loop below for the
  // covered pixels only: enlarging with a tent is linear interpolation between pixel centres.
  const LinearAxis across(rw, small->width);
  const LinearAxis down(rh, small->height);

  const float sat = panel.saturation;
  const bool resaturate = std::fabs(sat - 1) > 0.001f;
  // The clip: the panel's rounded rectangle, in the region's own coordinates.
  GreyImage clip(rw, rh);
  if (auto path = rounded_rect_path(s * panel.x, s * panel.y, s * panel.width, s * panel.height,
                                    s * panel.radius)) {
    // The path is in picture pixels and the clip starts at x0, y0, hence the offsets.
    fill_path_mask(clip, *path, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0));
  }
  parallel_rows(rh, std::size_t{rw} * 4, [&](std::uint32_t r0, std::uint32_t r1) {
    for (std::uint32_t r = r0; r < r1; ++r) {
      const std::uint8_t* cover = clip.pixels.data() + static_cast<std::size_t>(r) * rw;
      std::uint8_t* dst = buffer.row(static_cast<std::uint32_t>(y0) + r) + x0 * 4;
      const std::uint8_t* top = small->row(down.first[r]);
      const std::uint8_t* bottom = small->row(down.second[r]);
      const float fy = down.weight[r];
#if defined(__SSE2__)
      const __m128 vfy = _mm_set1_ps(fy), half = _mm_set1_ps(0.5f), most = _mm_set1_ps(255.0f);
      // Widens the four bytes of one pixel to four floats; memcpy reads them without any demand on
      // alignment.
      auto channels = [](const std::uint8_t* p) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        const __m128i z = _mm_setzero_si128();
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), z), z));
      };
#endif
      for (std::uint32_t i = 0; i < rw; ++i, dst += 4) {
        if (cover[i] == 0) continue;
        std::uint8_t src[4];
        const std::uint32_t a0 = across.first[i] * 4;
        const std::uint32_t a1 = across.second[i] * 4;
        const float fx = across.weight[i];
#if defined(__SSE2__)
        {
          // The four channels side by side, with the same float operations as below.
          const __m128 vfx = _mm_set1_ps(fx);
          const __m128 t0 = channels(top + a0), t1 = channels(top + a1);
          const __m128 u0 = channels(bottom + a0), u1 = channels(bottom + a1);
          const __m128 t = _mm_add_ps(t0, _mm_mul_ps(_mm_sub_ps(t1, t0), vfx));
          const __m128 u = _mm_add_ps(u0, _mm_mul_ps(_mm_sub_ps(u1, u0), vfx));
          // Adding 0.5 before the truncating conversion rounds to nearest, as the plain branch
          // does.
          __m128 v = _mm_add_ps(_mm_add_ps(t, _mm_mul_ps(_mm_sub_ps(u, t), vfy)), half);
          v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), most);
          const __m128i k = _mm_cvttps_epi32(v);
          const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(k, k), k);
          const std::int32_t bytes = _mm_cvtsi128_si32(packed);
          std::memcpy(src, &bytes, 4);
        }
#else
        for (int c = 0; c < 4; ++c) {
          const float t = top[a0 + c] + (top[a1 + c] - top[a0 + c]) * fx;
          const float u = bottom[a0 + c] + (bottom[a1 + c] - bottom[a0 + c]) * fx;
          src[c] = static_cast<std::uint8_t>(std::clamp(t + (u - t) * fy + 0.5f, 0.0f, 255.0f));
        }
#endif
        if (resaturate) {
          // Premultiplied pixels: no channel may exceed the alpha.
          const float a = src[3];
          // The grey value is taken before the loop because the loop overwrites the channels it is
          // made from. At saturation 1.5 an opaque (200, 100, 100) has l = 121.26, so red moves
          // away from it to 239 and the others to 89.
          const float l = 0.2126f * src[0] + 0.7152f * src[1] + 0.0722f * src[2];
          for (int c = 0; c < 3; ++c) {
            src[c] = to_byte_truncated(std::min(l + sat * (src[c] - l), a));
          }
        }
        blend_over(dst, src, cover[i]);
      }
    }
  });
}

// Makes noise from a fixed start value, so the tile is the same on every run, then subtracts each
// pixel's 3 x 3 mean. That removes broad light and dark patches and leaves fine grain around 0.5.
std::vector<float> build_grain_tile() {
  constexpr std::uint32_t n = kGrainTileSide;
  std::vector<float> noise(n * n);
  std::uint32_t state = 0x9E3779B9u;
  for (float& v : noise) {
    // These three steps never leave a state of 0, so the start value must not be 0.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits fit a float exactly, which gives values from 0 up to, not including, 1.
    v = static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
  }
  std::vector<float> tile(n * n);
  for (std::uint32_t y = 0; y < n; ++y) {
    for (std::uint32_t x = 0; x < n; ++x) {
      float sum = 0;
      // n - 1 to n + 1 stand for -1 to +1 without going below zero in unsigned numbers. The modulo
      // wraps around the edges, so repeated tiles show no seam.
      for (std::uint32_t dy = n - 1; dy <= n + 1; ++dy) {
        for (std::uint32_t dx = n - 1; dx <= n + 1; ++dx) {
          sum += noise[((y + dy) % n) * n + (x + dx) % n];
        }
      }
      const float mean = sum / 9.0f;
      // A pixel of 0.9 with a mean of 0.5 becomes 0.4 x 0.42 + 0.5 = 0.668.
      tile[y * n + x] = std::clamp((noise[y * n + x] - mean) * 0.42f + 0.5f, 0.0f, 1.0f);
    }
  }
  return tile;
}

// Built on the first call and kept; the language makes that initialisation safe when several
// threads call at once.
const std::vector<float>& grain_tile() {
  static const std::vector<float> tile = build_grain_tile();
  return tile;
}

// Leaves the picture as it is for kGrainNone and for unknown modes. The tile repeats across the
// picture from its top left corner, and alpha is not changed.
void apply_grain(RgbaImage& buffer, std::uint8_t mode) {
  if (mode != kGrainDarken && mode != kGrainLighten) return;
  const std::vector<float>& tile = grain_tile();
  const std::uint32_t W = buffer.width;
  parallel_rows(buffer.height, buffer.stride(), [&](std::uint32_t r0, std::uint32_t r1) {
    for (std::uint32_t y = r0; y < r1; ++y) {
      const float* t = tile.data() + (y % kGrainTileSide) * kGrainTileSide;
      std::uint8_t* px = buffer.row(y);
      for (std::uint32_t x = 0; x < W; ++x, px += 4) {
        const float g = t[x % kGrainTileSide];
        for (int c = 0; c < 3; ++c) {
          const float v = px[c];
          // Lightening acts most on dark pixels and darkening most on bright ones. With g = 0.5,
          // lightening turns 0 into 6 and leaves 255 alone, while darkening turns 200 into 193 and
          // leaves 0 alone.
          const float out =
              mode == kGrainLighten ? v + (255 - v) * 0.045f * g : v * (1 - 0.07f * g);
          px[c] = static_cast<std::uint8_t>(std::clamp(std::round(out), 0.0f, 255.0f));
        }
      }
    }
  });
}

}  // namespace vt
