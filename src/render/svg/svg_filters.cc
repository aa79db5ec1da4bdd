/*
 * Runs an SVG filter chain on one element and composites the outcome onto a target surface.
 * apply_filter hands over to filter_layer, which cuts the filter region to device pixels and walks
 * the primitives in order, drawing inputs from the rendered source, a named earlier result or the
 * previous output. Blur and colour matrix work in place on a private copy of their input, while
 * turbulence fills a fresh layer from a seeded lattice. Pixels are premultiplied RGBA bytes, and
 * an Image's linear flag records which encoding its colours are in, so set_space must run before a
 * pass that depends on it. The result is turned back to sRGB before it is returned.
 */
#include "render/svg/svg_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>

namespace vt {
namespace {

// The sRGB transfer curve tabulated both ways for straight 8-bit values. Byte 128 becomes 55 in
// linear light, and 55 comes back as 128, but dark tones lose detail: 1 to 6 all become linear 0,
// so needless round trips cost quality.
struct ColourLuts {
  std::array<std::uint8_t, 256> to_linear;
  std::array<std::uint8_t, 256> to_srgb;
  ColourLuts() {
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      const double lin = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      const double srgb = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
      to_linear[i] = static_cast<std::uint8_t>(std::lround(lin * 255));
      to_srgb[i] = static_cast<std::uint8_t>(std::lround(srgb * 255));
    }
  }
};

const ColourLuts& luts() {
  // Built on first use; the language guarantees that concurrent first callers see one finished
  // table.
  static const ColourLuts l;
  return l;
}

// Applies a transfer table to colours in place. The curve is not linear, so it must act on
// straight colour: the alpha is divided out, the table applied and the alpha multiplied back in.
void convert(const Surface& s, const std::array<std::uint8_t, 256>& lut) {
  const int w = s.box.width();
  for_row_bands(s.box.y0, s.box.y1, static_cast<std::size_t>(w), [&](int ya, int yb) {
    for (int y = ya; y < yb; ++y) {
      std::uint8_t* p = s.row(y);
      for (int x = 0; x < w; ++x, p += 4) {
        const unsigned a = p[3];
        // Also keeps the division below from dividing by zero.
        if (a == 0) continue;
        if (a == 255) {
          p[0] = lut[p[0]];
          p[1] = lut[p[1]];
          p[2] = lut[p[2]];
          continue;
        }
        // With alpha 128 and a stored 64, the straight value is (16320 + 64) / 128 = 128; the
        // linear table gives 55, stored as (55 * 128 + 127) / 255 = 28.
        for (int c = 0; c < 3; ++c) {
          if (p[c] == a || p[c] == 0) continue;  // white and black stay as they are
          const unsigned straight = std::min(255u, (p[c] * 255u + a / 2) / a);
          p[c] = static_cast<std::uint8_t>((lut[straight] * a + 127) / 255);
        }
      }
    }
  });
}

// One box pass along rows (horizontal) of width `size`, window [x - left, x - left + size).
void box_rows(const Surface& s, int size, int left) {
  const int w = s.box.width();
  for_row_bands(s.box.y0, s.box.y1, static_cast<std::size_t>(w) * 2, [&](int ya, int yb) {
    // Outputs overwrite the row while later windows still need its original pixels, so sums are
    // taken from this copy.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(w) * 4);
    for (int y = ya; y < yb; ++y) {
      std::uint8_t* p = s.row(y);
      std::memcpy(line.data(), p, line.size());
      // Starts with the window of output 0 short of its last pixel, because the main loop adds the
      // incoming pixel before it writes. With size 5 and left 2, pixels 0 and 1 are summed here
      // and pixel 2 is added at x = 0.
      std::uint32_t sum[4] = {0, 0, 0, 0};
      // Window of output x: [x - left, x - left + size - 1].
      for (int x = std::max(0, -left); x < std::min(w, -left + size - 1); ++x)
        for (int c = 0; c < 4; ++c) sum[c] += line[x * 4 + c];
      const std::uint32_t half = static_cast<std::uint32_t>(size) / 2;
      for (int x = 0; x < w; ++x) {
        // Each output adds the pixel entering on the right and afterwards drops the one leaving on
        // the left. With size 5 and left 2, output 10 adds pixel 12, averages 8 to 12, then
        // subtracts 8. Pixels outside the row add nothing, yet the divisor stays `size`, so edges
        // fade towards transparent.
        const int add = x - left + size - 1;
        if (add >= 0 && add < w)
          for (int c = 0; c < 4; ++c) sum[c] += line[add * 4 + c];
        for (int c = 0; c < 4; ++c)
          p[x * 4 + c] = static_cast<std::uint8_t>((sum[c] + half) / size);
        const int sub = x - left;
        if (sub >= 0 && sub < w)
          for (int c = 0; c < 4; ++c) sum[c] -= line[sub * 4 + c];
      }
    }
  });
}

// The same down the columns, with running sums per column so that rows are read in order.
void box_columns(const Surface& s, int size, int top) {
  const int w = s.box.width();
  const int h = s.box.height();
  // Bands are at least 64 columns wide unless the surface itself is narrower, and there are at
  // most 32 of them.
  const int bands = std::max(1, std::min(w / 64, 32));
  auto run = [&](int xa, int xb) {
    // Counted in bytes, four per pixel, so the inner loops treat the channels as independent
    // columns.
    const int n = (xb - xa) * 4;
    std::vector<std::uint32_t> sum(n, 0);
    // A ring of the last `size` input rows, since outputs overwrite the rows.
    // Rows alive at once are fewer than `size` and all lie in [0, h): either bound will do.
    const int ring_rows = std::min(size, h);
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(n) * ring_rows, 0);
    auto input = [&](int y) -> const std::uint8_t* {
      return s.row(s.box.y0 + y) + static_cast<std::size_t>(xa) * 4;
    };
    for (int y = std::max(0, -top); y < std::min(h, -top + size - 1); ++y) {
      const std::uint8_t* r = input(y);
      for (int i = 0; i < n; ++i) sum[i] += r[i];
      // The original row is saved before any output can replace it; the subtraction further down
      // relies on that.
      std::memcpy(&ring[static_cast<std::size_t>(y % ring_rows) * n], r, n);
    }
    const std::uint32_t half = static_cast<std::uint32_t>(size) / 2;
    for (int y = 0; y < h; ++y) {
      // The entering row is at or below row y because `top` is less than `size`, so it can still
      // be read straight from the surface. It has to be read before row y is written.
      const int add = y - top + size - 1;
      if (add >= 0 && add < h) {
        const std::uint8_t* r = input(add);
        for (int i = 0; i < n; ++i) sum[i] += r[i];
        std::memcpy(&ring[static_cast<std::size_t>(add % ring_rows) * n], r, n);
      }
      std::uint8_t* out = s.row(s.box.y0 + y) + static_cast<std::size_t>(xa) * 4;
      for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((sum[i] + half) / size);
      const int sub = y - top;
      if (sub >= 0 && sub < h) {
        // By now the leaving row has been overwritten with blurred output. Subtracting that
        // instead of the saved original would leave the running sum wrong for the rest of the
        // column.
        const std::uint8_t* r = &ring[static_cast<std::size_t>(sub % ring_rows) * n];
        for (int i = 0; i < n; ++i) sum[i] -= r[i];
      }
    }
  };
  if (static_cast<std::size_t>(w) * h < 150000 || bands == 1) {
    run(0, w);
    return;
  }
  for_row_bands(0, bands, static_cast<std::size_t>(w) * h / bands, [&](int ba, int bb) {
    // The integer split covers [0, w) without gaps or overlap: 1000 columns in 15 bands start with
    // [0, 66) and end with [933, 1000).
    for (int b = ba; b < bb; ++b) run(w * b / bands, w * (b + 1) / bands);
  });
}

