/*
 * Calls route_api_request directly, with no server or socket, and checks which reply each path and
 * body gives. Recorder supplies an AppAccess whose callbacks note what the router asked for, so a
 * test can check both the answer and its side effect. Replies are compared as text, through
 * error_text for failures and the dumped JSON for successes. Further tests cover the helpers that
 * read members out of a request body, and the folder picker, which is run as a real child program
 * found through PATH.
 */
#include "server/api_routes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/json_value.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The callbacks from access() capture this Recorder by pointer, so it must outlive the AppAccess
// and must not be moved while that is in use. Callbacks left unset here stay empty, which the "not
// in this build" cases rely on.
struct Recorder {
  std::vector<WorkerRequest> commands;
  std::vector<std::string> pages;
  AppAccess access() {
    AppAccess a;
    a.send_worker_command = [this](WorkerRequest c) { commands.push_back(c); };
    a.open_web_page = [this](std::string_view page) { pages.emplace_back(page); };
    a.run_doctor = [] { return std::vector<std::string>{"Vistane 0.3.0 doctor", "PASS x"}; };
    a.check_updates_now = [] { return Json{{"ok", true}, {"result", "error"}}; };
    return a;
  }
};

// Dereferences the parse result without a check, so the text given must be valid JSON.
Json parse(std::string_view text) { return *json_value_from_text(text); }

// A success is turned into marked text instead of an empty string, so a test expecting an error
// fails with the JSON that came back.
std::string error_text(const ApiReply& r) {
  return r.kind == ApiReply::Kind::kError ? r.error.full() : "<no error: " + r.json.dump() + ">";
}

TEST(ApiRoutes, DispatchesWholePathsOnly) {
  Recorder rec;
  AppAccess app = rec.access();
  struct Case {
    std::string_view path;
    std::string want;  // the JSON text of a success, or "error: " and its text
  };
  // The order of the next, prev and restore rows matters, because the recorded commands are
  // compared in sequence after the loop.
  const Case cases[] = {
      {"/api/ping", R"({"ok":true})"},
      {"/api/next", R"({"ok":true})"},
      {"/api/prev", R"({"ok":true})"},
      {"/api/restore", R"({"ok":true})"},
      {"/api/", "error: unknown endpoint /api/"},
      {"/api/screensaver", "error: unknown endpoint /api/screensaver"},
      {"/api/next/", "error: unknown endpoint /api/next/"},
      {"/API/next", "error: unknown endpoint /API/next"},
      {"/api/pin", "error: unknown endpoint /api/pin"},
      {"/api/pingg", "error: unknown endpoint /api/pingg"},
      {"/api/resolution/other", "error: unknown endpoint /api/resolution/other"},
      {"/api/%70ing", "error: unknown endpoint /api/%70ing"},
      // The report's lines joined by single line feeds, nothing after the last.
      {"/api/doctor", R"({"text":"Vistane 0.3.0 doctor\nPASS x"})"},
      {"/api/update/check", R"({"ok":true,"result":"error"})"},
      // Parts of the program that are not in this build say so, never a pretend success.
      {"/api/preview", "error: /api/preview is not in this build"},  // no fonts given
      {"/api/resolutions/history", "error: /api/resolutions/history is not in this build"},
  };
  for (const Case& c : cases) {
    const ApiReply r = route_api_request(app, c.path, "", Json());
    if (c.want.starts_with("error: ")) {
      // The prefix "error: " is 7 characters long, so substr(7) leaves just the error's own text.
      EXPECT_EQ(error_text(r), c.want.substr(7)) << c.path;
    } else {
      ASSERT_EQ(r.kind, ApiReply::Kind::kJson) << c.path;
      EXPECT_EQ(r.json.dump(), c.want) << c.path;
    }
  }
  // The exact list also proves that near misses such as /api/next/ and /API/next sent no command.
  EXPECT_EQ(rec.commands, (std::vector<WorkerRequest>{WorkerRequest::Next, WorkerRequest::Prev,
                                                      WorkerRequest::Restore}));
  // With no callbacks at all, even a known path answers with an error instead of calling an empty
  // function.
  AppAccess bare;
  EXPECT_EQ(error_text(route_api_request(bare, "/api/doctor", "", Json())),
            "/api/doctor is not in this build");
}

// A run started, none started because one is going on, and a start that failed.
TEST(ApiRoutes, SaverTestSaysWhetherARunStarted) {
  std::vector<Result<bool>> answers = {true, false, fail("no such program")};
  AppAccess app;
  EXPECT_EQ(error_text(route_api_request(app, "/api/screensaver/test", "", Json())),
            "/api/screensaver/test is not in this build");
  // Each request takes the next answer, so the three ask() calls must stay in the order of the
  // list, and a fourth would need another entry.
  std::size_t calls = 0;
  app.start_saver_test = [&] { return answers[calls++]; };
  auto ask = [&] { return route_api_request(app, "/api/screensaver/test", "", Json()); };
  EXPECT_EQ(ask().json.dump(), R"({"ok":true,"started":true})");
  EXPECT_EQ(ask().json.dump(), R"({"ok":true,"started":false})");
  EXPECT_EQ(error_text(ask()), "no such program");
}

