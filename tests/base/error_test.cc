/*
 * Checks how context wraps an error, with the latest context outermost, and how a result carries
 * either a value or a formatted error.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(ErrorTest, AlternateFormPrintsTheWholeChain) {
  Error e = Error("disk full").context("write store.json.tmp").context("save store");
  EXPECT_EQ(fmt::format("{}", e), "save store");
  EXPECT_EQ(fmt::format("{:#}", e), "save store: write store.json.tmp: disk full");
  // The chain prints three texts but counts two causes.
  EXPECT_EQ(e.causes().size(), 2u);
}

TEST(ErrorTest, ResultCarriesTheError) {
  auto f = [](bool ok) -> Result<int> {
    if (!ok) return failf("bad size {}x{}", 0, 3);
    return 7;
  };
  EXPECT_EQ(f(true).value(), 7);
  ASSERT_FALSE(f(false).has_value());
  EXPECT_EQ(f(false).error().message(), "bad size 0x3");
}

}  // namespace
}  // namespace vt
