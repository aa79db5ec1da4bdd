/*
 * Turns a scene into pixels by painting one buffer from back to front. render_wallpaper_with
 * checks the size, then render works on the checked copy from prepare_scene. The background comes
 * first because its luminances shape the scrim, and the scrim is handed to the composition. Then
 * follow the first SVG layer, the shadows, the frosted panels, the second layer, the text and the
 * grain. Each pass draws on what the earlier ones left in the buffer, so their order decides what
 * covers what.
 */
#include "render/pipeline.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "base/unicode.h"
#include "model/app_log.h"
#include "render/background.h"
#include "render/colour.h"
#include "render/compose.h"
#include "render/effects.h"
#include "render/parallel_rows.h"
#include "render/poster/poster_looks.h"
#include "render/poster_fits.h"
#include "render/scene_colours.h"
#include "render/svg/rasterize_svg.h"
#include "render/svg_text.h"
#include "render/text_layer.h"

namespace vt {
namespace {

constexpr float kFocusFraction = 0.38f;

// The filter regions reach half the shape's size beyond it on each side, and the glow's a full
// size. SVG's default margin of a tenth would cut such wide blurs off.
constexpr std::string_view kLayer1Defs =
    "<filter id=\"pshadow\" x=\"-0.5\" y=\"-0.5\" width=\"2\" height=\"2\">"
    "<feGaussianBlur stdDeviation=\"40\"/></filter>"
    "<filter id=\"tshadow\" x=\"-0.5\" y=\"-0.5\" width=\"2\" height=\"2\">"
    "<feGaussianBlur stdDeviation=\"45\"/></filter>";
constexpr std::string_view kLayer2Defs =
    "<filter id=\"glow\" x=\"-1\" y=\"-1\" width=\"3\" height=\"3\">"
    "<feGaussianBlur stdDeviation=\"9\"/></filter>";

// Cumulative stage times on standard error when VT_PROFILE is set (read at every render).
class StageClock {
 public:
  // The start is never reset, so each line shows the time since construction: "background" at 12
  // and "layout" at 15 mean that the layout took 3 ms.
  StageClock()
      : on_(std::getenv("VT_PROFILE") != nullptr), start_(std::chrono::steady_clock::now()) {}

