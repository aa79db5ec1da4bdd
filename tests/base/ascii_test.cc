/*
 * Checks that case folding touches the letters A to Z alone and leaves the bytes of multi-byte
 * characters as they are, and that hex digits are read in either case.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(AsciiTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("JPEG.Png"), "jpeg.png");
  EXPECT_EQ(ascii_lower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // É stays
  EXPECT_TRUE(ascii_iequals("Minimal-White", "minimal-white"));
  EXPECT_FALSE(ascii_iequals("ink", "inks"));
  EXPECT_FALSE(ascii_iequals("[", "{"));  // no folding outside A-Z
  EXPECT_EQ(ascii_upper("mon 3 \xC3\xA9"), "MON 3 \xC3\xA9");
  EXPECT_EQ(hex_digit_value('0'), 0);
  EXPECT_EQ(hex_digit_value('f'), 15);
  EXPECT_EQ(hex_digit_value('F'), 15);
  // The first letter after the hex digits gives -1, which cannot be mistaken for a value from 0 to
  // 15.
  EXPECT_EQ(hex_digit_value('g'), -1);
}

}  // namespace
}  // namespace vt
