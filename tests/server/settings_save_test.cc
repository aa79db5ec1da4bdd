/*
 * Posts bodies straight into the settings route and checks what is saved, replaced, called and
 * refreshed. World joins a fake application to a fake screen saver and swaps the shell callbacks
 * for ones that note their calls in a list. Each test sets the state before the request, posts,
 * then compares the reply, the settings and those records. The last test uses the real shortcut
 * job runner with a callback that blocks, to show that posts do not wait for it.
 */
#include "server/settings_save.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "fake_app.h"
#include "model/json_value.h"
#include "server/api_routes.h"
#include "server/shortcut_jobs.h"

namespace vt {
namespace {

// Windows' screen-saver values as the saver step leaves them.
struct FakeSaver {
  std::string active = "0";
  std::optional<std::string> fail;  // the step's error
  // Counts attempts, the refused ones included, because it rises before the error is looked at.
  int syncs = 0;
};

struct World {
  FakeApp fake;
  FakeSaver saver;
  std::vector<std::string> calls;  // shell entries and hot-key messages, in order
  // Must stay below fake, which has to exist before access() is called on it. The callbacks set in
  // the constructor capture this, so a World must stay where it was built.
  AppAccess app = fake.access();

  World() {
    app.sync_screen_saver = [this](std::optional<ScreenSaverOriginal>& record,
                                   const Settings& before, const Settings& now) -> Result<bool> {
      ++saver.syncs;
      if (saver.fail) return std::unexpected(Error(*saver.fail));
      // Only the on/off flag moves the fake values. A changed wait is still counted above but
      // gives false here.
      if (now.screensaver == before.screensaver) return false;
      if (now.screensaver) {
        record = ScreenSaverOriginal{};
        record->active = saver.active;
        saver.active = "1";
      } else {
        // Turning off brings back the value recorded when it was turned on, or "0" if there is no
        // record or no value in it.
        saver.active = record ? record->active.value_or("0") : "0";
        record.reset();
      }
      return true;
    };
    app.undo_screen_saver = [this](std::optional<ScreenSaverOriginal>& record,
                                   std::optional<ScreenSaverOriginal> saved, bool changed,
                                   const Settings& return_to, const Settings& leaving) -> Status {
      if (!changed) {
        record = std::move(saved);
        return {};
      }
      // Undo is the same step run the other way, from the settings being left to those returned
      // to. It therefore raises syncs as well, and gives the error too if one is set.
      auto back = app.sync_screen_saver(record, leaving, return_to);
      if (!back) return std::unexpected(back.error());
      return {};
    };
    app.set_launch_at_login = [this](bool on) { calls.push_back(fmt_call("login", on)); };
    app.set_desktop_menu = [this](bool on) { calls.push_back(fmt_call("menu", on)); };
    app.request_desktop_shortcut = [this](bool on) { calls.push_back(fmt_call("shortcut", on)); };
    app.hotkeys_changed = [this] { calls.push_back("hotkeys"); };
  }
  static std::string fmt_call(std::string_view what, bool on) {
    return std::string(what) + (on ? " on" : " off");
  }
  ApiReply post(const Json& body) { return route_api_request(app, "/api/settings", "", body); }
  ApiReply post(const Settings& s) { return post(settings_to_json(s)); }
  // Counts only the refresh requests, so other worker commands in the list do not disturb the
  // tests.
  std::size_t refreshes() {
    return std::count(fake.commands.begin(), fake.commands.end(), WorkerRequest::Refresh);
  }
};

TEST(SettingsSave, UnchangedPostWritesAndRefreshesOnly) {
  World w;
  w.fake.settings.template_ = Template::C;
  // The body equals the settings in force, so no step finds a difference to act on. The file is
  // still written and the worker still refreshed.
  const ApiReply r = w.post(w.fake.settings);
  ASSERT_EQ(r.kind, ApiReply::Kind::kJson) << r.error.full();
  EXPECT_EQ(r.json.dump(), R"({"ok":true})");
  ASSERT_EQ(w.fake.saved_settings.size(), 1u);
  EXPECT_EQ(w.fake.saved_settings[0], w.fake.settings);
  EXPECT_EQ(w.saver.syncs, 0);
  EXPECT_TRUE(w.calls.empty());
  EXPECT_EQ(w.refreshes(), 1u);
  EXPECT_TRUE(w.fake.saved_stores.empty());
}

TEST(SettingsSave, PartialBodyResetsEveryOtherMember) {
  World w;
  w.fake.settings.launch_at_login = false;
  w.fake.settings.desktop_menu = false;
  w.fake.settings.desktop_shortcut = false;
  w.fake.settings.hide_goals = true;
  w.fake.settings.screensaver_change = 99;
  // Members missing from the body take their defaults, not their present values. That is why the
  // three switches set to false above come back on.
  ASSERT_EQ(w.post(*json_value_from_text(R"({"template": "b"})")).kind, ApiReply::Kind::kJson);
  Settings want = default_settings();
  want.template_ = Template::B;
  EXPECT_EQ(w.fake.settings, want);
  // The shell entries that were off are on again, in this order.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"login on", "menu on", "shortcut on"}));
  EXPECT_EQ(w.saver.syncs, 0);  // screensaver_change alone needs no screen-saver step
}

TEST(SettingsSave, BodyThatIsNoRecordChangesNothing) {
  World w;
  const Settings before = w.fake.settings;
  // Each text is valid JSON but not an object, so the refusal comes from the shape of the value
  // and not from parsing.
  for (const char* body : {"null", "5", R"("settings")"}) {
    const ApiReply r = w.post(*json_value_from_text(body));
    EXPECT_EQ(r.kind, ApiReply::Kind::kError) << body;
  }
  EXPECT_EQ(w.fake.settings, before);
  EXPECT_TRUE(w.fake.saved_settings.empty());
  EXPECT_EQ(w.refreshes(), 0u);
}

TEST(SettingsSave, ScreenSaverStep) {
  // One World serves all four stages, and each starts from the state that the stage before left
  // behind.
  World w;
  Settings on = w.fake.settings;
  on.screensaver = true;

  // Windows refuses (a policy): nothing is written or replaced.
  w.saver.fail = "The screen saver is managed on this PC: Group Policy sets ScreenSaverIsSecure";
  ApiReply r = w.post(on);
  EXPECT_EQ(r.error.full(), *w.saver.fail);
  EXPECT_FALSE(w.fake.settings.screensaver);
  EXPECT_TRUE(w.fake.saved_settings.empty());
  EXPECT_EQ(w.fake.saved_stores.size(), 1u);  // the store is saved whatever the step gave
  EXPECT_EQ(w.refreshes(), 0u);
  // Undo goes through the same fake step, so an error left here would also break the stages below.
  w.saver.fail.reset();

  // The settings file cannot be written: Windows and the record are as before the request.
  w.fake.settings_save_fails = true;
  // The step first sets active to "1" and records "0". The failed write then runs the undo, which
  // brings "0" back and empties the record.
  r = w.post(on);
  EXPECT_EQ(r.error.full(), "the settings file could not be written: read-only folder");
  EXPECT_EQ(w.saver.active, "0");
  EXPECT_FALSE(w.fake.store.screensaver_original);
  EXPECT_FALSE(w.fake.settings.screensaver);
  EXPECT_TRUE(w.calls.empty());

  // Written: in force, the record kept; a changed wait alone runs the step again.
  w.fake.settings_save_fails = false;
  ASSERT_EQ(w.post(on).kind, ApiReply::Kind::kJson);
  EXPECT_EQ(w.saver.active, "1");
  EXPECT_TRUE(w.fake.store.screensaver_original);
  EXPECT_TRUE(w.fake.settings.screensaver);
  // The earlier stages, undo included, have already raised the counter, so only the difference is
  // compared.
  const int syncs = w.saver.syncs;
  on.screensaver_wait = 25;
  w.post(on);
  EXPECT_EQ(w.saver.syncs, syncs + 1);

  // Turning it off while the file cannot be written puts the program's saver back.
  w.fake.settings_save_fails = true;
  Settings off = on;
  off.screensaver = false;
  // Turning off sets active to "0" and drops the record. The undo then turns it on again, which
  // records "0" anew and sets "1".
  w.post(off);
  EXPECT_EQ(w.saver.active, "1");
  EXPECT_TRUE(w.fake.store.screensaver_original);
}

TEST(SettingsSave, FailedStoreSaveWarns) {
  World w;
  w.fake.store_save_fails = true;
  Settings on = w.fake.settings;
  on.screensaver = true;
  // A store that cannot be saved does not fail the request: the settings take force and the reply
  // carries the error as a warning.
  const ApiReply r = w.post(on);
  ASSERT_EQ(r.kind, ApiReply::Kind::kJson) << r.error.full();
  EXPECT_EQ(r.json["warning"], "save store: disk full");
  EXPECT_TRUE(w.fake.settings.screensaver);
}

TEST(SettingsSave, HotKeyTextsComparedExactly) {
  World w;
  Settings s = w.fake.settings;
  s.hotkeys.next = "ctrl+alt+n";  // from Ctrl+Alt+N
  w.post(s);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"hotkeys"}));
  // The same text a second time is no change, so the list stays at one entry.
  w.post(s);
  EXPECT_EQ(w.calls.size(), 1u);
}

