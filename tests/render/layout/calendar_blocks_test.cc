// The calendar blocks: month grid maths, today, dots, countdown, strip and terminal printout, and
// the colours that reach their attributes.
#include <gtest/gtest.h>

#include "layout_fixtures.h"
#include "render/calendar/calendar_dates.h"
#include "render/calendar/calendar_strip.h"
#include "render/calendar/month_block.h"
#include "render/calendar/terminal_calendar.h"
#include "render/calendar/upcoming_list.h"
#include "render/layout/look_colours.h"
#include "render/scene_colours.h"

namespace vt {
namespace {

CivilDate date(int y, int m, int d) { return *CivilDate::from_ymd(y, m, d); }

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

Scene plain_scene() {
  Scene scene = sample_scene(1920, 1080, Template::A);
  scene.today = date(2026, 11, 26);
  return scene;
}

TEST(CalendarDates, WeekRowsAndFirstColumn) {
  struct Case {
    int year, month;
    std::uint32_t week_start;
    int rows, first_column;
  };
  const Case cases[] = {
      {2026, 2, 0, 4, 0},   // 28 days starting on the week-start day
      {2026, 8, 0, 6, 6},   // 31 days starting on the last column
      {2026, 11, 1, 6, 6},  // begins on a Sunday, weeks from Monday
      {2026, 11, 0, 5, 0}, {2026, 11, 6, 5, 1}, {2026, 12, 0, 5, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(week_rows(c.year, c.month, c.week_start), c.rows) << c.year << "-" << c.month;
    EXPECT_EQ(first_column(c.year, c.month, c.week_start), c.first_column);
  }
  EXPECT_EQ(next_month_first(2026, 12), date(2027, 1, 1));
  EXPECT_EQ(relative_day_label(0), "today");
  EXPECT_EQ(relative_day_label(1), "tomorrow");
  EXPECT_EQ(relative_day_label(12), "in 12 days");
}

TEST(MonthGrid, MondayHeaderTodayAndDimming) {
  Scene scene = plain_scene();
  scene.week_start_day = 1;
  scene.today = date(2026, 11, 28);  // a Saturday, a weekend day of the scene
  std::string body;
  write_month_grid(body, scene, 0, 0, 2026, 11, month_grid_metrics(350));
  EXPECT_LT(body.find(">MON<"), body.find(">SUN<"));
  // 1 November 2026 is a Sunday: column 6 of a Monday week, cell centre 6.5 x 50.
  EXPECT_NE(body.find("<text x=\"325.00\" y=\"53.42\""), std::string::npos) << body;
  // Today wins over the weekend and past dimming: glow, disc and the dark number.
  EXPECT_EQ(count(body, "url(#glow)"), 1u);
  EXPECT_NE(body.find("fill=\"#1b0d03\">28<"), std::string::npos);
  // Past weekend days (Friday 27th, Saturday 21st) are faint, past weekdays dim.
  EXPECT_NE(body.find("fill-opacity=\"0.400\">26<"), std::string::npos);
  EXPECT_NE(body.find("fill-opacity=\"0.280\">27<"), std::string::npos);
  EXPECT_NE(body.find("fill-opacity=\"0.280\">21<"), std::string::npos);
  scene.today_glow = false;
  body.clear();
  write_month_grid(body, scene, 0, 0, 2026, 11, month_grid_metrics(350));
  EXPECT_EQ(body.find("glow"), std::string::npos);
}

TEST(MonthGrid, FourMarksShowThreeCentredDots) {
  Scene scene = plain_scene();
  scene.marks[date(2026, 11, 3)] = {
      {"#FF6183", false}, {"#74C7FF", false}, {"#F47B2A", false}, {"#FF6183", false}};
  std::string body;
  write_month_grid(body, scene, 0, 0, 2026, 11, month_grid_metrics(350));
  // 3 November: column 2 (centre 125), row 0: dots at 125 - 8, 125, 125 + 8 on y 22.5 + 48 - 6.
  EXPECT_NE(body.find("<circle cx=\"117.00\" cy=\"64.50\" r=\"2.50\" fill=\"#FF6183\"/>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("<circle cx=\"133.00\" cy=\"64.50\" r=\"2.50\" fill=\"#F47B2A\"/>"),
            std::string::npos);
  EXPECT_EQ(count(body, "r=\"2.50\""), 3u);
}

TEST(Countdown, DaysLeftWording) {
  struct Case {
    int offset;
    const char* number;
    const char* words;
  };
  for (const Case& c : {Case{0, ">0<", ">DAYS LEFT<"}, Case{1, ">1<", ">DAY LEFT<"},
                        Case{-3, ">0<", ">DAYS LEFT<"}, Case{19, ">19<", ">DAYS LEFT<"}}) {
    Scene scene = plain_scene();
    const FontContext fonts = test::stub_fonts();
    UpcomingItem focus{"Ship v1.0", "#F47B2A", scene.today.add_days(c.offset), true,
                       EventKind::Goal};
    ComposedLayers layers;
    write_countdown_block(layers, scene, &fonts, 0, 0, 210, 28, 2026, 12, focus, 62, 1000);
    EXPECT_NE(layers.layer2_svg.find(c.number), std::string::npos) << c.offset;
    EXPECT_NE(layers.layer2_svg.find(c.words), std::string::npos) << c.offset;
  }
}

// Titles are cut to their room: the countdown's before the panel's content edge, the upcoming
// list's before the day label (stub widths: 7.5 px a character at 15 px, 6 at 12 px).
TEST(Countdown, TitlesStayInsideTheirRoom) {
  Scene scene = plain_scene();
  const FontContext fonts = test::stub_fonts();
  UpcomingItem focus{"Quarterly planning review", "#F47B2A", scene.today.add_days(4), true,
                     EventKind::Goal};
  ComposedLayers layers;
  // The focus part starts at 238; 142 px of room hold 18 characters.
  write_countdown_block(layers, scene, &fonts, 0, 0, 210, 28, 2026, 12, focus, 62, 380);
  EXPECT_NE(layers.layer2_svg.find(">Quarterly plannin\u2026<"), std::string::npos)
      << layers.layer2_svg;

  std::string body;
  const std::vector<UpcomingItem> items = {{"Invoice run for the quarter", "#FF6183",
                                            scene.today.add_days(4), false, EventKind::Deadline}};
  // 200 - 72 - "in 4 days" (54) - 12 leaves 62 px: eight characters.
  write_upcoming_list(body, scene, &fonts, items, 0, 0, 200);
  EXPECT_NE(body.find(">Invoice\u2026<"), std::string::npos) << body;
}

TEST(MonthBlock, WeekNumberOnlyOnTodaysMonth) {
  Scene scene = plain_scene();
  ComposedLayers layers;
  write_month_block(layers, scene, 0, 0, 380, 2026, 11);
  write_month_block(layers, scene, 0, 400, 380, 2026, 12);
  EXPECT_NE(layers.layer2_svg.find(">2026 · W48<"), std::string::npos);
  EXPECT_EQ(count(layers.layer2_svg, "W48"), 1u);
  EXPECT_NE(layers.layer2_svg.find(">2026</text>"), std::string::npos);
}

// A user's event colour reaches an attribute only when it is a hex colour; anything else, even
// text that begins with "#", becomes the kind's colour.
TEST(EventColours, OnlyHexColoursReachTheSvg) {
  Scene scene = plain_scene();
  const FontContext fonts = test::stub_fonts();
  const std::string hostile = "#1\"/><script>x</script>";
  const std::vector<UpcomingItem> items = {
      {"Deadline", hostile, date(2026, 11, 27), false, EventKind::Deadline},
      {"Event", "#zzz", date(2026, 11, 28), false, EventKind::Event},
      {"Goal", " #abc ", date(2026, 11, 29), false, EventKind::Goal}};
  scene.marks[date(2026, 11, 27)] = {{hostile, false}};
  std::string body;
  write_upcoming_list(body, scene, &fonts, items, 0, 0, 380);
  write_month_grid(body, scene, 0, 200, 2026, 11, month_grid_metrics(350));
  std::string strip;
  write_calendar_strip(strip, scene, fonts, 0, 0, 1700, 2026, 11, false);
  std::string term;
  write_terminal_calendar(term, scene, 0, 0, 2026, 11, false);
  for (const std::string* svg : {&body, &strip, &term}) {
    EXPECT_EQ(svg->find("script"), std::string::npos) << *svg;
    EXPECT_EQ(svg->find("#zzz"), std::string::npos);
  }
  EXPECT_NE(body.find("fill=\"#FF6183\""), std::string::npos);
  EXPECT_NE(body.find("fill=\"#74C7FF\""), std::string::npos);
  EXPECT_NE(body.find("fill=\"#abc\""), std::string::npos);
  EXPECT_EQ(checked_event_colour("red", EventKind::Event), "#74C7FF");

  // A calendar dot whose colour is refused takes its own event's kind colour, as its list entry.
  Scene marked = plain_scene();
  marked.marks[date(2026, 11, 28)] = {{"#zzz", false, EventKind::Event}};
  std::string grid;
  write_month_grid(grid, marked, 0, 0, 2026, 11, month_grid_metrics(350));
  EXPECT_NE(grid.find("fill=\"#74C7FF\""), std::string::npos) << grid;
  std::string terminal;
  write_terminal_calendar(terminal, marked, 0, 0, 2026, 11, false);
  EXPECT_NE(terminal.find("#74C7FF"), std::string::npos) << terminal;
}

// Only a default colour's exact text is remapped; one that merely resembles it is the user's
// own, drawn trimmed as it stands.
TEST(EventColours, OnlyExactDefaultsTakeTheLookColours) {
  Scene scene = plain_scene();
  set_colour_group(scene, look_palette(Template::D, 6));  // a light poster group
  scene.accent = "#00FF00";
  struct Case {
    const char* colour;
    const char* drawn;
  };
  const Case cases[] = {
      {"#F47B2A", "#00FF00"},  {"#f47b2a", "#00FF00"},  {"#F47B2A ", "#F47B2A"},
      {" #F47B2A", "#F47B2A"}, {"#FF6183", "#D6336C"},  {"#FF6183\t", "#FF6183"},
      {"#74c7ff", "#2477C9"},  {"#74C7FF ", "#74C7FF"}, {"#zzz", "#74C7FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mark_draw_colour(scene, c.colour, EventKind::Event), c.drawn) << c.colour;
  }
  scene.marks[date(2026, 11, 3)] = {{"#F47B2A ", false}};
  std::string body;
  write_month_grid(body, scene, 0, 0, 2026, 11, month_grid_metrics(350));
  EXPECT_NE(body.find("fill=\"#F47B2A\"/>"), std::string::npos) << body;
}

TEST(CalendarStrip, TodayHasNoGlowAndWeeksAreSeparated) {
  Scene scene = plain_scene();
  ASSERT_TRUE(scene.today_glow);
  std::string body;
  const FontContext fonts = test::stub_fonts();
  write_calendar_strip(body, scene, fonts, 0, 0, 1776, 2026, 11, false);
  write_calendar_strip(body, scene, fonts, 0, 113, 1065.6f, 2026, 12, true);
  EXPECT_EQ(body.find("glow"), std::string::npos);
  // Today's disc is drawn once, in the accent.
  EXPECT_EQ(count(body, "r=\"19.00\" fill=\"#F47B2A\""), 1u);
  // November 2026 has Sundays on the 8th, 15th, 22nd and 29th (the 1st has none); December 2026
  // on the 6th, 13th, 20th and 27th.
  EXPECT_EQ(count(body, "fill=\"rgba(255,255,255,0.2)\""), 8u);
}

TEST(CalendarStrip, NarrowStripsShrinkNumbersAndDisc) {
  Scene scene = plain_scene();
  const FontContext fonts = test::stub_fonts();
  // Portrait: 936 wide, cells of 764 / 30 = 25.47. Two digits at 19 px are 19 wide (stub), so the
  // size stays; today's disc shrinks to 25.47 - 9.5 - 3 so it keeps 3 px from the neighbours'
  // numbers, as the numbers keep from each other.
  std::string full;
  write_calendar_strip(full, scene, fonts, 72, 0, 936, 2026, 11, false);
  EXPECT_NE(full.find("r=\"12.97\" fill=\"#F47B2A\""), std::string::npos) << full;
  EXPECT_NE(full.find("font-size=\"19.00\""), std::string::npos);
  // Cells of 22: a disc that clears the neighbours and still holds its number (2 px rim) needs
  // numbers of at most 22 - 3 - 2 = 17 px width, so they shrink to 17 px and the disc is 10.5.
  std::string narrow;
  write_calendar_strip(narrow, scene, fonts, 0, 0, 172 + 30 * 22, 2026, 11, false);
  EXPECT_NE(narrow.find("r=\"10.50\" fill=\"#F47B2A\""), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("font-size=\"17.00\""), std::string::npos);
  EXPECT_EQ(narrow.find("font-size=\"19.00\""), std::string::npos);
  // The compact row of next month (no today): cells of 457.6 / 31 = 14.76 hold 11.76-px numbers.
  std::string compact;
  write_calendar_strip(compact, scene, fonts, 72, 0, 561.6f, 2026, 12, true);
  EXPECT_NE(compact.find("font-size=\"11.76\""), std::string::npos) << compact;
  EXPECT_EQ(compact.find("font-size=\"12.50\""), std::string::npos);
}

TEST(TerminalCalendar, TodayIsHighlightedNotUnderlined) {
  Scene scene = plain_scene();
  scene.marks[scene.today] = {{"#74C7FF", false}};
  scene.marks[date(2026, 11, 30)] = {{"#FF6183", false}};
  std::string body;
  EXPECT_FLOAT_EQ(write_terminal_calendar(body, scene, 0, 0, 2026, 11, false), 226.8f);
  EXPECT_NE(body.find("fill=\"#170b02\">26<"), std::string::npos);
  EXPECT_EQ(body.find("#74C7FF"), std::string::npos);
  // The 30th: coloured number and a two-digit underline.
  EXPECT_NE(body.find("fill=\"#FF6183\">30<"), std::string::npos);
  EXPECT_NE(body.find("width=\"21.60\" height=\"2.00\" rx=\"0.00\" fill=\"#FF6183\""),
            std::string::npos);
}

TEST(LookColours, RemapAndMix) {
  const LookPalette plain = look_palette(Template::A, 1);
  const LookPalette dark = look_palette(Template::D, 1);
  const LookPalette light = look_palette(Template::D, 6);
  EXPECT_EQ(remap_accent_colour(plain, "#F47B2A", "#00FF00"), "#F47B2A");
  EXPECT_EQ(remap_accent_colour(dark, "#ff6183", "#00FF00"), "#FF6183");
  EXPECT_EQ(remap_accent_colour(light, "#74c7ff", "#00FF00"), "#2477C9");
  EXPECT_EQ(remap_accent_colour(light, "#f47b2a", "#00FF00"), "#00FF00");
  EXPECT_EQ(remap_accent_colour(light, "#F47B2A ", "#00FF00"), "#F47B2A ");
  EXPECT_EQ(mix_colours("#FFFFFF", "#000000", 0.5f), "#808080");
  EXPECT_EQ(mix_colours("red", "#000000", 0.5f), "#000000");
  EXPECT_EQ(mix_colours("#000", "#F5EEE6", 0), "#f5eee6");
}

}  // namespace
}  // namespace vt
