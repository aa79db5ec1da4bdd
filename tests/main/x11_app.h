// A test of the running application on an X server of its own: Xvfb, a connection of the
// test's to it, and the programs started on it (never on a simulated desktop), all ended when
// the test ends, also when it fails.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_run.h"
#include "xvfb_server.h"

// Xlib last: its macros (Status, None, Bool) would rename our own words.
// clang-format off
#include <X11/Xlib.h>
#undef Status
// clang-format on

namespace vt::testing {

inline std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class X11AppTest : public ::testing::Test {
 protected:
  // Call first from SetUp: skips without Xvfb; a screen of WIDTHxHEIGHTxDEPTH.
  void start_display(const std::string& screen) {
    if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(VT_TEST_OUTPUT_DIR) / "x11" / info->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
    ASSERT_TRUE(xvfb_.start(screen));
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

  // Starts a program on the test's display and data folder, with the "NAME=value" texts of
  // env_ in place of the inherited ones.
  pid_t start(std::vector<std::string> argv_s) {
    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e) {
      const std::string_view kv(*e);
      if (kv.starts_with("VISTANE_DATA_DIR=") || kv.starts_with("VT_DATA_DIR=") ||
          kv.starts_with("VT_SIM_DESKTOP=") || kv.starts_with("DISPLAY=") ||
          kv.starts_with("XDG_CURRENT_DESKTOP=")) {
        continue;
      }
      // getenv finds the first of two, so the test's own value must be the only one.
      const auto set_here = [&](const std::string& e) {
        return kv.substr(0, kv.find('=') + 1) == e.substr(0, e.find('=') + 1);
      };
      if (std::any_of(env_.begin(), env_.end(), set_here)) continue;
      env_s.emplace_back(kv);
    }
    env_s.push_back("VISTANE_DATA_DIR=" + (dir_ / "data").string());
    env_s.push_back("DISPLAY=" + xvfb_.display());
    env_s.push_back("VT_NO_BROWSER=1");
    env_s.insert(env_s.end(), env_.begin(), env_.end());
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
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
  }

  template <class Pred>
  bool wait_until(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // "--quit" to the running application, which then ends with 0.
  void quit(pid_t app) {
    ASSERT_EQ(wait_exit(start({VT_VISTANE_EXE, "--quit"}), std::chrono::seconds(10)), 0);
    EXPECT_EQ(wait_exit(app, std::chrono::seconds(10)), 0);
  }

  std::size_t changes() const { return count_of(log(), "Wallpaper updated on 1 monitor(s)"); }

  std::filesystem::path dir_;
  XvfbServer xvfb_;
  Display* display_ = nullptr;
  std::vector<pid_t> started_;
  std::vector<std::string> env_;
};

}  // namespace vt::testing
