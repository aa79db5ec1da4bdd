#include "base/unicode.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(UnicodeTest, LowerCase) {
  EXPECT_EQ(to_lower("Hello WORLD"), "hello world");
  EXPECT_EQ(to_lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
  EXPECT_EQ(to_lower("\xCE\xA3\xCE\x9F\xCE\xA6"), "\xCF\x83\xCE\xBF\xCF\x86");
}

TEST(UnicodeTest, UpperCase) {
  EXPECT_EQ(to_upper("stra\xC3\x9F" "e"), "STRASSE");  // one letter becomes two
  EXPECT_EQ(to_upper("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");
}

TEST(UnicodeTest, Properties) {
  EXPECT_TRUE(is_white_space(U'\u00A0'));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'\u200B'));  // zero width space is not White_Space
  EXPECT_TRUE(is_alphabetic(U'\u0995'));    // Bengali KA
  EXPECT_TRUE(is_alphabetic(U'\u09BE'));    // Bengali vowel sign AA
  EXPECT_FALSE(is_alphabetic(U'\u09E6'));   // Bengali digit zero
  EXPECT_TRUE(is_numeric(U'\u09E6'));
  EXPECT_TRUE(is_numeric(U'\u00BD'));
  EXPECT_FALSE(is_numeric(U'a'));
}

TEST(UnicodeTest, TrimWhiteSpace) {
  EXPECT_EQ(trim_white_space("\u00A0 hi there\t\n"), "hi there");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space(""), "");
}

}  // namespace
}  // namespace vt
