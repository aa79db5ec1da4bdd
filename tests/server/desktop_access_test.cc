/*
 * Checks the callbacks that connect the server to the desktop, using a simulated desktop kept in a
 * folder named by VT_SIM_DESKTOP. One test builds the state reply and compares it with what the
 * desktop reports directly. The other posts settings through route_api_request and reads the
 * registry back, with FakeApp holding the settings and the store in memory. Each test empties its
 * folder and sets the variable before it first touches the desktop.
 */
#include "server/desktop_access.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "desktop/registry_values.h"
#include "desktop/wallpaper_system.h"
#include "fake_app.h"
#include "screensaver/saver_config.h"
#include "server/api_routes.h"
#include "server/state_reply.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The state reply over this process's (simulated) desktop: its monitors and its wallpaper
// policy, read afresh at every call.
TEST(DesktopAccess, StateReplyReadsTheDesktop) {
  const fs::path sim = fs::path(VT_TEST_OUTPUT_DIR) / "server_desktop_access";
  // Values left by an earlier run, such as the policy written below, would otherwise break the
  // first checks.
  fs::remove_all(sim);
  ::setenv("VT_SIM_DESKTOP", sim.c_str(), 1);
  AppAccess app;
  add_desktop_facts(app);

  // The expected monitors come from a separate listing, so the test does not depend on which ones
  // the simulation offers.
  auto listed = ClassicWallpaperSystem(process_desktop_platform()).list_monitors();
  ASSERT_TRUE(listed) << listed.error().full();
  Json reply = build_state_reply(app);
  ASSERT_EQ(reply["monitors"].size(), listed->size());
  EXPECT_EQ(reply["monitors"][0]["id"], (*listed)[0].id);
  EXPECT_EQ(reply["monitors"][0]["w"], (*listed)[0].width);
  EXPECT_TRUE(reply["policy"].is_null());

  ASSERT_TRUE(registry_set_string(process_desktop_platform().registry,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                                  "Wallpaper", "C:\\corp.jpg"));
  // Built again from the same AppAccess, so a policy remembered from the first reply would show up
  // here as null.
  reply = build_state_reply(app);
  EXPECT_EQ(reply["policy"], "Group Policy sets the wallpaper to C:\\corp.jpg");
}

// The settings save over this process's (simulated) registry: a saver turned on while the
// settings file cannot be written leaves Windows' values exactly as they were; a policy refuses
// the step before anything is written.
TEST(DesktopAccess, SettingsSaveConfiguresTheScreenSaver) {
  const fs::path sim = fs::path(VT_TEST_OUTPUT_DIR) / "server_desktop_saver";
  fs::remove_all(sim);
  ::setenv("VT_SIM_DESKTOP", sim.c_str(), 1);
  Registry& registry = process_desktop_platform().registry;
  const std::pair<std::string_view, std::string_view> user[] = {
      {kSaverExeValue, "C:\\Windows\\user.scr"},
      {kSaverActiveValue, "0"},
      {kSaverTimeoutValue, "600"}};
  for (const auto& [name, text] : user)
    ASSERT_TRUE(registry_set_string(registry, kSaverKey, name, text));
  // Reads the three values in the order of the table above. A missing value becomes nullopt, so a
  // deleted value differs from an empty one.
  auto values = [&] {
    std::vector<std::optional<std::string>> out;
    for (const auto& [name, text] : user)
      out.push_back(registry_get_value(registry, kSaverKey, name));
    return out;
  };
  const auto before = values();

  FakeApp fake;
  // The callbacks point into fake, which therefore has to outlive app.
  AppAccess app = fake.access();
  add_screen_saver(app);
  Settings on = fake.settings;
  on.screensaver = true;
  on.screensaver_wait = 5;

  // The failing save comes first, while the registry still holds the user's values and the store
  // has no saved original to confuse the check.
  fake.settings_save_fails = true;
  ApiReply r = route_api_request(app, "/api/settings", "", settings_to_json(on));
  EXPECT_EQ(r.error.full(), "the settings file could not be written: read-only folder");
  EXPECT_EQ(values(), before);
  EXPECT_FALSE(fake.store.screensaver_original);

  fake.settings_save_fails = false;
  r = route_api_request(app, "/api/settings", "", settings_to_json(on));
  ASSERT_EQ(r.kind, ApiReply::Kind::kJson) << r.error.full();
  EXPECT_EQ(registry_get_value(registry, kSaverKey, kSaverActiveValue), "1");
  // The wait of 5 minutes is stored as seconds in text: 5 * 60 = 300.
  EXPECT_EQ(registry_get_value(registry, kSaverKey, kSaverTimeoutValue), "300");
  // Turning the saver on also fills the record that the failed attempt had left empty.
  ASSERT_TRUE(fake.store.screensaver_original);

  ASSERT_TRUE(registry_set_string(registry, kSaverPolicyKey, "ScreenSaverIsSecure", "1"));
  // Copied from the settings just saved, so the request differs from them only in the saver
  // switch.
  Settings off = on;
  off.screensaver = false;
  r = route_api_request(app, "/api/settings", "", settings_to_json(off));
  EXPECT_EQ(r.error.full(),
            "The screen saver is managed on this PC: Group Policy sets ScreenSaverIsSecure");
  EXPECT_TRUE(fake.settings.screensaver);  // nothing replaced
  EXPECT_EQ(app.saver_policy_reason(), "Group Policy sets ScreenSaverIsSecure");
  ::unsetenv("VT_SIM_DESKTOP");
}

}  // namespace
}  // namespace vt
