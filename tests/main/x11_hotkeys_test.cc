// The running application's hot keys on a real X server: keys pressed with xdotool reach it
// through its grabs, and a combination another client grabbed first is reported as taken
// while the other two keep working.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "xvfb_server.h"

// Xlib last: its macros (Status, None, Bool) would rename our own words.
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef Status
// clang-format on

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vt::testing::read_file;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class X11Hotkeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vt::testing::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    xdotool_ = vt::testing::find_program("xdotool");
    if (xdotool_.empty()) GTEST_SKIP() << "xdotool is not installed";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "x11" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    ASSERT_TRUE(xvfb_.start("640x360x24"));
    display_ = XOpenDisplay(xvfb_.display().c_str());
    ASSERT_NE(display_, nullptr);
  }

  void TearDown() override {
    for (pid_t pid : started_) {
      if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  std::string log() const { return read_file(dir_ / "data" / "local" / "app.log"); }

  // Starts a program on the test's display and data folder, never on a simulated desktop.
  pid_t start(std::vector<std::string> argv_s) {
    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e) {
      const std::string_view kv(*e);
      if (kv.starts_with("VISTANE_DATA_DIR=") || kv.starts_with("VT_DATA_DIR=") ||
          kv.starts_with("VT_SIM_DESKTOP=") || kv.starts_with("DISPLAY=") ||
          kv.starts_with("XDG_CURRENT_DESKTOP=")) {
        continue;
      }
      env_s.emplace_back(kv);
    }
    env_s.push_back("VISTANE_DATA_DIR=" + (dir_ / "data").string());
    env_s.push_back("DISPLAY=" + xvfb_.display());
    env_s.push_back("VT_NO_BROWSER=1");
    std::vector<char*> argv, envp;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    started_.push_back(pid);
    return pid;
  }

  std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
  }

  template <class Pred>
  bool wait_until(Pred pred, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  std::optional<int> press(const std::string& keys) {
    return wait_exit(start({xdotool_, "key", keys}), 10s);
  }

  std::size_t changes() const { return count_of(log(), "Wallpaper updated on 1 monitor(s)"); }

  fs::path dir_;
  std::string xdotool_;
  vt::testing::XvfbServer xvfb_;
  Display* display_ = nullptr;
  std::vector<pid_t> started_;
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

  ASSERT_EQ(wait_exit(start({VT_VISTANE_EXE, "--quit"}), 10s), 0);
  EXPECT_EQ(wait_exit(app, 10s), 0);
  EXPECT_EQ(changes(), 4u) << log();
}

}  // namespace
