/*
 * Checks that hex colours parse to their bytes after trimming and that malformed text is refused.
 */
#include "render/colour.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(HexColour, ReadsThreeAndSixDigitsTrimmed) {
  // A short digit is doubled: a becomes aa, which is 170.
  EXPECT_EQ(parse_hex_colour(" #aBc "), (Rgb{170, 187, 204}));
  EXPECT_EQ(parse_hex_colour("#F47B2A"), (Rgb{244, 123, 42}));
  EXPECT_EQ(parse_hex_colour("\t#000000\n"), (Rgb{0, 0, 0}));
}

TEST(HexColour, RejectsEverythingElse) {
  for (const char* text : {"", "#", "#12345", "#12345g", "123456", "#1234567", "red",
                           "rgba(1,2,3,0.5)", "#ff\"/>", "# fff"}) {
    EXPECT_FALSE(is_hex_colour(text)) << text;
  }
}

}  // namespace
}  // namespace vt
