/*
 * Feeds JSON text to the store reader and compares the Store that comes out, or the exact error
 * message, then turns stores back into text to check the writer. Together the cases pin a reader
 * that is lenient about absent and unknown members but strict about a known member of the wrong
 * kind. The tests share no state; parse_ok and parse_error wrap the two outcomes of
 * parse_store_text.
 */
#include "model/store_json.h"

#include <gtest/gtest.h>

#include <string>

#include "file_bytes.h"

namespace vt {
namespace {

// A failed read is recorded without ending the test, and a default Store is returned so that the
// comparisons after it can still run.
Store parse_ok(std::string_view text) {
  auto s = parse_store_text(text);
  EXPECT_TRUE(s.has_value()) << text << " -> " << (s ? "" : s.error().display());
  return s ? *s : Store{};
}

// The "(read)" marker equals no expected message, so a text that is wrongly accepted shows up as a
// plain mismatch.
std::string parse_error(std::string_view text) {
  auto s = parse_store_text(text);
  return s ? "(read)" : s.error().message;
}

TEST(StoreJson, EmptyStoreIsWrittenAsTheGoldenFile) {
  // The comparison is byte for byte, so indentation, member order and the end of the file count
  // too.
  EXPECT_EQ(store_to_text(empty_store()), testdata::test_data("records/empty_store.json"));
  EXPECT_EQ(parse_ok(testdata::test_data("records/empty_store.json")), empty_store());
}

TEST(StoreJson, UnknownAndMisspeltKeysReadAsTheEmptyStore) {
  EXPECT_EQ(parse_ok("{}"), empty_store());
  EXPECT_EQ(parse_ok("[]"), empty_store());
  // Keys are matched by case: "Quotes" is an unknown key, and its content is skipped instead of
  // being read as quotes.
  EXPECT_EQ(parse_ok(R"({"favorites": ["q1"], "Quotes": [{"id": 1}], "x": {"y": [null]}})"),
            empty_store());
}

TEST(StoreJson, MemberKindsAndRanges) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Texts are compared whole, so rewording a message breaks a case here. A whole number written as
  // 1.0 is still refused for an integer, and 2147483648 is one more than an i32 holds. A struct
  // member given twice is an error, unlike a repeated key inside a map.
  const Case kCases[] = {
      {R"({"cursor": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"cursor": 1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"cursor": "0"})", "invalid type: string \"0\", expected u64"},
      {R"({"last_photo_at": null})", "invalid type: null, expected i64"},
      {R"({"original_position": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"paused": null})", "invalid type: null, expected a boolean"},
      {R"({"quotes": null})", "invalid type: null, expected a sequence"},
      {R"({"originals": null})", "invalid type: null, expected a map"},
      {R"({"originals": {"m": 1}})", "invalid type: integer `1`, expected a string"},
      {R"({"history": [{"at": null}]})", "invalid type: null, expected i64"},
      {R"({"history": [{"quote": null}]})", "invalid type: null, expected a string"},
      {R"({"history": [3]})", "invalid type: integer `3`, expected struct HistoryItem"},
      {R"({"screensaver_original": {"session_timeout": -1}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"screensaver_original": 5})",
       "invalid type: integer `5`, expected struct ScreenSaverOriginal"},
      {R"({"quotes": [{"id": "a"}, {"text": 5}]})", "invalid type: integer `5`, expected a string"},
      {R"({"history": [], "history": []})", "duplicate field `history`"},
      {R"("store")", "invalid type: string \"store\", expected struct Store"},
      {"  ", "EOF while parsing a value"},
      {"{}\n{}", "trailing characters"},
  };
  for (const auto& c : kCases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;

  // Each number sits at an end of its type's range. 18446744073709551615 is 2^64 - 1, which a
  // double cannot hold exactly, so reading integers by way of floating point would fail here.
  Store s = parse_ok(
      R"({"cursor": 18446744073709551615, "last_photo_at": -9223372036854775808,
          "original_position": -2147483648, "screensaver_original": {"session_timeout": 4294967295}})");
  EXPECT_EQ(s.cursor, 18446744073709551615u);
  EXPECT_EQ(s.last_photo_at, INT64_MIN);
  EXPECT_EQ(s.original_position, INT32_MIN);
  ASSERT_TRUE(s.screensaver_original);
  EXPECT_EQ(s.screensaver_original->session_timeout, 4294967295u);
  EXPECT_EQ(parse_ok(store_to_text(s)), s);
}

TEST(StoreJson, NullOptionalsReadAsAbsentAndAreWrittenAsNull) {
  Store s = parse_ok(R"({"original_position": null, "screensaver_original": null})");
  EXPECT_EQ(s, empty_store());
  // The raw string passes both backslashes to the JSON reader, which makes one of them; the writer
  // doubles it again below.
  s = parse_ok(R"({"screensaver_original": {"exe": null, "ours": "C:\\x.scr"}})");
  ASSERT_TRUE(s.screensaver_original);
  EXPECT_EQ(s.screensaver_original->ours, "C:\\x.scr");
  JsonPrettyWriter w;
  write_screensaver_original_json(w, *s.screensaver_original);
  EXPECT_EQ(w.take(),
            "{\n  \"exe\": null,\n  \"active\": null,\n  \"timeout\": null,\n"
            "  \"ours\": \"C:\\\\x.scr\",\n  \"session_timeout\": null\n}");
}

TEST(StoreJson, HistoryItems) {
  // The items cover absent members, an unusual template name, a look written as an object with one
  // null member, and an item written as an array, whose values are taken by position: quote,
  // photo, template, at, extra quotes, extra photos, look.
  Store s = parse_ok(R"({"cursor": 7, "history": [
      {"quote": "q", "at": 5},
      {"template": "poster", "look": "poster"},
      {"template": "z", "look": {"minimal-white": null}},
      ["q2", "p2", "c", 9, ["x"], ["y"], "ink"]]})");
  ASSERT_EQ(s.history.size(), 4u);
  EXPECT_EQ(s.cursor, 7u);  // not compared with the history's length
  EXPECT_EQ(s.history[0], (HistoryItem{"q", "", Template::A, 5, {}, {}, std::nullopt}));
  // "poster" is accepted as a template name on reading, but is written back as "d" further down.
  EXPECT_EQ(s.history[1].template_, Template::D);
  EXPECT_EQ(s.history[1].look, std::nullopt);  // "poster" is no look
  // The unknown name "z" falls back to A, the same value an item without a template gets.
  EXPECT_EQ(s.history[2].template_, Template::A);
  EXPECT_EQ(s.history[2].look, PosterLook::MinimalWhite);
  EXPECT_EQ(s.history[3], (HistoryItem{"q2", "p2", Template::C, 9, {"x"}, {"y"}, PosterLook::Ink}));

  JsonPrettyWriter w;
  write_history_item_json(w, s.history[1]);
  EXPECT_EQ(w.take(),
            "{\n  \"quote\": \"\",\n  \"photo\": \"\",\n  \"template\": \"d\",\n  \"at\": 0,\n"
            "  \"extra_quotes\": [],\n  \"extra_photos\": [],\n  \"look\": null\n}");

  // Builds 250 items with a comma before each but the first; all must survive, so reading does not
  // shorten a history of this length.
  std::string many = R"({"history": [)";
  for (int i = 0; i < 250; ++i) many += (i ? "," : "") + std::string(R"({"at": 1})");
  EXPECT_EQ(parse_ok(many + "]}").history.size(), 250u);
}

TEST(StoreJson, ElementReadersLeaveTheReaderAfterTheValue) {
  // Three values in a row let the test see where reading stops: the item's reader must consume its
  // own closing brace and nothing beyond it.
  JsonTextReader r(R"({"quote": "a"}, ["s"], null)");
  auto item = history_item_from_text(r);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->quote, "a");
  EXPECT_EQ(r.peek(), ',');
}

TEST(StoreJson, MapsAreWrittenInAscendingKeyOrder) {
  Store s;
  // Inserted in descending order, so that output in insertion order would not pass.
  s.originals["b"] = "2";
  s.originals["a"] = "1";
  s.resolutions_turned["week"] = "2024-01-07";
  const std::string text = store_to_text(s);
  EXPECT_NE(text.find("  \"originals\": {\n    \"a\": \"1\",\n    \"b\": \"2\"\n  },"),
            std::string::npos)
      << text;
  // A repeated map key keeps its last value.
  EXPECT_EQ(parse_ok(R"({"originals": {"a": "1", "a": "2"}})").originals.at("a"), "2");
}

}  // namespace
}  // namespace vt
