/*
 * Checks the settings page's routes over the real shared state instead of a fake one. Each test
 * makes a state on a temporary data folder, wraps it with `app_access` and calls the router
 * directly, without a web server. Requests then show their effect in the worker's channel, in the
 * reply's JSON or in the files of the data folder. The tests that ask for monitors or diagnostics
 * also point the simulated desktop into that folder, so the real desktop is not touched.
 */
#include "app/settings_page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "app/app_state.h"
#include "app_fixture.h"
#include "model/settings_json.h"
#include "server/api_routes.h"
#include "update/update_check.h"

namespace vt {
namespace {

// The API routes over the shared state: commands reach the worker's channel, and the state
// reply reads the shared records, the status and this process's (simulated) desktop.
TEST(SettingsPageAccess, RoutesWorkOverTheSharedState) {
  testdata::TempDataDir data;
  ::setenv("VT_SIM_DESKTOP", (data.dir() / "sim").c_str(), 1);
  auto [sender, receiver] = make_worker_channel();
  Store store;
  store.paused = true;
  store.quotes = {testdata::own_quote("mine-1", "Own words")};
  // The history names the quote by id alone; the reply must find its text among the user's own
  // quotes.
  store.history = {testdata::history_item("mine-1")};
  Settings settings = default_settings();
  settings.template_ = Template::B;
  auto state = testdata::make_state(std::move(sender), std::move(store), std::move(settings));
  set_status(*state, "Applied to 1 monitor");
  AppAccess app = app_access(*state);

  for (const char* path : {"/api/next", "/api/prev", "/api/restore"})
    EXPECT_EQ(route_api_request(app, path, "", Json()).kind, ApiReply::Kind::kJson) << path;
  // The channel keeps the order of the requests, and each route sends exactly one command.
  EXPECT_EQ(receiver.try_recv(), WorkerCommand::Next);
  EXPECT_EQ(receiver.try_recv(), WorkerCommand::Prev);
  EXPECT_EQ(receiver.try_recv(), WorkerCommand::Restore);

  const ApiReply reply = route_api_request(app, "/api/state", "", Json());
  ASSERT_EQ(reply.kind, ApiReply::Kind::kJson);
  const Json& s = reply.json;
  EXPECT_EQ(s["status"], "Applied to 1 monitor");
  EXPECT_EQ(s["paused"], true);
  EXPECT_EQ(s["settings"]["template"], "b");
  EXPECT_EQ(s["mine"][0]["id"], "mine-1");
  EXPECT_EQ(s["current"]["quote"]["text"], "Own words");
  // An assertion that stops the test, as the lines below index the first monitor.
  ASSERT_EQ(s["monitors"].size(), 1u);  // the simulated desktop's first state
  // "Own words" has nine characters, the blank included.
  EXPECT_EQ(s["monitors"][0]["quote_chars"], 9);
  EXPECT_EQ(s["monitors"][0]["primary"], true);
  ::unsetenv("VT_SIM_DESKTOP");
}

// Eight pages editing at once while the worker hands its rotation state back again and again:
// every change reaches "store.json", none is lost to another.
TEST(SettingsPageAccess, ConcurrentEditsAllReachTheStoreFile) {
  testdata::TempDataDir data;
  auto [sender, receiver] = make_worker_channel();
  Store store;
  // Seven lines for eight clients: clients 0 to 6 tick one each, so no two requests touch the same
  // line.
  for (int i = 0; i < 7; ++i) {
    Resolution line;
    line.id = "line-" + std::to_string(i);
    line.period = Period::Week;
    line.start = CivilDate::today(system_clock()).to_string();
    line.title = "Line " + std::to_string(i);
    store.resolutions.push_back(line);
  }
  auto state = testdata::make_state(std::move(sender), std::move(store), default_settings());
  AppAccess app = app_access(*state);

  std::atomic<bool> clients_done{false};
  std::thread worker([&] {
    // The round limit ends the thread even if the clients take long, and the flag ends it early
    // once they are done.
    for (int round = 0; round < 2000 && !clients_done; ++round) {
      // The copy is taken under the lock but changed and handed back outside it. Clients can add
      // quotes and events in between, which this copy lacks, so the hand-back must not replace the
      // whole store.
      Store copy = state->store.with([](const Store& s) { return clone_store(s); });
      copy.history.insert(copy.history.begin(), testdata::history_item("sicp-people", round));
      copy.cursor = 0;
      store_worker_result(*state, copy);
    }
  });
  constexpr int kClients = 8, kEach = 10;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // `c` is captured by value, as the loop changes it while the threads run.
    clients.emplace_back([&, c] {
      for (int i = 0; i < kEach; ++i) {
        // Each tag is unique, for example "3-7", so a lost edit shows as a missing text in the
        // sets below.
        const std::string tag = std::to_string(c) + "-" + std::to_string(i);
        route_api_request(app, "/api/quote", "", {{"text", "Quote " + tag}});
        route_api_request(app, "/api/event", "",
                          {{"title", "Event " + tag}, {"date", "2027-01-01"}});
      }
      if (c < 7) {
        route_api_request(app, "/api/resolution/tick", "", {{"id", "line-" + std::to_string(c)}});
      }
    });
  }
  for (auto& t : clients) t.join();
  // Set after the clients are joined, so the hand-backs overlap with their edits. The worker is
  // joined before the file is read, as it writes the file too.
  clients_done = true;
  worker.join();

