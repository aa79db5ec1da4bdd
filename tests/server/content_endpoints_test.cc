#include "server/content_endpoints.h"

#include <gtest/gtest.h>

#include "content/quotes/own_quotes.h"
#include "fake_app.h"
#include "model/json_value.h"
#include "model/quote_json.h"
#include "server/api_routes.h"

namespace vt {
namespace {

// Saturday 26 December 2026, noon; weeks start on Monday 21 December.
FixedClock clock_now() { return FixedClock::at_local(2026, 12, 26); }

Json parse(std::string_view text) {
  auto v = json_value_from_text(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Json();
}

struct World {
  FixedClock clock = clock_now();
  FakeApp fake;
  AppAccess app = fake.access(&clock);
  World() { fake.settings.week_start = WeekStart::Mon; }

  ApiReply post(std::string_view path, std::string_view body) {
    return route_api_request(app, path, "", body.empty() ? Json() : parse(body));
  }
  // The reply's JSON text, or "error: " and the error's text.
  std::string answer(std::string_view path, std::string_view body) {
    const ApiReply r = post(path, body);
    return r.kind == ApiReply::Kind::kError ? "error: " + r.error.full() : r.json.dump();
  }
  std::size_t refreshes() {
    return std::count(fake.commands.begin(), fake.commands.end(), WorkerRequest::Refresh);
  }
};

TEST(ContentEndpoints, HideAndFavouriteKeepOneEntryAtTheEnd) {
  World w;
  w.fake.store.hidden = {"x", "a", "x"};
  EXPECT_EQ(w.answer("/api/hide", R"({"id": "b"})"), R"({"ok":true})");
  EXPECT_EQ(w.answer("/api/hide", R"({"id": "x", "on": true})"), R"({"ok":true})");
  EXPECT_EQ(w.fake.store.hidden, (std::vector<std::string>{"a", "b", "x"}));
  w.post("/api/hide", R"({"id": "x", "on": false})");
  EXPECT_EQ(w.fake.store.hidden, (std::vector<std::string>{"a", "b"}));
  w.post("/api/hide", "");  // no body (or one that is not JSON): the empty id, hidden
  EXPECT_EQ(w.fake.store.hidden, (std::vector<std::string>{"a", "b", ""}));

  w.post("/api/favourite", R"({"id": "q1"})");
  w.post("/api/favourite", R"({"id": "q1", "on": "no"})");  // not a flag: on
  EXPECT_EQ(w.fake.store.favourites, (std::vector<std::string>{"q1"}));
  EXPECT_EQ(w.fake.saved_stores.size(), 6u);  // every change saved
  EXPECT_EQ(w.refreshes(), 0u);
}

TEST(ContentEndpoints, OwnQuotes) {
  World w;
  struct Case {
    std::string body;
    std::string error;  // empty: stored
    std::string text, author, lang;
  };
  const Case cases[] = {
      {R"({"text": "  * ** *  "})", "The quote is empty", "", "", ""},
      {R"({"text": ""})", "The quote is empty", "", "", ""},
      {R"({"text": "  *Stay* hungry \n", "author": "  "})", "", "*Stay* hungry", "Me", "en"},
      {R"({"text": "Keep going", "author": " Ann ", "lang": "de", "origin": "seed"})", "",
       "Keep going", " Ann ", "de"},
      {R"({"text": "আমি বাংলায় গান গাই"})", "", "আমি বাংলায় গান গাই", "Me", "bn"},
  };
  for (const Case& c : cases) {
    const ApiReply r = w.post("/api/quote", c.body);
    if (!c.error.empty()) {
      EXPECT_EQ(r.error.full(), c.error) << c.body;
      continue;
    }
    ASSERT_EQ(r.kind, ApiReply::Kind::kJson) << c.body << ": " << r.error.full();
    const Json& q = r.json["quote"];
    EXPECT_EQ(q["text"], c.text) << c.body;
    EXPECT_EQ(q["author"], c.author) << c.body;
    EXPECT_EQ(q["lang"], c.lang) << c.body;
    EXPECT_EQ(q["origin"], "mine") << c.body;
    // The id of the trimmed text, as an import of the same text gives it.
    EXPECT_EQ(q["id"], own_quote_id(c.text)) << c.body;
    EXPECT_EQ(quote_to_json(w.fake.store.quotes.back()), q) << c.body;
  }
  ASSERT_EQ(w.fake.store.quotes.size(), 3u);

  // The same new text again replaces the quote in place.
  w.post("/api/quote", R"({"text": "*Stay* hungry", "author": "Steve"})");
  ASSERT_EQ(w.fake.store.quotes.size(), 3u);
  EXPECT_EQ(w.fake.store.quotes[0].author, "Steve");

  EXPECT_NE(w.answer("/api/quote", "null").find("struct Quote"), std::string::npos);
  EXPECT_NE(w.answer("/api/quote", R"({"text": 5})"), "");
  EXPECT_EQ(w.fake.store.quotes.size(), 3u);

  w.fake.store.favourites = {w.fake.store.quotes[1].id};
  w.fake.store.quotes.push_back(w.fake.store.quotes[1]);
  EXPECT_EQ(w.answer("/api/quote/delete", R"({"id": ")" + w.fake.store.quotes[1].id + "\"}"),
            R"({"ok":true})");
  EXPECT_EQ(w.fake.store.quotes.size(), 2u);      // both copies gone
  EXPECT_EQ(w.fake.store.favourites.size(), 1u);  // the lists are left alone
  EXPECT_EQ(w.refreshes(), 0u);
}

TEST(ContentEndpoints, Events) {
  World w;
  const std::string bad[] = {
      R"({"title": "   ", "date": "2026-12-30"})",
      R"({"title": "Launch", "date": "2026-13-01"})",
      R"({"title": "Launch"})",
  };
  for (const std::string& body : bad)
    EXPECT_EQ(w.answer("/api/event", body), "error: An event needs a title and a date") << body;
  EXPECT_NE(w.answer("/api/event", "[1]").find("error: "), std::string::npos);
  EXPECT_TRUE(w.fake.store.events.empty());
  EXPECT_EQ(w.refreshes(), 0u);

  // Blanks around a valid date are accepted and kept; the events stay sorted by date text.
  ApiReply r = w.post("/api/event", R"({"title": "Trip", "date": "2027-02-01", "focus": true})");
  EXPECT_EQ(r.json["event"]["id"], "ev-" + std::to_string(w.clock.unix_ms()) + "-0");
  r = w.post("/api/event", R"({"title": "Launch", "date": " 2026-12-30 "})");
  EXPECT_EQ(r.json["event"]["date"], " 2026-12-30 ");
  // Same millisecond: the count part tells them apart.
  EXPECT_EQ(r.json["event"]["id"], "ev-" + std::to_string(w.clock.unix_ms()) + "-1");
  w.post("/api/event", R"({"title": "Review", "date": "2027-01-10"})");
  auto titles = [&] {
    std::vector<std::string> out;
    for (const Event& e : w.fake.store.events) out.push_back(e.title + (e.focus ? "*" : ""));
    return out;
  };
  // As text, so the date with a blank before it comes first.
  EXPECT_EQ(titles(), (std::vector<std::string>{"Launch", "Review", "Trip*"}));

  // A new focus event takes the focus from all others; without focus the others keep theirs.
  w.post("/api/event", R"({"title": "Exam", "date": "2027-01-05", "focus": true})");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Launch", "Exam*", "Review", "Trip"}));

  // Replacing by id in place, then deleting every event with the id.
  const std::string review = w.fake.store.events[2].id;
  w.post("/api/event", R"({"id": ")" + review + R"(", "title": "Review 2", "date": "2027-01-11"})");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Launch", "Exam*", "Review 2", "Trip"}));
  EXPECT_EQ(w.answer("/api/event/delete", R"({"id": ")" + review + "\"}"), R"({"ok":true})");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Launch", "Exam*", "Trip"}));
  EXPECT_EQ(w.refreshes(), 6u);  // every change and the delete
}

TEST(ContentEndpoints, NewEventNeverTakesAnotherEventsId) {
  std::vector<Event> events(2);
  events[0].id = "ev-7-2";
  events[1].id = "ev-7-3";
  EXPECT_EQ(new_event_id(events, 7), "ev-7-4");
  EXPECT_EQ(new_event_id(events, 8), "ev-8-2");

  // Through the endpoint: after a delete the count falls back onto a live event's id.
  World w;
  w.post("/api/event", R"({"title": "A", "date": "2027-01-01"})");
  w.post("/api/event", R"({"title": "B", "date": "2027-01-02"})");
  w.post("/api/event/delete", R"({"id": ")" + w.fake.store.events[0].id + "\"}");
  w.post("/api/event", R"({"title": "C", "date": "2027-01-03"})");
  ASSERT_EQ(w.fake.store.events.size(), 2u);
  EXPECT_EQ(w.fake.store.events[0].title, "B");
  EXPECT_EQ(w.fake.store.events[1].id, "ev-" + std::to_string(w.clock.unix_ms()) + "-2");
}

