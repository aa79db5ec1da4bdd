/*
 * Pins down how Settings are read from text or from a Json value and how they are written back.
 * Text readers stop at the first repeated member and give a place with the error, while value
 * readers see one entry for each key, in sorted order. Enumerations are lenient and unknown keys
 * are skipped, but other members of the wrong kind fail the whole record. Most expectations
 * compare against default_settings(), which is itself tied to a golden file.
 */
#include "model/settings_json.h"

#include <gtest/gtest.h>

#include <string>

#include "file_bytes.h"
#include "model/enums.h"

namespace vt {
namespace {

// A failed read is recorded without ending the test, and defaults are returned so that the caller
// still has a record to look at.
Settings parse_ok(std::string_view text) {
  auto s = parse_settings_text(text);
  EXPECT_TRUE(s.has_value()) << text << " -> " << (s ? "" : s.error().display());
  return s ? *s : Settings{};
}

// The message without its place, which the reader chooses.
std::string parse_error(std::string_view text) {
  // Text that reads without error yields "(read)", which matches no expected message, so the
  // comparison in the caller fails and shows what happened. A failure must also carry a line
  // number of at least 1.
  auto s = parse_settings_text(text);
  if (s) return "(read)";
  EXPECT_GT(s.error().line, 0u) << text;
  return s.error().message;
}

// The comparison is byte for byte, so a change in member order, spacing or any default needs the
// golden file changed with it.
TEST(SettingsJson, DefaultRecordIsWrittenAsTheGoldenFile) {
  EXPECT_EQ(settings_to_text(default_settings()),
            testdata::test_data("records/default_settings.json"));
}

TEST(SettingsJson, EmptyFormsAndTheGoldenTextReadAsTheDefaults) {
  EXPECT_EQ(parse_ok("{}"), default_settings());
  EXPECT_EQ(parse_ok(" [ ] "), default_settings());
  EXPECT_EQ(parse_ok(testdata::test_data("records/default_settings.json")), default_settings());
  auto v = settings_from_json_value(Json::object());
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, default_settings());
  v = settings_from_json_array(Json::array());
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, default_settings());
}

TEST(SettingsJson, ArrayFormGivesMembersInDeclarationOrder) {
  Settings s = parse_ok(R"(["b", true, "#000"])");
  EXPECT_EQ(s.template_, Template::B);
  EXPECT_TRUE(s.rotate_templates);
  EXPECT_EQ(s.accent, "#000");
  EXPECT_EQ(s.shadow, Shadow::Auto);

  // The closing bracket is left off so that three endings can be tried on the same forty elements:
  // a plain close, one element too many, and a comma with nothing after it.
  std::string forty = "[";
  for (int i = 0; i < 40; ++i) {
    // Each element is its member's default, written by hand in table order.
    static const char* kDefaults[] = {R"("a")",
                                      "false",
                                      R"("#F47B2A")",
                                      R"("auto")",
                                      R"("photos")",
                                      "[]",
                                      "null",
                                      R"("every_quote")",
                                      "3",
                                      "true",
                                      "true",
                                      R"("both")",
                                      "3",
                                      "[]",
                                      R"(["en","bn"])",
                                      "200",
                                      "60",
                                      R"("sun")",
                                      "[5,6]",
                                      "true",
                                      "true",
                                      "false",
                                      R"("1h")",
                                      "{}",
                                      "true",
                                      "true",
                                      "true",
                                      "true",
                                      "{}",
                                      "false",
                                      R"("stack")",
                                      "true",
                                      "[]",
                                      R"("calendar")",
                                      "true",
                                      "false",
                                      "5",
                                      "5",
                                      "false",
                                      "{}"};
    // The comma goes before each element except the first, so the text ends right after the last
    // default. The table must have one entry per member, in member order, to match the loop's
    // forty rounds.
    forty += (i ? "," : "") + std::string(kDefaults[i]);
  }
  EXPECT_EQ(parse_ok(forty + "]"), default_settings());
  EXPECT_EQ(parse_error(forty + ",1]"), "trailing characters");
  EXPECT_EQ(parse_error(forty + ",]"), "trailing comma");

  // A parsed array knows its size, so the same extra element is reported here as a length of 41
  // instead of as trailing characters.
  auto v = settings_from_json_array(Json::parse(forty + ",1]"));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message, "invalid length 41, expected fewer elements in array");
}

