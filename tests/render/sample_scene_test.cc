/*
 * Pins the fixed scene that sample_scene builds from a width, a height and a template, then checks
 * clone_scene on a filled copy of such a scene. One test compares the work area at seven sizes,
 * the next the fixed field values, and the last fills the containers, clones the scene and edits
 * the clone. Whole scenes are compared with Scene's operator==, so a field which that operator
 * leaves out would go unchecked there.
 */
#include "render/sample_scene.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(SampleScene, WorkAreaLeavesTheTaskbar) {
  struct Case {
    std::uint32_t w, h;
    std::int32_t work_h;
  };
  // The taskbar takes 40 x (shorter side / 1080) pixels, truncated: 2560 x 1440 gives 53.3, so 53,
  // and leaves 1387. The portrait row shows that the shorter side counts: 1080 x 1920 loses 40,
  // not 71.
  const Case cases[] = {
      {1920, 1080, 1040}, {3840, 2160, 2080}, {2560, 1440, 1387}, {1366, 768, 740},
      {1080, 1920, 1880}, {0, 0, 0},          {10, 20, 0},  // 40 x (10 / 1080) truncates to 0: the
                                                            // whole height
  };
  for (const Case& c : cases) {
    const Scene scene = sample_scene(c.w, c.h, Template::A);
    EXPECT_EQ(scene.width, c.w);
    EXPECT_EQ(scene.height, c.h);
    // The 0 in the 10 x 20 row is not the height compared: that row is matched by its width and
    // expects 20.
    const WorkArea expected{0, 0, static_cast<std::int32_t>(c.w), c.w == 10 ? 20 : c.work_h};
    EXPECT_EQ(scene.work_area, expected) << c.w << "x" << c.h;
  }
}

TEST(SampleScene, FixedValuesWhateverTheTemplate) {
  const Scene d = sample_scene(1920, 1080, Template::D);
  EXPECT_EQ(d.template_, Template::D);
  EXPECT_EQ(d.today, *CivilDate::from_ymd(2026, 11, 26));
  EXPECT_EQ(d.today.weekday(), 4);  // a Thursday
  EXPECT_EQ(d.look, PosterLook::Stack);
  EXPECT_EQ(d.poster_layout, PosterLayout::Full);
  EXPECT_EQ(d.content_mode, ContentMode::Full);
  EXPECT_EQ(d.shadow, Shadow::Auto);
  EXPECT_EQ(d.accent, "#F47B2A");
  EXPECT_FALSE(d.photo_path);
  EXPECT_FALSE(d.photo_credit);
  EXPECT_EQ(d.palette, 1u);
  EXPECT_FALSE(d.quote);
  EXPECT_FALSE(d.focus);
  EXPECT_TRUE(d.upcoming.empty());
  EXPECT_TRUE(d.marks.empty());
  EXPECT_FALSE(d.resolutions);
  EXPECT_FALSE(d.primary);
  EXPECT_EQ(d.week_start_day, 0u);
  EXPECT_EQ(d.weekend_days, (std::vector<std::uint32_t>{5, 6}));
  EXPECT_TRUE(d.week_numbers && d.dim_past && d.show_credit && d.made_with_line);
  EXPECT_EQ(d.icon_columns, 3u);
  // The colour group of templates A to C, even for D.
  EXPECT_EQ(d.look_colours, (std::array<std::optional<std::string>, 3>{}));
  EXPECT_EQ(d.text_colour, "#fff");
  EXPECT_EQ(d.panel_colour, "rgba(255,255,255,0.13)");
  EXPECT_EQ(d.soft_opacity, 0.68f);
  EXPECT_EQ(d.muted_opacity, 0.46f);
  EXPECT_EQ(d.dim_opacity, 0.40f);
  EXPECT_EQ(d.faint_opacity, 0.28f);
  EXPECT_FALSE(d.poster_palette);
  EXPECT_TRUE(d.today_glow);

  // Changing nothing but template_ must turn the scene of A into that of D, so no other compared
  // field may depend on the template.
  Scene a = sample_scene(1920, 1080, Template::A);
  a.template_ = Template::D;
  EXPECT_EQ(a, d);
}

TEST(Scene, CloneIsDeepAndWhole) {
  Scene scene = sample_scene(800, 600, Template::C);
  scene.quote = Quote{};
  scene.quote->text = "Ship it.";
  scene.upcoming.push_back(UpcomingItem{"Launch", "#FF6183", *CivilDate::from_ymd(2026, 12, 1)});
  scene.marks[*CivilDate::from_ymd(2026, 12, 1)].push_back(CalendarMark{"#FF6183", true});
  scene.look_colours[2] = "#151515";
  scene.photo_path = "/p.jpg";
  Scene copy = clone_scene(scene);
  EXPECT_EQ(copy, scene);
  // The edits reach through the optional, the vector and the vector inside the map; storage shared
  // with the clone would show up in the original.
  copy.quote->text = "changed";
  copy.upcoming[0].title = "changed";
  copy.marks.begin()->second[0].colour = "#000";
  EXPECT_EQ(scene.quote->text, "Ship it.");
  EXPECT_EQ(scene.upcoming[0].title, "Launch");
  EXPECT_EQ(scene.marks.begin()->second[0].colour, "#FF6183");
}

}  // namespace
}  // namespace vt
