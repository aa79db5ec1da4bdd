/*
 * Builds what the renderer needs to draw the current periods. For each shown kind it finds the
 * period around today, fetches its sorted lines, puts open lines before done ones and adds the
 * labels and day counts. The sample panel fills a temporary store and goes through the same model
 * function, so test renders follow the same rules as real data.
 */
#include "content/resolutions/resolution_panel.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/ascii.h"
#include "base/unicode.h"
#include "content/resolutions/resolution_periods.h"

namespace vt {
namespace {

std::string period_tab(Period kind, CivilDate start) {
  switch (kind) {
    case Period::Year:
      return fmt::format("{}", start.year());
    case Period::Month:
      // March gives MAR.
      return ascii_upper(month_name(start.month()).substr(0, 3));
    case Period::Week:
      break;
  }
  return fmt::format("W{}", iso_week_of_period(start));
}

std::string period_term(Period kind, CivilDate start) {
  switch (kind) {
    case Period::Year:
      return fmt::format("{}", start.year());
    case Period::Month:
      return ascii_lower(month_name(start.month()));
    case Period::Week:
      break;
  }
  return fmt::format("{}", iso_week_of_period(start));
}

PanelLine panel_line(const Resolution& line, bool show_counts) {
  PanelLine out;
  out.text = std::string(trim_white_space(line.title));
  out.counted = line.target != 0 && show_counts;
  // A stored count above its target is drawn as full, so the panel never shows something like 15
  // of 12.
  out.count = out.counted ? std::min(line.count, line.target) : 0;
  out.target = line.target;
  out.done = line.done;
  return out;
}

}  // namespace

std::optional<ResolutionsPanel> resolutions_panel_model(const Store& store,
                                                        const ResolutionSettings& settings,
                                                        CivilDate today, WeekStart week_start) {
  if (!settings.enabled) return std::nullopt;
  ResolutionsPanel panel;
  for (Period kind : kAllPeriods) {
    if (!period_flag(settings.show, kind)) continue;
    CivilDate start = period_start(kind, today, week_start);
    std::vector<Resolution> lines =
        resolutions_in_period(store.resolutions, kind, start, week_start);
    // This looks at all lines of the period, done ones included. A period whose lines are all done
    // therefore stays on the panel even when done lines are hidden, with its labels and day counts
    // but no lines.
    if (lines.empty()) continue;
    CivilDate last = period_last_day(kind, start);
    PanelPeriod period;
    period.label = period_label(kind, start);
    period.tab = period_tab(kind, start);
    period.term = period_term(kind, start);
    // Two passes over the sorted lines keep the stored order within each group. The sample year
    // lines come out as Read 24 books, Ship v1.0, then the finished Run a half marathon.
    for (const Resolution& line : lines) {
      if (!line.done) period.lines.push_back(panel_line(line, settings.show.counts));
    }
    if (settings.show.done) {
      for (const Resolution& line : lines) {
        if (line.done) period.lines.push_back(panel_line(line, settings.show.counts));
      }
    }
    // Today counts as gone, so gone and left add up to days: on 14 March, 31 days, 14 gone and 17
    // left.
    period.days = days_between(start, last) + 1;
    period.gone = days_between(start, today) + 1;
    period.left = days_between(today, last);
    period.kind = kind;
    panel.periods.push_back(std::move(period));
  }
  if (panel.periods.empty()) return std::nullopt;
  // A size outside the range is pulled to the nearest end: 8 becomes 12 and 30 becomes 20.
  panel.size_px = std::clamp<std::uint32_t>(settings.size_px, 12, 20);
  panel.style = settings.style;
  panel.time_left = settings.show.time_left;
  return panel;
}

std::optional<ResolutionsPanel> sample_resolutions(CivilDate today, WeekStart week_start,
                                                   Style style, std::uint32_t size_px) {
  struct Sample {
    const char* title;
    Period kind;
    std::uint32_t target;
    std::uint32_t count;
    bool done;
  };
  static constexpr Sample kSamples[] = {
      {"Read 24 books", Period::Year, 24, 21, false},
      {"Run a half marathon", Period::Year, 0, 0, true},
      {"Ship v1.0", Period::Year, 0, 0, false},
      {"Publish 4 articles", Period::Month, 4, 3, false},
      {"Gym 12 times", Period::Month, 12, 9, false},
      {"File the Q3 accounts", Period::Month, 0, 0, true},
      {"Finish the release notes", Period::Week, 0, 0, false},
      {"Call the accountant", Period::Week, 0, 0, true},
      {"Plan December", Period::Week, 0, 0, false},
  };
  Store store;
  std::uint32_t number = 0;
  for (const Sample& s : kSamples) {
    Resolution line;
    line.id = fmt::format("sample-{}", number);
    line.period = s.kind;
    // The starts are derived from the given day, so the samples fall in the current periods
    // whatever date a test passes.
    line.start = period_start(s.kind, today, week_start).to_string();
    line.title = s.title;
    line.target = s.target;
    line.count = s.count;
    line.done = s.done;
    // The numbers run on across the kinds; only their sequence within one period matters to the
    // sorting.
    line.order = number++;
    store.resolutions.push_back(std::move(line));
  }
  ResolutionSettings settings;
  settings.enabled = true;
  settings.style = style;
  settings.size_px = size_px;
  settings.monitors = Monitors::Primary;
  settings.carry_over = true;
  settings.screensaver = false;
  // Every display flag is on, so the samples exercise all three periods, counts, done lines and
  // the time left. The model does not read monitors, carry_over, screensaver or remind.
  settings.show = Show{true, true, true, true, true, true};
  settings.remind = Remind{true, true, true};
  return resolutions_panel_model(store, settings, today, week_start);
}

}  // namespace vt