  const Store saved = load_store();
  std::set<std::string> quotes, events;
  for (const Quote& q : saved.quotes) quotes.insert(q.text);
  for (const Event& e : saved.events) events.insert(e.title);
  // 8 clients with 10 rounds each make 80 different texts.
  EXPECT_EQ(quotes.size(), std::size_t{kClients * kEach});
  EXPECT_EQ(events.size(), std::size_t{kClients * kEach});
  EXPECT_EQ(saved.events.size(), std::size_t{kClients * kEach});  // no id taken twice
  for (int c = 0; c < kClients; ++c) {
    EXPECT_TRUE(quotes.contains("Quote " + std::to_string(c) + "-" + std::to_string(kEach - 1)));
    EXPECT_TRUE(events.contains("Event " + std::to_string(c) + "-0"));
  }
  ASSERT_EQ(saved.resolutions.size(), 7u);
  for (const Resolution& line : saved.resolutions) EXPECT_TRUE(line.done) << line.id;
  // The worker's own part must have arrived as well: the edits may not push its history out.
  EXPECT_FALSE(saved.history.empty());
}

// The page's diagnostics run without the apply and restore checks, with the application's own
// fonts (none here, which the fonts line reports); the newer version comes from "update.json".
TEST(SettingsPageAccess, DiagnosticsAndTheRememberedUpdate) {
  testdata::TempDataDir data;
  ::setenv("VT_SIM_DESKTOP", (data.dir() / "sim").c_str(), 1);
  auto [sender, receiver] = make_worker_channel();
  auto state = testdata::make_state(std::move(sender), Store{}, default_settings());
  AppAccess app = app_access(*state);

  const ApiReply doctor = route_api_request(app, "/api/doctor", "", Json());
  ASSERT_EQ(doctor.kind, ApiReply::Kind::kJson);
  const std::string text = doctor.json["text"].get<std::string>();
  EXPECT_TRUE(text.starts_with("Vistane 0.3.0 doctor\nPASS store ")) << text;
  // The fonts line ends after its padding, with no detail, because the font folder of `make_state`
  // does not exist.
  EXPECT_NE(text.find("\nFAIL fonts" + std::string(14, ' ') + "\n"), std::string::npos) << text;
  // Neither word may appear anywhere: those checks would change the wallpaper while the user just
  // reads a report.
  EXPECT_EQ(text.find("apply"), std::string::npos) << text;
  EXPECT_EQ(text.find("restore"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("About > Check for updates)")) << text;

  // Without the file the member is null. Writing the file changes the next reply with the same
  // state, so the version is read at the request and not kept from the start.
  EXPECT_TRUE(route_api_request(app, "/api/state", "", Json()).json["update_available"].is_null());
  ASSERT_TRUE(write_update_state(local_dir() / "update.json", State{1, std::string("0.4.1"), ""}));
  EXPECT_EQ(route_api_request(app, "/api/state", "", Json()).json["update_available"], "0.4.1");
  ::unsetenv("VT_SIM_DESKTOP");
}

}  // namespace
}  // namespace vt