TEST(ContentEndpoints, Import) {
  World w;
  EXPECT_EQ(w.answer("/api/import", R"({"name": "quotes.pdf", "text": "x"})"),
            "error: Unsupported file type .pdf: use .txt, .csv or .json");
  const std::string file = R"({"name": "mine.txt", "text": "First line\nSecond line\n"})";
  EXPECT_EQ(w.answer("/api/import", file), R"({"added":2,"ok":true})");
  EXPECT_EQ(w.answer("/api/import", file), R"({"added":0,"ok":true})");
  // Without a name the text is read as lines.
  EXPECT_EQ(w.answer("/api/import", R"({"text": "Third line"})"), R"({"added":1,"ok":true})");
  EXPECT_EQ(w.fake.store.quotes.size(), 3u);
  EXPECT_EQ(w.refreshes(), 0u);
}

TEST(ContentEndpoints, FailedSaveKeepsTheChangeAndWarns) {
  World w;
  w.fake.store_save_fails = true;
  const ApiReply r = w.post("/api/hide", R"({"id": "q"})");
  ASSERT_EQ(r.kind, ApiReply::Kind::kJson);
  EXPECT_EQ(r.json, parse(R"({"ok": true, "warning": "save store: disk full"})"));
  EXPECT_EQ(w.fake.store.hidden, (std::vector<std::string>{"q"}));
  EXPECT_EQ(w.fake.log, (std::vector<std::string>{"save store: disk full"}));
  const ApiReply q = w.post("/api/quote", R"({"text": "Kept in memory"})");
  EXPECT_EQ(q.json["warning"], "save store: disk full");
  EXPECT_EQ(q.json["quote"]["text"], "Kept in memory");
}

