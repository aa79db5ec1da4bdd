// libs: vt_raster PkgConfig::RSVG
// Our SVG rasteriser against librsvg on the layer documents of a 1920 x 1080 and a 3840 x 2160
// picture: the generated background with its grain, a scrim and a text layer. Each iteration
// parses the text and draws it into a new transparent buffer, as a render does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "../tests/render/svg/svg_oracle.h"
#include "render/svg/rasterize_svg.h"

namespace vt {
namespace {

const FontContext& fonts() {
  static const FontContext ctx = load_font_database(testing::resources_fonts());
  return ctx;
}

struct Layer {
  const char* file;
  std::uint32_t width;
  std::uint32_t height;
};

constexpr Layer kLayers[] = {
    {"layer_background.svg", 1920, 1080}, {"layer_background_4k.svg", 3840, 2160},
    {"layer_scrim.svg", 1920, 1080},      {"layer_scrim_4k.svg", 3840, 2160},
    {"layer_text.svg", 1920, 1080},       {"layer_text_4k.svg", 3840, 2160},
};

// Both draw into a buffer made once and cleared before every iteration, outside the timing, so
// that only parsing and drawing are timed.
void BM_Ours(benchmark::State& state, Layer layer) {
  const std::string svg = testing::read_text_file(testing::svg_data(layer.file));
  RgbaImage target(layer.width, layer.height);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(target.pixels.begin(), target.pixels.end(), 0);
    state.ResumeTiming();
    if (!rasterize_svg(svg, target, fonts())) state.SkipWithError("does not parse");
    benchmark::DoNotOptimize(target.pixels.data());
  }
}

void BM_Librsvg(benchmark::State& state, Layer layer) {
  const std::string svg = testing::read_text_file(testing::svg_data(layer.file));
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(layer.width), static_cast<int>(layer.height));
  const RsvgRectangle viewport{0, 0, static_cast<double>(layer.width),
                               static_cast<double>(layer.height)};
  for (auto _ : state) {
    state.PauseTiming();
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    state.ResumeTiming();
    GError* err = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
    if (!handle || !rsvg_handle_render_document(handle, cr, &viewport, &err))
      state.SkipWithError("librsvg failed");
    if (err) g_error_free(err);
    if (handle) g_object_unref(handle);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(surface);
}

const bool kRegistered = [] {
  for (const Layer& l : kLayers) {
    benchmark::RegisterBenchmark((std::string("BM_Ours/") + l.file).c_str(), BM_Ours, l)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("BM_Librsvg/") + l.file).c_str(), BM_Librsvg, l)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
}  // namespace vt