TEST(SettingsJson, FolderIsTheOneOptionalMember) {
  EXPECT_EQ(parse_ok(R"({"folder": null})").folder, std::nullopt);
  // An empty folder is present, not absent: it is read as an empty string and written as "" where
  // an absent one would be null.
  Settings s = parse_ok(R"({"folder": ""})");
  ASSERT_TRUE(s.folder.has_value());
  EXPECT_EQ(*s.folder, "");
  EXPECT_NE(settings_to_text(s).find("\"folder\": \"\",\n"), std::string::npos);
  // The repeat is caught even though the first value was null, so the reader must remember that
  // the key was seen and cannot rely on the member being set.
  EXPECT_EQ(parse_error(R"({"folder": null, "folder": "C:\\Photos"})"), "duplicate field `folder`");
}

TEST(SettingsJson, WrongKindsAndRangesFailTheWholeRecord) {
  struct Case {
    const char* text;
    const char* message;
  };
  // "Invalid value" marks an integer outside the range, such as -1 for a u32, while "invalid type"
  // marks the wrong kind of JSON. 3.0 counts as the wrong kind although it is whole. The last
  // cases cover a wrong top-level kind, empty input and a second document after the first.
  const Case kCases[] = {
      {R"({"icon_columns": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"icon_columns": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"icon_columns": 3.0})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"icon_columns": "3"})", "invalid type: string \"3\", expected u32"},
      {R"({"icon_columns": null})", "invalid type: null, expected u32"},
      {R"({"langs": null})", "invalid type: null, expected a sequence"},
      {R"({"langs": ["en", 1]})", "invalid type: integer `1`, expected a string"},
      {R"({"show_credit": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"show_credit": "true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"accent": null})", "invalid type: null, expected a string"},
      {R"({"hotkeys": null})", "invalid type: null, expected struct Hotkeys"},
      {R"({"resolutions": null})", "invalid type: null, expected struct ResolutionSettings"},
      {R"({"monitors": []})", "invalid type: sequence, expected a map"},
      {R"({"monitors": {"m": 1}})", "invalid type: integer `1`, expected struct MonitorProfile"},
      {R"({"weekend_days": [5, -6]})", "invalid value: integer `-6`, expected u32"},
      {R"("b")", "invalid type: string \"b\", expected struct Settings"},
      {"", "EOF while parsing a value"},
      {R"({} {})", "trailing characters"},
  };
  for (const auto& c : kCases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
  // Past the largest integer; the reader names it as it likes, but it never reads.
  EXPECT_FALSE(parse_settings_text(R"({"max_len": 18446744073709551616})"));
}

// Reading checks kinds and integer widths only. Day 7, the repeated 0, the empty language list and
// the zero wait all come back unchanged, and they survive another round of writing. Inside
// hotkeys, the given next is emptied while the missing prev keeps its default.
TEST(SettingsJson, LimitsAreNotAppliedWhenReading) {
  Settings s = parse_ok(
      R"({"icon_columns": 9, "max_len": 18446744073709551615, "weekend_days": [7, 0, 0],
          "langs": [], "screensaver_wait": 0, "hotkeys": {"next": ""}})");
  EXPECT_EQ(s.icon_columns, 9u);
  EXPECT_EQ(s.max_len, 18446744073709551615u);
  EXPECT_EQ(s.weekend_days, (std::vector<std::uint32_t>{7, 0, 0}));
  EXPECT_TRUE(s.langs.empty());
  EXPECT_EQ(s.hotkeys.next, "");
  EXPECT_EQ(s.hotkeys.prev, "Ctrl+Alt+B");
  EXPECT_EQ(parse_ok(settings_to_text(s)), s);
}

