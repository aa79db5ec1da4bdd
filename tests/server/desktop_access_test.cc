#include "server/desktop_access.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "desktop/registry_values.h"
#include "desktop/wallpaper_system.h"
#include "server/state_reply.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The state reply over this process's (simulated) desktop: its monitors and its wallpaper
// policy, read afresh at every call.
TEST(DesktopAccess, StateReplyReadsTheDesktop) {
  const fs::path sim = fs::path(VT_TEST_OUTPUT_DIR) / "server_desktop_access";
  fs::remove_all(sim);
  ::setenv("VT_SIM_DESKTOP", sim.c_str(), 1);
  AppAccess app;
  add_desktop_facts(app);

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
  reply = build_state_reply(app);
  EXPECT_EQ(reply["policy"], "Group Policy sets the wallpaper to C:\\corp.jpg");
}

}  // namespace
}  // namespace vt