TEST(ApiRoutes, OpenTakesOnlyTheFourLinks) {
  Recorder rec;
  AppAccess app = rec.access();
  struct Case {
    std::string body;
    std::string error;  // empty: ok
  };
  // A link that is missing or not text is reported as an empty name, hence the messages that end
  // in a blank. Extra members such as "x" are ignored.
  const Case cases[] = {
      {R"({"link": "home"})", ""},
      {R"({"link": "download", "x": 1})", ""},
      {R"({"link": "Home"})", "unknown link Home"},
      {R"({"link": 5})", "unknown link "},
      {R"({})", "unknown link "},
      {"null", "unknown link "},
      {R"(["home"])", "unknown link "},
  };
  for (const Case& c : cases) {
    const ApiReply r = route_api_request(app, "/api/open", "", parse(c.body));
    if (c.error.empty()) {
      EXPECT_EQ(r.kind, ApiReply::Kind::kJson) << c.body;
    } else {
      EXPECT_EQ(error_text(r), c.error) << c.body;
    }
  }
  // Pages are recorded in request order, and the refused links never reached open_web_page.
  EXPECT_EQ(rec.pages, (std::vector<std::string>{"home", "download"}));
}

TEST(ApiRoutes, BodyMembersTakeTheirDefaultsOnAnyOtherType) {
  // The value of "big" is 2^64 - 1, the largest an unsigned 64-bit count can hold, so it must come
  // through unrounded.
  const Json body = parse(
      R"({"t": "x", "n": 7, "neg": -3, "half": 2.5, "big": 18446744073709551615,
          "f": false, "list": ["a", 1, null, "b"], "str": "5"})");
  EXPECT_EQ(body_text(body, "t"), "x");
  EXPECT_EQ(body_text(body, "n", "d"), "d");
  // The body itself is a string here, not an object, so the lookup falls back to the default.
  EXPECT_EQ(body_text(Json("t"), "t", "d"), "d");
  EXPECT_FALSE(body_flag(body, "f", true));
  EXPECT_TRUE(body_flag(body, "t", true));
  EXPECT_EQ(body_count(body, "n", 0), 7u);
  EXPECT_EQ(body_count(body, "big", 0), 18446744073709551615u);
  // A negative number, a fraction and digits in quotes are not counts, so these three give the
  // default of 0.
  EXPECT_EQ(body_count(body, "neg", 0), 0u);
  EXPECT_EQ(body_count(body, "half", 0), 0u);
  EXPECT_EQ(body_count(body, "str", 0), 0u);
  // Entries that are not text are skipped and the rest keep their order.
  EXPECT_EQ(body_text_list(body, "list"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(body_text_list(body, "t").empty());
  EXPECT_TRUE(body_text_list(Json::array({"a"}), "list").empty());
}

// A stand-in "zenity" on PATH that prints the given text.
void fake_picker(const fs::path& dir, std::string_view output) {
  fs::create_directories(dir);
  const fs::path script = dir / "zenity";
  // The output sits inside single quotes in the script, so it must not contain one itself. Line
  // feeds pass through unchanged.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' '" << output << "'\n";
  fs::permissions(script, fs::perms::owner_all);
}

TEST(ApiRoutes, PickFolderGivesTheTrimmedPathOrNull) {
  const fs::path base = fs::path(VT_TEST_OUTPUT_DIR) / "pick_folder";
  fs::remove_all(base);
  const char* old_path = std::getenv("PATH");
  // Copied before PATH is changed, since setenv may invalidate the pointer that getenv returned.
  const std::string saved = old_path ? old_path : "";
  AppAccess app;
  // PATH holds only the given folder during the request, so a picker installed on the machine
  // cannot be found. The script still runs because it names /bin/sh in full.
  auto pick = [&](const fs::path& dir) {
    ::setenv("PATH", dir.c_str(), 1);
    const ApiReply r = route_api_request(app, "/api/pick-folder", "", Json());
    ::setenv("PATH", saved.c_str(), 1);
    return r.json.dump();
  };
  // The blanks and the line feed at the ends must go, while the space inside "My Photos" must
  // stay.
  fake_picker(base / "chosen", "  /home/me/My Photos\n ");
  fake_picker(base / "cancelled", "");
  fs::create_directories(base / "none");
  EXPECT_EQ(pick(base / "chosen"), R"({"path":"/home/me/My Photos"})");
  EXPECT_EQ(pick(base / "cancelled"), R"({"path":null})");
  EXPECT_EQ(pick(base / "none"), R"({"path":null})");  // no picker to start
}

}  // namespace
}  // namespace vt
