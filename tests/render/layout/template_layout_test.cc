// Block rectangles of templates A, B and C in every content mode, landscape and portrait, worked
// out by hand from the layout rules with the stub measurer (every character half its size).
#include <gtest/gtest.h>

#include "layout_fixtures.h"
#include "render/layout/compose_frame.h"
#include "render/layout/compose_templates.h"

namespace vt {
namespace {

using test::content_scene;
using test::SceneOptions;

struct Expected {
  const char* name;
  float x, y, w, h;
};

void expect_blocks(const ComposedLayers& layers, std::initializer_list<Expected> want) {
  ASSERT_EQ(layers.blocks.size(), want.size()) << test::block_lines(layers);
  std::size_t i = 0;
  for (const Expected& e : want) {
    const BlockRect& b = layers.blocks[i++];
    SCOPED_TRACE(test::block_lines(layers));
    EXPECT_EQ(b.name, e.name);
    EXPECT_NEAR(b.x, e.x, 0.01f) << e.name;
    EXPECT_NEAR(b.y, e.y, 0.01f) << e.name;
    EXPECT_NEAR(b.width, e.w, 0.01f) << e.name;
    EXPECT_NEAR(b.height, e.h, 0.01f) << e.name;
  }
}

ComposedLayers compose(const Scene& scene) {
  return compose_templates(scene, test::stub_fonts(), test::test_scrim());
}

// The made-with line "Made with Vistane · vistane.app" is 31 characters of 11 px: 170.5 wide,
// its sign 16.42 further left, centred 21.5 above the work area's bottom edge.
constexpr float kMadeLandscapeX = 1848 - 170.5f - 16.416666f;
constexpr float kMadeWidth = 170.5f + 16.416666f;

TEST(TemplateLayout, GlassPanelLandscapeFull) {
  // 26 November 2026: November starts on a Sunday (5 rows), December needs 5 rows; a focus event
  // and four other upcoming items. M = 314.5, C = 172, h = 34 + M + 49 + C + 233.5 + 28 = 831.
  // The quote: three lines of 84 px (92.4 high) at most 16 characters (672 wide); author row 18,
  // source row 18.2: 352.4 high, ending at 1080 - 104.
  // Resolutions (list): the slot left of the panel is 150..575.6, so the column shrinks to scale
  // 0.8 with limits 2, 2, 3: 320 by 0.8 x (54 + 156 + 156 + 162).
  const auto layers = compose(content_scene(1920, 1080, {}));
  expect_blocks(layers, {{"quote", 72, 623.6f, 672, 352.4f},
                         {"panel", 1396, 104.5f, 452, 831},
                         {"made", kMadeLandscapeX, 1012.5f, kMadeWidth, 12},
                         {"resolutions", 72, 150, 320, 422.4f}});
  EXPECT_EQ(layers.panels.size(), 1u);
  EXPECT_EQ(layers.frame, (std::array<float, 5>{1920, 1080, 72, 1848, 1040}));
}

TEST(TemplateLayout, GlassPanelLandscapeCalendarAndQuoteModes) {
  SceneOptions calendar;
  calendar.mode = ContentMode::Calendar;
  // No quote block: the resolutions slot runs from 150 down to the bottom margin.
  expect_blocks(compose(content_scene(1920, 1080, calendar)),
                {{"panel", 1396, 104.5f, 452, 831},
                 {"made", kMadeLandscapeX, 1012.5f, kMadeWidth, 12},
                 {"resolutions", 72, 150, 400, 540}});

  SceneOptions quote;
  quote.mode = ContentMode::Quote;
  // Quote-only: 80 px lines (40 per character) at the right, centred on 0.6 H; the panel goes to
  // the free column at the left, middle of 72..976.
  expect_blocks(compose(content_scene(1920, 1080, quote)),
                {{"quote", 1848 - 640, 648 - 169.6f, 640, 339.2f},
                 {"made", kMadeLandscapeX, 1012.5f, kMadeWidth, 12},
                 {"resolutions", 72, 254, 400, 540}});
}

TEST(TemplateLayout, PhotoModeDrawsOnlyTheFooter) {
  for (Template tpl : {Template::A, Template::B, Template::C}) {
    SceneOptions o;
    o.tpl = tpl;
    o.mode = ContentMode::Photo;
    const auto layers = compose(content_scene(1920, 1080, o));
    expect_blocks(layers, {{"made", kMadeLandscapeX, 1012.5f, kMadeWidth, 12}});
    EXPECT_TRUE(layers.layer2_svg.empty());
    EXPECT_TRUE(layers.text_b_svg.empty());
  }
}

TEST(TemplateLayout, GlassPanelPortrait) {
  // 1080 x 1920, work area 1880 high. Quote centred on 0.17 H in 84 px lines of at most 16
  // characters. Right column R = 172 + 45 + 144.5 (three items), panel h = R + 66.
  // Resolutions: the free column 72..472 between the quote (+40) and the panel (-40).
  const auto layers = compose(content_scene(1080, 1920, {}));
  expect_blocks(layers, {{"quote", 540 - 336, 326.4f - 176.2f, 672, 352.4f},
                         {"panel", 72, 1380.5f, 936, 427.5f},
                         {"made", 1008 - 170.5f - 16.416666f, 1852.5f, kMadeWidth, 12},
                         {"resolutions", 72, 671.55f, 400, 540}});
}

TEST(TemplateLayout, CentreStripAndTerminalPortrait) {
  constexpr float kMadeX = 1008 - 170.5f - 16.416666f;
  // B: the quote centred on 0.38 H in 104-px lines of at most 18 characters; no quote shift in
  // portrait. Resolutions: the free column between the quote (+40) and the strip (-40), middle.
  expect_blocks(compose(content_scene(1080, 1920, {Template::B})),
                {{"quote", 124, 520.4f, 832, 418.4f},
                 {"strip", 72, 1646.8f, 936, 183.2f},
                 {"made", kMadeX, 1852.5f, kMadeWidth, 12},
                 {"resolutions", 72, 1022.8f, 400, 540}});
  // C: the window 936 wide, centred on the work area; the terminal column (470) below it.
  expect_blocks(compose(content_scene(1080, 1920, {Template::C})),
                {{"term", 72, 940 - 339.23f, 936, 678.46f},
                 {"made", kMadeX, 1852.5f, kMadeWidth, 12},
                 {"resolutions", 72, 1321.615f, 470, 492}});
  // Quote-only: right-aligned on 0.6 H; the panel in the free column above it.
  SceneOptions quote;
  quote.mode = ContentMode::Quote;
  expect_blocks(compose(content_scene(1080, 1920, quote)),
                {{"quote", 368, 982.4f, 640, 339.2f},
                 {"made", kMadeX, 1852.5f, kMadeWidth, 12},
                 {"resolutions", 72, 237.2f, 400, 540}});
}

TEST(TemplateLayout, CalendarModeLandscapeAndPortrait) {
  constexpr float kMadeX = 1008 - 170.5f - 16.416666f;
  // B landscape without a quote: the strip stays where it is and the resolutions row (900 by
  // 150) is centred in the gap from the top margin (72) to 20 above the strip (714.8 high).
  SceneOptions b{Template::B, ContentMode::Calendar};
  expect_blocks(compose(content_scene(1920, 1080, b)),
                {{"strip", 72, 806.8f, 1776, 183.2f},
                 {"made", kMadeLandscapeX, 1012.5f, kMadeWidth, 12},
                 {"resolutions", 510, 72 + (714.8f - 150) / 2, 900, 150}});
  // A portrait: the panel as with a quote; the free column runs from the top margin to 40 above
  // the panel (1268.5), and the 540-high column stands in its middle.
  SceneOptions a{Template::A, ContentMode::Calendar};
  expect_blocks(compose(content_scene(1080, 1920, a)),
                {{"panel", 72, 1380.5f, 936, 427.5f},
                 {"made", kMadeX, 1852.5f, kMadeWidth, 12},
                 {"resolutions", 72, 72 + (1268.5f - 540) / 2, 400, 540}});
  // C portrait without a quote: the window is 575.4 high, centred on the work area (940); the
  // gap below it (548.3) is longer than the one above (540.3), so the terminal column goes there.
  SceneOptions c{Template::C, ContentMode::Calendar};
  expect_blocks(compose(content_scene(1080, 1920, c)),
                {{"term", 72, 940 - 287.7f, 936, 575.4f},
                 {"made", kMadeX, 1852.5f, kMadeWidth, 12},
                 {"resolutions", 72, 1267.7f + (548.3f - 492) / 2, 470, 492}});
}

TEST(TemplateLayout, CentreStripLandscape) {
  // The quote (104 px, 52 per character) is centred on 0.38 H; the strip holds three items:
  // h = 18 + 52.2 + 113 = 183.2, bottom 50 + 40 above the canvas bottom. The resolutions row
  // (900 by 150) needs 14.8 more than the gap, so the quote moves up by 14.8.
  const auto layers = compose(content_scene(1920, 1080, {Template::B}));
  expect_blocks(layers, {{"quote", 544, 186.4f, 832, 418.4f},
                         {"strip", 72, 806.8f, 1776, 183.2f},
                         {"made", kMadeLandscapeX, 1012.5f, kMadeWidth, 12},
                         {"resolutions", 510, 636.8f, 900, 150}});
  EXPECT_EQ(layers.text_a_svg.find("url(#glow)"), std::string::npos);
}

TEST(TemplateLayout, CentreStripWithoutItemsOrResolutions) {
  SceneOptions o{Template::B};
  o.events = false;
  o.resolutions = false;
  const auto layers = compose(content_scene(1920, 1080, o));
  // The strip is 146 high; its bottom sits 50 + the taskbar above the canvas bottom.
  expect_blocks(layers, {{"quote", 544, 410.4f - 209.2f, 832, 418.4f},
                         {"strip", 72, 1080 - 90 - 146.0f, 1776, 146},
                         {"made", kMadeLandscapeX, 1012.5f, kMadeWidth, 12}});
}

TEST(TemplateLayout, TerminalLandscape) {
  // One quote line (45 characters of 12 px), an author line; calendar block 86.32 + 6 L; five
  // items: h = 261.28 + 103.06 + 194.96 + 49.16 + 70 = 678.46. The resolutions column stands
  // 76 right of the window, 470 wide in the terminal metrics: 54 + 3 x (90 + 56).
  const auto layers = compose(content_scene(1920, 1080, {Template::C}));
  expect_blocks(layers, {{"term", 72, 520 - 339.23f, 1010, 678.46f},
                         {"made", kMadeLandscapeX, 1012.5f, kMadeWidth, 12},
                         {"resolutions", 1158, 520 - 339.23f, 470, 492}});
}

TEST(TemplateLayout, TerminalWithoutQuoteStartsWithTheCalendarPrompt) {
  SceneOptions o{Template::C, ContentMode::Calendar};
  o.resolutions = false;
  const auto layers = compose(content_scene(1920, 1080, o));
  // The first prompt is the calendar's: 29.16 + 57.16 + 6 L + 194.96 + 49.16 + 70, so the space
  // under the last prompt is the same as with a quote.
  ASSERT_FALSE(layers.blocks.empty());
  EXPECT_EQ(layers.blocks[0].name, "term");
  EXPECT_NEAR(layers.blocks[0].height, 575.4f, 0.01f);
  EXPECT_NE(layers.layer2_svg.find(">cal --next<"), std::string::npos);
  EXPECT_EQ(layers.layer2_svg.find("quote --today"), std::string::npos);
}

// A layer with one element of negative size does not parse, and the whole picture is lost.
TEST(TemplateLayout, DegenerateWorkAreasLeaveNoNegativeSizes) {
  auto expect_no_negative_sizes = [](const ComposedLayers& layers, const char* what) {
    for (const std::string* body : {&layers.layer2_svg, &layers.text_a_svg, &layers.text_b_svg}) {
      EXPECT_EQ(body->find("width=\"-"), std::string::npos) << what;
      EXPECT_EQ(body->find("height=\"-"), std::string::npos) << what;
    }
  };
  for (Template tpl : {Template::A, Template::B, Template::C}) {
    // A work area of no size stands for the whole picture.
    Scene empty = content_scene(1920, 1080, {tpl});
    empty.work_area = {0, 0, 0, 0};
    const auto whole = compose(empty);
    EXPECT_EQ(whole.frame, (std::array<float, 5>{1920, 1080, 72, 1848, 1080}));
    expect_no_negative_sizes(whole, "empty work area");
    // One squeezed into the last 120 pixels leaves no width for the strip or the window.
    Scene squeezed = content_scene(1920, 1080, {tpl});
    squeezed.work_area = {1800, 0, 120, 1080};
    const auto layers = compose(squeezed);
    expect_no_negative_sizes(layers, "squeezed work area");
    EXPECT_FALSE(find_block(layers.blocks, "strip"));
    EXPECT_FALSE(find_block(layers.blocks, "term"));
  }
}

TEST(TemplateLayout, QuoteModeOnTerminalIsTheQuoteOnlyBlock) {
  SceneOptions o{Template::C, ContentMode::Quote};
  o.resolutions = false;
  const auto layers = compose(content_scene(1920, 1080, o));
  expect_blocks(layers, {{"quote", 1848 - 640, 648 - 169.6f, 640, 339.2f},
                         {"made", kMadeLandscapeX, 1012.5f, kMadeWidth, 12}});
  EXPECT_TRUE(layers.panels.empty());
}

// compose_scene may be given colours no preparation checked: none of them breaks out of its
// attribute, whatever the template.
TEST(TemplateLayout, ColourTextsStayInsideTheirAttributes) {
  const std::string hostile = "#fff\" onload=\"x\"><script>x</script";
  for (const Template t : {Template::A, Template::B, Template::C, Template::D}) {
    SCOPED_TRACE(static_cast<int>(t));
    Scene scene = content_scene(1920, 1080, {t});
    scene.accent = hostile;
    scene.text_colour = hostile;
    scene.made_with_line = true;
    const ComposedLayers layers = compose_scene(scene, test::stub_fonts(), test::test_scrim());
    for (const std::string* svg : {&layers.layer2_svg, &layers.text_a_svg, &layers.text_b_svg}) {
      EXPECT_EQ(svg->find("onload=\""), std::string::npos) << *svg;
      EXPECT_EQ(svg->find("<script"), std::string::npos);
    }
    if (t == Template::A) {
      EXPECT_NE(layers.layer2_svg.find("url(#glow)"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vt
