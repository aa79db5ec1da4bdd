#include "server/api_reply.h"

#include <gtest/gtest.h>

#include <array>

namespace vt {
namespace {

TEST(QueryValue, DecodesTheFirstPieceWithTheKey) {
  struct Case {
    std::string_view query;
    std::string_view key;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"a=1&monitor=%5C%5C.%5CDISPLAY1", "monitor", "\\\\.\\DISPLAY1"},
      {"monitor", "monitor", std::nullopt},  // a piece without '=' never matches
      {"monitor&monitor=2", "monitor", "2"},
      {"w=+5", "w", " 5"},
      {"t=%zz", "t", "%zz"},  // not two hex digits: kept
      {"t=ab%", "t", "ab%"},  // a '%' at the very end
      {"t=ab%4", "t", "ab%4"},
      {"t=%4a%4A", "t", "JJ"},  // either case
      {"key=", "key", ""},
      {"Key=1", "key", std::nullopt},    // names are case-sensitive
      {"k%65y=1", "key", std::nullopt},  // and not decoded
      {"x=1&x=2", "x", "1"},             // the first one wins
      {"a=b=c", "a", "b=c"},             // split at the first '=' only
      {"", "a", std::nullopt},
      {"&&a=1&", "a", "1"},
      {"t=%E0%A6%95", "t", "\xE0\xA6\x95"},  // decoded bytes read as UTF-8
      {"t=%FFok", "t", "\xEF\xBF\xBDok"},    // invalid UTF-8 becomes U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(query_value(c.query, c.key), c.want) << c.query;
}

TEST(ReplyHelpers, TokenHexAndSettingsError) {
  const std::array<std::uint8_t, 4> bytes = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(to_lower_hex(bytes), "000fa0ff");
  EXPECT_EQ(ok_reply().json.dump(), R"({"ok":true})");
  EXPECT_EQ(settings_write_error(Error("No space left on device").context("write")).message(),
            "the settings file could not be written: write: No space left on device");
}

}  // namespace
}  // namespace vt
