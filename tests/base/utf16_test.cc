/*
 * Converts text between UTF-8 and UTF-16 in both directions, with characters of one and two units,
 * and checks that broken input is replaced instead of rejected.
 */
#include "base/utf16.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(Utf16Test, RoundTripsAndReplacesWhatIsNotText) {
  // Astral characters take two units; each bad unit or byte becomes one U+FFFD.
  EXPECT_EQ(to_utf16("C:\\O\xE2\x80\x99"
                     "Brien\\\xF0\x9F\x98\x80.png"),
            u"C:\\O\u2019Brien\\\U0001F600.png");
  EXPECT_EQ(to_utf16("\xF0\x9F\x98\x80").size(), 2u);
  EXPECT_EQ(from_utf16(u"C:\\O\u2019Brien\\\U0001F600.png"),
            "C:\\O\xE2\x80\x99"
            "Brien\\\xF0\x9F\x98\x80.png");
  EXPECT_EQ(to_utf16("a\xFF"
                     "b"),
            u"a\uFFFDb");

  const std::u16string lone_high = {u'a', char16_t(0xD800), u'b'};
  const std::u16string lone_low = {char16_t(0xDC00)};
  // A low surrogate before a high one forms no pair, so each unit is replaced separately and two
  // U+FFFD come out.
  const std::u16string reversed = {char16_t(0xDE00), char16_t(0xD83D)};
  EXPECT_EQ(from_utf16(lone_high),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(from_utf16(lone_low), "\xEF\xBF\xBD");
  EXPECT_EQ(from_utf16(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(from_utf16(u""), "");
}

}  // namespace
}  // namespace vt
