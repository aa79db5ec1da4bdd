// Renders posters in all nine looks, in the calendar and the full layout, landscape and portrait,
// with the real fonts, and writes them to the build folder (test-output/posters) so they can be
// looked at. Checks what a picture must never show: blocks that overlap or leave the canvas.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "content/events.h"
#include "content/photos.h"
#include "content/resolutions/resolution_panel.h"
#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/layout/look_colours.h"
#include "render/pipeline.h"
#include "render/png_files.h"
#include "render/poster/poster_looks.h"
#include "render/sample_scene.h"
#include "render/scene_colours.h"
#include "render/scrim.h"
#include "render/text/font_context.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

fs::path resources() {
  if (const char* env = std::getenv("VT_RESOURCES"); env && *env) return env;
  return VT_SOURCE_RESOURCES;
}

const FontContext& real_fonts() {
  static const FontContext fonts = load_font_database(resources() / "fonts");
  return fonts;
}

struct LookQuote {
  PosterLook look;
  const char* text;
  const char* author;
};

// One quote per look, so each fitting style meets stressed words, commas and short words.
constexpr LookQuote kQuotes[] = {
    {PosterLook::Ink, "the *power* of words", "Ada Lovelace"},
    {PosterLook::Stack, "Simplicity is prerequisite for *reliability*", "Edsger W. Dijkstra"},
    {PosterLook::Frame, "Keep it *simple*", "Kelly Johnson"},
    {PosterLook::Box, "Make it work, make it right, make it fast", "Kent Beck"},
    {PosterLook::Marker, "*Read* more, *write* more, *ship* more", "Anonymous"},
    {PosterLook::Minimal, "Less is more", "Ludwig Mies van der Rohe"},
    {PosterLook::MinimalSand, "Stay hungry, stay foolish", "Stewart Brand"},
    {PosterLook::MinimalWhite, "Done is better than *perfect*", "Sheryl Sandberg"},
    {PosterLook::Photo, "Not all who wander are *lost*", "J. R. R. Tolkien"},
};

std::vector<Event> test_events(CivilDate today) {
  auto event = [&](const char* id, int offset, const char* title, EventKind kind, bool focus) {
    Event e;
    e.id = id;
    e.title = title;
    e.date = today.add_days(offset).to_string();
    e.kind = kind;
    e.focus = focus;
    return e;
  };
  return {event("a", 1, "Sprint 14 demo", EventKind::Event, false),
          event("b", 4, "Invoice run", EventKind::Deadline, false),
          event("c", 7, "Release freeze v2.0", EventKind::Deadline, false),
          event("d", 19, "Ship v1.0", EventKind::Goal, true)};
}

Scene poster_scene(std::uint32_t w, std::uint32_t h, PosterLook look, PosterLayout layout,
                   const Quote& quote) {
  Scene scene = sample_scene(w, h, Template::D);
  scene.today = *CivilDate::from_ymd(2026, 12, 20);
  scene.look = look;
  scene.poster_layout = layout;
  set_colour_group(scene, look_palette(Template::D, look_index(look)));
  scene.quote = quote;
  const Settings settings;
  const auto events = test_events(scene.today);
  const CivilDate first = scene.today.first_of_month();
  scene.marks = calendar_marks(events, settings, first, first.add_days(70));
  scene.upcoming = upcoming_events(events, settings, scene.today, 5);
  scene.focus = focus_event(events, settings, scene.today);
  scene.resolutions = sample_resolutions(scene.today, WeekStart::Sun, Style::List, 15);
  if (poster_look_style(look_index(look)).photo) {
    if (auto photo = photo_by_id("fanal-forest", resources() / "photos")) {
      scene.photo_path = photo->path;
      scene.photo_credit = photo->credit;
    }
  }
  return scene;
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
      EXPECT_FALSE(overlap) << what << ": " << a.name << " and " << b.name;
    }
  }
}

void render_to(const Scene& scene, const std::string& name) {
  auto image = render_wallpaper(scene, real_fonts());
  ASSERT_TRUE(image) << name << ": " << fmt::format("{:#}", image.error());
  EXPECT_EQ(image->width, scene.width);
  const fs::path out = fs::path(VT_TEST_OUTPUT_DIR) / "posters" / (name + ".png");
  ASSERT_TRUE(save_png(*image, out)) << name;
}

TEST(PosterPictures, EveryLookLayoutAndOrientation) {
  for (const LookQuote& q : kQuotes) {
    Quote quote;
    quote.id = "test";
    quote.text = q.text;
    quote.author = q.author;
    quote.lang = "en";
    quote.origin = "seed";
    for (const PosterLayout layout : {PosterLayout::Calendar, PosterLayout::Full}) {
      for (const auto& [w, h] : {std::pair{1920u, 1080u}, std::pair{1080u, 1920u}}) {
        const Scene scene = poster_scene(w, h, q.look, layout, quote);
        const std::string name = fmt::format("{}-{}-{}", poster_look_name(q.look),
                                             layout == PosterLayout::Full ? "full" : "calendar",
                                             w > h ? "landscape" : "portrait");
        const ComposedLayers layers = compose_scene(scene, real_fonts(), Scrim{});
        ASSERT_TRUE(find_block(layers.blocks, "poster")) << name;
        expect_clean_blocks(layers, name);
        render_to(scene, name);
      }
    }
  }
}

TEST(PosterPictures, BanglaAndTheFallBack) {
  Quote bn;
  bn.id = "bn";
  bn.text = "যেখানে দেখিবে ছাই, উড়াইয়া দেখ *তাই*";
  bn.author = "প্রবাদ";
  bn.lang = "bn";
  bn.origin = "seed";
  for (const PosterLook look : {PosterLook::Ink, PosterLook::Marker}) {
    const Scene scene = poster_scene(1920, 1080, look, PosterLayout::Calendar, bn);
    const ComposedLayers layers = compose_scene(scene, real_fonts(), Scrim{});
    expect_clean_blocks(layers, "bangla");
    render_to(scene, fmt::format("bangla-{}", poster_look_name(look)));
  }

  // Over the poster's limit: drawn as template A in its white colour group.
  Quote long_quote;
  long_quote.id = "long";
  long_quote.text =
      "Programs must be written for people to read, and only incidentally for machines to "
      "execute.";
  long_quote.author = "Harold Abelson";
  long_quote.lang = "en";
  const Scene scene = poster_scene(1920, 1080, PosterLook::Ink, PosterLayout::Calendar, long_quote);
  const Scene drawn = prepare_scene(scene);
  EXPECT_EQ(drawn.template_, Template::A);
  EXPECT_EQ(drawn.text_colour, "#fff");
  EXPECT_TRUE(drawn.today_glow);
  const ComposedLayers layers = compose_scene(drawn, real_fonts(), Scrim{});
  EXPECT_TRUE(find_block(layers.blocks, "panel"));
  EXPECT_FALSE(find_block(layers.blocks, "poster"));
  render_to(scene, "fallback-template-a");
}

}  // namespace
}  // namespace vt
