#include "app/settings_page.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app_fixture.h"
#include "model/settings_json.h"
#include "server/api_routes.h"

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
  store.history = {testdata::history_item("mine-1")};
  Settings settings = default_settings();
  settings.template_ = Template::B;
  auto state = testdata::make_state(std::move(sender), std::move(store), std::move(settings));
  set_status(*state, "Applied to 1 monitor");
  AppAccess app = app_access(*state);

  for (const char* path : {"/api/next", "/api/prev", "/api/restore"})
    EXPECT_EQ(route_api_request(app, path, "", Json()).kind, ApiReply::Kind::kJson) << path;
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
  ASSERT_EQ(s["monitors"].size(), 1u);  // the simulated desktop's first state
  EXPECT_EQ(s["monitors"][0]["quote_chars"], 9);
  EXPECT_EQ(s["monitors"][0]["primary"], true);
  ::unsetenv("VT_SIM_DESKTOP");
}

}  // namespace
}  // namespace vt