// An exact Gaussian kernel along one direction, for small sigmas.
void kernel_pass(const Surface& s, double sigma, bool horizontal) {
  // Three sigmas on either side hold nearly all of the weight; sigma 1.5 gives radius 5 and 11
  // weights.
  const int radius = static_cast<int>(std::ceil(sigma * 3));
  // Weights are 16-bit fixed point. Dividing by the total makes them add up to 65536 save for
  // rounding, so a flat area keeps its value.
  std::vector<std::uint32_t> k(2 * radius + 1);
  std::vector<double> kd(2 * radius + 1);
  double total = 0;
  for (int i = -radius; i <= radius; ++i)
    total += kd[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
  for (int i = 0; i <= 2 * radius; ++i)
    k[i] = static_cast<std::uint32_t>(std::lround(kd[i] / total * 65536));
  const int w = s.box.width(), h = s.box.height();
  const int len = horizontal ? w : h;
  const int lines = horizontal ? h : w;
  for_row_bands(0, lines, static_cast<std::size_t>(len), [&](int la, int lb) {
    std::vector<std::uint8_t> line(static_cast<std::size_t>(len) * 4);
    for (int l = la; l < lb; ++l) {
      // Address of pixel i on line l, where a line is a row or a column. This lets one loop serve
      // both directions.
      auto px = [&](int i) -> std::uint8_t* {
        return horizontal ? s.row(s.box.y0 + l) + static_cast<std::size_t>(i) * 4
                          : s.row(s.box.y0 + i) + static_cast<std::size_t>(l) * 4;
      };
      // The whole line is copied first, since the results go back over the pixels that later sums
      // read.
      for (int i = 0; i < len; ++i) std::memcpy(&line[i * 4], px(i), 4);
      for (int i = 0; i < len; ++i) {
        // Starting at 32768, half of 65536, makes the final shift round to nearest. A full sum is
        // about 255 * 65536, far inside 32 bits.
        std::uint32_t acc[4] = {32768, 32768, 32768, 32768};
        for (int j = -radius; j <= radius; ++j) {
          const int q = i + j;
          // Neighbours off the line count as transparent, and the remaining weights are not
          // rescaled.
          if (q < 0 || q >= len) continue;
          for (int c = 0; c < 4; ++c) acc[c] += k[j + radius] * line[q * 4 + c];
        }
        std::uint8_t* out = px(i);
        for (int c = 0; c < 4; ++c)
          out[c] = static_cast<std::uint8_t>(std::min(255u, acc[c] >> 16));
      }
    }
  });
}

void blur_direction(const Surface& s, double sigma, bool horizontal) {
  // Written as a negation so that NaN is turned away along with zero and negative values.
  if (!(sigma > 0)) return;
  // Past this the boxes (about 15 million pixels) spread any surface to nothing already, and
  // their sizes still fit an int.
  constexpr double kMaxSigma = 8e6;
  sigma = std::min(sigma, kMaxSigma);
  // For small sigmas the box width, a whole number, would be too coarse a fit to the Gaussian.
  if (sigma < 2.0) {
    kernel_pass(s, sigma, horizontal);
    return;
  }
  // The box width whose three passes approximate the Gaussian: sigma 2 gives floor(3.76 + 0.5) =
  // 4, and sigma 2.5 gives 5.
  const int d = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
  auto pass = [&](int size, int before) {
    if (horizontal)
      box_rows(s, size, before);
    else
      box_columns(s, size, before);
  };
  if (d % 2 == 1) {
    for (int i = 0; i < 3; ++i) pass(d, d / 2);
  } else {
    // A box of even width has no centre pixel. For d = 4 the first pass covers x - 2 to x + 1 and
    // the second x - 1 to x + 2, so their half-pixel shifts cancel; the third, 5 wide, is centred.
    // Changing one offset alone would move the picture.
    pass(d, d / 2);
    pass(d, d / 2 - 1);
    pass(d + 1, d / 2);
  }
}

// ---- Turbulence: the reference algorithm of SVG 1.1 ----

constexpr int kBSize = 0x100;
constexpr int kBMask = 0xff;
// Added to noise coordinates so that truncating to int acts as floor for values down to -4096.
// Being a multiple of 256, it leaves the masked cell number unchanged.
constexpr int kPerlinN = 0x1000;

// Random tables for one seed: a shuffled 0 to 255 in `selector`, and a gradient per channel and
// entry. Both are stored twice over, so that a sum of two cell numbers, at most 510, can index
// `selector` without masking.
struct Lattice {
  int selector[kBSize + kBSize + 2];
  double gradient[4][kBSize + kBSize + 2][2];
};

// Brings a seed into 1 to 2^31 - 2: 0 becomes 1 and -5 becomes 6. A seed of 0 or 2^31 - 1 would
// make next_random return 2^31 - 1 for ever.
long setup_seed(long seed) {
  constexpr long kM = 2147483647;
  if (seed <= 0) seed = -(seed % (kM - 1)) + 1;
  if (seed > kM - 1) seed = kM - 1;
  return seed;
}

// Computes 16807 * seed modulo 2^31 - 1, splitting the seed by quotient and remainder so that no
// intermediate leaves 31 bits, even where long is that short. From 1 it yields 16807, then
// 282475249.
long next_random(long seed) {
  constexpr long kM = 2147483647, kA = 16807, kQ = 127773, kR = 2836;
  long r = kA * (seed % kQ) - kR * (seed / kQ);
  if (r <= 0) r += kM;
  return r;
}

// The order of the random draws is part of the result: gradients for the four channels first, then
// the shuffle. Reordering these loops would change the texture that a given seed produces.
void init_lattice(Lattice& l, long seed) {
  seed = setup_seed(seed);
  int i = 0;
  for (int k = 0; k < 4; ++k) {
    for (i = 0; i < kBSize; ++i) {
      l.selector[i] = i;
      for (int j = 0; j < 2; ++j) {
        seed = next_random(seed);
        // Maps the draw to [-1, 1): 16807 % 512 = 423, and (423 - 256) / 256 is about 0.652.
        l.gradient[k][i][j] = static_cast<double>((seed % (kBSize + kBSize)) - kBSize) / kBSize;
      }
      const double s = std::sqrt(l.gradient[k][i][0] * l.gradient[k][i][0] +
                                 l.gradient[k][i][1] * l.gradient[k][i][1]);
      // A zero vector has no direction and cannot be normalised, so it stays zero.
      if (s != 0) {
        l.gradient[k][i][0] /= s;
        l.gradient[k][i][1] /= s;
      }
    }
  }
  // Continues from i = 256, where the loops above left it, and swaps entries 255 down to 1 with
  // random partners.
  while (--i) {
    const int k = l.selector[i];
    seed = next_random(seed);
    const int j = static_cast<int>(seed % kBSize);
    l.selector[i] = l.selector[j];
    l.selector[j] = k;
  }
  // Must run upwards: its last two steps read entries 256 and 257, which its first two steps
  // wrote.
  for (i = 0; i < kBSize + 2; ++i) {
    l.selector[kBSize + i] = l.selector[i];
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 2; ++j) l.gradient[k][kBSize + i][j] = l.gradient[k][i][j];
  }
}

