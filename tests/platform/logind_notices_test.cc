// Resume and unlock from logind, on a bus of the test's own with a stand-in logind: only a wake
// (not the way to sleep) and only the unlock of this process's session reach the window, and
// without a bus or without logind the watcher says so in one line and delivers nothing.
#include "platform/logind_notices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_logind.h"
#include "platform/window.h"

namespace {

using namespace std::chrono_literals;

struct Seen {
  std::uint32_t message;
  std::uintptr_t wparam;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// A window on this thread that keeps what reached it, and the watcher's log.
class LogindNoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vt::testing::dbus_daemon_installed()) GTEST_SKIP() << "dbus-daemon is not installed";
  }

  void TearDown() override {
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ::unsetenv("XDG_SESSION_ID");
  }

  std::unique_ptr<vt::LogindNotices> watch() {
    auto watcher = std::make_unique<vt::LogindNotices>(window_, [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
    EXPECT_TRUE(watcher->wait_started(20s));
    return watcher;
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // What reached the window, once `count` messages have come or the limit passed.
  std::vector<Seen> seen(std::size_t count, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (seen_.size() < count && std::chrono::steady_clock::now() < end) {
      window_.pump_waiting();
      std::this_thread::sleep_for(10ms);
    }
    window_.pump_waiting();
    return seen_;
  }

  std::vector<Seen> seen_;
  vt::MessageWindow window_{[this](vt::MessageWindow&, const vt::Message& m) -> std::intptr_t {
    seen_.push_back({m.message, m.wparam});
    return 0;
  }};
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_F(LogindNoticesTest, AWakeAndTheUnlockOfThisProcessSessionReachTheWindow) {
  vt::testing::TestSystemBus bus;
  ASSERT_FALSE(bus.address().empty());
  vt::testing::FakeLogind logind(bus.address());
  ASSERT_TRUE(logind.ok());
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);

  // The session comes from XDG_SESSION_ID when the session set it, else from the process id.
  struct Case {
    const char* session_id;
    std::string own_session;
    std::string other_session;
  };
  const std::string sessions = vt::testing::FakeLogind::kSessions;
  const std::vector<Case> cases = {
      {nullptr, vt::testing::FakeLogind::kPidSession, sessions + "c7"},
      {"c7", sessions + "c7", vt::testing::FakeLogind::kPidSession},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session_id ? c.session_id : "(by process id)");
    if (c.session_id) {
      ::setenv("XDG_SESSION_ID", c.session_id, 1);
    } else {
      ::unsetenv("XDG_SESSION_ID");
    }
    seen_.clear();
    lines_.clear();
    const auto pids_before = logind.asked_pids().size();
    auto watcher = watch();
    EXPECT_EQ(lines(), std::vector<std::string>{"logind: resume and unlock of session " +
                                                c.own_session + " are watched"});
    if (!c.session_id) {
      ASSERT_EQ(logind.asked_pids().size(), pids_before + 1);
      EXPECT_EQ(logind.asked_pids().back(), static_cast<std::uint32_t>(::getpid()));
    }
    // The way to sleep and another session's unlock come first: one bus connection keeps the
    // order, so once the later two have arrived these were seen and dropped.
    logind.prepare_for_sleep(true);
    logind.unlock(c.other_session);
    logind.prepare_for_sleep(false);
    logind.unlock(c.own_session);
    EXPECT_EQ(seen(2), (std::vector<Seen>{{vt::WM_POWERBROADCAST, vt::PBT_APMRESUMEAUTOMATIC},
                                          {vt::WM_WTSSESSION_CHANGE, vt::WTS_SESSION_UNLOCK}}));
    // Once stopped, nothing more arrives.
    watcher.reset();
    logind.prepare_for_sleep(false);
    EXPECT_EQ(seen(3, 300ms).size(), 2u);
  }
}

TEST_F(LogindNoticesTest, WithoutABusOrWithoutLogindOneLineSaysSoAndNothingArrives) {
  vt::testing::TestSystemBus bus;
  ASSERT_FALSE(bus.address().empty());
  struct Case {
    std::string address;
    std::string line_start;
  };
  const std::vector<Case> cases = {
      {"unix:path=/nonexistent/vt-test-bus", "logind: no system bus ("},
      {"", "logind: no system bus ("},
      {bus.address(), "logind: not on the system bus ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", c.address.c_str(), 1);
    lines_.clear();
    auto watcher = watch();
    const auto said = lines();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with(c.line_start)) << said[0];
    EXPECT_TRUE(said[0].ends_with("; resume and unlock are not watched")) << said[0];
  }
  EXPECT_TRUE(seen(0).empty());
}

}  // namespace
