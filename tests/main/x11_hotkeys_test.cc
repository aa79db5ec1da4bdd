// The running application's hot keys on a real X server: keys pressed with xdotool reach it
// through its grabs, and a combination another client grabbed first is reported as taken
// while the other two keep working.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "x11_app.h"

// Xlib last: its macros (Status, None, Bool) would rename our own words.
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef Status
// clang-format on

namespace {

using namespace std::chrono_literals;
using vt::testing::count_of;
using vt::testing::read_file;

class X11Hotkeys : public vt::testing::X11AppTest {
 protected:
  void SetUp() override {
    xdotool_ = vt::testing::find_program("xdotool");
    if (xdotool_.empty()) GTEST_SKIP() << "xdotool is not installed";
    start_display("640x360x24");
  }

  std::optional<int> press(const std::string& keys) {
    return wait_exit(start({xdotool_, "key", keys}), 10s);
  }

  std::string xdotool_;
};

TEST_F(X11Hotkeys, PressedKeysReachTheAppAndACombinationHeldElsewhereIsReportedTaken) {
  // Another program holds Ctrl+Alt+B, the default "previous" key, before the app starts.
  const Window root = DefaultRootWindow(display_);
  XGrabKey(display_, XKeysymToKeycode(display_, XK_b), ControlMask | Mod1Mask, root, False,
           GrabModeAsync, GrabModeAsync);
  XSync(display_, False);

  const pid_t app = start({VT_VISTANE_EXE, "--hidden"});
  ASSERT_TRUE(wait_until([&] { return changes() == 1; })) << log();
  const std::string started = log();
  EXPECT_EQ(count_of(started, "hotkey Ctrl+Alt+B is taken by another app"), 1u) << started;
  EXPECT_EQ(count_of(started, "hotkey Ctrl+Alt+N"), 0u) << started;
  EXPECT_EQ(count_of(started, "hot keys: this desktop delivers no global hot keys"), 0u);

  // Next: a new wallpaper.
  ASSERT_EQ(press("ctrl+alt+n"), 0);
  EXPECT_TRUE(wait_until([&] { return changes() == 2; })) << log();
  // Hide goals: the setting flips and the wallpaper is drawn again.
  ASSERT_EQ(press("ctrl+alt+h"), 0);
  EXPECT_TRUE(wait_until([&] {
    return changes() == 3 &&
           read_file(dir_ / "data" / "settings.json").find("\"hide_goals\": true") !=
               std::string::npos;
  })) << log();
  // Caps Lock and Num Lock are modifiers to X11; the keys still work with them on.
  ASSERT_EQ(press("Caps_Lock"), 0);
  ASSERT_EQ(press("Num_Lock"), 0);
  ASSERT_EQ(press("ctrl+alt+n"), 0);
  EXPECT_TRUE(wait_until([&] { return changes() == 4; })) << log();

  quit(app);
  EXPECT_EQ(changes(), 4u) << log();
}

}  // namespace