// Waits, a bounded while, for the condition.
template <class Cond>
bool eventually(Cond cond) {
  // 500 rounds of 10 ms give about five seconds, and the condition gets one last look after the
  // final sleep.
  for (int i = 0; i < 500; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return cond();
}

// A shortcut that takes until the test lets it go.
struct SlowShortcut {
  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  std::vector<bool> applied;
  // Number of calls now within apply. It is atomic because the test reads it without the mutex.
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  void apply(bool on) {
    // The old value is above zero only if another call is still inside, which means that two jobs
    // ran at once.
    if (inside++ > 0) ++overlaps;
    std::unique_lock lock(mu);
    // Once released the gate stays open, so later calls pass straight through.
    cv.wait(lock, [&] { return released; });
    applied.push_back(on);
    --inside;
  }
  void release() {
    std::lock_guard lock(mu);
    released = true;
    cv.notify_all();
  }
  std::size_t count() {
    std::lock_guard lock(mu);
    return applied.size();
  }
};

TEST(SettingsSave, ShortcutJobsAnswerAtOnceAndEndWithTheLastWish) {
  // Shared with the callback, because a job on another thread may still use it when the test
  // function ends.
  auto slow = std::make_shared<SlowShortcut>();
  World w;
  w.app.request_desktop_shortcut =
      ShortcutJobs::requester([slow](bool on) { slow->apply(on); }, nullptr);
  Settings s = w.fake.settings;
  s.desktop_shortcut = false;
  ASSERT_EQ(w.post(s).kind, ApiReply::Kind::kJson);  // answered while the removal still runs
  // The first run must be inside apply before the next saves arrive. Otherwise its wish could be
  // replaced before it began, and only one run would be seen.
  ASSERT_TRUE(eventually([&] { return slow->inside.load() == 1; }));
  // Quick saves meanwhile: on, off, on. Only the last is wanted once the first run ends.
  for (bool on : {true, false, true}) {
    s.desktop_shortcut = on;
    ASSERT_EQ(w.post(s).kind, ApiReply::Kind::kJson);
  }
  EXPECT_EQ(slow->count(), 0u);
  slow->release();
  ASSERT_TRUE(eventually([&] { return slow->count() == 2 && slow->inside.load() == 0; }));
  // Leaves time for an unwanted third run to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard lock(slow->mu);
  EXPECT_EQ(slow->applied, (std::vector<bool>{false, true}));
  EXPECT_EQ(slow->overlaps.load(), 0);
}

}  // namespace
}  // namespace vt