// Tile size in lattice cells for the current octave, with the wrap limits, which include the
// kPerlinN offset.
struct Stitch {
  int width, height, wrap_x, wrap_y;
};

// Blend weight with zero slope at 0 and 1, so neighbouring cells join without visible creases;
// 0.25 becomes 0.15625.
inline double s_curve(double t) { return t * t * (3. - 2. * t); }
inline double lerp(double t, double a, double b) { return a + t * (b - a); }

// One axis of a lattice lookup: the two lattice cells around v and v's offsets from them,
// wrapped at the stitch tile's edge (across: x, else y) when there is one.
struct LatticeAxis {
  // Cell numbers, kept in 0 to 255. r0 lies in [0, 1) and r1 is r0 - 1, the signed distance from
  // the far cell.
  int b0, b1;
  double r0, r1;
};

inline LatticeAxis lattice_axis(double v, const Stitch* st, bool across) {
  const double t = v + kPerlinN;
  const int it = static_cast<int>(t);
  // For v = -0.25, t is 4095.75: b0 is 255, b1 wraps round to 0, r0 is 0.75 and r1 is -0.25.
  LatticeAxis a{it & kBMask, ((it & kBMask) + 1) & kBMask, t - it, t - it - 1.0};
  if (st) {
    const int wrap = across ? st->wrap_x : st->wrap_y;
    const int size = across ? st->width : st->height;
    if (a.b0 >= wrap) a.b0 -= size;
    if (a.b1 >= wrap) a.b1 -= size;
    a.b0 &= kBMask;
    a.b1 &= kBMask;
  }
  return a;
}

