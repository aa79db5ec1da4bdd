// One plan line of a year, month or week.
#pragma once

#include <cstdint>
#include <string>

#include "model/enum_types.h"

namespace vt {

struct Resolution {
  std::string id;
  Period period = Period::Week;
  std::string start;  // first day of the line's period, "%Y-%m-%d", stored unchanged
  std::string title;
  std::uint32_t target = 0;  // 0: a line without a count
  std::uint32_t count = 0;
  bool done = false;
  bool repeat = false;
  bool poster = false;
  std::uint32_t order = 0;
  std::string source = "manual";

  friend bool operator==(const Resolution&, const Resolution&) = default;
};

}  // namespace vt
