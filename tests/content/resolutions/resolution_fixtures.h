// Small builders shared by the resolution tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../date_text.h"
#include "base/civil_date.h"
#include "model/resolution.h"

namespace vt::testing {

// Tests name the fields they need and leave the rest at these defaults. Designated initialisers
// must follow the order of declaration, so moving a field breaks callers.
struct LineSpec {
  std::string id = "";
  Period period = Period::Week;
  std::string start = "";
  std::string title = "";
  std::uint32_t target = 0;
  std::uint32_t count = 0;
  bool done = false;
  bool repeat = false;
  bool poster = false;
  std::uint32_t order = 0;
};

inline Resolution line(const LineSpec& s) {
  Resolution r;
  r.id = s.id;
  r.period = s.period;
  r.start = s.start;
  // A line without a title takes its id as title, so an empty title cannot be built here.
  r.title = s.title.empty() ? s.id : s.title;
  r.target = s.target;
  r.count = s.count;
  r.done = s.done;
  r.repeat = s.repeat;
  r.poster = s.poster;
  r.order = s.order;
  return r;
}

}  // namespace vt::testing