// Gradient noise at one point. `selector` is looked up by column and then by row to pick a
// gradient for each of the four surrounding corners; the dot products with the corner offsets are
// blended across x, then y. At a lattice point the value is 0.
double noise2(const Lattice& l, int channel, double vx, double vy, const Stitch* st) {
  const LatticeAxis ax = lattice_axis(vx, st, true);
  const LatticeAxis ay = lattice_axis(vy, st, false);
  const int bx0 = ax.b0, bx1 = ax.b1, by0 = ay.b0, by1 = ay.b1;
  const double rx0 = ax.r0, rx1 = ax.r1, ry0 = ay.r0, ry1 = ay.r1;
  const int i = l.selector[bx0];
  const int j = l.selector[bx1];
  const int b00 = l.selector[i + by0];
  const int b10 = l.selector[j + by0];
  const int b01 = l.selector[i + by1];
  const int b11 = l.selector[j + by1];
  const double sx = s_curve(rx0);
  const double sy = s_curve(ry0);
  const double* q = l.gradient[channel][b00];
  double u = rx0 * q[0] + ry0 * q[1];
  q = l.gradient[channel][b10];
  double v = rx1 * q[0] + ry0 * q[1];
  const double a = lerp(sx, u, v);
  q = l.gradient[channel][b01];
  u = rx0 * q[0] + ry1 * q[1];
  q = l.gradient[channel][b11];
  v = rx1 * q[0] + ry1 * q[1];
  const double b = lerp(sx, u, v);
  return lerp(sy, a, b);
}

// Values fixed for one render and shared read-only by its rows. `octaves` may end up below the
// number the document asked for.
struct TurbulenceSetup {
  Lattice lattice;
  double fx, fy;
  std::optional<Stitch> stitch;
  int octaves;
  bool fractal;
};

