#include "platform/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vt {
namespace {

using namespace std::chrono_literals;

TEST(RegisterWindowMessage, SameNameSameNumberCountingFromC000) {
  const auto a = register_window_message("window-test-a");
  const auto b = register_window_message("window-test-b");
  EXPECT_GE(a, kFirstRegisteredMessage);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(register_window_message("window-test-a"), a);
}

// The window runs on a thread of its own, as the UI thread does; the procedure records the
// order it saw messages in.
class WindowThread {
 public:
  explicit WindowThread(std::function<std::intptr_t(MessageWindow&, const Message&)> proc) {
    thread_ = std::thread([this, proc] {
      MessageWindow window([&](MessageWindow&, const Message& m) { return proc(window, m); });
      {
        std::lock_guard lock(mutex_);
        window_ = &window;
      }
      ready_.notify_all();
      const int code = window.run_message_loop();
      std::unique_lock lock(mutex_);
      code_ = code;
      done_ = true;
      ready_.notify_all();
      // The window stays until the test is done with it.
      ready_.wait(lock, [&] { return release_; });
    });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return window_ != nullptr; });
    window_seen_ = window_;
  }
  ~WindowThread() {
    window_seen_->post_quit_message(0);
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    ready_.notify_all();
    thread_.join();
  }
  MessageWindow& window() { return *window_seen_; }
  // Waits for the loop's end and gives its code.
  int wait_end() {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, 5s, [&] { return done_; });
    return done_ ? code_ : -1;
  }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_;
  MessageWindow* window_ = nullptr;
  MessageWindow* window_seen_ = nullptr;
  bool done_ = false;
  bool release_ = false;
  int code_ = 0;
};

TEST(MessageWindow, SendFromAnotherThreadGetsTheProcedureResultOnTheWindowThread) {
  std::thread::id proc_thread;
  WindowThread ui([&](MessageWindow&, const Message& m) -> std::intptr_t {
    proc_thread = std::this_thread::get_id();
    return m.message == WM_APP + 5 ? static_cast<std::intptr_t>(m.wparam) * 2 : 0;
  });
  EXPECT_EQ(ui.window().send(make_message(WM_APP + 5, 21), 2s), 42);
  EXPECT_NE(proc_thread, std::this_thread::get_id());
}

TEST(MessageWindow, SendFromTheWindowThreadCallsTheProcedureDirectly) {
  std::vector<std::uint32_t> seen;
  MessageWindow window([&](MessageWindow&, const Message& m) -> std::intptr_t {
    seen.push_back(m.message);
    return 7;
  });
  EXPECT_EQ(window.send(make_message(WM_APP), 0ms), 7);
  EXPECT_EQ(seen, std::vector<std::uint32_t>{WM_APP});
}

TEST(MessageWindow, SentMessagesAreServedBeforePostedOnes) {
  std::vector<std::uint32_t> seen;
  MessageWindow window([&](MessageWindow&, const Message& m) -> std::intptr_t {
    seen.push_back(m.message);
    return 0;
  });
  window.post(make_message(WM_APP + 1));
  window.post(make_message(WM_APP + 2));
  std::thread sender([&] { window.send(make_message(WM_APP + 3), 5s); });
  window.notify(make_message(WM_NULL));
  // The sender's message is queued before the pump runs.
  std::this_thread::sleep_for(100ms);
  window.pump_waiting();
  sender.join();
  ASSERT_EQ(seen.size(), 4u);
  // Both the notification and the send come before the two posts, which keep their order.
  EXPECT_EQ(seen[2], WM_APP + 1);
  EXPECT_EQ(seen[3], WM_APP + 2);
}

TEST(MessageWindow, SendTimesOutWhenTheWindowDoesNotAnswer) {
  std::atomic<bool> release{false};
  std::atomic<bool> busy{false};
  WindowThread ui([&](MessageWindow&, const Message& m) -> std::intptr_t {
    if (m.message == WM_APP) {
      busy = true;
      while (!release) std::this_thread::sleep_for(1ms);
    }
    return 1;
  });
  ui.window().post(make_message(WM_APP));
  while (!busy) std::this_thread::sleep_for(1ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ui.window().send(make_message(WM_APP + 1), 100ms), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  release = true;
  // The late message is still served, and a later send is answered.
  EXPECT_EQ(ui.window().send(make_message(WM_APP + 1), 2s), 1);
}

TEST(MessageWindow, ABusyWindowGetsOneTimerTickNotAPile) {
  int ticks = 0;
  MessageWindow window([&](MessageWindow&, const Message& m) -> std::intptr_t {
    if (m.message == WM_TIMER && m.wparam == 1) ++ticks;
    return 0;
  });
  window.set_timer(1, 50ms);
  // Six intervals pass while nobody takes messages: one tick waits, not six.
  std::this_thread::sleep_for(300ms);
  window.pump_waiting();
  EXPECT_EQ(ticks, 1);
  // The next one is due an interval after that tick.
  window.pump_waiting();
  EXPECT_EQ(ticks, 1);
  std::this_thread::sleep_for(60ms);
  window.pump_waiting();
  EXPECT_EQ(ticks, 2);
  window.kill_timer(1);
  std::this_thread::sleep_for(60ms);
  window.pump_waiting();
  EXPECT_EQ(ticks, 2);
}

TEST(MessageWindow, QuitEndsTheLoopWithItsCodeAfterThePostedMessages) {
  std::vector<std::uint32_t> seen;
  WindowThread ui([&](MessageWindow& w, const Message& m) -> std::intptr_t {
    seen.push_back(m.message);
    // A message already queued when the quit is asked for is still handled first. (Posted
    // here, not from the test's thread, where it could come after the quit on a busy machine.)
    if (m.message == WM_DESTROY) {
      w.post(make_message(WM_APP));
      w.post_quit_message(3);
    }
    return 0;
  });
  ui.window().post(make_message(WM_DESTROY));
  EXPECT_EQ(ui.wait_end(), 3);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{WM_DESTROY, WM_APP}));
  // After the end nothing is taken any more.
  EXPECT_FALSE(ui.window().post(make_message(WM_APP)));
  EXPECT_EQ(ui.window().send(make_message(WM_APP), 1s), std::nullopt);
}

}  // namespace
}  // namespace vt