TEST(ContentEndpoints, ResolutionMessagesAndCounts) {
  World w;
  struct Case {
    std::string path, body, want;  // want: a member of the reply's line, or "error: ..."
  };
  const std::string week = R"("period": "week", "start": "2026-12-22")";
  const Case cases[] = {
      {"/api/resolution", R"({"title": "Run"})", "error: Year, month or week?"},
      {"/api/resolution", R"({"period": "week", "title": "Run"})",
       "error: A resolution needs its period"},
      {"/api/resolution", "{" + week + R"(, "title": "   "})",
       "error: A resolution needs a few words"},
      {"/api/resolution", "{" + week + R"(, "title": "Run", "target": 3})", "start=\"2026-12-21\""},
      {"/api/resolution", "{" + week + R"(, "title": "Read"})", "order=1"},
      {"/api/resolution/count", R"({"id": "R0", "count": 12000})",
       "count=3"},  // the target caps it
      {"/api/resolution/count", R"({"id": "R0", "count": -3})", "count=0"},
      {"/api/resolution/count", R"({"id": "R0", "count": 2.5})", "count=0"},
      {"/api/resolution/count", R"({"id": "R1", "count": 2})",
       "error: This resolution has no count"},
      {"/api/resolution/tick", R"({"id": "R0"})", "done=true"},
      {"/api/resolution/tick", R"({"id": "R0", "on": false})", "count=2"},
      {"/api/resolution/tick", R"({"id": "nope"})", "error: That resolution is gone"},
      {"/api/resolution", R"({"id": "nope", "title": "x"})", "error: That resolution is gone"},
      {"/api/resolution/reorder", R"({"ids": []})", "error: That resolution is gone"},
      {"/api/resolution/reorder", R"({"ids": ["R1", 5, "R0"]})", "title=\"Read\""},
      {"/api/resolutions", R"({"period": "day"})", "error: Year, month or week?"},
      {"/api/resolutions/history", R"({})", "error: Year, month or week?"},
      {"/api/resolutionx", R"({})", "error: unknown endpoint /api/resolutionx"},
  };
  std::vector<std::string> ids;  // R0, R1: the lines as they are added
  for (const Case& c : cases) {
    std::string body = c.body;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::string name = "\"R" + std::to_string(i) + "\"";
      for (std::size_t at; (at = body.find(name)) != std::string::npos;)
        body.replace(at, name.size(), "\"" + ids[i] + "\"");
    }
    const ApiReply r = w.post(c.path, body);
    if (c.want.starts_with("error: ")) {
      EXPECT_EQ(r.error.full(), c.want.substr(7)) << c.path << " " << body;
      continue;
    }
    ASSERT_EQ(r.kind, ApiReply::Kind::kJson) << c.path << " " << body << ": " << r.error.full();
    const Json& line = r.json["line"];
    if (c.path == "/api/resolution" && line["id"].is_string() &&
        std::find(ids.begin(), ids.end(), line["id"]) == ids.end())
      ids.push_back(line["id"]);
    const std::size_t eq = c.want.find('=');
    EXPECT_EQ(line[c.want.substr(0, eq)].dump(), c.want.substr(eq + 1)) << c.path << " " << body;
    EXPECT_EQ(r.json["view"]["limit"], 7) << c.path;
    EXPECT_EQ(r.json["view"]["period"]["start"], "2026-12-21") << c.path;
  }
  // Every path of the family opened the periods first, the unknown one too.
  EXPECT_FALSE(w.fake.store.resolutions_turned.empty());

  // A full week: the eighth line is refused.
  for (int i = 2; i < 7; ++i)
    w.post("/api/resolution", "{" + week + R"(, "title": "Line )" + std::to_string(i) + "\"}");
  EXPECT_EQ(w.answer("/api/resolution", "{" + week + R"(, "title": "One more"})"),
            "error: 7 is the limit for a week, so the list stays a list");

  // A delete answers the line and its view; a second one of the same id answers ok.
  const ApiReply first = w.post("/api/resolution/delete", R"({"id": ")" + ids[1] + "\"}");
  EXPECT_EQ(first.json["line"]["title"], "Read");
  EXPECT_EQ(first.json["view"]["lines"].size(), 6u);
  EXPECT_EQ(w.answer("/api/resolution/delete", R"({"id": ")" + ids[1] + "\"}"), R"({"ok":true})");

  // One period's view, today's when the start does not read; the past periods.
  const ApiReply view = w.post("/api/resolutions", R"({"period": " week ", "start": "soon"})");
  EXPECT_EQ(view.json["period"]["start"], "2026-12-21");
  EXPECT_EQ(view.json["lines"].size(), 6u);
  EXPECT_EQ(w.post("/api/resolutions", R"({"period": "week", "start": "2026-12-15"})")
                .json["period"]["start"],
            "2026-12-14");
  EXPECT_TRUE(
      w.post("/api/resolutions/history", R"({"period": "month"})").json["history"].is_array());
}

