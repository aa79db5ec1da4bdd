// The resolutions panel of the wallpaper and the screen saver: the lines of the current year,
// month and week as the renderer draws them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/civil_date.h"
#include "model/enum_types.h"
#include "model/settings_blocks.h"
#include "model/store.h"

namespace vt {

struct PanelLine {
  std::string text;  // the title, trimmed
  bool counted = false;
  std::uint32_t count = 0;   // capped at the target; 0 when not counted
  std::uint32_t target = 0;  // also when not counted
  bool done = false;

  friend bool operator==(const PanelLine&, const PanelLine&) = default;
};

struct PanelPeriod {
  std::string label;             // "2025", "March", "Week 10"
  std::string tab;               // "2025", "MAR", "W10"
  std::string term;              // "2025", "march", "10"
  std::vector<PanelLine> lines;  // open lines, then the done ones when shown
  std::int64_t days = 0;
  std::int64_t gone = 0;  // up to and including today
  std::int64_t left = 0;  // after today
  Period kind = Period::Year;

  friend bool operator==(const PanelPeriod&, const PanelPeriod&) = default;
};

struct ResolutionsPanel {
  std::vector<PanelPeriod> periods;  // year, month, week; never empty
  std::uint32_t size_px = 15;        // 12..20
  Style style = Style::List;
  bool time_left = true;

  friend bool operator==(const ResolutionsPanel&, const ResolutionsPanel&) = default;
};

// None when resolutions are off or no shown kind has lines in its current period.
std::optional<ResolutionsPanel> resolutions_panel_model(const Store& store,
                                                        const ResolutionSettings& settings,
                                                        CivilDate today, WeekStart week_start);

// The panel of nine fixed sample lines, for test renders.
std::optional<ResolutionsPanel> sample_resolutions(CivilDate today, WeekStart week_start,
                                                   Style style, std::uint32_t size_px);

}  // namespace vt
