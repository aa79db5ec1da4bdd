// The resolutions panel: measuring, slots, the three styles, and what it writes.
#include "render/resolutions_panel.h"

#include <gtest/gtest.h>

#include <limits>

#include "layout_fixtures.h"
#include "render/layout/compose_templates.h"

namespace vt {
namespace {

constexpr float kUnlimited = std::numeric_limits<float>::infinity();

PanelLine line(std::string text, bool done = false) {
  PanelLine l;
  l.text = std::move(text);
  l.done = done;
  return l;
}

PanelPeriod period(Period kind, std::vector<PanelLine> lines, std::int64_t left = 5) {
  PanelPeriod p;
  p.kind = kind;
  p.label = kind == Period::Year ? "2026" : kind == Period::Month ? "November" : "Week 48";
  p.tab = kind == Period::Year ? "2026" : kind == Period::Month ? "NOV" : "W48";
  p.term = kind == Period::Year ? "2026" : kind == Period::Month ? "november" : "48";
  p.lines = std::move(lines);
  p.days = 7;
  p.gone = 7 - left;
  p.left = left;
  return p;
}

ResolutionsPanel model(std::vector<PanelPeriod> periods, Style style = Style::List) {
  ResolutionsPanel m;
  m.periods = std::move(periods);
  m.style = style;
  return m;
}

ComposedLayers canvas_layers() {
  ComposedLayers layers;
  layers.frame = {1920, 1080, 72, 1848, 1040};
  return layers;
}

PanelLayout column_at(float x, float y, float width, float height) {
  PanelLayout layout;
  layout.limits = {3, 3, 3};
  layout.base_width = width;
  layout.width = width;
  layout.height = height;
  layout.x = x;
  layout.y = y;
  return layout;
}

ResolutionsContext light_context() { return ResolutionsContext{"#F47B2A", 0.38f, 1, true, true}; }

TEST(ResolutionsPanel, LargeTextShrinksIntoANarrowColumn) {
  // size 20: base scale 1.333; at 1.333 the base width 300 / 1.333 = 225 is below 260, so only
  // the scales that raise it past 260 can fit; the first is 0.85 x 1.333 (300 / 1.133 = 264.7).
  ResolutionsPanel m = model({period(Period::Week, {line("Plan")})});
  m.size_px = 20;
  const auto layout = measure_resolutions_panel(m, {false, false, false, PanelShape::Column},
                                                test::stub_fonts(), 400, 300, kUnlimited);
  ASSERT_TRUE(layout);
  EXPECT_NEAR(layout->scale, 0.85f * 20 / 15, 1e-5);
  EXPECT_NEAR(layout->width, 300, 0.01f);
}

TEST(ResolutionsPanel, RowsAllDoneAndMoreLines) {
  const ResolutionsPanel m =
      model({period(Period::Month, {}),
             period(Period::Week, {line("a"), line("b"), line("c"), line("d")}, 0)});
  ComposedLayers layers = canvas_layers();
  draw_resolutions_panel(layers, m, column_at(100, 100, 400, 600), light_context(),
                         test::stub_fonts());
  const std::string& svg = layers.text_b_svg;
  EXPECT_NE(svg.find(">All done<"), std::string::npos);
  EXPECT_NE(svg.find(">+1 more<"), std::string::npos);
  EXPECT_EQ(svg.find(">d<"), std::string::npos);
  EXPECT_NE(svg.find(">last day<"), std::string::npos);
  EXPECT_NE(svg.find(">5 days left<"), std::string::npos);
  // The list style has no plate: a soft shadow goes under the texts instead.
  ASSERT_EQ(layers.shapes.size(), 1u);
  EXPECT_FLOAT_EQ(layers.shapes[0].x, 60);
  EXPECT_TRUE(layers.panels.empty());
  EXPECT_EQ(layers.blocks.back().name, "resolutions");
}

TEST(ResolutionsPanel, LongTitlesAreCutToTheirRoom) {
  // Column 100 wide: the title starts 29 in, so 71 px of room at 7.75 px a character (15.5 px
  // title size): nine characters fit, the ninth being the ellipsis.
  const ResolutionsPanel m = model({period(Period::Week, {line("abcdefghijklmnopqrstuvwxyz")})});
  ComposedLayers layers = canvas_layers();
  draw_resolutions_panel(layers, m, column_at(100, 100, 100, 200), light_context(),
                         test::stub_fonts());
  EXPECT_NE(layers.text_b_svg.find(">abcdefgh\u2026<"), std::string::npos) << layers.text_b_svg;

  // Too narrow even for two characters: the one-character cut, which is the ellipsis alone.
  ComposedLayers narrow = canvas_layers();
  draw_resolutions_panel(narrow, m, column_at(100, 100, 35, 200), light_context(),
                         test::stub_fonts());
  EXPECT_NE(narrow.text_b_svg.find(">\u2026<"), std::string::npos);
}

TEST(ResolutionsPanel, GlassStyleDrawsAFrostedPlate) {
  test::SceneOptions o;
  o.style = Style::Glass;
  const auto layers =
      compose_templates(test::content_scene(1920, 1080, o), test::stub_fonts(), test::test_scrim());
  ASSERT_EQ(layers.panels.size(), 2u);  // the calendar panel and the resolutions plate
  EXPECT_EQ(layers.blocks.back().name, "resolutions");
  EXPECT_TRUE(layers.text_b_svg.empty());
  EXPECT_TRUE(layers.shapes.empty());
}

TEST(ResolutionsPanel, LineStyleTakesTheBottomBandUnderTheQuote) {
  // The quote ends at 976: the band starts 16 below it and ends 15.5 above the work area's
  // bottom (1040), so it is 32.5 high; the 18.75-high band sits at its bottom.
  test::SceneOptions o;
  o.style = Style::Line;
  const auto layers =
      compose_templates(test::content_scene(1920, 1080, o), test::stub_fonts(), test::test_scrim());
  const auto panel = find_block(layers.blocks, "resolutions");
  ASSERT_TRUE(panel);
  EXPECT_FLOAT_EQ(panel->x, 72);
  EXPECT_FLOAT_EQ(panel->y, 1024.5f - 18.75f);
  EXPECT_FLOAT_EQ(panel->height, 18.75f);
  EXPECT_LE(panel->x + panel->width, 1396 - 40.0f);
}

TEST(ResolutionsPanel, NothingFitsNothingIsDrawn) {
  const ResolutionsPanel m = model({period(Period::Week, {line("Plan")})});
  ComposedLayers layers = canvas_layers();
  layers.blocks.push_back({"quote", 0, 0, 1920, 1080});
  PanelSlot slot;
  slot.x = 100;
  slot.y = 100;
  slot.min_width = 400;
  slot.width = 500;
  slot.height = 500;
  EXPECT_FALSE(fit_panel_in_slot(layers, m, slot, false, false, test::stub_fonts()));
  draw_resolutions_panel(layers, m, column_at(100, 100, 400, 200), light_context(),
                         test::stub_fonts());
  EXPECT_EQ(layers.blocks.size(), 1u);
  EXPECT_TRUE(layers.text_b_svg.empty());
}

TEST(ResolutionsPanel, PhotoModeAndNoModelDrawNothing) {
  test::SceneOptions photo;
  photo.mode = ContentMode::Photo;
  test::SceneOptions none;
  none.resolutions = false;
  for (const auto& o : {photo, none}) {
    const auto layers = compose_templates(test::content_scene(1920, 1080, o), test::stub_fonts(),
                                          test::test_scrim());
    EXPECT_FALSE(find_block(layers.blocks, "resolutions"));
  }
}

TEST(ResolutionsPanel, TerminalHeaderAndMarks) {
  const ResolutionsPanel m =
      model({period(Period::Month, {line("Gym 12 times"), line("File the accounts", true)})});
  ComposedLayers layers = canvas_layers();
  PanelLayout layout = column_at(1158, 200, 470, 300);
  layout.terminal = true;
  draw_resolutions_panel(layers, m, layout, light_context(), test::stub_fonts());
  const std::string& svg = layers.text_b_svg;
  EXPECT_NE(svg.find(">resolve --month november<"), std::string::npos);
  EXPECT_NE(svg.find(">[ ]<"), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#F47B2A\">[x]<"), std::string::npos);
  EXPECT_NE(svg.find(">5 days left<"), std::string::npos);

  // 300 wide: the header ends at 90 + 180 and the days-left text would start at 231, so it is
  // left out (the bar still shows the time).
  ComposedLayers narrow = canvas_layers();
  PanelLayout narrow_layout = column_at(1158, 200, 300, 300);
  narrow_layout.terminal = true;
  draw_resolutions_panel(narrow, m, narrow_layout, light_context(), test::stub_fonts());
  EXPECT_EQ(narrow.text_b_svg.find("days left"), std::string::npos);
  EXPECT_NE(narrow.text_b_svg.find(">resolve --month november<"), std::string::npos);
}

}  // namespace
}  // namespace vt