// `reached` is the user-space box of every point the noise is evaluated at.
void setup_turbulence(TurbulenceSetup& t, const FilterPrimitive& p, const Box& tile,
                      const Box& reached) {
  // Seeds beyond the generator's 31 bits all act alike; this keeps the conversion defined.
  init_lattice(t.lattice, static_cast<long>(std::round(std::clamp(p.seed, -1e15, 1e15))));
  t.fx = p.base_x;
  t.fy = p.base_y;
  t.octaves = std::clamp(p.octaves, 0, 24);
  t.fractal = p.fractal_noise;
  const double tw = tile.width(), th = tile.height();
  if (p.stitch) {
    // Frequencies adjusted so that the tile's borders meet.
    if (t.fx != 0 && tw > 0) {
      // Picks the nearer frequency, by ratio, that fits a whole number of cells in the tile. A
      // tile 100 wide at 0.014 spans 1.4 cells: lo is 0.01 (ratio 1.40), hi is 0.02 (ratio 1.43),
      // so lo wins. A lo of zero is passed over, as it would flatten the noise.
      const double lo = std::floor(tw * t.fx) / tw, hi = std::ceil(tw * t.fx) / tw;
      t.fx = (lo > 0 && t.fx / lo < hi / t.fx) ? lo : hi;
    }
    if (t.fy != 0 && th > 0) {
      const double lo = std::floor(th * t.fy) / th, hi = std::ceil(th * t.fy) / th;
      t.fy = (lo > 0 && t.fy / lo < hi / t.fy) ? lo : hi;
    }
  }
  // The reference algorithm works the lattice and the stitch tile in int, and each octave
  // doubles their numbers: an octave that would take them past 2^30 is left out. For any
  // picture that is beyond the 16th octave, whose share of the noise is below 2^-16, so only
  // documents with absurd frequencies or octave counts lose anything.
  const double reach = std::max(std::abs(reached.x0), std::abs(reached.x1)) * t.fx +
                       std::max(std::abs(reached.y0), std::abs(reached.y1)) * t.fy +
                       std::max(std::abs(tile.x0), std::abs(tile.x1)) * t.fx +
                       std::max(std::abs(tile.y0), std::abs(tile.y1)) * t.fy + tw * t.fx +
                       th * t.fy + 1;
  // Counts octaves whose coordinates still fit: a reach of 1000 allows 21, since 1000 * 2^20 +
  // 8192 is below 2^30 and the next doubling is not. An infinite or NaN reach fails the comparison
  // at once and gives none.
  int usable = 0;
  for (double r = reach; usable < t.octaves && r + 2 * kPerlinN < double{1 << 30}; r *= 2) ++usable;
  t.octaves = usable;
  // With at least one usable octave, the tile's numbers are known to fit an int, so the casts
  // below are defined.
  if (p.stitch && t.octaves > 0) {
    Stitch s;
    // The product is a whole number but for floating-point error; adding 0.5 keeps truncation from
    // losing a cell.
    s.width = static_cast<int>(tw * t.fx + 0.5);
    s.wrap_x = static_cast<int>(tile.x0 * t.fx + kPerlinN + s.width);
    s.height = static_cast<int>(th * t.fy + 0.5);
    s.wrap_y = static_cast<int>(tile.y0 * t.fy + kPerlinN + s.height);
    t.stitch = s;
  }
}

// Noise summed over octaves at one user-space point, for transforms where noise_row's shortcut
// does not hold. Each octave doubles the frequency and halves the weight; no octaves give 0.
double turbulence(const TurbulenceSetup& t, int channel, double px, double py) {
  // A local copy, because the octaves change it while the setup is shared between points.
  Stitch stitch = t.stitch ? *t.stitch : Stitch{};
  Stitch* st = t.stitch ? &stitch : nullptr;
  double sum = 0;
  double vx = px * t.fx, vy = py * t.fy;
  double ratio = 1;
  for (int o = 0; o < t.octaves; ++o) {
    const double n = noise2(t.lattice, channel, vx, vy, st);
    // Fractal noise keeps the sign, so it ranges about 0; turbulence folds it to a magnitude,
    // which makes the creases.
    sum += (t.fractal ? n : std::abs(n)) / ratio;
    vx *= 2;
    vy *= 2;
    ratio *= 2;
    if (st) {
      st->width *= 2;
      // The offset must be counted once: 4096 + 10 becomes 8212 - 4096 = 4096 + 20.
      st->wrap_x = 2 * st->wrap_x - kPerlinN;
      st->height *= 2;
      st->wrap_y = 2 * st->wrap_y - kPerlinN;
    }
  }
  return sum;
}

// One octave's noise along a row of x = x0 + k dx at one y: the y half of the lattice lookup is
// the same for the whole row, so it is done once.
void noise_row(const Lattice& l, int channel, double x0, double dx, double vy, const Stitch* st,
               bool fractal, double ratio, double* acc, int n) {
  // Valid only while y stays constant along the row, so the caller takes this path for
  // axis-aligned transforms alone. The arithmetic has to match noise2, or the two paths would draw
  // different textures.
  const LatticeAxis ay = lattice_axis(vy, st, false);
  const int by0 = ay.b0, by1 = ay.b1;
  const double ry0 = ay.r0, ry1 = ay.r1;
  const double sy = s_curve(ry0);
  const double inv_ratio = 1.0 / ratio;
  const auto& grad = l.gradient[channel];
  for (int k = 0; k < n; ++k) {
    // Multiplied out from k instead of stepped, so rounding errors do not pile up along a wide
    // row.
    const LatticeAxis ax = lattice_axis(x0 + k * dx, st, true);
    const int bx0 = ax.b0, bx1 = ax.b1;
    const double rx0 = ax.r0, rx1 = ax.r1;
    const int i = l.selector[bx0];
    const int j = l.selector[bx1];
    const double* q00 = grad[l.selector[i + by0]];
    const double* q10 = grad[l.selector[j + by0]];
    const double* q01 = grad[l.selector[i + by1]];
    const double* q11 = grad[l.selector[j + by1]];
    const double sx = s_curve(rx0);
    const double a = lerp(sx, rx0 * q00[0] + ry0 * q00[1], rx1 * q10[0] + ry0 * q10[1]);
    const double b = lerp(sx, rx0 * q01[0] + ry1 * q01[1], rx1 * q11[0] + ry1 * q11[1]);
    const double v = lerp(sy, a, b);
    // Adds to what earlier octaves left in `acc`; clearing it is the caller's job.
    acc[k] += (fractal ? v : std::abs(v)) * inv_ratio;
  }
}