  void stage(std::string_view name) const {
    if (!on_) return;
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // One write per line, so renders on other threads never split it.
    const std::string line = profile_line(ms, name);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

 private:
  bool on_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

// Works on a copy, so the caller's scene keeps its values. A 10 x 1080 scene becomes 16 x 1080
// with a work area from 0 to 16 across, while the vertical part of the work area stays.
Scene prepare_scene(const Scene& scene) {
  Scene work = clone_scene(scene);
  work.width = std::max(kMinPictureSide, scene.width);
  work.height = std::max(kMinPictureSide, scene.height);
  // A side raised to the minimum is drawn whole: the monitor's work area was measured on a size
  // that is not drawn, and on the raised picture it would leave no room for any block.
  if (work.width != scene.width) {
    work.work_area.x = 0;
    work.work_area.w = static_cast<std::int32_t>(work.width);
  }
  if (work.height != scene.height) {
    work.work_area.y = 0;
    work.work_area.h = static_cast<std::int32_t>(work.height);
  }
  // The accent is stored without surrounding blanks, because the templates write it into SVG as it
  // stands.
  if (is_hex_colour(work.accent)) {
    work.accent = std::string(trim_white_space(work.accent));
  } else {
    work.accent = kDefaultAccent;
  }
  // A colour that does not read becomes unset, not a default, so later code sees it as one that
  // was never given.
  for (auto& colour : work.look_colours) {
    if (colour && !is_hex_colour(*colour)) colour.reset();
  }
  // Asked after the size and colours are settled, so the answer holds for the picture that is
  // drawn.
  if (work.template_ == Template::D && !poster_fits(work)) {
    // Too much text for a poster: template A in its own white colours.
    work.template_ = Template::A;
    set_colour_group(work, look_palette(Template::A, 0));
  }
  return work;
}

namespace {

// Replaces each pixel by its contrast-adjusted luminance and sets it opaque. The weights add up to
// 1, so (200, 100, 50) gives 117.65, rounded to 118, and takes entry 118 of the table.
void make_grey(RgbaImage& photo) {
  const auto lut = build_contrast_lut();
  parallel_rows(photo.height, photo.stride(), [&](std::uint32_t r0, std::uint32_t r1) {
    for (std::uint32_t y = r0; y < r1; ++y) {
      std::uint8_t* p = photo.row(y);
      for (std::uint32_t x = 0; x < photo.width; ++x, p += 4) {
        const double g = std::round(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]);
        const std::uint8_t v = lut[static_cast<std::size_t>(std::min(g, 255.0))];
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
    }
  });
}

// Wraps up to two bodies in one root, body_b painted over body_a. The bodies use layout units, W /
// s by H / s: at s = 2 a 3840 x 2160 picture is laid out as 1920 x 1080.
std::string layer_document(std::uint32_t width, std::uint32_t height, float s,
                           std::string_view defs, std::string_view body_a,
                           std::string_view body_b = {}) {
  std::string doc;
  doc.reserve(body_a.size() + body_b.size() + defs.size() + 256);
  write_layer_root(doc, width, height, defs, s);
  doc += body_a;
  doc += body_b;
  doc += kLayerEnd;
  return doc;
}

void make_opaque(RgbaImage& image) {
  parallel_rows(image.height, image.stride(), [&](std::uint32_t r0, std::uint32_t r1) {
    for (std::uint32_t y = r0; y < r1; ++y) {
      std::uint8_t* p = image.row(y);
      for (std::uint32_t x = 0; x < image.width; ++x) p[x * 4 + 3] = 255;
    }
  });
}

// Expects a size that render_wallpaper_with has accepted. A layer that fails ends the render with
// its error, while a photo that fails only changes the background.
Result<RenderedImage> render(const Scene& scene, const FontContext& fonts,
                             const ComposeFunction& compose) {
  Scene work = prepare_scene(scene);
  const std::uint32_t W = work.width;
  const std::uint32_t H = work.height;
  // False for a template D scene that prepare_scene turned into A, which then gets its photo or
  // generated background like any other A.
  const bool poster = scene.template_ == Template::D && work.template_ == Template::D;
  const StageClock clock;
  const float s = render_scale(W, H);
  const float ref_w = static_cast<float>(W) / s;
  const float ref_h = static_cast<float>(H) / s;

  // Background.
  RgbaImage buffer;
  RegionLuminances lum = kDefaultLuminances;
  bool generated = false;
  // A poster draws over the scene's photo only when its look says so.
  const bool wants_photo =
      work.photo_path && (!poster || poster_look_style(look_index(work.look)).photo);
  if (!poster && !work.photo_path) generated = true;
  if (wants_photo) {
    auto photo = load_photo_background(*work.photo_path, W, H, work.crop_anchor_x);
    if (photo) {
      if (poster) make_grey(*photo);
      // Measured after make_grey, so the scrim fits the pixels that are really drawn.
      lum = region_luminances(photo->pixels, photo->width, photo->height);
      buffer = std::move(*photo);
    } else {
      append_log(fmt::format("photo failed, using generated colours: {:#}", photo.error()));
      // The scene goes on without its photo, so neither it nor its credit line is drawn.
      work.photo_path.reset();
      work.photo_credit.reset();
      work.palette = 1;
      // A poster that loses its photo gets no generated background either and starts on the plain
      // buffer below.
      generated = !poster;
    }
  }
  // Still empty when no photo was asked for or loading failed; the SVG passes need a buffer of the
  // full size.
  if (buffer.empty()) buffer = RgbaImage(W, H);
  clock.stage("background");

  // Must follow the photo step, which sets lum and may remove the photo from the scene that
  // compose reads.
  const Scrim scrim = write_scrim(scrim_kind(work), kFocusFraction, lum, work.shadow, ref_w, ref_h);
  const ComposedLayers layers = compose(work, scrim);
  clock.stage("layout");

  // Layer 1: the generated background and the scrim.
  const std::string background =
      generated ? write_generated_background(ref_w, ref_h, work.palette) : std::string();
  // With a photo in the buffer the background text is empty, and the scrim lies straight on the
  // photo.
  if (auto ok =
          rasterize_svg(layer_document(W, H, s, kLayer1Defs, background, scrim.svg), buffer, fonts);
      !ok) {
    return std::unexpected(ok.error());
  }
  // Each shape's mask covers the shape only: the rest of a full-size mask would be zeros.
  for (const ShadowShape& shape : layers.shapes) {
    if (auto m = rasterize_shape_region(W, H, shape.x, shape.y, shape.width, shape.height,
                                        shape.radius, s)) {
      draw_alpha_shadow_at(buffer, m->mask, m->x, m->y, 0, shape.sigma * s, shape.opacity);
    }
  }
  for (const GlassPanel& panel : layers.panels) {
    if (auto m = rasterize_shape_region(W, H, panel.x, panel.y, panel.width, panel.height,
                                        panel.radius, s)) {
      // At s = 2 a panel with saturation above 1.2 gets a blur of 80 at opacity 0.34, another one
      // 90 at 0.5.
      const bool vivid = panel.saturation > 1.2f;
      draw_alpha_shadow_at(buffer, m->mask, m->x, m->y, 30 * s, (vivid ? 40 : 45) * s,
                           vivid ? 0.34f : 0.5f);
    }
  }
  clock.stage("layer 1");

  // Runs after all panel shadows are drawn, so the shadow of one panel never falls on the finished
  // glass of another.
  for (const GlassPanel& panel : layers.panels) frost_panel(buffer, panel, s);
  clock.stage("frost");

  if (!layers.layer2_svg.empty()) {
    if (auto ok =
            rasterize_svg(layer_document(W, H, s, kLayer2Defs, layers.layer2_svg), buffer, fonts);
        !ok) {
      return std::unexpected(ok.error());
    }
  }
  // Text A is drawn before text B, so B covers A where they meet.
  for (const std::string* body : {&layers.text_a_svg, &layers.text_b_svg}) {
    if (body->empty()) continue;
    if (auto ok = draw_text_layer(buffer, *body, s, scrim.text_shadow_opacity, fonts); !ok) {
      return std::unexpected(ok.error());
    }
  }
  clock.stage("layer 2");

  // The passes before may leave partial alpha, above all where no background was drawn; the
  // finished picture has none.
  make_opaque(buffer);
  if (layers.grain != kGrainNone) {
    apply_grain(buffer, layers.grain);
    clock.stage("grain");
  }
  return RenderedImage{W, H, std::move(buffer.pixels)};
}

}  // namespace

std::string profile_line(std::int64_t ms, std::string_view stage) {
  return fmt::format("{:>6} ms  {}\n", ms, stage);
}

// Content is looked at before the template: B with quote-only content gives 4, not 2. Called on
// the prepared scene, so a poster turned into A gets the kind of an A.
ScrimKind scrim_kind(const Scene& scene) {
  if (scene.template_ == Template::D) return 5;
  switch (scene.content_mode) {
    case ContentMode::Photo:
      return 5;
    case ContentMode::Quote:
      return 4;
    case ContentMode::Full:
    case ContentMode::Calendar:
      break;
  }
  switch (scene.template_) {
    case Template::B:
      return 2;
    case Template::C:
      return 3;
    case Template::A:
    case Template::D:
      break;
  }
  // A square picture counts as landscape and gives 0.
  return scene.height > scene.width ? 1 : 0;
}

Result<RenderedImage> render_wallpaper(const Scene& scene, const FontContext& fonts) {
  // Capturing fonts by reference is enough, since the function is called only before
  // render_wallpaper_with returns.
  return render_wallpaper_with(scene, fonts, [&fonts](const Scene& work, const Scrim& scrim) {
    return compose_scene(work, fonts, scrim);
  });
}

Result<RenderedImage> render_wallpaper_with(const Scene& scene, const FontContext& fonts,
                                            const ComposeFunction& compose) {
  // The same raising as in prepare_scene, done early so that the limit is checked on the size that
  // will be drawn and before any pixels are allocated.
  const std::uint32_t W = std::max(kMinPictureSide, scene.width);
  const std::uint32_t H = std::max(kMinPictureSide, scene.height);
  // The rasteriser's own limits; beyond them (or past the memory there is) nothing is drawn.
  if (!check_image_size(W, H)) return failf("bad size {}x{}", W, H);
  // Running out of memory in any pass gives the caller the same message as a size over the limit,
  // not an exception.
  try {
    return render(scene, fonts, compose);
  } catch (const std::bad_alloc&) {
    return failf("bad size {}x{}", W, H);
  }
}

}  // namespace vt
