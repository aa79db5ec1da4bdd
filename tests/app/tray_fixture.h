// The tray window's tests: a shared state on a temporary data folder, the worker channel's far
// end to read what was sent, and the tray's facilities replaced by models and recorders.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/tray_platform.h"
#include "app/tray_window.h"
#include "app_fixture.h"
#include "platform/sim_desktop.h"

namespace vt::testdata {

// A clock at a settable instant with the process's own time zone (TZ).
class ZoneClock final : public Clock {
 public:
  std::int64_t now_ticks() const override { return ms * 10000 + kTicksTo1970; }
  std::int64_t ms = 0;
};

class TrayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<SimDesktop>(data_.dir() / "sim");
    TrayPlatform p;
    p.icons = &icons_;
    p.hotkeys = &hotkeys_;
    p.menus = &menus_;
    p.registry = sim_.get();
    p.open_address = [this](const std::string& address) -> Status {
      std::lock_guard lock(mutex_);
      addresses_.push_back(address);
      if (browser_fails_) return failf("start xdg-open: not found");
      return {};
    };
    p.open_settings = [this](std::string_view query) {
      std::lock_guard lock(mutex_);
      settings_pages_.emplace_back(query);
    };
    p.clock = clock_;
    set_tray_platform(std::move(p));
  }

  void TearDown() override {
    set_app_state(nullptr);
    set_tray_platform({});
    lock_balloon_kind().set(BalloonKind::kInitial);
  }

  // Builds the shared state; today's date is taken as applied unless told otherwise.
  void start(Store store = {}, Settings settings = {}, std::optional<CivilDate> applied = {},
             std::int64_t last_change_ms = -1) {
    auto [sender, receiver] = make_worker_channel();
    receiver_.emplace(std::move(receiver));
    state_ = std::make_shared<AppState>(load_font_database("/nonexistent"), std::move(settings),
                                        std::move(store), std::move(sender),
                                        applied.value_or(CivilDate::today(*clock_)),
                                        last_change_ms < 0 ? clock_->unix_ms() : last_change_ms);
    set_app_state(state_);
  }

  // What was sent since the last call, in order.
  std::vector<WorkerCommand> sent() {
    std::vector<WorkerCommand> out;
    while (auto c = receiver_->try_recv()) out.push_back(*c);
    return out;
  }

  std::vector<std::string> settings_pages() {
    std::lock_guard lock(mutex_);
    return settings_pages_;
  }
  // The addresses handed to the browser; waits (bounded) until `count` arrived, since pages
  // open on threads of their own.
  std::vector<std::string> addresses(std::size_t count = 0) {
    for (int i = 0; i < 400; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (addresses_.size() >= count) return addresses_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(mutex_);
    return addresses_;
  }

  TempDataDir data_;
  FixedClock fixed_clock_ = FixedClock::at_local(2025, 3, 12, 10, 0, 0);
  const Clock* clock_ = &fixed_clock_;
  TrayIconModel icons_;
  HotkeyModel hotkeys_;
  ScriptedMenuPresenter menus_;
  std::unique_ptr<SimDesktop> sim_;
  std::shared_ptr<AppState> state_;
  std::optional<WorkerReceiver> receiver_;
  bool browser_fails_ = false;

 private:
  std::mutex mutex_;
  std::vector<std::string> addresses_;
  std::vector<std::string> settings_pages_;
};

inline Resolution week_line(std::string id, std::string title, std::string start,
                            std::uint32_t target = 0, std::uint32_t count = 0, bool done = false) {
  Resolution r;
  r.id = std::move(id);
  r.period = Period::Week;
  r.start = std::move(start);
  r.title = std::move(title);
  r.target = target;
  r.count = count;
  r.done = done;
  return r;
}

}  // namespace vt::testdata
