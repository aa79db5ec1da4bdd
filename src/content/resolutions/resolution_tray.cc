/*
 * Turns this week's resolution lines into a tray menu block: a heading with the count of done
 * lines, then one row per line. Titles are cleaned for the menu first, because the tab and the
 * ampersand have a meaning of their own there.
 */
#include "content/resolutions/resolution_tray.h"

#include <fmt/format.h>

#include <algorithm>

#include "content/resolutions/resolution_periods.h"

namespace vt {

std::vector<TrayWeekRow> tray_resolution_items(const std::vector<Resolution>& lines) {
  std::vector<TrayWeekRow> rows;
  rows.reserve(lines.size());
  for (const Resolution& line : lines) {
    std::string text;
    for (char c : line.title) {
      // A tab in a title would pass for the one that sets off the count, and a line break would
      // split the entry.
      if (c == '\t' || c == '\n' || c == '\r') {
        text += ' ';
      } else if (c == '&') {
        text += "&&";  // a single "&" would mark the menu's access key
      } else {
        text += c;
      }
    }
    // Added after the cleaning, so it is the row's only tab. A target of 0 means the line has no
    // count to show.
    if (line.target != 0) text = fmt::format("{}\t{}/{}", text, line.count, line.target);
    rows.push_back(TrayWeekRow{line.id, std::move(text), line.done});
  }
  return rows;
}

std::optional<TrayWeekBlock> tray_week_block(const Store& store, const ResolutionSettings& settings,
                                             CivilDate today, WeekStart week_start) {
  if (!settings.enabled) return std::nullopt;
  std::vector<Resolution> lines = resolutions_in_period(
      store.resolutions, Period::Week, period_start(Period::Week, today, week_start), week_start);
  TrayWeekBlock block;
  if (lines.empty()) {
    block.title = "This week";
  } else {
    auto done =
        std::count_if(lines.begin(), lines.end(), [](const Resolution& line) { return line.done; });
    block.title = fmt::format("This week\t{} of {} done", done, lines.size());
  }
  block.rows = tray_resolution_items(lines);
  return block;
}

}  // namespace vt
