/*
 * Reads Quote and Event records from JSON text and from parsed Json values, then compares them
 * with expected records, error messages or exact output. Small helpers run the typed text reader
 * and the pretty writer. Text goes straight to the record, so a repeated key can be refused, while
 * a Json value has kept only the last one before the record reader sees it. Where a record is
 * written and read again, equality of the two records is the test.
 */
#include "model/quote_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/event_json.h"

namespace vt {
namespace {

JsonResult<Quote> quote_text(std::string_view text) { return json_from_text<Quote>(text); }
JsonResult<Event> event_text(std::string_view text) { return json_from_text<Event>(text); }

std::string pretty(const Quote& q) {
  JsonPrettyWriter w;
  write_quote_json(w, q);
  return w.take();
}

TEST(QuoteJson, EmptyObjectAndShortArrayTakeTheDefaults) {
  auto q = quote_text("{}");
  ASSERT_TRUE(q);
  EXPECT_EQ(*q, Quote{});
  EXPECT_EQ(
      pretty(*q),
      "{\n  \"id\": \"\",\n  \"text\": \"\",\n  \"author\": \"\",\n  \"source_title\": \"\",\n"
      "  \"source_url\": null,\n  \"year\": null,\n  \"tags\": [],\n  \"lang\": \"\",\n"
      "  \"verified\": false,\n  \"origin\": \"\"\n}");
  // The array form fills members by position. Two elements set id and text, and the members after
  // them keep their defaults.
  auto pair = quote_text(R"(["id-1", "Words *here*"])");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->id, "id-1");
  EXPECT_EQ(pair->text, "Words *here*");
  EXPECT_EQ(pair->author, "");
  // Ten elements match the ten members. The final 1 is an eleventh, and the text reader reports it
  // as leftover input rather than as a wrong length.
  auto eleven = quote_text(R"(["", "", "", "", null, null, [], "", false, "", 1])");
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error().message, "trailing characters");
}

TEST(QuoteJson, YearAndTags) {
  auto q = quote_text(R"({"year": -300, "tags": ["a", "a", ""]})");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->year, -300);
  EXPECT_EQ(q->tags, (std::vector<std::string>{"a", "a", ""}));
  EXPECT_NE(pretty(*q).find("\"year\": -300,"), std::string::npos);
  auto back = quote_text(pretty(*q));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *q);
  // 2147483648 is one past the largest 32-bit signed integer. Null is refused for tags and
  // verified, although year and source_url accept it.
  for (const char* bad : {R"({"year": 1.5})", R"({"year": "1999"})", R"({"year": 2147483648})",
                          R"({"tags": null})", R"({"tags": [1]})", R"({"verified": null})"}) {
    EXPECT_FALSE(quote_text(bad)) << bad;
  }
  auto null_year = quote_text(R"({"year": null, "source_url": null})");
  ASSERT_TRUE(null_year);
  EXPECT_EQ(null_year->year, std::nullopt);
}

TEST(QuoteJson, ValueReadersAndBuilders) {
  auto object = quote_from_json_value(Json::parse(R"({"id": "a", "id": "b", "year": 7})"));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->id, "b");
  auto array = quote_from_json_value(Json::parse(R"(["x", "y"])"));
  ASSERT_TRUE(array);
  EXPECT_EQ(array->text, "y");
  auto wrong = quote_from_json_value(Json(nullptr));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().display(), "invalid type: null, expected struct Quote");

  EXPECT_EQ(quotes_to_json_array({}), Json::array());
  std::vector<Quote> three(3);
  // The ids are deliberately out of order, so a builder that sorted by id would put "a" first and
  // fail.
  three[0].id = "c";
  three[1].id = "a";
  three[2].id = "b";
  const Json list = quotes_to_json_array(three);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], "c");
  EXPECT_EQ(list[2]["id"], "b");
  EXPECT_TRUE(list[1]["source_url"].is_null());
  // Ten keys are expected even though source_url and year are unset, because unset members are
  // built as null instead of being left out.
  EXPECT_EQ(quote_to_json(three[0]).size(), 10u);
}

TEST(EventJson, DefaultsFlagsAndEnumerations) {
  auto e = event_text("{}");
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, Event{});
  EXPECT_TRUE(e->show_on_wallpaper);
  // An unknown name and a value of the wrong kind both fall back to the enumeration's default
  // without failing the record.
  auto hidden = event_text(R"({"show_on_wallpaper": false, "kind": "meeting", "recurrence": 2})");
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(hidden->show_on_wallpaper);
  EXPECT_EQ(hidden->kind, EventKind::Goal);
  EXPECT_EQ(hidden->recurrence, Recurrence::None);

  auto full = event_text(R"(["e1", "Trip", "2024-05-01", "2024-05-03", "event", "#0f0",
                             "yearly", true, true, false])");
  ASSERT_TRUE(full) << full.error().display();
  EXPECT_EQ(*full, (Event{"e1", "Trip", "2024-05-01", "2024-05-03", EventKind::Event, "#0f0",
                          Recurrence::Yearly, true, true, false}));
  JsonPrettyWriter w;
  write_event_json(w, *full);
  auto back = event_text(w.take());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *full);

  auto dup = event_text(R"({"title": "a", "title": "b"})");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().message, "duplicate field `title`");
  // The same text passes once it goes through a Json value: only title "b" is left when the record
  // is read.
  auto body = json_value_from_text(R"({"title": "a", "title": "b"})");
  ASSERT_TRUE(body);
  auto last = event_from_json_value(*body);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->title, "b");
  auto wrong = event_from_json_value(Json(5));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().display(), "invalid type: integer `5`, expected struct Event");
  EXPECT_EQ(events_to_json_array({*full})[0]["kind"], "event");
}

}  // namespace
}  // namespace vt
