// libs: vt_raster PkgConfig::RSVG
// Our SVG rasteriser against librsvg on the layer documents of a 1920 x 1080 and a 3840 x 2160
// picture: the generated background with its grain, a scrim and a text layer. Each iteration
// parses the text and draws it into a new transparent buffer, as a render does.
#include <benchmark/benchmark.h>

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

void BM_Ours(benchmark::State& state, Layer layer) {
  const std::string svg = testing::read_text_file(testing::svg_data(layer.file));
  for (auto _ : state) {
    RgbaImage target(layer.width, layer.height);
    if (!rasterize_svg(svg, target, fonts())) state.SkipWithError("does not parse");
    benchmark::DoNotOptimize(target.pixels.data());
  }
}

void BM_Librsvg(benchmark::State& state, Layer layer) {
  const std::string svg = testing::read_text_file(testing::svg_data(layer.file));
  for (auto _ : state) {
    RgbaImage target = testing::render_with_oracle(svg, layer.width, layer.height);
    benchmark::DoNotOptimize(target.pixels.data());
  }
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
