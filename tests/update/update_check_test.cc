/*
 * Drives the update check end to end: a loopback HTTPS server serves a feed, the check runs
 * against it, and the tests compare the returned result, the log lines, the notices and the state
 * file. The base fixture gives each test its own folder, and the checks within a test share one
 * state file there, so the order of calls matters: each check sees what the one before it stored.
 * Time comes from a field of the fixture, which the loop tests advance through a sleep hook, so
 * days of waiting pass at once.
 */
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "update/update_thread.h"
#include "update_fixture.h"

namespace vt::test {
namespace {

using Mode = TlsTestServer::Mode;

// A fixed time in seconds, so that the stored check times can be compared exactly.
constexpr std::int64_t kNow = 1'800'000'000;

// Serialising through Json escapes control characters, so a version with a line break in it still
// makes a valid feed, and the check gets the raw break after parsing. The notes and the size are
// the same in every feed.
std::string feed_text(std::string_view version, std::string_view url) {
  return Json{{"version", version}, {"url", url}, {"notes", Json::array({"a"})}, {"size", 5}}
      .dump();
}

// Binary mode keeps the bytes as written, so the exact comparison of the state file also covers
// its line ends. A file that can't be opened gives an empty string.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Turns the outside effects of a check into fields a test can read. The hooks made here capture
// the fixture, so an environment must not be used after its test ends.
class UpdateCheckTest : public UpdateTest {
 protected:
  // Every environment of a test names the same state file, which is how one check remembers
  // another. The "local" folder isn't made here; the first write of the state creates it. The
  // clock hook reads the field at each call, so a test may move the time after building the
  // environment.
  UpdateEnv env(const std::string& host) {
    UpdateEnv e;
    e.feed = endpoint(host);
    e.state_file = dir_ / "local" / "update.json";
    e.now_seconds = [this] { return now_; };
    e.log = [this](std::string_view line) { log_.emplace_back(line); };
    e.show_balloon = [this](std::string_view title, std::string_view text) {
      balloons_.push_back(std::string(title) + " | " + std::string(text));
    };
    return e;
  }

  // One check against a server that answers with this feed text.
  UpdateCheckResult check_feed(const std::string& body, bool from_page = false) {
    // The server is a local so that it outlives the check in the return statement and stops right
    // after it. Each call therefore talks to a new server, while the state file carries over.
    TlsTestServer server(test_pki().server, Mode::Answer, http_answer(200, "OK", body));
    return check_for_update(from_page, env(server.host()));
  }

