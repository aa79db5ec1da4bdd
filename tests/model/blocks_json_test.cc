/*
 * Checks how blocks of the settings are read from and written to JSON: hotkeys, reminders, monitor
 * profiles and resolution settings. A block is read on its own through from_text, inside a
 * complete settings text through settings(), or from an already parsed Json value. The cases
 * separate absent fields, which take defaults, from values of a wrong type, which fail, and from
 * unknown words, which fall back quietly.
 */
#include "model/blocks_json.h"

#include <gtest/gtest.h>

#include <string>

#include "model/settings_json.h"

namespace vt {
namespace {

// Rec appears only in the return type, so callers must name it, while Read is deduced. The end
// check runs only after a successful read, which keeps the reader's own error; leftover text turns
// a success into a failure.
template <class Rec, class Read>
JsonResult<Rec> from_text(std::string_view text, Read read) {
  JsonTextReader r(text);
  auto rec = read(r);
  if (rec) {
    if (auto end = r.expect_end(); !end) return std::unexpected(end.error());
  }
  return rec;
}

JsonResult<Settings> settings(std::string_view text) { return parse_settings_text(text); }

TEST(BlocksJson, HotkeysTakeAbsentChordsFromTheDefaults) {
  const Hotkeys defaults = default_hotkeys();
  EXPECT_EQ(defaults.next, "Ctrl+Alt+N");
  EXPECT_EQ(defaults.prev, "Ctrl+Alt+B");
  EXPECT_EQ(defaults.hide_goals, "Ctrl+Alt+H");
  for (const char* text : {"{}", "[]"}) {
    auto h = from_text<Hotkeys>(text, hotkeys_from_text);
    ASSERT_TRUE(h);
    EXPECT_EQ(*h, defaults);
  }
  // The chord comes back exactly as given, with its spaces and lower case: reading neither trims
  // nor normalises it.
  auto only_next = from_text<Hotkeys>(R"({"next": " ctrl+x "})", hotkeys_from_text);
  ASSERT_TRUE(only_next);
  EXPECT_EQ(only_next->next, " ctrl+x ");
  EXPECT_EQ(only_next->prev, defaults.prev);
  // Array elements fill the fields by position, so a single one sets next and leaves the rest at
  // their defaults.
  auto one = from_text<Hotkeys>(R"(["Win+N"])", hotkeys_from_text);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->next, "Win+N");
  EXPECT_EQ(one->hide_goals, defaults.hide_goals);

