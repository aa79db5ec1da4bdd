// Test dates written as "%Y-%m-%d" text, for the content tests.
#pragma once

#include <gtest/gtest.h>

#include "base/civil_date.h"

namespace vt::testing {

// A text that is no date fails the test that wrote it.
inline CivilDate date(const char* text) {
  auto d = parse_civil_date(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(CivilDate());
}

}  // namespace vt::testing
