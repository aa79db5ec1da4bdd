// Small builders shared by the scene and content-choice tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/desktop_monitor.h"
#include "model/quote.h"
#include "model/resolution.h"
#include "model/store.h"

namespace vt::testing {

// Three starter photos with credits (one of them "rubjerg-lighthouse") and "broken.jpg", whose
// bytes are no picture.
inline std::filesystem::path fixture_photos() {
  return std::filesystem::path(VT_TEST_DATA_DIR) / "apply" / "photos";
}

inline DesktopMonitor monitor(std::string id, bool primary, std::uint64_t index = 0) {
  DesktopMonitor m;
  m.id = std::move(id);
  m.index = index;
  m.width = 1920;
  m.height = 1080;
  m.work_width = 1920;
  m.work_height = 1040;
  m.primary = primary;
  return m;
}

inline Quote own_quote(std::string id, std::string text) {
  Quote q;
  q.id = std::move(id);
  q.text = std::move(text);
  q.author = "Someone";
  q.lang = "en";
  q.origin = "mine";
  return q;
}

inline HistoryItem item(std::string quote, std::string photo, Template tpl = Template::A) {
  HistoryItem h;
  h.quote = std::move(quote);
  h.photo = std::move(photo);
  h.template_ = tpl;
  return h;
}

// A line of March 2026 that the poster may show.
inline Resolution march_poster_line(std::string id) {
  Resolution line;
  line.id = std::move(id);
  line.period = Period::Month;
  line.start = "2026-03-01";
  line.title = "Run a spring race";
  line.poster = true;
  return line;
}

}  // namespace vt::testing
