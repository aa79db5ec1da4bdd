// Renders the sample scene with events and resolutions in every template, content mode and
// panel style, at three monitor sizes, with the real fonts, and writes the pictures to the build
// folder (test-output/templates) so they can be looked at. Checks what a picture must never
// show: blocks that overlap or leave the canvas.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "layout_fixtures.h"
#include "render/layout/compose_frame.h"
#include "render/pipeline.h"
#include "render/png_files.h"

namespace vt {
namespace {

std::filesystem::path resources() {
  if (const char* env = std::getenv("VT_RESOURCES"); env && *env) return env;
  return VT_SOURCE_RESOURCES;
}

const FontContext& real_fonts() {
  static const FontContext fonts = load_font_database(resources() / "fonts");
  return fonts;
}

const char* template_name(Template t) {
  return t == Template::A ? "a" : t == Template::B ? "b" : "c";
}
const char* mode_name(ContentMode m) {
  switch (m) {
    case ContentMode::Quote:
      return "quote";
    case ContentMode::Calendar:
      return "calendar";
    case ContentMode::Photo:
      return "photo";
    case ContentMode::Full:
      break;
  }
  return "full";
}
const char* style_name(Style s) {
  return s == Style::List ? "list" : s == Style::Glass ? "glass" : "line";
}

void expect_clean_blocks(const ComposedLayers& layers, const std::string& what) {
  const float w = layers.frame[0];
  const float h = layers.frame[1];
  for (std::size_t i = 0; i < layers.blocks.size(); ++i) {
    const BlockRect& a = layers.blocks[i];
    EXPECT_GE(a.x, 0) << what << " " << a.name;
    EXPECT_GE(a.y, 0) << what << " " << a.name;
    EXPECT_LE(a.x + a.width, w) << what << " " << a.name;
    EXPECT_LE(a.y + a.height, h) << what << " " << a.name;
    for (std::size_t j = i + 1; j < layers.blocks.size(); ++j) {
      const BlockRect& b = layers.blocks[j];
      const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                           b.y < a.y + a.height;
      EXPECT_FALSE(overlap) << what << ": " << a.name << " and " << b.name << "\n"
                            << test::block_lines(layers);
    }
  }
}

void render_to_file(const Scene& scene, const std::string& name) {
  const std::filesystem::path out =
      std::filesystem::path(VT_TEST_OUTPUT_DIR) / "templates" / (name + ".png");
  auto image = render_wallpaper(scene, real_fonts());
  ASSERT_TRUE(image) << name << ": " << fmt::format("{:#}", image.error());
  const auto saved = save_png(*image, out);
  ASSERT_TRUE(saved) << name << ": " << fmt::format("{:#}", saved.error());
}

struct Size {
  std::uint32_t w, h;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}, {1080, 1920}};

TEST(TemplatePictures, EveryTemplateModeAndPanelStyle) {
  for (const Size size : kSizes) {
    for (Template tpl : {Template::A, Template::B, Template::C}) {
      for (ContentMode mode :
           {ContentMode::Full, ContentMode::Quote, ContentMode::Calendar, ContentMode::Photo}) {
        for (Style style : {Style::List, Style::Glass, Style::Line}) {
          // Photo-only pictures show no panel, so one style is enough.
          if (mode == ContentMode::Photo && style != Style::List) continue;
          test::SceneOptions o{tpl, mode};
          o.style = style;
          const Scene scene = test::content_scene(size.w, size.h, o);
          const std::string name = fmt::format("{}-{}-{}-{}x{}", template_name(tpl),
                                               mode_name(mode), style_name(style), size.w, size.h);
          expect_clean_blocks(compose_scene(prepare_scene(scene), real_fonts(), Scrim{}), name);
          render_to_file(scene, name);
        }
      }
    }
  }
}

// The primary monitor keeps four columns of desktop icons clear at the left.
TEST(TemplatePictures, PrimaryMonitorKeepsIconColumnsClear) {
  for (Template tpl : {Template::A, Template::B, Template::C}) {
    for (Style style : {Style::List, Style::Line}) {
      test::SceneOptions o{tpl};
      o.style = style;
      Scene scene = test::content_scene(1920, 1080, o);
      scene.primary = true;
      scene.icon_columns = 4;
      const std::string name =
          fmt::format("{}-primary-{}-1920x1080", template_name(tpl), style_name(style));
      const ComposedLayers layers = compose_scene(prepare_scene(scene), real_fonts(), Scrim{});
      expect_clean_blocks(layers, name);
      for (const BlockRect& b : layers.blocks) EXPECT_GE(b.x, 320 - 60) << name << " " << b.name;
      render_to_file(scene, name);
    }
  }
}

TEST(TemplatePictures, LongAndBengaliQuotesOnAPhoto) {
  const Quote long_quote = test::long_quote();
  const Quote bengali = test::bengali_quote();
  for (const Size size : {kSizes[0], kSizes[2]}) {
    for (Template tpl : {Template::A, Template::B, Template::C}) {
      for (const auto& [q, label] : {std::pair{&long_quote, "long"}, {&bengali, "bengali"}}) {
        for (ContentMode mode : {ContentMode::Full, ContentMode::Quote}) {
          Scene scene = test::content_scene(size.w, size.h, {tpl, mode});
          scene.quote = *q;
          scene.photo_path = resources() / "photos" / "kinney-lake.jpg";
          scene.photo_credit = "Photo · Aitzol Berasategi · CC BY 4.0";
          const std::string name = fmt::format("{}-{}-{}-{}x{}", template_name(tpl), label,
                                               mode_name(mode), size.w, size.h);
          const ComposedLayers layers = compose_scene(prepare_scene(scene), real_fonts(), Scrim{});
          expect_clean_blocks(layers, name);
          // Every quote line, measured with the real fonts, stays inside the content edges; in
          // template A it also ends 56 before the calendar panel. (Template C sets the quote in
          // its terminal window.)
          render_to_file(scene, name);
          const auto quote = find_block(layers.blocks, "quote");
          ASSERT_EQ(quote.has_value(), tpl != Template::C || mode == ContentMode::Quote) << name;
          if (!quote) continue;
          EXPECT_GE(quote->x, layers.frame[2] - 0.5f) << name;
          EXPECT_LE(quote->x + quote->width, layers.frame[3] + 0.5f) << name;
          if (const auto panel = find_block(layers.blocks, "panel"); panel && size.w > size.h) {
            EXPECT_LE(quote->x + quote->width, panel->x - 56 + 0.5f) << name;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vt
