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

// Below this many output pixels a resize runs on the caller's thread alone.
constexpr std::uint64_t kParallelPixels = 256 * 1024;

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
  const float x_scale = static_cast<float>(width) / static_cast<float>(source.width);
  const float y_scale = static_cast<float>(height) / static_cast<float>(source.height);

  // Bands of output rows: each maps the source with the same scales, shifted to its first row, so
  // the bands join without a seam. A band reads only the source rows its filter reaches (plus a
  // margin), since stb_image_resize would otherwise resample every source row for every band.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const std::size_t bands =
      pixels < kParallelPixels ? 1 : std::min<std::size_t>(image_worker_count() * 2, height / 16);
  const std::size_t band_count = std::max<std::size_t>(bands, 1);
  // The filter's reach in source rows: support 1 (triangle) or 2 (Catmull-Rom) output rows when
  // reducing, source rows when enlarging.
  const double support = filter == ResizeFilter::Triangle ? 1.0 : 2.0;
  const double reach = support * std::max(1.0, 1.0 / static_cast<double>(y_scale)) + 2.0;
  std::atomic<bool> ok{true};
  run_bands(band_count, [&](std::size_t band) {
    const std::uint32_t y0 = static_cast<std::uint32_t>(height * band / band_count);
    const std::uint32_t y1 = static_cast<std::uint32_t>(height * (band + 1) / band_count);
    if (y1 <= y0) return;
    const double first = (y0 + 0.5) / y_scale - 0.5 - reach;
    const double last = (y1 - 0.5) / y_scale - 0.5 + reach;
    const auto sy0 = static_cast<std::uint32_t>(
        std::clamp(std::floor(first), 0.0, static_cast<double>(source.height - 1)));
    const auto sy1 = static_cast<std::uint32_t>(std::clamp(
        std::ceil(last) + 1, static_cast<double>(sy0 + 1), static_cast<double>(source.height)));
    // Output row y0 + j samples source row (y0 + j + 0.5) / scale - 0.5, counted from sy0.
    const float shift = static_cast<float>(y0 - static_cast<double>(sy0) * y_scale);
    const int done = stbir_resize_subpixel(
        source.row(sy0), static_cast<int>(source.width), static_cast<int>(sy1 - sy0),
        static_cast<int>(source.stride), out.row(y0), static_cast<int>(width),
        static_cast<int>(y1 - y0), static_cast<int>(out.stride()), STBIR_TYPE_UINT8, 4, 3,
        STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, f, f,
        STBIR_COLORSPACE_LINEAR, nullptr, x_scale, y_scale, 0.0f, shift);
    if (!done) ok = false;
  });
  if (!ok) return fail("resize: out of memory");
  return out;
}

}  // namespace vt
