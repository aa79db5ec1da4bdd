/*
 * Checks the start of the tray program: which steps run, in which order, and which first command
 * the worker gets. The services are replaced by a fake that records each call, while settings,
 * store and log are real files in a temporary folder. Each case writes those files, runs the start
 * with a command line and compares the recorded steps and commands. The start leaves its state as
 * the application's shared one, so each run has to clear it before the next.
 */
#include "app/tray_app.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "model/data_files.h"
#include "model/folders.h"

namespace vt {
namespace {

using testdata::TempDataDir;

// Records every step of the start-up in one list, so the table can check their order.
class FakeServices final : public TrayServices {
 public:
  std::vector<std::string> steps;
  // Empty until the worker is started; `commands()` dereferences it unchecked and so needs a start
  // that got that far.
  std::optional<WorkerReceiver> receiver;
  bool window_fails = false;

  FontContext load_fonts() override {
    steps.push_back("fonts");
    return load_font_database("/nonexistent");
  }
  void start_worker(std::shared_ptr<AppState>, WorkerReceiver r) override {
    steps.push_back("worker");
    // Keeping the receiver holds the channel open, so that commands sent during the start can be
    // read afterwards.
    receiver.emplace(std::move(r));
  }
  bool set_desktop_menu(bool on) override {
    steps.push_back(on ? "menu on" : "menu off");
    return false;  // results are not looked at
  }
  bool set_launch_at_login(bool on) override {
    steps.push_back(on ? "login on" : "login off");
    return false;
  }
  void start_desktop_shortcut(bool on) override {
    steps.push_back(on ? "shortcut on" : "shortcut off");
  }
  Status make_window(AppState&) override {
    steps.push_back("window");
    // The step is recorded before the failure, as the call did take place.
    if (window_fails) return fail("CreateWindowExW failed");
    return {};
  }
  void scheduler_tick() override { steps.push_back("check"); }
  void open_settings_page() override { steps.push_back("settings page"); }
  void start_update_thread() override { steps.push_back("update"); }

  std::vector<WorkerCommand> commands() {
    std::vector<WorkerCommand> out;
    while (auto c = receiver->try_recv()) out.push_back(*c);
    return out;
  }
};

struct StartCase {
  const char* name;
  std::vector<std::string> args;
  // Without a value no settings file is written, and the three flags below have no effect: the
  // program's defaults hold.
  std::optional<bool> first_run_done;  // none: no settings file at all
  bool desktop_menu = true;
  bool launch_at_login = true;
  bool desktop_shortcut = true;
  bool paused = false;
  bool history = false;
  std::vector<std::string> steps;
  std::vector<WorkerCommand> commands;
};

TEST(StartTrayApp, StepsInOrderOverFakes) {
  const std::vector<std::string> load = {"fonts", "worker"};
  // Puts the two steps common to every start, fonts and worker, in front of a case's own.
  auto with = [&](std::vector<std::string> rest) {
    std::vector<std::string> all = load;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  // The desktop entries are set on a first run alone. Menu and login are then called with either
  // value, but the shortcut just when it is on, so no "shortcut off" appears. A pause holds back
  // the first command and the check, yet an explicit "--next" is still sent. With "--next" or
  // "--prev" the word takes the place of the usual Refresh or Next, and the check is left out too,
  // so that it cannot add a second change.
  const StartCase cases[] = {
      {"first run without a file: every entry, then the page",
       {"vistane"},
       std::nullopt,
       true,
       true,
       true,
       false,
       false,
       with({"menu on", "login on", "shortcut on", "window", "check", "settings page",
             "update"}),
       {WorkerCommand::Next}},
      {"first run with the entries off and --hidden: no shortcut, no page",
       {"vistane", "--hidden"},
       false,
       false,
       false,
       false,
       false,
       true,
       with({"menu off", "login off", "window", "check", "update"}),
       {WorkerCommand::Refresh}},
      {"a later start with history: Refresh and one check",
       {"vistane"},
       true,
       true,
       true,
       true,
       false,
       true,
       with({"window", "check", "update"}),
       {WorkerCommand::Refresh}},
      {"a later start with an empty history: Next",
       {"vistane", "--hidden"},
       true,
       true,
       true,
       true,
       false,
       false,
       with({"window", "check", "update"}),
       {WorkerCommand::Next}},
      {"paused: nothing sent and no check",
       {"vistane"},
       true,
       true,
       true,
       true,
       true,
       true,
       with({"window", "update"}),
       {}},
      {"--next while paused: Next, no check",
       {"vistane", "--next"},
       true,
       true,
       true,
       true,
       true,
       true,
       with({"window", "update"}),
       {WorkerCommand::Next}},
      {"--prev", {"vistane", "--prev"}, true, true, true, true, false, true,
       with({"window", "update"}), {WorkerCommand::Prev}},
      {"--settings opens the page on a later start",
       {"vistane", "--settings"},
       true,
       true,
       true,
       true,
       false,
       true,
       with({"window", "check", "settings page", "update"}),
       {WorkerCommand::Refresh}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir data;
    if (c.first_run_done) {
      Settings settings;
      settings.first_run_done = *c.first_run_done;
      settings.desktop_menu = c.desktop_menu;
      settings.launch_at_login = c.launch_at_login;
      settings.desktop_shortcut = c.desktop_shortcut;
      ASSERT_TRUE(save_settings(settings).has_value());
    }
    Store store;
    store.paused = c.paused;
    if (c.history) store.history.push_back(testdata::history_item("q", 1000));
    // The store is written in every case, also when it is empty, so an absent store file is not
    // what these cases test.
    ASSERT_TRUE(save_store(store).has_value());

    FakeServices services;
    const FixedClock clock = FixedClock::at_local(2026, 5, 4, 9);
    auto state = start_tray_app(c.args, services, clock);
    ASSERT_TRUE(state.has_value()) << state.error().full();
    // One list for all services, so the comparison covers order, missing steps and extra ones
    // together.
    EXPECT_EQ(services.steps, c.steps);
    EXPECT_EQ(services.commands(), c.commands);
    EXPECT_EQ(app_state(), *state);
    // The first run must be marked as done in the file and in the shared copy; with the copy
    // stale, a later save would write the old value back.
    EXPECT_TRUE(load_settings().first_run_done);
    EXPECT_TRUE(copy_settings(**state).first_run_done);
    EXPECT_EQ((*state)->applied_date.get(), *CivilDate::from_ymd(2026, 5, 4));
    // The history entry at 1000 s becomes 1,000,000 ms; without history the count starts at the
    // clock's time.
    EXPECT_EQ((*state)->last_change.get(), c.history ? 1'000'000 : clock.unix_ms());
    EXPECT_NE(data.log().find("started"), std::string::npos);
    set_app_state(nullptr);
  }
}

TEST(StartTrayApp, AWindowThatCannotBeMadeIsTheError) {
  TempDataDir data;
  FakeServices services;
  services.window_fails = true;
  // The command line is a bare launch, so nothing but the window can make this start fail.
  auto state = start_tray_app(std::vector<std::string>{"vistane"}, services);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error().message(), "CreateWindowExW failed");
  // The log line belongs to a start that succeeded; it may not appear when there is no window.
  EXPECT_EQ(data.log().find("started"), std::string::npos);
  // Cleared after the failure as well, so that the next test begins without a shared state.
  set_app_state(nullptr);
}

}  // namespace
}  // namespace vt