// Fills the surface with turbulence, passed through the matrix when there is one; only the
// channels the matrix reads are computed (the grain reads alpha alone).
void render_turbulence(const Surface& s, const FilterPrimitive& p, const Box& tile,
                       const Affine& device_to_user, const FilterPrimitive* matrix) {
  // An affine map sends the box to a parallelogram, so its four corners bound the points inside.
  Box reached;
  for (double y : {s.box.y0, s.box.y1})
    for (double x : {s.box.x0, s.box.x1}) reached.add(device_to_user.apply({x, y}));
  TurbulenceSetup setup;
  setup_turbulence(setup, p, tile, reached);
  bool needed[4] = {true, true, true, true};
  if (matrix) {
    for (int c = 0; c < 4; ++c) {
      needed[c] = false;
      // A channel is needed when its column has a non-zero factor in at least one output row. A
      // matrix that reads alpha alone leaves just channel 3 to compute.
      for (int r = 0; r < 4; ++r) needed[c] = needed[c] || matrix->matrix[r * 5 + c] != 0;
    }
  }
  float fmatrix[20] = {};
  if (matrix)
    for (int i = 0; i < 20; ++i) fmatrix[i] = static_cast<float>(matrix->matrix[i]);
  const int w = s.box.width();
  const bool axis_aligned = device_to_user.is_axis_aligned();
  for_row_bands(s.box.y0, s.box.y1, static_cast<std::size_t>(w) * 8, [&](int ya, int yb) {
    // Accumulators belong to one band, so bands share nothing that they write.
    std::vector<double> acc[4];
    for (int c = 0; c < 4; ++c)
      if (needed[c]) acc[c].resize(w);
    for (int y = ya; y < yb; ++y) {
      for (int c = 0; c < 4; ++c) {
        if (!needed[c]) continue;
        double* sum = acc[c].data();
        if (axis_aligned) {
          std::fill(sum, sum + w, 0.0);
          const Point u =
              device_to_user.apply({static_cast<double>(s.box.x0), static_cast<double>(y)});
          // Position and step in noise space: user coordinates times frequency. Both double with
          // each octave below.
          double x0 = u.x * setup.fx, dx = device_to_user.a * setup.fx, vy = u.y * setup.fy;
          double ratio = 1;
          // A fresh copy for each channel and row, since the octave loop doubles it.
          Stitch stitch = setup.stitch ? *setup.stitch : Stitch{};
          for (int o = 0; o < setup.octaves; ++o) {
            noise_row(setup.lattice, c, x0, dx, vy, setup.stitch ? &stitch : nullptr, setup.fractal,
                      ratio, sum, w);
            x0 *= 2;
            dx *= 2;
            vy *= 2;
            ratio *= 2;
            if (setup.stitch) {
              stitch.width *= 2;
              stitch.wrap_x = 2 * stitch.wrap_x - kPerlinN;
              stitch.height *= 2;
              stitch.wrap_y = 2 * stitch.wrap_y - kPerlinN;
            }
          }
        } else {
          for (int k = 0; k < w; ++k) {
            const Point u =
                device_to_user.apply({static_cast<double>(s.box.x0 + k), static_cast<double>(y)});
            sum[k] = turbulence(setup, c, u.x, u.y);
          }
        }
      }
      std::uint8_t* out = s.row(y);
      // Turns summed noise into a straight channel value from 0 to 1. Fractal noise is shifted to
      // mid-grey first: n = 0 gives 127.5, which rounds to 128, while for turbulence it gives 0.
      auto channel = [&](int c, int k) -> float {
        // Its matrix factors are zero, so any value would do here.
        if (!needed[c]) return 0.0f;
        const double n = acc[c][k];
        const double val = std::clamp(setup.fractal ? (n * 255 + 255) / 2 : n * 255, 0.0, 255.0);
        // Quantised to bytes, as the turbulence result is an image of its own.
        return static_cast<float>(static_cast<int>(val + 0.5)) * (1.0f / 255);
      };
      const float* m = fmatrix;
      auto row_of = [&](int r, float v0, float v1, float v2, float v3) {
        const float* q = m + r * 5;
        return std::clamp(q[0] * v0 + q[1] * v1 + q[2] * v2 + q[3] * v3 + q[4], 0.0f, 1.0f);
      };
      for (int k = 0; k < w; ++k, out += 4) {
        float v0 = channel(0, k), v1 = channel(1, k), v2 = channel(2, k), v3 = channel(3, k);
        if (matrix) {
          // The four rows read the same inputs, so the results are held back until the last one is
          // computed.
          const float r0 = row_of(0, v0, v1, v2, v3), r1 = row_of(1, v0, v1, v2, v3);
          const float r2 = row_of(2, v0, v1, v2, v3), r3 = row_of(3, v0, v1, v2, v3);
          v0 = r0;
          v1 = r1;
          v2 = r2;
          v3 = r3;
        }
        // The noise is straight colour; multiplying by alpha here gives the premultiplied form the
        // surface holds.
        const float a = v3 * 255;
        out[0] = static_cast<std::uint8_t>(v0 * a + 0.5f);
        out[1] = static_cast<std::uint8_t>(v1 * a + 0.5f);
        out[2] = static_cast<std::uint8_t>(v2 * a + 0.5f);
        out[3] = static_cast<std::uint8_t>(a + 0.5f);
      }
    }
  });
}