TEST(SettingsJson, EnumerationsReadLenientlyAndWriteTheirNames) {
  // "poster" is accepted as another spelling of template D and is written back as "d". An object
  // with one name and a null, like {"soft": null}, counts as that name. The unknown "2h" and
  // "monday", the number 3 and the null fall back to defaults.
  Settings s = parse_ok(
      R"({"template": "poster", "rotation": "2h", "week_start": "monday", "shadow": {"soft": null},
          "poster_look": "minimal-sand", "poster_layout": 3, "quote_source": null,
          "poster_looks": ["ink", "Ink", "ink", "poster", 5, {"photo": null}, "photo"]})");
  EXPECT_EQ(s.template_, Template::D);
  EXPECT_EQ(s.rotation, Rotation::H1);
  EXPECT_EQ(s.week_start, WeekStart::Sun);
  EXPECT_EQ(s.shadow, Shadow::Soft);
  EXPECT_EQ(s.poster_look, PosterLook::MinimalSand);
  EXPECT_EQ(s.poster_layout, PosterLayout::Calendar);
  EXPECT_EQ(s.quote_source, QuoteSource::Both);
  // List entries that are not known are dropped, not replaced by a default. Of seven entries,
  // "Ink", "poster" and 5 go, which leaves ink, ink, photo, photo with the repeat and the order
  // kept.
  EXPECT_EQ(s.poster_looks, (std::vector<PosterLook>{PosterLook::Ink, PosterLook::Ink,
                                                     PosterLook::Photo, PosterLook::Photo}));
  const std::string text = settings_to_text(s);
  EXPECT_NE(text.find("\"template\": \"d\""), std::string::npos);
  EXPECT_NE(text.find("\"poster_look\": \"minimal-sand\""), std::string::npos);

  EXPECT_EQ(parse_ok(R"({"template": {"c": null}})").template_, Template::C);
  // The object form needs exactly one known name holding null, so a payload, an empty object or
  // two names all give the default. Arrays, other letter case and a leading space do so too.
  for (const char* t : {R"({"c": 1})", R"({"c": "x"})", "{}", R"({"b": null, "c": null})", "null",
                        "3", "true", R"(["b"])", R"("D")", R"(" b")"}) {
    EXPECT_EQ(parse_ok(std::string(R"({"template": )") + t + "}").template_, Template::A) << t;
  }
  // Anything but an array gives an empty list here, whereas a null for langs fails the record.
  for (const char* looks : {R"("ink")", "null", "{}", "7"}) {
    EXPECT_TRUE(parse_ok(std::string(R"({"poster_looks": )") + looks + "}").poster_looks.empty());
  }
  // An enumeration's value is read whole first, so a too-deep one still fails the document.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_EQ(parse_error(R"({"template": )" + deep + "}"), "recursion limit exceeded");
}

