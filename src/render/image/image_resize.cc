#include "render/image/image_resize.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "render/image/parallel_bands.h"

// Header-only use of Debian's stb_image_resize; static so no other user of the header clashes.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#include <stb/stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace vt {
namespace {

// stb_image_resize spends time quadratic in a call's width and height on its filter weights, so a
// large resize is cut into tiles of about this many output pixels a side. Each tile maps the
// source with the same scales, shifted to its corner, and reads the source rectangle its filter
// reaches plus a margin, so the tiles join without a seam.
constexpr std::uint32_t kTile = 256;
// Below this many output pixels the tiles run on the caller's thread alone. A reduction costs
// far more per output pixel than its output suggests (a quarter-size copy reads 16 source pixels
// for each), so even small outputs are worth the pool.
constexpr std::uint64_t kParallelPixels = 16 * 1024;

struct Span {
  std::uint32_t begin, end;  // source range
  float shift;               // output position of the range's start, in output pixels
};

// The source range that output range [o0, o1) reads with a filter of the given support (in
// output pixels when reducing, in source pixels when enlarging).
Span source_span(std::uint32_t o0, std::uint32_t o1, float scale, double support,
                 std::uint32_t size) {
  const double reach = support * std::max(1.0, 1.0 / static_cast<double>(scale)) + 2.0;
  const double first = (o0 + 0.5) / scale - 0.5 - reach;
  const double last = (o1 - 0.5) / scale - 0.5 + reach;
  const auto b = static_cast<std::uint32_t>(std::clamp(std::floor(first), 0.0, size - 1.0));
  const auto e = static_cast<std::uint32_t>(
      std::clamp(std::ceil(last) + 1, static_cast<double>(b) + 1, static_cast<double>(size)));
  // Output o samples source (o + 0.5) / scale - 0.5, counted from b.
  return {b, e, static_cast<float>(o0 - static_cast<double>(b) * scale)};
}

}  // namespace

Result<RgbaImage> resize_image(const RgbaView& source, std::uint32_t width, std::uint32_t height,
                               ResizeFilter filter) {
  if (source.width == 0 || source.height == 0 || source.data == nullptr) {
    return fail("resize: the source image is empty");
  }
  if (auto ok = check_image_size(width, height); !ok) return fail(ok.error().context("resize"));
  RgbaImage out(width, height);
  const stbir_filter f =
      filter == ResizeFilter::Triangle ? STBIR_FILTER_TRIANGLE : STBIR_FILTER_CATMULLROM;
  const double support = filter == ResizeFilter::Triangle ? 1.0 : 2.0;
  const float x_scale = static_cast<float>(width) / static_cast<float>(source.width);
  const float y_scale = static_cast<float>(height) / static_cast<float>(source.height);
  const std::uint32_t cols = (width + kTile - 1) / kTile, rows = (height + kTile - 1) / kTile;

  std::atomic<bool> ok{true};
  auto tile = [&](std::size_t index) {
    const auto tx = static_cast<std::uint32_t>(index % cols);
    const auto ty = static_cast<std::uint32_t>(index / cols);
    const std::uint32_t x0 = static_cast<std::uint32_t>(std::uint64_t{width} * tx / cols);
    const std::uint32_t x1 = static_cast<std::uint32_t>(std::uint64_t{width} * (tx + 1) / cols);
    const std::uint32_t y0 = static_cast<std::uint32_t>(std::uint64_t{height} * ty / rows);
    const std::uint32_t y1 = static_cast<std::uint32_t>(std::uint64_t{height} * (ty + 1) / rows);
    const Span sx = source_span(x0, x1, x_scale, support, source.width);
    const Span sy = source_span(y0, y1, y_scale, support, source.height);
    const int done = stbir_resize_subpixel(
        source.row(sy.begin) + std::size_t{sx.begin} * 4, static_cast<int>(sx.end - sx.begin),
        static_cast<int>(sy.end - sy.begin), static_cast<int>(source.stride),
        out.row(y0) + std::size_t{x0} * 4, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0),
        static_cast<int>(out.stride()), STBIR_TYPE_UINT8, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED,
        STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, f, f, STBIR_COLORSPACE_LINEAR, nullptr, x_scale,
        y_scale, sx.shift, sy.shift);
    if (!done) ok = false;
  };
  const std::size_t tiles = std::size_t{cols} * rows;
  if (std::uint64_t{width} * height < kParallelPixels) {
    for (std::size_t i = 0; i < tiles; ++i) tile(i);
  } else {
    run_bands(tiles, tile);
  }
  if (!ok) return fail("resize: out of memory");
  return out;
}

}  // namespace vt
