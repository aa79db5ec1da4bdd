#include "render/image/image_resize.h"

#include <algorithm>
#include <atomic>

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

  // Bands of output rows: each maps the whole source with the same scales, shifted to its first
  // row, so the bands join without a seam.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const std::size_t bands =
      pixels < kParallelPixels ? 1 : std::min<std::size_t>(image_worker_count() * 2, height / 16);
  const std::size_t band_count = std::max<std::size_t>(bands, 1);
  std::atomic<bool> ok{true};
  run_bands(band_count, [&](std::size_t band) {
    const std::uint32_t y0 = static_cast<std::uint32_t>(height * band / band_count);
    const std::uint32_t y1 = static_cast<std::uint32_t>(height * (band + 1) / band_count);
    if (y1 <= y0) return;
    const int done = stbir_resize_subpixel(
        source.data, static_cast<int>(source.width), static_cast<int>(source.height),
        static_cast<int>(source.stride), out.row(y0), static_cast<int>(width),
        static_cast<int>(y1 - y0), static_cast<int>(out.stride()), STBIR_TYPE_UINT8, 4, 3,
        STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, f, f,
        STBIR_COLORSPACE_LINEAR, nullptr, x_scale, y_scale, 0.0f, static_cast<float>(y0));
    if (!done) ok = false;
  });
  if (!ok) return fail("resize: out of memory");
  return out;
}

}  // namespace vt
