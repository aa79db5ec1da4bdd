#include "render/svg/pixel_paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "render/image/parallel_bands.h"

namespace vt {

Layer::Layer(const IntRect& box) {
  if (box.empty()) return;
  pixels.assign(static_cast<std::size_t>(box.width()) * box.height() * 4, 0);
  surface = {pixels.data(), static_cast<std::size_t>(box.width()) * 4, box};
}

namespace {

inline std::uint32_t div255(std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// Source-over of one premultiplied pixel, scaled by m (0..255).
inline void blend(std::uint8_t* d, const std::uint8_t* s, std::uint32_t m) {
  std::uint32_t sr = s[0], sg = s[1], sb = s[2], sa = s[3];
  if (m != 255) {
    sr = div255(sr * m);
    sg = div255(sg * m);
    sb = div255(sb * m);
    sa = div255(sa * m);
  }
  if (sa == 255) {
    d[0] = static_cast<std::uint8_t>(sr);
    d[1] = static_cast<std::uint8_t>(sg);
    d[2] = static_cast<std::uint8_t>(sb);
    d[3] = 255;
    return;
  }
  if (sa == 0 && (sr | sg | sb) == 0) return;
  const std::uint32_t inv = 255 - sa;
  d[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, sr + div255(d[0] * inv)));
  d[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, sg + div255(d[1] * inv)));
  d[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, sb + div255(d[2] * inv)));
  d[3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, sa + div255(d[3] * inv)));
}

std::array<std::uint8_t, 4> premultiplied(const Colour& c) {
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  auto ch = [&](float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * a * 255.0f));
  };
  return {ch(c.r), ch(c.g), ch(c.b), static_cast<std::uint8_t>(std::lround(a * 255.0f))};
}

constexpr int kLutSize = 1024;

// Colours along t in 0..1, interpolated without premultiplication between the stops (as the
// oracle's gradients do), then premultiplied.
std::vector<std::array<std::uint8_t, 4>> gradient_lut(const Gradient& g) {
  std::vector<std::array<std::uint8_t, 4>> lut(kLutSize);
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

void for_row_bands(int y0, int y1, std::size_t pixels_per_row,
                   const std::function<void(int, int)>& fn) {
  const int rows = y1 - y0;
  if (rows <= 0) return;
  const std::size_t area = pixels_per_row * static_cast<std::size_t>(rows);
  const std::size_t workers = image_worker_count();
  if (area < 150000 || workers <= 1 || rows < 8) {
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

void paint_mask(const Surface& target, const Mask& mask, const Shader& shader, float opacity) {
  const IntRect box = mask.box.intersect(target.box);
  if (box.empty() || !(opacity > 0)) return;
  const std::uint32_t op = static_cast<std::uint32_t>(std::lround(std::min(opacity, 1.0f) * 255));
  if (op == 0) return;

  const Gradient* g = shader.gradient;
  std::vector<std::array<std::uint8_t, 4>> lut;
  std::array<std::uint8_t, 4> solid{};
  Affine inv;
  bool degenerate = false;
  double dx = 0, dy = 0, dd = 0;
  if (g) {
    lut = gradient_lut(*g);
    const auto maybe = shader.to_device.inverted();
    if (!maybe) return;  // a gradient space without area paints nothing
    inv = *maybe;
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
    solid = premultiplied(shader.colour);
  }
  if (!g && solid[3] == 0 && (solid[0] | solid[1] | solid[2]) == 0) return;

  for_row_bands(box.y0, box.y1, static_cast<std::size_t>(box.width()), [&](int ya, int yb) {
    std::vector<std::array<std::uint8_t, 4>> row_colours(g ? box.width() : 0);
    for (int y = ya; y < yb; ++y) {
      const std::uint8_t* cov = mask.solid ? nullptr : mask.row(y) + (box.x0 - mask.box.x0);
      std::uint8_t* out = target.at(box.x0, y);
      if (g) {
        const Point p0 = inv.apply({box.x0 + 0.5, y + 0.5});
        if (g->radial) {
          const double inv_r = 1.0 / g->r;
          double gx = p0.x - g->cx, gy = p0.y - g->cy;
          for (int i = 0; i < box.width(); ++i) {
            row_colours[i] = lut[lut_index(std::sqrt(gx * gx + gy * gy) * inv_r)];
            gx += inv.a;
            gy += inv.b;
          }
        } else {
          double t = ((p0.x - g->x1) * dx + (p0.y - g->y1) * dy) / dd;
          const double step = (inv.a * dx + inv.b * dy) / dd;
          for (int i = 0; i < box.width(); ++i) {
            row_colours[i] = lut[lut_index(t)];
            t += step;
          }
        }
      }
      for (int i = 0; i < box.width(); ++i, out += 4) {
        std::uint32_t m = cov ? cov[i] : 255;
        if (m == 0) continue;
        if (op != 255) m = div255(m * op);
        blend(out, g ? row_colours[i].data() : solid.data(), m);
      }
    }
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
        if (s[3] == 0 && (s[0] | s[1] | s[2]) == 0) continue;
        blend(d, s, op);
      }
    }
  });
}

}  // namespace vt
