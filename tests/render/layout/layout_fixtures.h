// Scenes and a stub measurer for the layout tests. The stub gives every character half the font
// size, so widths can be worked out by hand: "ab" at 20 px is 20 px wide.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../compose_fixture.h"
#include "base/utf8.h"
#include "content/events.h"
#include "content/resolutions/resolution_panel.h"
#include "model/event.h"
#include "model/quote.h"
#include "model/settings.h"
#include "render/compose.h"
#include "render/sample_scene.h"
#include "render/scene.h"
#include "render/scrim.h"
#include "render/text/font_context.h"

namespace vt::test {

// Every character is half the font size wide; runs are measured the same way.
class StubMeasurer final : public TextMeasurer {
 public:
  // Returns one width per text, in the order given. Code points are counted, not bytes, so an
  // ellipsis is as wide as a letter: "abc…" at 20 px is 4 x 20 x 0.5 = 40 px. An empty text is 0
  // wide.
  std::vector<float> measure_widths(std::span<const std::string> texts,
                                    const TextStyle& style) const override {
    std::vector<float> out;
    for (const auto& t : texts)
      out.push_back(static_cast<float>(count_code_points(t)) * style.size * 0.5f);
    return out;
  }
  // The style is ignored here, so the results do not grow with the font size: "ab" gives 1.0 as
  // its first number at any size, where measure_widths gives 20 at 20 px.
  std::vector<RunMetrics> measure_runs(std::span<const std::string> texts,
                                       const TextStyle&) const override {
    std::vector<RunMetrics> out;
    for (const auto& t : texts)
      out.push_back({static_cast<float>(count_code_points(t)) * 0.5f, 0.7f, 0.2f});
    return out;
  }
};

// The font database is empty, so tests get their widths from the stub's arithmetic. Each call
// makes a new context with its own measurer.
inline FontContext stub_fonts() {
  return FontContext(FontDatabase::empty(), std::make_shared<StubMeasurer>());
}

// Dates are offsets from the base day, so the same events are past or upcoming whatever day a test
// picks. With a base of 26 November 2026, "s3" (4) falls on 30 November and "s6" (19) on 15
// December.
inline std::vector<Event> sample_events(CivilDate base) {
  struct Row {
    const char* id;
    int offset;
    const char* title;
    EventKind kind;
    bool focus;
  };
  // The rows run in date order, two before the base day and none on it. Only "s6" has the focus
  // flag.
  const Row rows[] = {{"s1", -14, "Laravel 13 upgrade", EventKind::Goal, false},
                      {"s0", -7, "Team retro", EventKind::Event, false},
                      {"s2", 1, "Sprint 14 demo", EventKind::Event, false},
                      {"s3", 4, "Invoice run", EventKind::Deadline, false},
                      {"s4", 7, "Release freeze v2.0", EventKind::Deadline, false},
                      {"s5", 14, "Quarter review", EventKind::Event, false},
                      {"s6", 19, "Ship v1.0", EventKind::Goal, true},
                      {"s7", 25, "SSL certificate renewal", EventKind::Deadline, false}};
  std::vector<Event> out;
  for (const Row& r : rows) {
    Event e;
    e.id = r.id;
    e.title = r.title;
    e.date = base.add_days(r.offset).to_string();
    e.kind = r.kind;
    e.focus = r.focus;
    out.push_back(e);
  }
  return out;
}

inline Quote short_quote() {
  Quote q;
  q.id = "dijkstra-simplicity";
  q.text = "Simplicity is prerequisite for reliability.";
  q.author = "Edsger W. Dijkstra";
  q.source_title = "How do we tell truths that might hurt?";
  q.year = 1975;
  q.lang = "en";
  return q;
}

// 254 characters (Dijkstra, 1972, shortened).
inline Quote long_quote() {
  // Only the text is replaced below; the id, author, source and year stay those of the short
  // quote, so the id cannot tell the two apart.
  Quote q = short_quote();
  q.text =
      "The purpose of abstraction is not to be vague, but to create a new semantic level in "
      "which one can be absolutely precise. The competent programmer is fully aware of the "
      "limited size of his own skull; therefore he approaches the task with full humility...";
  return q;
}

// Two lines of Bengali verse with author, source and year.
inline Quote bengali_quote() {
  // The id is left at its default. Vowel signs and joiners are code points of their own, so the
  // stub measures this text wider than its visible letters suggest.
  Quote q;
  q.text =
      "যেখানে দেখিবে ছাই, উড়াইয়া দেখ তাই, পাইলেও পাইতে পার লুকানো রতন। চিত্ত যেথা ভয়শূন্য, উচ্চ "
      "যেথা শির, জ্ঞান যেথা মুক্ত।";
  q.lang = "bn";
  q.author = "রবীন্দ্রনাথ ঠাকুর";
  q.source_title = "নৈবেদ্য";
  q.year = 1901;
  return q;
}

// The defaults give a scene with all three kinds of content; a test changes just what it is about.
// The style matters only while resolutions is on.
struct SceneOptions {
  Template tpl = Template::A;
  ContentMode mode = ContentMode::Full;
  bool events = true;
  bool quote = true;
  bool resolutions = true;
  Style style = Style::List;
};

// The sample scene with the sample events, the short quote and the sample resolutions.
inline Scene content_scene(std::uint32_t width, std::uint32_t height, const SceneOptions& o) {
  Scene scene = sample_scene(width, height, o.tpl);
  scene.content_mode = o.mode;
  // Events and resolutions are dated from the scene's today at this point, so changing today on
  // the returned scene does not move them. A flag that is off leaves what sample_scene set; it
  // clears nothing.
  if (o.events) set_scene_events(scene, sample_events(scene.today));
  if (o.quote) scene.quote = short_quote();
  if (o.resolutions)
    scene.resolutions = sample_resolutions(scene.today, WeekStart::Sun, o.style, 15);
  return scene;
}

// Fixed opacities, so expected values can be written by hand; the other members keep their
// defaults.
inline Scrim test_scrim() {
  Scrim scrim;
  scrim.panel_tint_opacity = 0.38f;
  scrim.text_shadow_opacity = 0.3f;
  return scrim;
}

}  // namespace vt::test