  std::int64_t now_ = kNow;
  std::vector<std::string> log_;
  std::vector<std::string> balloons_;
};

// Covers both what is accepted and how versions are ordered. One lowercase "v" may follow leading
// white space, and leading zeros are dropped, so "007.08.09" gives 7, 8, 9. Nine digits in a
// number pass and ten are refused.
TEST(ParseVersion, ThreeNumbersAndNothingElse) {
  struct Case {
    std::string_view text;
    std::optional<ParsedVersion> want;
  };
  const Case cases[] = {
      {"0.3.0", ParsedVersion{0, 3, 0}},
      {"v0.3.0", ParsedVersion{0, 3, 0}},
      {" \t0.3.0\n", ParsedVersion{0, 3, 0}},
      {"\xE3\x80\x80v1.2.3", ParsedVersion{1, 2, 3}},  // ideographic space is white space
      {"999999999.0.7", ParsedVersion{999999999, 0, 7}},
      {"007.08.09", ParsedVersion{7, 8, 9}},
      {"V0.3.0", std::nullopt},
      {"vv0.3.0", std::nullopt},
      {"0.4", std::nullopt},
      {"0.4.0.1", std::nullopt},
      {"0..4", std::nullopt},
      {"0.4.", std::nullopt},
      {"+1.2.3", std::nullopt},
      {"-1.2.3", std::nullopt},
      {"1. 2.3", std::nullopt},
      {"1.2.3-beta", std::nullopt},
      {"1234567890.0.0", std::nullopt},
      {"", std::nullopt},
      {"\xD9\xA1.2.3", std::nullopt},  // an Arabic-Indic digit is no ASCII digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_version(c.text), c.want) << c.text;
  }
  // The parts compare as numbers from left to right: 3 is below 10, although as text "0.10.0"
  // would sort before "0.3.0".
  EXPECT_LT(*parse_version("0.3.0"), *parse_version("0.10.0"));
  EXPECT_LT(*parse_version("0.3.9"), *parse_version("0.4.0"));
  EXPECT_LT(*parse_version("0.9.9"), *parse_version("1.0.0"));
}

// The running version is 0.3.0 in the expected messages. An older or equal feed version counts as
// current, and its url is then not held against it, as the 0.2.11 case shows. For a newer one the
// url must be https with the right host: letter case doesn't matter and a subdomain passes, but
// the name as a mere prefix of another host, or in the path, doesn't.
TEST_F(UpdateCheckTest, OutcomesOfFeeds) {
  // All three fields start out different from what a successful check leaves, so a field that is
  // wrongly kept or wrongly cleared shows up.
  const State before{100, std::string("0.9.0"), "0.9.0"};
  // An error leaves both versions alone and only moves the check time, to six days ago (6 * 86400
  // = 518400). With a week between checks, that makes the next one due in a day.
  const State after_error{kNow - 518400, std::string("0.9.0"), "0.9.0"};
  struct Case {
    std::string body;
    UpdateOutcome outcome;
    std::string message;
    State state;
  };
  const Case cases[] = {
      {feed_text("v0.3.0", ""), UpdateOutcome::Current, "update: 0.3.0 is the newest (feed v0.3.0)",
       State{kNow, std::nullopt, "0.9.0"}},
      {feed_text(" 0.3.0 ", ""), UpdateOutcome::Current,
       "update: 0.3.0 is the newest (feed  0.3.0 )", State{kNow, std::nullopt, "0.9.0"}},
      {feed_text("0.2.11", "http://elsewhere"), UpdateOutcome::Current,
       "update: 0.3.0 is the newest (feed 0.2.11)", State{kNow, std::nullopt, "0.9.0"}},
      {feed_text("0.10.0", "https://download.vistane.app/v0.10.0/setup.exe"), UpdateOutcome::Newer,
       "update: 0.10.0 is out", State{kNow, std::string("0.10.0"), "0.10.0"}},
      {feed_text("0.4.0", "https://VISTANE.APP?from=feed"), UpdateOutcome::Newer,
       "update: 0.4.0 is out", State{kNow, std::string("0.4.0"), "0.4.0"}},
      {feed_text("0.4", ""), UpdateOutcome::Error, "update: no check: bad version \"0.4\"",
       after_error},
      {feed_text("0.4.0.1", ""), UpdateOutcome::Error, "update: no check: bad version \"0.4.0.1\"",
       after_error},
      {feed_text("0.4.0", "http://vistane.app/get"), UpdateOutcome::Error,
       "update: no check: url off vistane.app: http://vistane.app/get", after_error},
      {feed_text("0.4.0", "https://vistane.app.example.net/get"), UpdateOutcome::Error,
       "update: no check: url off vistane.app: https://vistane.app.example.net/get", after_error},
      {feed_text("0.4.0", "https://example.net/vistane.app"), UpdateOutcome::Error,
       "update: no check: url off vistane.app: https://example.net/vistane.app", after_error},
      {R"({"version": "0.4.0", "version": "0.5.0"})", UpdateOutcome::Error,
       "update: no check: bad feed: duplicate field `version` at line 1 column 31", after_error},
      {R"({"size": -1})", UpdateOutcome::Error,
       "update: no check: bad feed: invalid value: integer `-1`, expected u64 at line 1 column 11",
       after_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Written anew for each case, since the check before it has overwritten the file.
    ASSERT_TRUE(write_update_state(dir_ / "local" / "update.json", before));
    log_.clear();
    const UpdateCheckResult r = check_feed(c.body);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.message, c.message);
    // Exactly one line per check, the same text as the result's message. The loop tests rely on
    // this when they count checks by log lines.
    EXPECT_EQ(log_, std::vector<std::string>{c.message});
    EXPECT_EQ(read_update_state(dir_ / "local" / "update.json"), c.state);
    EXPECT_EQ(r.version.has_value(), c.outcome != UpdateOutcome::Error);
  }
}

TEST_F(UpdateCheckTest, FailuresOfTheFetchAreRememberedSixDaysBack) {
  // Nothing listens on this port, so the connection is refused at once instead of running into the
  // timeout.
  UpdateEnv e = env("127.0.0.1:" + std::to_string(closed_loopback_port()));
  const UpdateCheckResult r = check_for_update(false, e);
  EXPECT_EQ(r.outcome, UpdateOutcome::Error);
  EXPECT_EQ(r.message, "update: no check: connect failed (7)");
  // There was no state file before, so the failed check creates one, with both versions still
  // empty.
  EXPECT_EQ(read_update_state(e.state_file), (State{kNow - 518400, std::nullopt, ""}));
  {
    TlsTestServer server(test_pki().server, Mode::Answer, http_answer(404, "Not Found", "gone"));
    EXPECT_EQ(check_for_update(false, env(server.host())).message, "update: no check: HTTP 404");
  }
  EXPECT_TRUE(balloons_.empty());
}

// What decides is the stored "notified" version: a notice appears only if the feed's version
// differs from it, and the file keeps it from one check to the next.
TEST_F(UpdateCheckTest, NoticeOnlyTheFirstTimeTheBackgroundCheckSeesAVersion) {
  const std::string v4 = feed_text("0.4.0", "https://vistane.app/get");
  EXPECT_EQ(check_feed(v4).balloon_version, "0.4.0");
  EXPECT_EQ(check_feed(v4).balloon_version, std::nullopt);
  EXPECT_EQ(balloons_, std::vector<std::string>{
                           "Vistane 0.4.0 is out | Click here to get it from vistane.app."});

  // Found by the page first: the page never shows a notice, and the later background check
  // finds it already told.
  const std::string v5 = feed_text("0.5.0", "https://vistane.app/get");
  EXPECT_EQ(check_feed(v5, true).balloon_version, std::nullopt);
  EXPECT_EQ(check_feed(v5).balloon_version, std::nullopt);
  EXPECT_EQ(balloons_.size(), 1u);
  // A failure in between changes neither.
  check_feed("not json");
  // The page's check stored 0.5.0 here although it showed nothing, and the failed check left it in
  // place.
  EXPECT_EQ(read_update_state(dir_ / "local" / "update.json").notified, "0.5.0");
  EXPECT_EQ(check_feed(feed_text("0.6.0", "https://vistane.app/get")).balloon_version, "0.6.0");
}

TEST_F(UpdateCheckTest, ControlCharactersOfTheFeedNeverReachLogNoticeOrLabel) {
  // A line break inside the version: refused, and the log line shows it escaped.
  const UpdateCheckResult r =
      check_feed(feed_text("0.4.0\r\nFAKE 12:00 injected line", "https://vistane.app/"));
  EXPECT_EQ(r.message, R"(update: no check: bad version "0.4.0\r\nFAKE 12:00 injected line")");
  // Line breaks at the end are trimmed for the comparison, so this one is newer as it stands.
  const UpdateCheckResult newer = check_feed(feed_text("0.4.0\n\t", "https://vistane.app/"));
  EXPECT_EQ(newer.outcome, UpdateOutcome::Newer);
  // The line break and the tab each become one blank, and the message's own blank follows, which
  // makes three before "is".
  EXPECT_EQ(newer.message, "update: 0.4.0   is out");
  EXPECT_EQ(balloons_.back(), "Vistane 0.4.0   is out | Click here to get it from vistane.app.");
  EXPECT_EQ(update_available_version(dir_ / "local" / "update.json"), "0.4.0  ");
  // What the file holds is the feed's text, escaped by the writer.
  EXPECT_NE(slurp(dir_ / "local" / "update.json").find(R"("available": "0.4.0\n\t")"),
            std::string::npos);

  const UpdateCheckResult bad = check_feed(feed_text("1.0\x1b[31m\n", ""));
  EXPECT_EQ(bad.message, R"(update: no check: bad version "1.0\u{1b}[31m\n")");
  // The url is shown with blanks, where a bad version is shown with escapes. CR and LF give two
  // blanks; the bytes C2 85 are one character, the control U+0085, and give a single one.
  const UpdateCheckResult url = check_feed(feed_text("0.4.0", "http://a\r\nb\xC2\x85"));
  EXPECT_EQ(url.message, "update: no check: url off vistane.app: http://a  b ");
  for (const std::string& line : log_) {
    // The bytes are read as unsigned: where char is signed, a UTF-8 byte of 0x80 or more would be
    // negative and fail the comparison.
    for (unsigned char ch : line) EXPECT_GE(ch, 0x20) << line;
  }
}

TEST_F(UpdateCheckTest, PageReplyAndTheRememberedVersion) {
  {
    TlsTestServer server(test_pki().server, Mode::Answer,
                         http_answer(200, "OK", feed_text("0.4.0", "https://vistane.app/")));
    EXPECT_EQ(
        check_updates_now(env(server.host())),
        (Json{{"ok", true}, {"result", "newer"}, {"version", "0.4.0"}, {"available", "0.4.0"}}));
  }
  EXPECT_TRUE(balloons_.empty());
  // The failed check has no version of its own to report, but "available" still comes from the
  // state the first check stored. "ok" stays true, as the failure is told by "result".
  const Json failed = check_updates_now(env("127.0.0.1:" + std::to_string(closed_loopback_port())));
  EXPECT_EQ(
      failed,
      (Json{{"ok", true}, {"result", "error"}, {"version", nullptr}, {"available", "0.4.0"}}));
}

TEST_F(UpdateCheckTest, StateFileReadingAndWriting) {
  const auto file = dir_ / "update.json";
  struct Case {
    std::optional<std::string> text;  // none: no file
    State state;
    std::optional<std::string> available;
  };
  // Text that is cut off or has a field of the wrong type gives the empty state as a whole, not
  // the fields that could be read; missing fields take their defaults and unknown ones are
  // ignored. The stored version is offered only if it parses and is newer than the running one, so
  // "0.2.0", "0.3.0" and "0.4" are read back but not offered.
  const Case cases[] = {
      {std::nullopt, State{}, std::nullopt},
      {R"({"last_check": 17, "avail)", State{}, std::nullopt},  // cut off
      {"", State{}, std::nullopt},
      {R"({"last_check": "17"})", State{}, std::nullopt},
      {R"({"last_check": 17, "available": "0.4.0", "notified": "0.4.0", "x": [1]})",
       State{17, std::string("0.4.0"), "0.4.0"}, "0.4.0"},
      {R"([17, "0.3.0"])", State{17, std::string("0.3.0"), ""}, std::nullopt},  // the same
      {R"({"available": "0.2.0"})", State{0, std::string("0.2.0"), ""}, std::nullopt},
      {R"({"available": "0.4"})", State{0, std::string("0.4"), ""}, std::nullopt},
      {R"({"available": null, "notified": "0.4.0"})", State{0, std::nullopt, "0.4.0"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(no file)"));
    std::filesystem::remove(file);
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the read below.
    if (c.text) std::ofstream(file, std::ios::binary) << *c.text;
    EXPECT_EQ(read_update_state(file), c.state);
    EXPECT_EQ(update_available_version(file), c.available);
  }
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);  // a folder in its place reads as empty too
  EXPECT_EQ(read_update_state(file), State{});
  std::filesystem::remove(file);

  // The folder "new" doesn't exist yet, so this also shows that writing creates it.
  ASSERT_TRUE(write_update_state(dir_ / "new" / "update.json", State{-5, std::nullopt, "a\"b"}));
  EXPECT_EQ(slurp(dir_ / "new" / "update.json"),
            "{\n  \"last_check\": -5,\n  \"available\": null,\n  \"notified\": \"a\\\"b\"\n}");
  // The state file is the only entry: the write leaves no helper file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "new"), {}), 1);
}

// The background loop over a scripted clock: each sleep moves the clock on.
class UpdateLoopTest : public UpdateCheckTest {
 protected:
  // Runs the loop until the clock passes `until`; gives the times at which checks ran.
  std::vector<std::int64_t> run_loop(std::int64_t until, const State& start,
                                     std::optional<bool> check_updates = true) {
    // Every check of the loop fails quickly on the closed port, yet still stores its state, so the
    // loop's timing runs on real stored times.
    UpdateEnv e = env("127.0.0.1:" + std::to_string(closed_loopback_port()));
    EXPECT_TRUE(write_update_state(e.state_file, start));
    std::vector<std::int64_t> checks;
    // Replaces the fixture's log hook: one line per check, so the clock's reading at each line is
    // the time of that check.
    e.log = [&](std::string_view) { checks.push_back(now_); };
    UpdateLoopHooks hooks;
    hooks.copy_settings = [&]() -> std::optional<Settings> {
      // Asks whether there is a value at all, not whether it is true; a false inside still yields
      // settings, with the check switched off.
      if (!check_updates) return std::nullopt;
      Settings s;
      s.check_updates = *check_updates;
      return s;
    };
    // Returning false ends the loop. The clock has then already passed the limit, so a test that
    // runs the loop again must set it back first.
    hooks.sleep = [&](std::int64_t seconds) {
      now_ += seconds;
      return now_ <= until;
    };
    update_check_loop(e, hooks);
    return checks;
  }
};

TEST_F(UpdateLoopTest, ChecksWhenDueAndRetriesADayAfterAFailure) {
  const std::int64_t t0 = kNow;
  // Never checked: the first check two minutes after start; it fails, so the next one comes at
  // the first hourly wake-up a day later, and so on.
  auto checks = run_loop(t0 + 3 * 86400 + 200, State{});
  // The fourth check falls at 120 + 3 * 86400 = 259320 seconds and the run ends at 259400, so it
  // fits only if no retry slips to a later hourly wake-up.
  ASSERT_EQ(checks.size(), 4u);
  EXPECT_EQ(checks[0], t0 + 120);
  for (std::size_t i = 1; i < checks.size(); ++i) {
    EXPECT_GE(checks[i] - checks[i - 1], 86400);
    EXPECT_LT(checks[i] - checks[i - 1], 86400 + 3600);
  }
}

TEST_F(UpdateLoopTest, WhenNoCheckIsDue) {
  // In the first case below the run ends 6 days and 1 hour after the last check, 522000 seconds,
  // still short of the 604800 of a week.
  const std::int64_t t0 = kNow;
  // Checked an hour ago: nothing for almost a week.
  EXPECT_TRUE(run_loop(t0 + 6 * 86400, State{t0 - 3600, std::nullopt, ""}).empty());
  // A last check in the future (the clock was set back) is due at the first wake-up.
  now_ = t0;
  EXPECT_EQ(run_loop(t0 + 200, State{t0 + 86400, std::nullopt, ""}),
            std::vector<std::int64_t>{t0 + 120});
  // The setting off, or no application state yet: no check at all.
  now_ = t0;
  EXPECT_TRUE(run_loop(t0 + 86400, State{}, false).empty());
  now_ = t0;
  EXPECT_TRUE(run_loop(t0 + 86400, State{}, std::nullopt).empty());
}

}  // namespace
}  // namespace vt::test