// Applies a 4 by 5 matrix, stored row by row with the constant in the fifth column, to straight
// colour, then premultiplies by the new alpha.
void colour_matrix(const Surface& s, const std::array<double, 20>& m) {
  const int w = s.box.width();
  for_row_bands(s.box.y0, s.box.y1, static_cast<std::size_t>(w), [&](int ya, int yb) {
    for (int y = ya; y < yb; ++y) {
      std::uint8_t* p = s.row(y);
      for (int x = 0; x < w; ++x, p += 4) {
        const double a = p[3] / 255.0;
        double c[4] = {0, 0, 0, a};
        // A transparent pixel has no colour to recover and reads as black, but it is not skipped:
        // the constant column can still give it ink.
        if (p[3] > 0)
          for (int i = 0; i < 3; ++i) c[i] = std::min(1.0, p[i] / 255.0 / a);
        double r[4];
        for (int row = 0; row < 4; ++row)
          r[row] = std::clamp(m[row * 5] * c[0] + m[row * 5 + 1] * c[1] + m[row * 5 + 2] * c[2] +
                                  m[row * 5 + 3] * c[3] + m[row * 5 + 4],
                              0.0, 1.0);
        // With stored 64 and alpha 128 the straight value is 0.5; a matrix that only halves alpha
        // writes 32 with alpha 64.
        for (int i = 0; i < 3; ++i)
          p[i] = static_cast<std::uint8_t>(std::lround(r[i] * r[3] * 255));
        p[3] = static_cast<std::uint8_t>(std::lround(r[3] * 255));
      }
    }
  });
}

// sRGB to linearRGB and back, on premultiplied pixels.
void srgb_to_linear(const Surface& surface) { convert(surface, luts().to_linear); }
void linear_to_srgb(const Surface& surface) { convert(surface, luts().to_srgb); }

// The SVG box-blur approximation (three boxes from sigma 2 up, an exact kernel below) on
// premultiplied pixels; pixels outside the surface count as transparent.
void gaussian_blur(const Surface& surface, double sigma_x, double sigma_y) {
  if (surface.box.empty()) return;
  // A Gaussian separates into a row pass and a column pass. A sigma of zero leaves its direction
  // untouched.
  blur_direction(surface, sigma_x, true);
  blur_direction(surface, sigma_y, false);
}

// A filter result in progress. Copying an Image shares the layer, so its pixels may be changed
// only by a holder whose sharers no longer need them.
struct Image {
  std::shared_ptr<Layer> layer;
  bool linear = false;
};

// Converts in place and does nothing when the pixels are already in the wanted encoding, which
// avoids a lossy round trip.
void set_space(Image& img, bool linear) {
  if (img.linear == linear) return;
  if (linear)
    srgb_to_linear(img.layer->surface);
  else
    linear_to_srgb(img.layer->surface);
  img.linear = linear;
}

std::shared_ptr<Layer> copy_layer(const Layer& l) {
  auto out = std::make_shared<Layer>(l.surface.box);
  out->pixels = l.pixels;
  // The assignment may have moved the pixel storage, so the surface is pointed at it again.
  out->surface.data = out->pixels.data();
  return out;
}

}  // namespace

Box Filter::region(const Box& bbox) const {
  Box r;
  if (bounding_box_units) {
    if (bbox.empty) return r;
    // Here x, y, width and height are fractions of the box: x = -0.1 and width = 1.2 on a box from
    // 100 to 300 give 80 to 320.
    r.add(Point{bbox.x0 + x * bbox.width(), bbox.y0 + y * bbox.height()});
    r.add(Point{bbox.x0 + (x + width) * bbox.width(), bbox.y0 + (y + height) * bbox.height()});
  } else {
    r.add(Point{x, y});
    r.add(Point{x + width, y + height});
  }
  return r;
}

