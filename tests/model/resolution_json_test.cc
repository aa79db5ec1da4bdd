/*
 * Checks how a Resolution is read from JSON text, written as pretty text and built as a Json
 * value. Missing members take defaults, an unknown period falls back to the week, and counters or
 * flags of the wrong kind fail the whole record. The exact output pins member order and layout.
 */
#include "model/resolution_json.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

JsonResult<Resolution> line_text(std::string_view text) { return json_from_text<Resolution>(text); }

std::string pretty(const Resolution& line) {
  JsonPrettyWriter w;
  write_resolution_json(w, line);
  return w.take();
}

TEST(ResolutionJson, DefaultsAndTheManualSource) {
  auto empty = line_text("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Resolution{});
  EXPECT_EQ(empty->source, "manual");
  EXPECT_EQ(empty->period, Period::Week);
  EXPECT_EQ(pretty(*empty),
            "{\n  \"id\": \"\",\n  \"period\": \"week\",\n  \"start\": \"\",\n  \"title\": \"\",\n"
            "  \"target\": 0,\n  \"count\": 0,\n  \"done\": false,\n  \"repeat\": false,\n"
            "  \"poster\": false,\n  \"order\": 0,\n  \"source\": \"manual\"\n}");

  // Only a missing source becomes "manual". An empty one that is present stays empty, both when
  // read and when written again.
  auto kept = line_text(R"({"source": ""})");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->source, "");
  EXPECT_NE(pretty(*kept).find("\"source\": \"\"\n"), std::string::npos);

  auto three = line_text(R"(["res-1", "month", "2024-02-01"])");
  ASSERT_TRUE(three);
  EXPECT_EQ(*three, (Resolution{"res-1", Period::Month, "2024-02-01", "", 0, 0, false, false, false,
                                0, "manual"}));
  // There are eleven members, so the closing 1 is a twelfth element and is refused.
  auto twelve = line_text(R"(["", "week", "", "", 0, 0, false, false, false, 0, "", 1])");
  ASSERT_FALSE(twelve);
  EXPECT_EQ(twelve.error().message, "trailing characters");
}

TEST(ResolutionJson, PeriodIsLenientAndCountersAreStrict) {
  // None of these is exactly a period name: the match is sensitive to case and to a trailing
  // space, so "Year" and "month " fall back as null and 2 do.
  for (const char* p : {R"("weekly")", R"("month ")", "null", "2", R"("Year")"}) {
    auto line = line_text(std::string(R"({"period": )") + p + "}");
    ASSERT_TRUE(line) << p;
    EXPECT_EQ(line->period, Period::Week) << p;
  }
  // The largest 32-bit unsigned value must be kept exactly. The next one up, 4294967296, is
  // refused below, as is 1.0 despite being whole.
  auto max = line_text(R"({"count": 4294967295, "period": "year"})");
  ASSERT_TRUE(max);
  EXPECT_EQ(max->count, 4294967295u);
  EXPECT_EQ(max->period, Period::Year);
  EXPECT_NE(pretty(*max).find("\"count\": 4294967295,"), std::string::npos);
  for (const char* bad : {R"({"count": -1})", R"({"count": 4294967296})", R"({"target": 1.0})",
                          R"({"order": null})", R"({"done": 0})", R"({"title": null})"}) {
    EXPECT_FALSE(line_text(bad)) << bad;
  }
  auto wrong = line_text("true");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message, "invalid type: boolean `true`, expected struct Resolution");
}

TEST(ResolutionJson, ValueBuilders) {
  Resolution a;
  a.id = "res-2";
  a.target = 3;
  const Json v = resolution_to_json(a);
  // Members still at their defaults are built too, so the count is the full eleven although only
  // two were set.
  EXPECT_EQ(v.size(), 11u);
  EXPECT_EQ(v["target"], 3);
  EXPECT_EQ(v["period"], "week");
  EXPECT_EQ(resolutions_to_json_array({}), Json::array());
  const Json list = resolutions_to_json_array({a, Resolution{}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], "res-2");
  EXPECT_EQ(list[1]["source"], "manual");
}

}  // namespace
}  // namespace vt
