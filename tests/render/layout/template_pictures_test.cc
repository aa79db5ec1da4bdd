// Renders the sample scene with events and resolutions in every template, content mode and
// panel style, at three monitor sizes, with the real fonts, and writes the pictures to the build
// folder (test-output/templates) so they can be looked at. Checks what a picture must never
// show: blocks that overlap or leave the canvas.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "layout_fixtures.h"
#include "render/layout/compose_frame.h"
#include "render/pipeline.h"

namespace vt {
namespace {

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
          test::expect_clean_blocks(
              compose_scene(prepare_scene(scene), test::real_fonts(), Scrim{}), name);
          test::render_picture(scene, "templates", name);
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
      const ComposedLayers layers =
          compose_scene(prepare_scene(scene), test::real_fonts(), Scrim{});
      test::expect_clean_blocks(layers, name);
      for (const BlockRect& b : layers.blocks) EXPECT_GE(b.x, 320 - 60) << name << " " << b.name;
      test::render_picture(scene, "templates", name);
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
          scene.photo_path = test::resources() / "photos" / "kinney-lake.jpg";
          scene.photo_credit = "Photo · Aitzol Berasategi · CC BY 4.0";
          const std::string name = fmt::format("{}-{}-{}-{}x{}", template_name(tpl), label,
                                               mode_name(mode), size.w, size.h);
          const ComposedLayers layers =
              compose_scene(prepare_scene(scene), test::real_fonts(), Scrim{});
          test::expect_clean_blocks(layers, name);
          // Every quote line, measured with the real fonts, stays inside the content edges; in
          // template A it also ends 56 before the calendar panel. (Template C sets the quote in
          // its terminal window.)
          test::render_picture(scene, "templates", name);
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
