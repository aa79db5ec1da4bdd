/*
 * Checks how the model's enumerations are read from JSON, written back and parsed from typed
 * names. The lenient readers turn a value they do not recognise into a fallback, an absent
 * optional or a dropped list entry, while malformed JSON text still fails. Several tests build a
 * Json through parse and hand it to one reader. The record test sends one text through both the
 * text reader and the value reader and expects equal records.
 */
#include "model/enums.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vt {
namespace {

// A failed parse is recorded but does not stop the test, so the default Json returned here still
// goes to the reader under test.
Json parse(std::string_view text) {
  auto v = json_value_from_text(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Json();
}

// Every enumeration: names round-trip in declared order, and an unknown value falls back.
template <class E>
void check_enum(E fallback, std::size_t count) {
  // ASSERT leaves only this helper, so the calling test goes on with its next enumeration, and the
  // loop never runs with a wrong count.
  ASSERT_EQ(EnumInfo<E>::names.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    // Needs enumerators numbered from 0 without gaps: with a count of 3 the values 0, 1 and 2 are
    // tried.
    const auto value = static_cast<E>(i);
    EXPECT_EQ(read_enum_lenient<E>(Json(std::string(enum_name(value)))), value);
    EXPECT_EQ(json_to_value(value), Json(std::string(enum_name(value))));
  }
  EXPECT_EQ(read_enum_lenient<E>(Json("no such name")), fallback);
  EXPECT_EQ(EnumInfo<E>::fallback, fallback);
}

TEST(Enums, NamesAndFallbacks) {
  // The counts are written out by hand, so a name added to an enumeration fails here until its
  // count is raised.
  check_enum(Template::A, 4);
  check_enum(PosterLook::Stack, 9);
  check_enum(PosterLayout::Calendar, 2);
  check_enum(Shadow::Auto, 3);
  check_enum(ContentMode::Full, 4);
  check_enum(BackgroundSource::Photos, 3);
  check_enum(NewPhoto::EveryQuote, 3);
  check_enum(QuoteSource::Both, 3);
  check_enum(WeekStart::Sun, 3);
  check_enum(Rotation::H1, 8);
  check_enum(EventKind::Goal, 3);
  check_enum(Recurrence::None, 5);
  check_enum(Style::List, 3);
  check_enum(Monitors::Primary, 2);
  check_enum(Period::Week, 3);
  // Spelling differs between enumerations: hyphens here, an underscore in every_quote, and the
  // digits first in 15m although the enumerator is M15.
  EXPECT_EQ(enum_name(PosterLook::MinimalSand), "minimal-sand");
  EXPECT_EQ(enum_name(NewPhoto::EveryQuote), "every_quote");
  EXPECT_EQ(enum_name(Rotation::M15), "15m");
}

TEST(Enums, RecognitionOfValues) {
  struct Case {
    const char* json;
    Template expected;
  };
  const Case cases[] = {
      {R"("d")", Template::D},
      {R"("D")", Template::A},
      {R"("poster")", Template::D},
      {R"(" b")", Template::A},
      {R"("\u0063")", Template::C},
      {R"({"c": null})", Template::C},
      {R"({"poster": null})", Template::D},
      {R"({"c": 1})", Template::A},
      {R"({"c": "x"})", Template::A},
      {R"({"c": false})", Template::A},
      {R"({"c": {}})", Template::A},
      {R"({})", Template::A},
      {R"({"b": null, "c": null})", Template::A},
      {"null", Template::A},
      {"3", Template::A},
      {"true", Template::A},
      {R"(["b"])", Template::A},
  };
  for (const auto& c : cases) EXPECT_EQ(read_template_lenient(parse(c.json)), c.expected) << c.json;

  EXPECT_EQ(read_period_lenient(parse(R"("weekly")")), Period::Week);
  // A reader that trimmed would give Month; the trailing blank makes the name unknown, so the
  // fallback Week comes back.
  EXPECT_EQ(read_period_lenient(parse(R"("month ")")), Period::Week);
  EXPECT_EQ(read_period_lenient(parse(R"("month")")), Period::Month);
  for (const char* v : {R"("2h")", R"("1H")", "60"}) {
    EXPECT_EQ(read_rotation_lenient(parse(v)), Rotation::H1) << v;
  }
  EXPECT_EQ(read_rotation_lenient(parse(R"("weekly")")), Rotation::Weekly);
  EXPECT_EQ(read_week_start_lenient(parse(R"("monday")")), WeekStart::Sun);
  EXPECT_EQ(read_shadow_lenient(parse(R"("soft")")), Shadow::Soft);
  // The second name "poster" holds for Template, not for poster looks, so this gives the fallback
  // Stack.
  EXPECT_EQ(read_poster_look_lenient(parse(R"("poster")")), PosterLook::Stack);
}

TEST(Enums, OptionalMembersReadUnknownAsAbsent) {
  EXPECT_EQ(read_opt_template_lenient(parse("null")), std::nullopt);
  EXPECT_EQ(read_opt_template_lenient(parse(R"("x")")), std::nullopt);
  EXPECT_EQ(read_opt_template_lenient(parse("2")), std::nullopt);
  EXPECT_EQ(read_opt_template_lenient(parse(R"("poster")")), Template::D);
  EXPECT_EQ(read_opt_poster_look_lenient(parse(R"("poster")")), std::nullopt);
  EXPECT_EQ(read_opt_poster_look_lenient(parse(R"({"photo": null})")), PosterLook::Photo);
}

TEST(Enums, PosterLooksList) {
  // Seven entries give four: "Ink", "poster" and 5 are dropped, both "ink" entries stay, and the
  // object and string forms of photo each add one. Order and duplicates are kept.
  EXPECT_EQ(poster_looks_from_json_lenient(
                parse(R"(["ink", "Ink", "ink", "poster", 5, {"photo": null}, "photo"])")),
            (std::vector<PosterLook>{PosterLook::Ink, PosterLook::Ink, PosterLook::Photo,
                                     PosterLook::Photo}));
  // A value that is no list gives an empty list; a lone "ink" is not taken as a list of one.
  for (const char* v : {R"("ink")", "null", "{}", "7", "[]"}) {
    EXPECT_TRUE(poster_looks_from_json_lenient(parse(v)).empty()) << v;
  }
}

// A record with the enumeration member forms, read from text and written back.
struct Looks {
  Template t = Template::A;
  std::optional<Template> opt;
  std::optional<PosterLook> look;
  std::vector<PosterLook> looks;
  friend bool operator==(const Looks&, const Looks&) = default;
};
// The order of this table matters: the array form fills members by position, and the writer puts
// them out in this order.
constexpr JsonMember<Looks> kLooksMembers[] = {
    json_member<&Looks::t>("template"),
    json_member<&Looks::opt>("opt"),
    json_member<&Looks::look>("look"),
    json_member<&Looks::looks>("looks"),
};
const JsonRecord<Looks>& json_record_of(const Looks*) {
  // Static, so the returned reference stays valid after the call. The pointer argument only
  // selects the overload and is never read.
  static constexpr JsonRecord<Looks> kRecord{"struct Looks", kLooksMembers};
  return kRecord;
}

TEST(Enums, MembersInRecordsFromTextAndValues) {
  const char* text = R"({"template": "poster", "opt": 7, "look": "minimal-sand",
                         "looks": ["stack", "nope", "ink"]})";
  auto from_text = json_from_text<Looks>(text);
  ASSERT_TRUE(from_text) << from_text.error().display();
  auto from_value = json_from_value<Looks>(parse(text));
  ASSERT_TRUE(from_value);
  EXPECT_EQ(*from_text, *from_value);
  EXPECT_EQ(from_text->t, Template::D);
  EXPECT_EQ(from_text->opt, std::nullopt);
  EXPECT_EQ(from_text->look, PosterLook::MinimalSand);
  // Writing uses the main names, so "poster" comes back as "d". The unknown opt is written as
  // null, and "nope" is gone from the list.
  EXPECT_EQ(json_to_pretty_text(*from_text),
            "{\n  \"template\": \"d\",\n  \"opt\": null,\n  \"look\": \"minimal-sand\",\n"
            "  \"looks\": [\n    \"stack\",\n    \"ink\"\n  ]\n}");
  // Array form reads enumeration members by the same steps.
  auto array_form = json_from_text<Looks>(R"([{"c": null}, "b"])");
  ASSERT_TRUE(array_form);
  // Elements go to members by position: the object to t and "b" to opt. The array may end before
  // look and looks.
  EXPECT_EQ(array_form->t, Template::C);
  EXPECT_EQ(array_form->opt, Template::B);
  // Malformed text in an enumeration member still fails the document.
  auto bad = json_from_text<Looks>(R"({"template": [1,]})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "trailing comma");
}

TEST(Enums, ParseTemplateName) {
  struct Case {
    const char* text;
    std::optional<Template> expected;
  };
  // Case is ignored and several words lead to one template, but blanks are not trimmed, so " a"
  // gives no value. The whole text must match, so "glass panel" fails too.
  const Case cases[] = {
      {"GLASS", Template::A},  {"a", Template::A},
      {"Centre", Template::B}, {"center", Template::B},
      {"b", Template::B},      {"TERMINAL", Template::C},
      {"term", Template::C},   {"C", Template::C},
      {"Poster", Template::D}, {"D", Template::D},
      {" a", std::nullopt},    {"e", std::nullopt},
      {"", std::nullopt},      {"glass panel", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_template_name(c.text), c.expected) << c.text;
}

TEST(Enums, ParsePosterLookName) {
  struct Case {
    const char* text;
    std::optional<PosterLook> expected;
  };
  // Unlike template names, these are trimmed before a comparison that ignores case. The inner
  // characters must still match: a blank or underscore in place of the hyphen gives no value.
  const Case cases[] = {
      {"  Minimal-White \t", PosterLook::MinimalWhite},
      {"INK", PosterLook::Ink},
      {"\u00A0photo\u3000", PosterLook::Photo},  // Unicode White_Space is trimmed too
      {"minimal white", std::nullopt},
      {"minimal_sand", std::nullopt},
      {"poster", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_poster_look_name(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace vt