std::shared_ptr<Layer> filter_layer(const IntRect& limit, const Filter& filter, const Box& bbox,
                                    const Affine& ctm,
                                    const std::function<void(const Surface&)>& draw_source) {
  const Box region = filter.region(bbox);
  // The negated comparisons turn away NaN sizes as well as empty ones.
  if (!(region.width() > 0) || !(region.height() > 0)) return nullptr;
  // The layers made below share this box, so their pixels line up without offsets.
  const IntRect box = pixel_bounds(region.transformed(ctm)).intersect(limit);
  if (box.empty()) return nullptr;
  const auto device_to_user = ctm.inverted();
  if (!device_to_user) return nullptr;
  // Lengths of the transformed unit vectors, which turn a sigma in user units into pixels: a scale
  // of 2 makes sigma 3 into 6.
  const double scale_x = std::hypot(ctm.a, ctm.b);
  const double scale_y = std::hypot(ctm.c, ctm.d);

  std::optional<Image> source;
  // Draws the element on first request and keeps it, so draw_source runs at most once, and not at
  // all for a chain that reads only turbulence.
  auto source_graphic = [&]() -> const Image& {
    if (!source) {
      auto layer = std::make_shared<Layer>(box);
      draw_source(layer->surface);
      source = Image{layer, false};
    }
    return *source;
  };
  std::map<std::string, Image, std::less<>> results;
  std::optional<Image> previous;

  const auto& prims = filter.primitives;
  for (std::size_t i = 0; i < prims.size(); ++i) {
    const FilterPrimitive& p = prims[i];
    Image out;
    // Each branch hands out a layer of its own, because the passes write over their input while
    // the source, the named results and `previous` may be read again.
    auto input = [&]() -> Image {
      if (p.in == "SourceGraphic" || (p.in.empty() && !previous)) {
        const Image& s = source_graphic();
        return Image{copy_layer(*s.layer), s.linear};
      }
      if (p.in == "SourceAlpha") {
        const Image& s = source_graphic();
        Image a{copy_layer(*s.layer), false};
        // Keeps the shape and blacks out the colour; black is the same in both encodings.
        for (std::size_t k = 0; k < a.layer->pixels.size(); k += 4)
          a.layer->pixels[k] = a.layer->pixels[k + 1] = a.layer->pixels[k + 2] = 0;
        return a;
      }
      if (!p.in.empty()) {
        const auto it = results.find(p.in);
        if (it != results.end()) return Image{copy_layer(*it->second.layer), it->second.linear};
      }
      // Also reached by a name that no earlier primitive has stored, which then reads the previous
      // output. The transparent layer below is left for an unknown name on the first primitive.
      if (previous) return Image{copy_layer(*previous->layer), previous->linear};
      // An unknown name reads as transparent.
      return Image{std::make_shared<Layer>(box), p.linear_rgb};
    };
    switch (p.kind) {
      case FilterPrimitive::Kind::Blur:
        out = input();
        set_space(out, p.linear_rgb);
        gaussian_blur(out.layer->surface, p.sigma_x * scale_x, p.sigma_y * scale_y);
        break;
      case FilterPrimitive::Kind::Turbulence: {
        // The noise is taken as already being in the primitive's colour space, so it is labelled
        // and not converted.
        out = Image{std::make_shared<Layer>(box), p.linear_rgb};
        // A colour matrix that only reads this result is computed in the same pass.
        const FilterPrimitive* fused = nullptr;
        if (i + 1 < prims.size()) {
          const FilterPrimitive& n = prims[i + 1];
          bool used_later = false;
          // Fusing never stores the plain noise, so it is ruled out when a primitive after the
          // matrix asks for it by name.
          for (std::size_t k = i + 2; k < prims.size() && !p.result.empty(); ++k)
            used_later = used_later || prims[k].in == p.result;
          if (n.kind == FilterPrimitive::Kind::ColourMatrix && n.linear_rgb == p.linear_rgb &&
              (n.in.empty() || n.in == p.result) && !used_later)
            fused = &n;
        }
        render_turbulence(out.layer->surface, p, region, *device_to_user, fused);
        if (fused) {
          // Steps over the matrix just applied. Both names get the fused pixels, which is sound
          // because the check above found no later reader of the first name.
          ++i;
          if (!p.result.empty()) results[p.result] = out;
          if (!fused->result.empty()) results[fused->result] = out;
          previous = out;
          continue;
        }
        break;
      }
      case FilterPrimitive::Kind::ColourMatrix:
        out = input();
        set_space(out, p.linear_rgb);
        colour_matrix(out.layer->surface, p.matrix);
        break;
    }
    // A repeated name replaces the earlier entry. Sharing the layer with `previous` does no harm,
    // since readers get copies.
    if (!p.result.empty()) results[p.result] = out;
    previous = out;
  }
  if (!previous) return nullptr;  // a filter without primitives draws nothing
  // Shares its layer with `previous` and perhaps a named result; converting in place is fine now
  // that no primitive is left to read them.
  Image result = *previous;
  set_space(result, false);
  return result.layer;
}

void apply_filter(const Surface& target, const Filter& filter, const Box& bbox, const Affine& ctm,
                  float opacity, const std::function<void(const Surface&)>& draw_source) {
  // A null layer means there is nothing to draw, and the target stays as it was.
  if (const auto layer = filter_layer(target.box, filter, bbox, ctm, draw_source)) {
    composite_over(target, layer->surface, opacity);
  }
}

}  // namespace vt
