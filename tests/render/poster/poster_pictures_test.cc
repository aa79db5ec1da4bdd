// Renders posters in all nine looks, in the calendar and the full layout, landscape and portrait,
// with the real fonts, and writes them to the build folder (test-output/posters) so they can be
// looked at. Checks what a picture must never show: blocks that overlap or leave the canvas.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "../compose_fixture.h"
#include "content/events.h"
#include "content/photos.h"
#include "content/resolutions/resolution_panel.h"
#include "render/compose.h"
#include "render/layout/compose_frame.h"
#include "render/layout/look_colours.h"
#include "render/pipeline.h"
#include "render/poster/poster_looks.h"
#include "render/sample_scene.h"
#include "render/scene_colours.h"
#include "render/scrim.h"
#include "render/text/font_context.h"

namespace vt {
namespace {

// Plain character pointers keep the struct a literal type, so the table below can be constexpr.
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

// Four events at 1, 4, 7 and 19 days after the given day. With the 20 December 2026 of
// poster_scene they fall on 21, 24 and 27 December and 8 January 2027, so the last one crosses a
// month and a year. It is also the only one with focus set.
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

// Starts from the sample scene of template D and overwrites what a poster test varies. The day has
// to be set before the events and the resolutions, because both are worked out from scene.today.
Scene poster_scene(std::uint32_t w, std::uint32_t h, PosterLook look, PosterLayout layout,
                   const Quote& quote) {
  Scene scene = sample_scene(w, h, Template::D);
  // A fixed day gives the same calendar and event dates on every run. The result is dereferenced
  // unchecked, so the date written here has to be a real one.
  scene.today = *CivilDate::from_ymd(2026, 12, 20);
  scene.look = look;
  scene.poster_layout = layout;
  // The colours come from the same look index as scene.look, so the two have to be changed
  // together.
  set_colour_group(scene, look_palette(Template::D, look_index(look)));
  scene.quote = quote;
  test::set_scene_events(scene, test_events(scene.today));
  scene.resolutions = sample_resolutions(scene.today, WeekStart::Sun, Style::List, 15);
  // The picture is looked up only for a look whose row is marked photo. If the lookup finds
  // nothing, the scene keeps the photo fields it got from sample_scene.
  if (poster_look_style(look_index(look)).photo) {
    if (auto photo = photo_by_id("fanal-forest", test::resources() / "photos")) {
      scene.photo_path = photo->path;
      scene.photo_credit = photo->credit;
    }
  }
  return scene;
}

// Nine looks, two layouts and two orientations make 36 scenes. Each gets its own name, such as
// ink-full-landscape, which labels the failures and keeps the pictures apart.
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
        const ComposedLayers layers = compose_scene(scene, test::real_fonts(), Scrim{});
        // The assertion leaves the whole test at the first scene without a poster block, so the
        // scenes after it are neither checked nor rendered.
        ASSERT_TRUE(find_block(layers.blocks, "poster")) << name;
        test::expect_clean_blocks(layers, name);
        test::render_picture(scene, "posters", name);
      }
    }
  }
}

// Two cases outside the table of quotes: a Bangla quote with a comma and a starred word, drawn in
// two looks, and an English quote too long for a poster.
TEST(PosterPictures, BanglaAndTheFallBack) {
  Quote bn;
  bn.id = "bn";
  bn.text = "যেখানে দেখিবে ছাই, উড়াইয়া দেখ *তাই*";
  bn.author = "প্রবাদ";
  bn.lang = "bn";
  bn.origin = "seed";
  for (const PosterLook look : {PosterLook::Ink, PosterLook::Marker}) {
    const Scene scene = poster_scene(1920, 1080, look, PosterLayout::Calendar, bn);
    const ComposedLayers layers = compose_scene(scene, test::real_fonts(), Scrim{});
    test::expect_clean_blocks(layers, "bangla");
    test::render_picture(scene, "posters", fmt::format("bangla-{}", poster_look_name(look)));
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
  // prepare_scene returns a separate scene, and the one built above still asks for template D. The
  // glow shows that the whole colour group was replaced along with the template, since the
  // palettes of the poster looks have it switched off.
  const Scene drawn = prepare_scene(scene);
  EXPECT_EQ(drawn.template_, Template::A);
  EXPECT_EQ(drawn.text_colour, "#fff");
  EXPECT_TRUE(drawn.today_glow);
  const ComposedLayers layers = compose_scene(drawn, test::real_fonts(), Scrim{});
  // The blocks confirm that the change of template reaches the layout: the panel is there and the
  // poster is gone.
  EXPECT_TRUE(find_block(layers.blocks, "panel"));
  EXPECT_FALSE(find_block(layers.blocks, "poster"));
  test::render_picture(scene, "posters", "fallback-template-a");
}

}  // namespace
}  // namespace vt
