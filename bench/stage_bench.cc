// libs: vt_render
// Every stage of one photo wallpaper on its own, at the common monitor sizes, and the whole road
// (render_wallpaper + save_png). The scene is the sample scene (template A, content full: the
// frosted calendar panel, the footer) over the starter photo "kinney-lake.jpg" (3264 x 2448 JPEG).
// Each stage runs on the inputs the stage before it made, prepared once per size and not timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "render/background.h"
#include "render/compose.h"
#include "render/effects.h"
#include "render/image/image_decode.h"
#include "render/pipeline.h"
#include "render/png_files.h"
#include "render/sample_scene.h"
#include "render/scene.h"
#include "render/scrim.h"
#include "render/svg/rasterize_svg.h"
#include "render/svg_text.h"
#include "render/text/font_context.h"
#include "render/text_layer.h"

namespace vt {
namespace {

const FontContext& fonts() {
  static const FontContext context =
      load_font_database(std::filesystem::path(VT_SOURCE_DIR) / "resources" / "fonts");
  return context;
}

std::filesystem::path photo_path() {
  return std::filesystem::path(VT_SOURCE_DIR) / "resources" / "photos" / "kinney-lake.jpg";
}

Scene bench_scene(std::uint32_t w, std::uint32_t h) {
  Scene scene = sample_scene(w, h, Template::A);
  scene.photo_path = photo_path();
  scene.photo_credit = "Photo · Aitzol Berasategi · CC BY 4.0";
  return scene;
}

// What the stages of one size work on.
struct Inputs {
  std::uint32_t w = 0, h = 0;
  float s = 1;
  RgbaImage decoded;     // the photo as the decoder gives it for this size
  RgbaImage background;  // fitted to the picture
  Scrim scrim;
  ComposedLayers layers;
  std::string layer1_doc;
  std::string layer2_doc;
  RenderedImage finished;
};

const Inputs& inputs(std::uint32_t w, std::uint32_t h) {
  static std::mutex mu;
  static std::map<std::pair<std::uint32_t, std::uint32_t>, std::unique_ptr<Inputs>> cache;
  const std::lock_guard lock(mu);
  auto& slot = cache[{w, h}];
  if (slot) return *slot;
  auto in = std::make_unique<Inputs>();
  in->w = w;
  in->h = h;
  in->s = render_scale(w, h);
  DecodeOptions options;
  options.min_width = w;
  options.min_height = h;
  in->decoded = decode_image_file(photo_path(), options).value();
  in->background = fit_cover(in->decoded, w, h, 0.5f).value();
  const Scene scene = prepare_scene(bench_scene(w, h));
  const RegionLuminances lum =
      region_luminances(in->background.pixels, in->background.width, in->background.height);
  const float ref_w = static_cast<float>(w) / in->s, ref_h = static_cast<float>(h) / in->s;
  in->scrim = write_scrim(scrim_kind(scene), 0.38f, lum, scene.shadow, ref_w, ref_h);
  in->layers = compose_scene(scene, fonts(), in->scrim);
  write_layer_root(in->layer1_doc, w, h, {}, in->s);
  in->layer1_doc += in->scrim.svg;
  in->layer1_doc += kLayerEnd;
  write_layer_root(in->layer2_doc, w, h, {}, in->s);
  in->layer2_doc += in->layers.layer2_svg;
  in->layer2_doc += kLayerEnd;
  in->finished = render_wallpaper(scene, fonts()).value();
  slot = std::move(in);
  return *slot;
}

// The decode as a render makes it: at the DCT scale for the size, the cover crop's rows only.
void BM_JpegDecode(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  DecodeOptions options;
  options.min_width = w;
  options.min_height = h;
  options.rows = [w, h](std::uint32_t dw, std::uint32_t dh) {
    const CoverCrop crop = cover_crop(dw, dh, w, h, 0.5f);
    return RowSpan{crop.y, crop.height};
  };
  for (auto _ : state) benchmark::DoNotOptimize(decode_image_file(photo_path(), options));
}

void BM_CoverResize(benchmark::State& state) {
  const Inputs& in = inputs(state.range(0), state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(fit_cover(in.decoded, in.w, in.h, 0.5f));
}

// The scrim drawn over the photo (the layer-1 document of a photo picture).
void BM_Layer1Scrim(benchmark::State& state) {
  const Inputs& in = inputs(state.range(0), state.range(1));
  RgbaImage buffer = in.background;
  for (auto _ : state) {
    if (!rasterize_svg(in.layer1_doc, buffer, fonts())) state.SkipWithError("layer 1");
  }
}

void BM_ShapeMaskAndPanelShadow(benchmark::State& state) {
  const Inputs& in = inputs(state.range(0), state.range(1));
  RgbaImage buffer = in.background;
  for (auto _ : state) {
    for (const ShadowShape& sh : in.layers.shapes) {
      if (auto m = rasterize_shape_region(in.w, in.h, sh.x, sh.y, sh.width, sh.height, sh.radius,
                                          in.s)) {
        draw_alpha_shadow_at(buffer, m->mask, m->x, m->y, 0, sh.sigma * in.s, sh.opacity);
      }
    }
    for (const GlassPanel& p : in.layers.panels) {
      if (auto m =
              rasterize_shape_region(in.w, in.h, p.x, p.y, p.width, p.height, p.radius, in.s)) {
        draw_alpha_shadow_at(buffer, m->mask, m->x, m->y, 30 * in.s, 45 * in.s, 0.5f);
      }
    }
  }
}

void BM_Frost(benchmark::State& state) {
  const Inputs& in = inputs(state.range(0), state.range(1));
  RgbaImage buffer = in.background;
  for (auto _ : state) {
    for (const GlassPanel& p : in.layers.panels) frost_panel(buffer, p, in.s);
  }
}

// Layer 2, then both text layers with their shadows, drawn over the picture.
void BM_Layer2AndText(benchmark::State& state) {
  const Inputs& in = inputs(state.range(0), state.range(1));
  RgbaImage buffer = in.background;
  for (auto _ : state) {
    if (!rasterize_svg(in.layer2_doc, buffer, fonts())) state.SkipWithError("layer 2");
    for (const std::string* body : {&in.layers.text_a_svg, &in.layers.text_b_svg}) {
      if (body->empty()) continue;
      if (!draw_text_layer(buffer, *body, in.s, in.scrim.text_shadow_opacity, fonts())) {
        state.SkipWithError("text layer");
      }
    }
  }
}

// The two shadows draw_text_layer casts under a large text (a quote's): a mask 94 % of the
// picture wide and 24 % high (3601 x 521 at 3840 x 2160), three lines of glyph-like strokes with
// soft edges and empty margins, cast as the text layer does at the size's scale.
void BM_TextShadows(benchmark::State& state) {
  const Inputs& in = inputs(state.range(0), state.range(1));
  const auto mw = static_cast<std::uint32_t>(in.w * 0.938),
             mh = static_cast<std::uint32_t>(in.h * 0.241);
  GreyImage mask(mw, mh);
  const auto stroke = static_cast<std::uint32_t>(6 * in.s), line = mh / 3;
  for (std::uint32_t y = 0; y < mh; ++y) {
    const std::uint32_t in_line = y % line;
    if (in_line < line / 5 || in_line > line * 4 / 5) continue;
    for (std::uint32_t x = stroke; x + stroke < mw; ++x) {
      const std::uint32_t phase = (x / stroke) % 3;
      mask.pixels[std::size_t{y} * mw + x] = phase == 0 ? 0 : phase == 1 ? 255 : 96;
    }
  }
  const std::uint32_t x0 = (in.w - mw) / 2, y0 = in.h * 2 / 5;
  RgbaImage buffer = in.background;
  for (auto _ : state) {
    draw_alpha_shadow_at(buffer, mask, x0, y0, 2 * in.s, 11 * in.s, 0.3f);
    draw_alpha_shadow_at(buffer, mask, x0, y0, in.s, 1.5f * in.s, 0.42f);
  }
}

void BM_SavePng(benchmark::State& state) {
  const Inputs& in = inputs(state.range(0), state.range(1));
  const auto target = std::filesystem::temp_directory_path() / "vt-stage-bench.png";
  for (auto _ : state) {
    if (!save_png(in.finished, target)) state.SkipWithError("save");
  }
  std::filesystem::remove(target);
}

void BM_RenderAndSave(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0));
  const auto h = static_cast<std::uint32_t>(state.range(1));
  const Scene scene = bench_scene(w, h);
  const auto target = std::filesystem::temp_directory_path() / "vt-stage-bench-whole.png";
  if (!render_wallpaper(scene, fonts())) state.SkipWithError("render");  // warm the caches
  for (auto _ : state) {
    auto image = render_wallpaper(scene, fonts());
    if (!image || !save_png(*image, target)) state.SkipWithError("render or save");
  }
  std::filesystem::remove(target);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{2560, 1440}, std::pair{3840, 2160},
                             std::pair{5120, 2880}, std::pair{7680, 4320}}) {
    b->Args({w, h});
  }
  b->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_JpegDecode)->Apply(sizes);
BENCHMARK(BM_CoverResize)->Apply(sizes);
BENCHMARK(BM_Layer1Scrim)->Apply(sizes);
BENCHMARK(BM_ShapeMaskAndPanelShadow)->Apply(sizes);
BENCHMARK(BM_Frost)->Apply(sizes);
BENCHMARK(BM_Layer2AndText)->Apply(sizes);
BENCHMARK(BM_TextShadows)->Apply(sizes);
BENCHMARK(BM_SavePng)->Apply(sizes);
BENCHMARK(BM_RenderAndSave)->Apply(sizes);

}  // namespace
}  // namespace vt
