// This week's block of the tray menu.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/civil_date.h"
#include "model/enum_types.h"
#include "model/settings_blocks.h"
#include "model/store.h"

namespace vt {

struct TrayWeekRow {
  std::string id;
  std::string text;  // the menu entry: "&" doubled, a tab before "count/target"
  bool done = false;

  friend bool operator==(const TrayWeekRow&, const TrayWeekRow&) = default;
};

struct TrayWeekBlock {
  std::string title;  // "This week", or "This week\t{done} of {lines} done"
  std::vector<TrayWeekRow> rows;

  friend bool operator==(const TrayWeekBlock&, const TrayWeekBlock&) = default;
};

// One row per line, in the given order.
std::vector<TrayWeekRow> tray_resolution_items(const std::vector<Resolution>& lines);

// None when resolutions are off.
std::optional<TrayWeekBlock> tray_week_block(const Store& store, const ResolutionSettings& settings,
                                             CivilDate today, WeekStart week_start);

}  // namespace vt