TEST(ContentEndpoints, ResolutionRefreshOnlyForTheCurrentPeriod) {
  World w;
  const std::string last_week =
      w.post("/api/resolution", R"({"period": "week", "start": "2026-12-14", "title": "Old"})")
          .json["line"]["id"];
  const std::string this_week =
      w.post("/api/resolution", R"({"period": "week", "start": "2026-12-26", "title": "New"})")
          .json["line"]["id"];
  EXPECT_EQ(w.refreshes(), 1u);  // the addition to this week only

  const ApiReply old = w.post("/api/resolution/tick", R"({"id": ")" + last_week + "\"}");
  EXPECT_EQ(old.json["view"]["period"]["start"], "2026-12-14");
  EXPECT_EQ(old.json["view"]["period"]["when"], "past");
  EXPECT_EQ(w.refreshes(), 1u);
  w.post("/api/resolution/tick", R"({"id": ")" + this_week + "\"}");
  EXPECT_EQ(w.refreshes(), 2u);

  // Resolutions off: the wallpaper shows none, so nothing to redraw.
  w.fake.settings.resolutions.enabled = false;
  w.post("/api/resolution/tick", R"({"id": ")" + this_week + "\"}");
  EXPECT_EQ(w.refreshes(), 2u);
}

}  // namespace
}  // namespace vt
