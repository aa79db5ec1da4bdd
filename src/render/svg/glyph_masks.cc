#include "render/svg/glyph_masks.h"

#include <cmath>
#include <memory>
#include <unordered_map>

namespace vt {
namespace {

constexpr int kSubpixels = 16;
// Glyph masks are drawn unclipped within this many pixels of their origin.
constexpr int kFarOff = 1 << 24;
// A thread's glyphs are dropped together once they hold this many coverage bytes.
constexpr std::size_t kMaxCachedBytes = std::size_t{24} << 20;

struct GlyphKey {
  std::uint64_t face;
  std::uint32_t glyph;
  std::int64_t size64;  // device size in 1/64 px
  std::uint8_t sub_x, sub_y;
  bool slant;

  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const {
    std::uint64_t h = k.face * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<std::uint64_t>(k.glyph) << 20) ^ static_cast<std::uint64_t>(k.size64);
    h ^= (static_cast<std::uint64_t>(k.sub_x) << 8 | k.sub_y | (k.slant ? 1u << 16 : 0)) << 40;
    return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull);
  }
};

// Per thread, like the FreeType state that draws the glyphs; a glyph's mask depends on its key
// alone, so what is cached never changes a picture.
struct GlyphCache {
  std::unordered_map<GlyphKey, std::shared_ptr<const Mask>, GlyphKeyHash> masks;
  std::size_t bytes = 0;
};

GlyphCache& thread_cache() {
  thread_local GlyphCache cache;
  return cache;
}

// Shared with the cache, so a mask stays alive while a text uses it even when a later glyph of
// the same text empties the cache.
std::shared_ptr<const Mask> glyph_mask(const FontFace& face, std::uint32_t glyph, double size,
                                       int sub_x, int sub_y, bool slant) {
  GlyphCache& cache = thread_cache();
  const GlyphKey key{face.serial,
                     glyph,
                     std::llround(size * 64),
                     static_cast<std::uint8_t>(sub_x),
                     static_cast<std::uint8_t>(sub_y),
                     slant};
  const auto it = cache.masks.find(key);
  if (it != cache.masks.end()) return it->second;
  const double k = static_cast<double>(key.size64) / 64 / face.units_per_em;
  const double s = slant ? kSyntheticSlant : 0;
  Path path;
  append_glyph_outline(face, glyph,
                       Affine{k, 0, s * k, -k, static_cast<double>(sub_x) / kSubpixels,
                              static_cast<double>(sub_y) / kSubpixels},
                       path);
  auto mask =
      std::make_shared<Mask>(fill_mask(path, IntRect{-kFarOff, -kFarOff, kFarOff, kFarOff}));
  if (cache.bytes + mask->cover.size() > kMaxCachedBytes) {
    cache.masks.clear();
    cache.bytes = 0;
  }
  cache.bytes += mask->cover.size() + sizeof(Mask);
  cache.masks.emplace(key, mask);
  return mask;
}

}  // namespace

Mask text_mask(const ShapedText& text, double x, double y, double scale, const IntRect& clip) {
  struct Placed {
    std::shared_ptr<const Mask> mask;
    int dx, dy;
  };
  std::vector<Placed> placed;
  placed.reserve(text.glyphs.size());
  IntRect box;
  bool any = false;
  const double size = text.size * scale;
  for (const ShapedGlyph& g : text.glyphs) {
    const double gx = x + g.x * scale, gy = y + g.y * scale;
    double ix = std::floor(gx), iy = std::floor(gy);
    // A glyph this far off (or at no number at all) meets no picture, and its pixel offset would
    // not fit an int.
    if (!(std::abs(ix) < kFarOff && std::abs(iy) < kFarOff)) continue;
    int sx = static_cast<int>(std::lround((gx - ix) * kSubpixels));
    int sy = static_cast<int>(std::lround((gy - iy) * kSubpixels));
    if (sx == kSubpixels) sx = 0, ix += 1;
    if (sy == kSubpixels) sy = 0, iy += 1;
    std::shared_ptr<const Mask> held =
        glyph_mask(*g.face, g.glyph, size, sx, sy, text.synthetic_italic);
    const Mask& m = *held;
    if (m.empty()) continue;
    const int dx = static_cast<int>(ix), dy = static_cast<int>(iy);
    const IntRect at{m.box.x0 + dx, m.box.y0 + dy, m.box.x1 + dx, m.box.y1 + dy};
    if (at.intersect(clip).empty()) continue;
    placed.push_back({std::move(held), dx, dy});
    if (!any) box = at;
    box = IntRect{std::min(box.x0, at.x0), std::min(box.y0, at.y0), std::max(box.x1, at.x1),
                  std::max(box.y1, at.y1)};
    any = true;
  }
  Mask out;
  if (!any) return out;
  out.box = box.intersect(clip);
  if (out.box.empty()) return out;
  const int w = out.box.width();
  out.cover.assign(static_cast<std::size_t>(w) * out.box.height(), 0);
  for (const Placed& p : placed) {
    const IntRect at{p.mask->box.x0 + p.dx, p.mask->box.y0 + p.dy, p.mask->box.x1 + p.dx,
                     p.mask->box.y1 + p.dy};
    const IntRect r = at.intersect(out.box);
    if (r.empty()) continue;
    for (int yy = r.y0; yy < r.y1; ++yy) {
      const std::uint8_t* src = p.mask->row(yy - p.dy) + (r.x0 - at.x0);
      std::uint8_t* dst =
          out.cover.data() + static_cast<std::size_t>(yy - out.box.y0) * w + (r.x0 - out.box.x0);
      for (int xx = 0; xx < r.width(); ++xx) {
        // Union of coverages: a + b - ab.
        const unsigned a = dst[xx], b = src[xx];
        dst[xx] = static_cast<std::uint8_t>(a + b - (a * b + 127) / 255);
      }
    }
  }
  return out;
}

}  // namespace vt
