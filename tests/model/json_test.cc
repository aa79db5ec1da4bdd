/*
 * Checks the JSON engine: records read from text or from a value tree, and written as pretty text
 * or as a tree. Sample and Outer describe their members in tables that json_record_of hands to the
 * engine, so one description serves reading and writing. The text reader reports a line and column
 * and limits nesting, while the value reader reports the fault alone. Several tests go full
 * circle, writing a record, reading it back and comparing the two with the defaulted operator==.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/enums.h"
#include "model/json_value.h"

namespace vt {
namespace {

// A small record with one member of each shape the engine reads.
struct Sample {
  // A missing member keeps this default, so a record read from "{}" has the name "n" and not an
  // empty one.
  std::string name = "n";
  std::optional<std::uint32_t> size;
  std::vector<PosterLook> looks;
  std::map<std::string, std::string> tags;
  Template t = Template::A;
  std::uint64_t big = 0;
  std::int64_t at = 0;
  std::optional<std::int32_t> year;
  bool flag = false;
  std::vector<std::string> list;
  friend bool operator==(const Sample&, const Sample&) = default;
};
// Ten members in a fixed order: the array form fills them by position and the pretty writer puts
// them out in this order. Moving an entry changes both, along with the expected texts below.
constexpr JsonMember<Sample> kSampleMembers[] = {
    json_member<&Sample::name>("name"),   json_member<&Sample::size>("size"),
    json_member<&Sample::looks>("looks"), json_member<&Sample::tags>("tags"),
    json_member<&Sample::t>("template"),  json_member<&Sample::big>("big"),
    json_member<&Sample::at>("at"),       json_member<&Sample::year>("year"),
    json_member<&Sample::flag>("flag"),   json_member<&Sample::list>("list"),
};
const JsonRecord<Sample>& json_record_of(const Sample*) {
  // One static table serves each call, so the returned reference stays valid; the pointer argument
  // only selects the type.
  static constexpr JsonRecord<Sample> kRecord{"struct Sample", kSampleMembers};
  return kRecord;
}

// A record holding a list of records and an optional record, for nesting and errors.
struct Outer {
  std::vector<Sample> items;
  std::optional<Sample> extra;
  std::map<std::string, Sample> by_id;
  friend bool operator==(const Outer&, const Outer&) = default;
};
constexpr JsonMember<Outer> kOuterMembers[] = {
    json_member<&Outer::items>("items"),
    json_member<&Outer::extra>("extra"),
    json_member<&Outer::by_id>("by_id"),
};
const JsonRecord<Outer>& json_record_of(const Outer*) {
  static constexpr JsonRecord<Outer> kRecord{"struct Outer", kOuterMembers};
  return kRecord;
}

// Gives "ok" or the full message with its position, so that success and failure can be compared as
// plain strings.
std::string read_error(std::string_view text) {
  auto r = json_from_text<Sample>(text);
  return r ? std::string("ok") : r.error().display();
}

// For example, nested(2, "1") gives [[1]]; without inner text the innermost list is empty.
std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(JsonTextReader, FixedMessagesWithLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Columns count bytes from 1 and name the last byte read: the 5 in {"name": 5} is column 10,
  // while null in the same place ends at 13. Empty text gives column 0, and a line break starts
  // again. A list or map of the wrong type is reported at its opening bracket, a bad UTF-8
  // sequence at its first byte. Sample has no member "x", so those cases show that a skipped value
  // must still be well formed, down to 1e400 being out of range.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"{\"name\": \"x\"", "EOF while parsing an object at line 1 column 12"},
      {"{\"list\": [\"a\"", "EOF while parsing a list at line 1 column 13"},
      {"{\"name\": \"ab", "EOF while parsing a string at line 1 column 12"},
      {"{\"name\" \"x\"}", "expected `:` at line 1 column 9"},
      {"{\"name\": \"x\" \"size\": 1}", "expected `,` or `}` at line 1 column 14"},
      {"{\"list\": [\"a\" \"b\"]}", "expected `,` or `]` at line 1 column 15"},
      {"{\"name\": @}", "expected value at line 1 column 10"},
      {"{\"x\": tru}", "expected ident at line 1 column 10"},
      {"{\"x\": nul", "EOF while parsing a value at line 1 column 9"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"{\"name\": \"a\\qb\"}", "invalid escape at line 1 column 13"},
      {"{\"name\": \"\\u12G4\"}", "invalid escape at line 1 column 15"},
      {"{\"name\": \"\\uDC00\"}", "lone leading surrogate in hex escape at line 1 column 16"},
      {"{\"name\": \"\\uD800x\"}", "unexpected end of hex escape at line 1 column 17"},
      {"{\"name\": \"\\uD800\\u0041\"}",
       "lone leading surrogate in hex escape at line 1 column 22"},
      {"{\"name\": \"\\u00", "EOF while parsing a string at line 1 column 14"},
      {"{\"name\": \"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
      {"{\"name\": \"a\xFF\"}", "invalid unicode code point at line 1 column 12"},
      {"{\"name\": \"a\xE2\x28\"}", "invalid unicode code point at line 1 column 12"},
      {"{\"name\": \"a\xE2\x82", "EOF while parsing a string at line 1 column 13"},
      {"{\"x\": 01}", "invalid number at line 1 column 8"},
      {"{\"x\": -}", "invalid number at line 1 column 8"},
      {"{\"x\": 1.}", "invalid number at line 1 column 9"},
      {"{\"x\": 1e+}", "invalid number at line 1 column 10"},
      {"{\"x\": 1e400}", "number out of range at line 1 column 11"},
      {"{\"x\": [1,]}", "trailing comma at line 1 column 10"},
      {"{\"name\": \"x\",}", "trailing comma at line 1 column 14"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}{}", "trailing characters at line 1 column 3"},
      {"{\n  \"name\": \"a\",\n  \"name\": \"b\"\n}", "duplicate field `name` at line 3 column 9"},
      {"{\"name\": null}", "invalid type: null, expected a string at line 1 column 13"},
      {"{\"name\": 5}", "invalid type: integer `5`, expected a string at line 1 column 10"},
      {"{\"name\": [1]}", "invalid type: sequence, expected a string at line 1 column 10"},
      {"{\"name\": {}}", "invalid type: map, expected a string at line 1 column 10"},
      {"{\"flag\": \"true\"}",
       "invalid type: string \"true\", expected a boolean at line 1 column 15"},
      {"\"x\"", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
      {"null", "invalid type: null, expected struct Sample at line 1 column 4"},
      {"{\"list\": [\"a\", 2]}",
       "invalid type: integer `2`, expected a string at line 1 column 16"},
      {"{\"tags\": {\"k\": true}}",
       "invalid type: boolean `true`, expected a string at line 1 column 19"},
      {"{\"tags\": []}", "invalid type: sequence, expected a map at line 1 column 10"},
      {"{\"list\": {}}", "invalid type: map, expected a sequence at line 1 column 10"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.message) << c.text;
}

TEST(JsonTextReader, IntegerRangesAndKinds) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A whole number outside the member's range is an invalid value, but one that fits neither u64
  // nor i64 is read as a float and becomes an invalid type. So 9223372036854775808 fails i64 as an
  // integer, while 18446744073709551616 fails u64 as a float. A fraction or exponent also makes a
  // float, even where the value is whole, as in 3.0 and 2e3.
  const Case cases[] = {
      {"{\"size\": 4294967295}", "ok"},
      {"{\"size\": 4294967296}", "invalid value: integer `4294967296`, expected u32"},
      {"{\"size\": -1}", "invalid value: integer `-1`, expected u32"},
      {"{\"size\": 3.0}", "invalid type: floating point `3.0`, expected u32"},
      {"{\"size\": 2e3}", "invalid type: floating point `2000.0`, expected u32"},
      {"{\"size\": \"7\"}", "invalid type: string \"7\", expected u32"},
      {"{\"size\": -0}", "ok"},
      {"{\"big\": 18446744073709551615}", "ok"},
      {"{\"big\": 18446744073709551616}",
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {"{\"at\": -9223372036854775808}", "ok"},
      {"{\"at\": 9223372036854775807}", "ok"},
      {"{\"at\": 9223372036854775808}",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"{\"at\": -9223372036854775809}",
       "invalid type: floating point `-9223372036854776000.0`, expected i64"},
      {"{\"year\": -2147483648}", "ok"},
      {"{\"year\": 2147483648}", "invalid value: integer `2147483648`, expected i32"},
      {"{\"year\": -2147483649}", "invalid value: integer `-2147483649`, expected i32"},
      {"{\"year\": 0.5}", "invalid type: floating point `0.5`, expected i32"},
      {"{\"year\": true}", "invalid type: boolean `true`, expected i32"},
  };
  for (const auto& c : cases) {
    auto r = json_from_text<Sample>(c.text);
    // Takes the bare message without line and column, so the table need not count them.
    const std::string got = r ? "ok" : r.error().message;
    EXPECT_EQ(got, c.message) << c.text;
  }
  // The first pass only shows that the limits are accepted; this one shows that they arrive
  // without loss, which a detour through double would not give for 18446744073709551615.
  auto r = json_from_text<Sample>(
      R"({"size": 4294967295, "big": 18446744073709551615, "at": -9223372036854775808,
          "year": -2147483648})");
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->size, 4294967295u);
  EXPECT_EQ(r->big, 18446744073709551615u);
  EXPECT_EQ(r->at, INT64_MIN);
  EXPECT_EQ(r->year, INT32_MIN);
}

TEST(JsonTextReader, FloatsAreNamedInShortestPlainForm) {
  EXPECT_EQ(json_describe_float(3.0), "floating point `3.0`");
  EXPECT_EQ(json_describe_float(0.1), "floating point `0.1`");
  EXPECT_EQ(json_describe_float(-2.5), "floating point `-2.5`");
  // Large and small values are written out without an exponent: the shortest digits that identify
  // the double, filled up with zeros, and ".0" where there is no fraction.
  EXPECT_EQ(json_describe_float(1e20), "floating point `100000000000000000000.0`");
  EXPECT_EQ(json_describe_float(1.5e-7), "floating point `0.00000015`");
  EXPECT_EQ(json_describe_float(123.456), "floating point `123.456`");
}

TEST(JsonTextReader, StringsDecodeEscapes) {
  auto r = json_from_text<Sample>(
      R"({"name": "q\"b\\s\/ \b\f\n\r\t \u0041\u00e9\u09ac \ud83d\ude00 ব"})");
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->name, "q\"b\\s/ \b\f\n\r\t Aé\u09ac \U0001F600 ব");
}

TEST(JsonTextReader, RecordForms) {
  // Object and array forms read the same members; missing members keep their defaults.
  auto empty_object = json_from_text<Sample>("{}");
  auto empty_array = json_from_text<Sample>(" [ ] ");
  ASSERT_TRUE(empty_object && empty_array);
  EXPECT_EQ(*empty_object, Sample{});
  EXPECT_EQ(*empty_array, Sample{});

  // Position decides: "x" goes to name and 7 to size, and the other eight members keep their
  // defaults.
  auto short_array = json_from_text<Sample>(R"(["x", 7])");
  ASSERT_TRUE(short_array) << short_array.error().display();
  EXPECT_EQ(short_array->name, "x");
  EXPECT_EQ(short_array->size, 7u);
  EXPECT_EQ(short_array->list, Sample{}.list);

  // One element for each of the ten members, with the closing bracket left off so that each check
  // adds its own ending. The text is 42 bytes long, which puts the extra 1 at column 45 and the
  // bracket after the comma at 44.
  const std::string full = R"(["x", null, [], {}, "b", 1, 2, 3, true, [])";
  EXPECT_EQ(read_error(full + "]"), "ok");
  EXPECT_EQ(read_error(full + ", 1]"), "trailing characters at line 1 column 45");
  EXPECT_EQ(read_error(full + ",]"), "trailing comma at line 1 column 44");

  // Unknown keys are skipped; keys match exactly (no case folding, no trimming).
  auto r = json_from_text<Sample>(R"({"Name": 1, "name ": [], "zz": {"a": [1, {"b": null}]},
                                     "name": "kept"})");
  // "Name" holds a number and "name " a list, and either would fail as the string member. Success
  // shows that both were skipped as unknown.
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->name, "kept");
  // Skipping still checks the syntax: the brace at column 12 stands where a value must follow the
  // comma.
  EXPECT_EQ(read_error(R"({"zz": [1, }], "name": "x"})"), "expected value at line 1 column 12");
}

TEST(JsonTextReader, DuplicatesFailRecordsButMapsKeepTheLast) {
  // The fault is reported at the colon after the second key, before its value is read.
  EXPECT_EQ(read_error(R"({"flag": true, "flag": true})"),
            "duplicate field `flag` at line 1 column 22");
  // A key with escapes is compared after decoding.
  EXPECT_EQ(read_error(R"({"flag": true, "fl\u0061g": true})"),
            "duplicate field `flag` at line 1 column 27");
  // Unknown keys may repeat.
  EXPECT_EQ(read_error(R"({"zz": 1, "zz": 2})"), "ok");
  auto r = json_from_text<Sample>(R"({"tags": {"k": "1", "a": "x", "k": "2"}})");
  ASSERT_TRUE(r);
  // The second "k" replaces the first, so two entries remain of three.
  EXPECT_EQ(r->tags, (std::map<std::string, std::string>{{"a", "x"}, {"k", "2"}}));

  // The same object as a value tree: the tree kept the last value, so no duplicate arises.
  auto v = json_value_from_text(R"({"name": "a", "name": "b"})");
  ASSERT_TRUE(v);
  auto from_value = json_from_value<Sample>(*v);
  ASSERT_TRUE(from_value);
  EXPECT_EQ(from_value->name, "b");
}

TEST(JsonTextReader, NestingBudgetCountsTheRecordsOwnLevels) {
  // The record is level 1, so its enumeration member may hold 126 nested arrays.
  const auto with_enum = [](std::size_t depth) {
    // An array is no template name, so the lenient member takes its fallback and the outcome
    // depends on depth alone.
    return read_error("{\"template\": " + nested(depth) + "}");
  };
  // In total 127 levels are allowed: the record's own and 126 arrays. One more fails.
  EXPECT_EQ(with_enum(126), "ok");
  // The first 24 characters are the message itself; cutting there drops the position.
  EXPECT_EQ(with_enum(127).substr(0, 24), "recursion limit exceeded");
  // Inside Outer (level 1) -> items (2) -> Sample (3): 124 more levels fit.
  const auto in_list = [](std::size_t depth) {
    auto r = json_from_text<Outer>("{\"items\": [{\"template\": " + nested(depth) + "}]}");
    return r ? std::string("ok") : r.error().message;
  };
  EXPECT_EQ(in_list(124), "ok");
  EXPECT_EQ(in_list(125), "recursion limit exceeded");
  // Levels are given back when a container closes.
  std::string siblings = "{\"items\": [";
  // The 300 records open 900 containers, far more than 127, but no more than five are open at
  // once. A count that was not lowered on closing would fail here.
  for (int i = 0; i < 300; ++i) siblings += (i ? ", " : "") + std::string("{\"template\": [[]]}");
  EXPECT_TRUE(json_from_text<Outer>(siblings + "]}"));

  // A value tree made from text has the same budget.
  EXPECT_TRUE(json_value_from_text(nested(127)));
  // Here there is no record around the arrays, so all 127 levels are free for them and the fault
  // falls on the 128th bracket, at column 128.
  auto deep = json_value_from_text(nested(128));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().display(), "recursion limit exceeded at line 1 column 128");
  // An enumeration member 200 deep fails; the same value under an unknown key is skipped.
  EXPECT_EQ(with_enum(200).substr(0, 24), "recursion limit exceeded");
  // A skipped value does not use up the budget, because nothing is built from it.
  EXPECT_EQ(read_error("{\"zz\": " + nested(200) + "}"), "ok");
}

TEST(JsonTextReader, SkipsUnknownMembersOfAnyDepthWithoutRecursion) {
  // Deep enough that a skip taking one stack frame for each level would overflow the stack.
  constexpr std::size_t kDepth = 5'000'000;
  std::string text = "{\"zz\": ";
  text += std::string(kDepth, '[');
  // An object with a list inside at the bottom makes the skip keep track of which kind of bracket
  // closes next.
  text += "{\"a\": [1, \"s\", null]}";
  text += std::string(kDepth, ']');
  text += ", \"name\": \"after\"}";
  auto r = json_from_text<Sample>(text);
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->name, "after");

  // Malformed at depth still fails with the reader's message.
  std::string open_only = "{\"zz\": " + std::string(kDepth, '[');
  // The text ends right after the last opening bracket, so the innermost open list is what the
  // message names.
  EXPECT_EQ(json_from_text<Sample>(open_only).error().message, "EOF while parsing a list");
  std::string mismatched = "{\"zz\": " + std::string(kDepth, '[') + "}";
  // After an opening bracket only a value or a closing bracket may follow, so the brace is
  // reported as a missing value and not as a wrong closer.
  EXPECT_EQ(json_from_text<Sample>(mismatched).error().message, "expected value");
}

TEST(JsonValue, ReadsRecordsFromValueTrees) {
  // Uses display() as read_error does, yet the expected texts carry no line or column, since a
  // tree has no positions.
  const auto value_error = [](const Json& v) {
    auto r = json_from_value<Sample>(v);
    return r ? std::string("ok") : r.error().display();
  };
  EXPECT_EQ(value_error(Json("x")), "invalid type: string \"x\", expected struct Sample");
  EXPECT_EQ(value_error(Json(3)), "invalid type: integer `3`, expected struct Sample");
  EXPECT_EQ(value_error(Json(nullptr)), "invalid type: null, expected struct Sample");
  EXPECT_EQ(value_error(Json::parse(R"({"name": null})")), "invalid type: null, expected a string");
  EXPECT_EQ(value_error(Json::parse(R"({"size": -1})")),
            "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(value_error(Json::parse(R"({"size": 3.0})")),
            "invalid type: floating point `3.0`, expected u32");
  // The tree holds this number as unsigned, so it stays an integer and fails on range, not on
  // type.
  EXPECT_EQ(value_error(Json::parse(R"({"at": 18446744073709551615})")),
            "invalid value: integer `18446744073709551615`, expected i64");
  // Array form: too many elements is an invalid length, counting every element.
  EXPECT_EQ(value_error(Json::parse(R"(["x", null, [], {}, "b", 1, 2, 3, true, [], 0, 0])")),
            "invalid length 12, expected fewer elements in array");
  auto short_array = json_from_value<Sample>(Json::parse(R"(["x", 7])"));
  ASSERT_TRUE(short_array);
  EXPECT_EQ(short_array->size, 7u);
  // Faults are met in ascending key order.
  EXPECT_EQ(value_error(Json::parse(R"({"size": "s", "flag": 1})")),
            "invalid type: integer `1`, expected a boolean");
  // Lists of records fail as a whole when one element fails.
  auto outer = json_from_value<Outer>(Json::parse(R"({"items": [{}, {"name": 1}]})"));
  ASSERT_FALSE(outer);
  EXPECT_EQ(outer.error().message, "invalid type: integer `1`, expected a string");
}

// Values that are awkward to write: characters that need escapes, the largest u64, an absent
// optional and an empty list. The expected texts below spell out each of them, so a change here
// must be made there too.
Sample full_sample() {
  Sample s;
  s.name = "tab\t quote\" ctl\x01 slash/ \u09ac";
  s.size = 42;
  s.looks = {PosterLook::Stack, PosterLook::Ink};
  // Put in as b, a; std::map orders by key, so "a" is written first.
  s.tags = {{"b", "2"}, {"a", "1"}};
  s.t = Template::D;
  s.big = 18446744073709551615u;
  s.at = -5;
  s.year = std::nullopt;
  s.flag = true;
  s.list = {};
  return s;
}

TEST(JsonPrettyWriter, GoldenLayout) {
  Outer o;
  o.items = {full_sample()};
  o.by_id = {{"z", Sample{}}};
  const std::string expected = R"({
  "items": [
    {
      "name": "tab\t quote\" ctl\u0001 slash/ ব",
      "size": 42,
      "looks": [
        "stack",
        "ink"
      ],
      "tags": {
        "a": "1",
        "b": "2"
      },
      "template": "d",
      "big": 18446744073709551615,
      "at": -5,
      "year": null,
      "flag": true,
      "list": []
    }
  ],
  "extra": null,
  "by_id": {
    "z": {
      "name": "n",
      "size": null,
      "looks": [],
      "tags": {},
      "template": "a",
      "big": 0,
      "at": 0,
      "year": null,
      "flag": false,
      "list": []
    }
  }
})";
  EXPECT_EQ(json_to_pretty_text(o), expected);

  // Writing and reading back gives an equal record.
  auto back = json_from_text<Outer>(expected);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, o);
}

TEST(JsonPrettyWriter, EscapesAndInvalidUtf8) {
  std::string out;
  // The length is given by hand and must match the ten characters: five control characters with
  // short escapes, the quote, the backslash, 0x1f, 0x7f and the slash.
  append_json_string(out, std::string("\b\f\n\r\t\"\\\x1f\x7f/", 10));
  // 0x7f and the slash stay unescaped. The expected text is split because \x7f in a raw literal
  // would be four characters and not one byte.
  EXPECT_EQ(out, R"("\b\f\n\r\t\"\\\u001f)"
                 "\x7f/\"");
  // Bad bytes become U+FFFD, so the saved text always reads back.
  Sample s;
  // 0xC3 starts a two-byte sequence, but "(" cannot continue it. Only the 0xC3 is replaced and the
  // "(" is kept; 0xFF is never valid and is replaced by itself.
  s.name = "a\xC3(b\xFF";
  const std::string text = json_to_pretty_text(s);
  auto back = json_from_text<Sample>(text);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(back->name, "a\uFFFD(b\uFFFD");
  // A bare top-level empty record and list.
  EXPECT_EQ(json_to_pretty_text(std::vector<Sample>{}), "[]");
  // A list at the top level is indented like one inside a record, and the text has no line break
  // at its end.
  EXPECT_EQ(json_to_pretty_text(std::vector<std::string>{"x"}), "[\n  \"x\"\n]");
}

TEST(JsonPrettyWriter, MemberWritersOnTheirOwn) {
  // The writer gathers its text across calls, so members appear in call order and must lie between
  // begin_object and end_object; it adds commas and line breaks itself.
  JsonPrettyWriter w;
  w.begin_object();
  write_json_member_i64(w, "checked_at", -1);
  // An absent string still writes its key, with null as the value.
  write_json_member_opt_string(w, "version", std::nullopt);
  write_json_member_string(w, "etag", "x");
  w.end_object();
  EXPECT_EQ(w.text(), "{\n  \"checked_at\": -1,\n  \"version\": null,\n  \"etag\": \"x\"\n}");
}

TEST(JsonValue, BuildersKeepKeysSorted) {
  const Json v = json_to_value(full_sample());
  // A tree orders its keys, so "at" comes first here, while the pretty text of the same record
  // starts with "name". This form has no blanks between its parts.
  EXPECT_EQ(json_value_to_text(v),
            R"({"at":-5,"big":18446744073709551615,"flag":true,"list":[],"looks":["stack","ink"],)"
            R"("name":"tab\t quote\" ctl\u0001 slash/ ব","size":42,"tags":{"a":"1","b":"2"},)"
            R"("template":"d","year":null})");
  auto back = json_from_value<Sample>(v);
  ASSERT_TRUE(back);
  // The order of keys makes no difference to reading, since members are found by name.
  EXPECT_EQ(*back, full_sample());

  // A value tree made from text and written pretty lists keys in ascending order.
  auto tree = json_value_from_text(R"({"b": [1, -2, 2.5, true, null], "a": {}, "c": "x"})");
  ASSERT_TRUE(tree);
  // The tree goes through the same writer as records do. Only the object's keys are sorted: the
  // list keeps its order, and 1, -2 and 2.5 keep their integer and float forms.
  JsonPrettyWriter w;
  json_write(w, *tree);
  EXPECT_EQ(w.text(),
            "{\n  \"a\": {},\n  \"b\": [\n    1,\n    -2,\n    2.5,\n    true,\n    null\n  ],\n"
            "  \"c\": \"x\"\n}");
}

}  // namespace
}  // namespace vt
