// libs: vt_raster
// The image library's costs on a render's critical path: encoding the finished picture as PNG,
// decoding and fitting a starter photo, and the blurs of the pixel passes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#if __has_include(<libdeflate.h>)
#include <libdeflate.h>
#define VT_HAVE_LIBDEFLATE 1
#endif

#include "../tests/render/image/image_fixtures.h"
#include "render/image/gaussian_blur.h"
#include "render/image/image_decode.h"
#include "render/image/image_resize.h"
#include "render/image/png_encode.h"

namespace {

const std::filesystem::path kPhoto =
    std::filesystem::path(VT_SOURCE_DIR) / "resources/photos/kinney-lake.jpg";

// The starter photo cropped to cover w x h and reduced with Catmull-Rom, as a photo background.
vt::RgbaImage photo_background(std::uint32_t w, std::uint32_t h) {
  auto photo = vt::decode_image_file(kPhoto, {.min_width = w, .min_height = h, .rows = {}});
  if (!photo) return {};
  const double c = std::max(double(w) / photo->width, double(h) / photo->height);
  const auto cw = std::min<std::uint32_t>(photo->width, std::uint32_t(w / c + 0.5));
  const auto ch = std::min<std::uint32_t>(photo->height, std::uint32_t(h / c + 0.5));
  const vt::RgbaView crop =
      vt::sub_view(vt::view_of(*photo), (photo->width - cw) / 2, (photo->height - ch) / 2, cw, ch);
  auto out = vt::resize_image(crop, w, h, vt::ResizeFilter::CatmullRom);
  return out ? std::move(*out) : vt::RgbaImage{};
}

void BM_EncodePng(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  const vt::RgbaImage img = photo_background(w, h);
  if (img.empty()) return state.SkipWithError("no photo");
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = vt::encode_png(vt::view_of(img));
    size = bytes ? bytes->size() : 0;
    benchmark::DoNotOptimize(size);
  }
  state.counters["MB"] = double(size) / 1e6;
}
BENCHMARK(BM_EncodePng)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// For comparison: libpng's own writer on one thread, zlib level 1, all filters adaptive.
void BM_EncodePngLibpngReference(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  const vt::RgbaImage img = photo_background(w, h);
  if (img.empty()) return state.SkipWithError("no photo");
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    out = vt::test::libpng_encode(img);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MB"] = double(out.size()) / 1e6;
}
BENCHMARK(BM_EncodePngLibpngReference)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

#ifdef VT_HAVE_LIBDEFLATE
// For comparison: libdeflate's fastest level compressing the raw pixels as one stream, the
// compression step alone with no filtering.
void BM_LibdeflateOneStream(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  const vt::RgbaImage img = photo_background(w, h);
  if (img.empty()) return state.SkipWithError("no photo");
  libdeflate_compressor* c = libdeflate_alloc_compressor(1);
  std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(c, img.pixels.size()));
  std::size_t size = 0;
  for (auto _ : state) {
    size =
        libdeflate_zlib_compress(c, img.pixels.data(), img.pixels.size(), out.data(), out.size());
    benchmark::DoNotOptimize(size);
  }
  libdeflate_free_compressor(c);
  state.counters["MB"] = double(size) / 1e6;
}
BENCHMARK(BM_LibdeflateOneStream)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);
#endif

// Decode the 3264 x 2448 starter photo and fit it to the target: full decode for 1920 x 1080,
// DCT-scaled decode (1/2, then 1/4) for the preview sizes.
void BM_DecodeAndFitPhoto(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  for (auto _ : state) {
    vt::RgbaImage img = photo_background(w, h);
    if (img.empty()) return state.SkipWithError("no photo");
    benchmark::DoNotOptimize(img.pixels.data());
  }
}
BENCHMARK(BM_DecodeAndFitPhoto)
    ->Args({3840, 2160})
    ->Args({1920, 1080})
    ->Args({904, 508})
    ->Args({360, 202})
    ->Unit(benchmark::kMillisecond);

// The resize step alone: the decoded photo's cover crop reduced (or enlarged) to the target.
void BM_ResizePhoto(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  const auto filter = state.range(2) ? vt::ResizeFilter::CatmullRom : vt::ResizeFilter::Triangle;
  auto photo = vt::decode_image_file(kPhoto);
  if (!photo) return state.SkipWithError("no photo");
  const vt::RgbaView crop = vt::sub_view(vt::view_of(*photo), 0, 306, 3264, 1836);
  for (auto _ : state) {
    auto out = vt::resize_image(crop, w, h, filter);
    if (!out) return state.SkipWithError("resize failed");
    benchmark::DoNotOptimize(out->pixels.data());
  }
}
BENCHMARK(BM_ResizePhoto)
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMillisecond);

void BM_DecodePhotoOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto img = vt::decode_image_file(kPhoto);
    if (!img) return state.SkipWithError("no photo");
    benchmark::DoNotOptimize(img->pixels.data());
  }
}
BENCHMARK(BM_DecodePhotoOnly)->Unit(benchmark::kMillisecond);

// A frosted panel's copy at a quarter of 3840 x 2160 (sigma 26 s / 4 at s = 2), and a shadow
// grid of a full-screen mask down-sampled by 8.
void BM_BlurRgba(benchmark::State& state) {
  vt::RgbaImage img = photo_background(960, 540);
  if (img.empty()) return state.SkipWithError("no photo");
  for (auto _ : state) {
    vt::fast_gaussian_blur(img, 13.0f);
    benchmark::DoNotOptimize(img.pixels.data());
  }
}
BENCHMARK(BM_BlurRgba)->Unit(benchmark::kMillisecond);

void BM_BlurGrey(benchmark::State& state) {
  vt::GreyImage grid(480, 270);
  for (std::size_t i = 0; i < grid.pixels.size(); ++i)
    grid.pixels[i] = (i / 480) % 60 < 30 ? 255 : 0;
  for (auto _ : state) {
    vt::fast_gaussian_blur(grid, 11.25f);
    benchmark::DoNotOptimize(grid.pixels.data());
  }
}
BENCHMARK(BM_BlurGrey)->Unit(benchmark::kMillisecond);

// The near shadow of a large text at 3840 x 2160: its whole-pixel grid (3622 x 518), sigma 3.
void BM_BlurTextShadowGrid(benchmark::State& state) {
  vt::GreyImage grid(3622, 518);
  for (std::size_t i = 0; i < grid.pixels.size(); ++i)
    grid.pixels[i] = (i % 3622) / 12 % 3 == 0 && (i / 3622) % 170 > 30 ? 255 : 0;
  for (auto _ : state) {
    vt::fast_gaussian_blur(grid, 3.0f);
    benchmark::DoNotOptimize(grid.pixels.data());
  }
}
BENCHMARK(BM_BlurTextShadowGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