  auto four = from_text<Hotkeys>(R"(["a", "b", "c", "d"])", hotkeys_from_text);
  ASSERT_FALSE(four);
  EXPECT_EQ(four.error().message, "trailing characters");
  // A null chord does not count as absent, and an error inside the block fails the whole settings
  // text.
  for (const char* bad : {R"({"hotkeys": {"next": null}})", R"({"hotkeys": {"prev": 5}})"}) {
    EXPECT_FALSE(settings(bad)) << bad;
  }
}

TEST(BlocksJson, RemindArrayFormsInTextAndValue) {
  auto two = from_text<Remind>("[false, false]", remind_from_text);
  ASSERT_TRUE(two);
  // The missing third element takes true. The parentheses keep the macro from splitting the braces
  // at their commas.
  EXPECT_EQ(*two, (Remind{false, false, true}));
  auto four = from_text<Remind>("[true, true, true, true]", remind_from_text);
  ASSERT_FALSE(four);
  EXPECT_EQ(four.error().message, "trailing characters");
  auto comma = from_text<Remind>("[true, true, true,]", remind_from_text);
  ASSERT_FALSE(comma);
  EXPECT_EQ(comma.error().message, "trailing comma");
  // The same four elements fail here too, but the value form reports the array's length where the
  // text form reports trailing characters.
  auto value = remind_from_json_array(Json::parse("[true, true, true, true]"));
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().display(), "invalid length 4, expected fewer elements in array");
  auto wrong = remind_from_json_object(Json("x"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().display(), "invalid type: string \"x\", expected struct Remind");
}

TEST(BlocksJson, MonitorProfilesAndTheImplicitProfile) {
  auto s = settings(R"({"monitors": {
      "B": {}, "A": {"mode": "nonsense", "template": "poster"},
      "C": {"template": null, "managed": false}, "D": {"template": "e", "mode": "photo"},
      "B": {"mode": "calendar"}}})");
  ASSERT_TRUE(s) << s.error().display();
  const auto& m = s->monitors;
  ASSERT_EQ(m.size(), 4u);
  // The later of two entries of one key wins, with no error.
  EXPECT_EQ(m.at("B"), (MonitorProfile{true, ContentMode::Calendar, std::nullopt}));
  // The unknown mode becomes Full and "poster" reads as Template::D. In "D" below, "e" gives no
  // template, the same result as null, and no error.
  EXPECT_EQ(m.at("A"), (MonitorProfile{true, ContentMode::Full, Template::D}));
  EXPECT_EQ(m.at("C"), (MonitorProfile{false, ContentMode::Full, std::nullopt}));
  EXPECT_EQ(m.at("D"), (MonitorProfile{true, ContentMode::Photo, std::nullopt}));

  EXPECT_EQ(monitor_profile_for(m, "A", false), m.at("A"));
  // Keys are matched by case, so "a" misses "A" and gets an implicit profile. The last argument
  // picks which: Quote mode for false, the default profile for true.
  EXPECT_EQ(monitor_profile_for(m, "a", false),
            (MonitorProfile{true, ContentMode::Quote, std::nullopt}));
  EXPECT_EQ(monitor_profile_for(m, "a", true), MonitorProfile{});
  EXPECT_EQ(monitor_profile_to_json(implicit_monitor_profile(false)),
            Json::parse(R"({"managed": true, "mode": "quote", "template": null})"));

  // A key twice inside one profile is an error, unlike a key twice in the map.
  auto dup = settings(R"({"monitors": {"A": {"mode": "full", "mode": "quote"}}})");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().message, "duplicate field `mode`");

  // Written in ascending byte order, the absent template as null.
  JsonPrettyWriter w;
  write_monitor_profile_json(w, MonitorProfile{});
  EXPECT_EQ(w.take(), "{\n  \"managed\": true,\n  \"mode\": \"full\",\n  \"template\": null\n}");
  Settings order;
  // Inserted as b, a and the bytes C3 A9, but expected as 61, 62, C3, so the order cannot come
  // from insertion.
  order.monitors["b"] = {};
  order.monitors["a"] = {};
  order.monitors["\xC3\xA9"] = {};
  const std::string text = settings_to_text(order);
  EXPECT_LT(text.find("\"a\": {"), text.find("\"b\": {"));
  EXPECT_LT(text.find("\"b\": {"), text.find("\"\xC3\xA9\": {"));
}

TEST(BlocksJson, ResolutionSettingsBlock) {
  auto s = settings(
      R"({"resolutions": {"size_px": 40, "style": "Glass", "monitors": "All",
                          "show": {"year": false}, "remind": []}})");
  ASSERT_TRUE(s) << s.error().display();
  const ResolutionSettings& r = s->resolutions;
  EXPECT_EQ(r.size_px, 40u);
  // "Glass" with a capital is not recognised and falls back to List, as "All" falls back to
  // Primary; neither fails the parse.
  EXPECT_EQ(r.style, Style::List);
  EXPECT_EQ(r.monitors, Monitors::Primary);
  EXPECT_EQ(r.show, (Show{false, true, true, true, true, true}));
  EXPECT_EQ(r.remind, Remind{});
  EXPECT_NE(settings_to_text(*s).find("\"size_px\": 40,"), std::string::npos);

  // Types are strict where words are not: a negative or fractional size, a null block and a string
  // for a flag are each errors.
  for (const char* bad :
       {R"({"resolutions": {"size_px": -1}})", R"({"resolutions": {"size_px": 15.5}})",
        R"({"resolutions": {"show": null}})", R"({"resolutions": {"enabled": "yes"}})"}) {
    EXPECT_FALSE(settings(bad)) << bad;
  }
  auto null_show = settings(R"({"resolutions": {"show": null}})");
  EXPECT_EQ(null_show.error().message, "invalid type: null, expected struct Show");

  // A style may also be an object whose key is the word and whose value is null; here the
  // lower-case "glass" is recognised.
  auto glass = resolution_settings_from_json_object(
      Json::parse(R"({"style": {"glass": null}, "remind": [false]})"));
  ASSERT_TRUE(glass);
  EXPECT_EQ(glass->style, Style::Glass);
  EXPECT_EQ(glass->remind, (Remind{false, true, true}));
  const Json v = resolution_settings_to_json(*glass);
  // Reminders read as an array are written as an object: the one element given, false, was the
  // week, and the other two kept true.
  EXPECT_EQ(v["remind"], Json::parse(R"({"week": false, "month": true, "year": true})"));
  EXPECT_EQ(v["show"].size(), 6u);
}

}  // namespace
}  // namespace vt
