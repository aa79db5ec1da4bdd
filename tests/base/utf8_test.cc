/*
 * Checks how UTF-8 is validated, repaired, decoded and encoded. The fault finder reports where the
 * first bad sequence starts and whether it is wrong or just cut off, while the lossy conversion
 * replaces such sequences and goes on. Byte order marks are handled apart, as a prefix to strip.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

struct FaultCase {
  std::string bytes;
  std::string expected;  // empty: valid
};

TEST(Utf8Test, FaultTexts) {
  // A sequence that could still be completed when the text ends is incomplete; one broken by a
  // wrong byte is invalid, and its length counts the bytes that fitted. In "x\xF0\x9F\x98y" three
  // bytes fit before the y, so the fault is 3 bytes from index 1. After \xED the byte \xA0 is
  // already not allowed, so just 1 byte counts.
  const FaultCase cases[] = {
      {"plain ascii", ""},
      {"caf\xC3\xA9 \xE0\xA6\x95 \xF0\x9F\x98\x80", ""},
      {"\xFF\xFE{", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\xC3", "incomplete utf-8 byte sequence from index 2"},
      {"ab\xE0\xA6", "incomplete utf-8 byte sequence from index 2"},
      {"a\xE0\xA6x", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"x\xF0\x9F\x98y", "invalid utf-8 sequence of 3 bytes from index 1"},
  };
  for (const auto& c : cases) {
    auto fault = find_utf8_fault(c.bytes);
    if (c.expected.empty()) {
      EXPECT_FALSE(fault.has_value()) << c.bytes;
    } else {
      ASSERT_TRUE(fault.has_value()) << c.expected;
      EXPECT_EQ(utf8_fault_text(*fault), c.expected);
    }
  }
}

TEST(Utf8Test, LossyReplacesEachMaximalSubpart) {
  EXPECT_EQ(to_utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // \xE0\xA6 is one unfinished character, so both bytes together become a single U+FFFD, whereas
  // \xFF and \xFE below get one each.
  EXPECT_EQ(to_utf8_lossy("a\xE0\xA6x"), "a\xEF\xBF\xBDx");
  EXPECT_EQ(to_utf8_lossy("\xC3"), "\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8_lossy("\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(is_valid_utf8(to_utf8_lossy("\x80\x81\xF0\x9F")));
}

TEST(Utf8Test, DecodeEncodeAndCount) {
  std::string s = "a\xC3\xA9\xE0\xA6\x95\xF0\x9F\x98\x80";
  EXPECT_EQ(decode_utf8(s), (std::u32string{U'a', U'\u00E9', U'\u0995', U'\U0001F600'}));
  EXPECT_EQ(encode_utf8(decode_utf8(s)), s);
  EXPECT_EQ(count_code_points(s), 4u);
  std::string out;
  // A surrogate is no character that UTF-8 can encode, so U+FFFD is appended in its place.
  append_utf8(out, 0xD800);
  EXPECT_EQ(out, "\xEF\xBF\xBD");
}

TEST(Utf8Test, WithoutByteOrderMarks) {
  EXPECT_EQ(without_byte_order_marks("\xEF\xBB\xBF\xEF\xBB\xBF{}"), "{}");
  EXPECT_EQ(without_byte_order_marks("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");  // only leading ones
  EXPECT_EQ(without_byte_order_marks("\xEF\xBB"), "\xEF\xBB");            // a cut one stays
  EXPECT_EQ(without_byte_order_marks(""), "");
}

}  // namespace
}  // namespace vt