TEST(SettingsJson, UnknownKeysAreSkippedWhateverTheyHold) {
  // Five hundred levels pass under an unknown key, while two hundred fail under template above:
  // skipping does not count towards the recursion limit.
  const std::string deep = std::string(500, '[') + std::string(500, ']');
  Settings s = parse_ok(R"({"Template": "b", "template ": "c", "x": )" + deep +
                        R"(, "y": {"a": [1, {"b": null}]}, "accent": "#111"})");
  EXPECT_EQ(s.template_, Template::A);
  EXPECT_EQ(s.accent, "#111");
  // A skipped value must still be valid JSON, so the broken array fails the document even though
  // its key means nothing to the record.
  EXPECT_EQ(parse_error(R"({"x": [1, }, "accent": "#111"})"), "expected value");
  // Written again, the unknown keys are gone and the fallbacks stand.
  Settings t = parse_ok(R"({"zzz": 1, "rotation": "2h"})");
  const std::string text = settings_to_text(t);
  EXPECT_EQ(text.find("zzz"), std::string::npos);
  EXPECT_EQ(text, settings_to_text(default_settings()));
}

TEST(SettingsJson, ValueReadersKeepTheLastOfARepeatedKeyAndReportInKeyOrder) {
  auto value = json_value_from_text(R"({"accent": "#111", "accent": "#222"})");
  ASSERT_TRUE(value);
  auto s = settings_from_json_value(*value);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->accent, "#222");

  // Both members are wrong, and week_numbers comes first in the text. The value holds its keys
  // sorted, so accent is read first and its error is the one returned, with no place attached.
  auto both_wrong = json_value_from_text(R"({"week_numbers": "x", "accent": 5})");
  ASSERT_TRUE(both_wrong);
  s = settings_from_json_value(*both_wrong);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "invalid type: integer `5`, expected a string");

  // The messages differ in the kind they name, so only the shared ending is checked.
  for (const Json& v : {Json("b"), Json(3), Json(nullptr)}) {
    auto r = settings_from_json_value(v);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("expected struct Settings"), std::string::npos);
  }
}

TEST(SettingsJson, ValueBuilderHasTheTextFormsUnderSortedKeys) {
  Settings s;
  s.monitors["\\\\?\\DISPLAY2"] = MonitorProfile{false, ContentMode::Photo, Template::C};
  s.poster_looks = {PosterLook::Stack, PosterLook::Ink};
  const Json v = settings_to_json(s);
  EXPECT_EQ(v.size(), 40u);
  EXPECT_EQ(v.begin().key(), "accent");
  // An underscore sorts before the letter e, so week_numbers and week_start both come before
  // weekend_days, which is therefore the last key.
  EXPECT_EQ(std::prev(v.end()).key(), "weekend_days");
  EXPECT_TRUE(v["folder"].is_null());
  EXPECT_EQ(v["poster_looks"], Json::parse(R"(["stack", "ink"])"));
  EXPECT_EQ(v["monitors"]["\\\\?\\DISPLAY2"],
            Json::parse(R"({"managed": false, "mode": "photo", "template": "c"})"));
  auto back = settings_from_json_value(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

// The member reader works between begin_object and end_object, both called by its user. It must
// leave the closing brace unread, or the end_object that follows would fail. The tail shows that
// nothing beyond the object is consumed.
TEST(SettingsJson, ReadSettingsMembersStopsBeforeTheClosingBrace) {
  struct Case {
    std::string_view text;
    std::string accent;
  };
  for (const Case& c : {Case{R"({"accent": "#123"} tail)", "#123"},
                        Case{R"({ } tail)", default_settings().accent}}) {
    SCOPED_TRACE(c.text);
    JsonTextReader r(c.text);
    ASSERT_TRUE(r.begin_object());
    auto s = read_settings_members(r);
    ASSERT_TRUE(s) << s.error().display();
    EXPECT_EQ(s->accent, c.accent);
    EXPECT_EQ(r.peek(), '}');
    ASSERT_TRUE(r.end_object());
    EXPECT_EQ(r.peek(), 't');
    // A finished object must give back the depth it took, so the count equals that of a new
    // reader. Otherwise records read one after another would slowly use up the limit.
    EXPECT_EQ(r.remaining_depth(), JsonTextReader("").remaining_depth());
  }
  // Repeated members are refused on this route too, so a caller that opens the object itself gets
  // the same rule as parse_settings_text.
  JsonTextReader dup(R"({"accent": "#1", "accent": "#2"})");
  ASSERT_TRUE(dup.begin_object());
  auto d = read_settings_members(dup);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().message, "duplicate field `accent`");
}

}  // namespace
}  // namespace vt
