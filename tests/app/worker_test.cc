/*
 * Runs the wallpaper worker against a fake desktop and checks which steps it performs, when, and
 * what it leaves in the shared state, the log and the saved store. The merging of commands is
 * tested on the calling thread with a scripted inbox whose virtual clock makes the waits exact and
 * instant. The channel tests use the real channel, one of them with a worker thread that is held
 * inside an apply. The last tests run one command at a time and follow the store from the worker's
 * copy back to the shared one and the file.
 */
#include "app/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "model/data_files.h"
#include "model/folders.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using testdata::make_state;
using testdata::TempDataDir;

constexpr auto N = WorkerCommand::Next;
constexpr auto P = WorkerCommand::Prev;
// Mind the letters in the tables below: R is Refresh and S is Restore.
constexpr auto R = WorkerCommand::Refresh;
constexpr auto A = WorkerCommand::Apply;
constexpr auto S = WorkerCommand::Restore;
constexpr auto Q = WorkerCommand::Quit;

// Commands arriving at given moments of a virtual clock that only the receives move.
class ScriptedInbox final : public WorkerInbox {
 public:
  // Arrivals have to be listed in order of time, since the inbox looks at just the next one. Those
  // with the same moment are delivered in the order given.
  struct Arrival {
    std::chrono::milliseconds at;
    WorkerCommand command;
  };
  explicit ScriptedInbox(std::vector<Arrival> arrivals) : arrivals_(std::move(arrivals)) {}

  // Waits by jumping the clock to the next arrival; the max keeps it from going back when that
  // moment has already passed. An empty result means the end of the channel, which ends the worker
  // loop in the cases without a Quit.
  std::optional<WorkerCommand> recv() override {
    if (next_ == arrivals_.size()) return std::nullopt;  // every sender gone
    now_ = std::max(now_, arrivals_[next_].at);
    return arrivals_[next_++].command;
  }
  // An empty result here means that the time ran out, unlike in recv. The deadline itself is
  // excluded: with a refresh at 0 ms and a deadline of 1500 ms, an arrival at 1500 ms is left for
  // later, so it starts a window of its own and is applied at 3000 ms.
  std::optional<WorkerCommand> recv_until(TimePoint deadline) override {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TimePoint());
    // The senders stay until the worker waits without a limit again.
    if (next_ == arrivals_.size() || arrivals_[next_].at >= limit) {
      now_ = limit;
      return std::nullopt;
    }
    return recv();
  }
  // Hands out what has already arrived and never moves the clock. After a next at 0 ms a prev due
  // at 10 ms is not seen, so the next is carried out at once and the prev follows as a second
  // step.
  std::optional<WorkerCommand> try_recv() override {
    if (next_ == arrivals_.size() || arrivals_[next_].at > now_) return std::nullopt;
    return recv();
  }
  TimePoint now() const override { return TimePoint() + now_; }
  std::chrono::milliseconds elapsed() const { return now_; }

 private:
  std::vector<Arrival> arrivals_;
  std::size_t next_ = 0;
  std::chrono::milliseconds now_{0};
};

// A step and the virtual moment at which it was carried out; comparing both checks the merging and
// the timing together.
struct DoneStep {
  std::string what;  // "next", "prev", "same", "restore"
  std::chrono::milliseconds at{0};
  friend bool operator==(const DoneStep&, const DoneStep&) = default;
};

// Found by GoogleTest through the type's namespace; a failed comparison then prints steps such as
// "same@1500" instead of raw bytes.
void PrintTo(const DoneStep& s, std::ostream* os) { *os << s.what << "@" << s.at.count(); }

// Records what it was asked to do; can fail, and changes the Store copy like the pipeline.
class FakeDesktop final : public DesktopActions {
 public:
  // Stays at zero unless a test connects it to the inbox's clock, so the times in steps mean
  // something only in the merge test.
  std::function<std::chrono::milliseconds()> now = [] { return 0ms; };
  // Called in the middle of an apply, on the worker's thread and before the Store copy is changed,
  // so a test can block the worker there or alter the shared state behind its back.
  std::function<void()> during_apply;
  std::optional<Error> failure;
  std::vector<DoneStep> steps;

  Result<ApplyResult> apply(std::uint8_t step, const Settings&, Store& store, const FontContext&,
                            RandomState& random) override {
    static const char* names[] = {"next", "prev", "same"};
    // The step is an index into the three names, so it must be 0, 1 or 2. The random state is
    // noted with it, to compare the seeds of two applies.
    steps.push_back({names[step], now()});
    seeds.push_back(random.state);
    if (during_apply) during_apply();
    store.paused = false;
    if (step == 0) store.history.insert(store.history.begin(), testdata::history_item("q-new"));
    store.originals["MON1"] = "/orig/one.png";
    // The failure is reported after the Store copy was changed, so the tests can tell whether
    // those changes are kept when the wallpaper could not be set.
    if (failure) return std::unexpected(*failure);
    ApplyResult result;
    result.elapsed_ms = 12;
    // Two pictures and 12 ms are what the expected status "Wallpaper updated on 2 monitor(s) in 12
    // ms" is made from.
    result.pictures = {{"MON1", "/r/0-1.png"}, {"MON2", "/r/1-1.png"}};
    return result;
  }
  Result<std::size_t> restore(Store& store) override {
    steps.push_back({"restore", now()});
    // Set before a possible failure, which is why the failed restore below still expects a paused
    // store.
    store.paused = true;
    if (failure) return std::unexpected(*failure);
    return 2;
  }
  std::vector<std::uint64_t> seeds;
};

TEST(WorkerMerge, BurstsBecomeOneCommandAtTheRightTime) {
  struct Case {
    const char* name;
    std::vector<ScriptedInbox::Arrival> arrivals;
    std::vector<DoneStep> done;
  };
  // A refresh opens a window of 1.5 s that later commands can join but not extend. Refreshes at 0
  // and 1400 ms give one apply at 1500 ms; the one at 1600 ms opens the next window and is applied
  // at 3100 ms. Within a merge a restore beats a next or prev, and these beat a refresh; between
  // equals the later one wins. Quit drops what was pending, so the next at 1200 ms is never taken.
  const Case cases[] = {
      {"three refreshes half a second apart: one apply 1.5 s after the first",
       {{0ms, R}, {500ms, R}, {1000ms, R}},
       {{"same", 1500ms}}},
      {"a next inside the window wins, still at the fixed deadline",
       {{0ms, R}, {200ms, N}},
       {{"next", 1500ms}}},
      {"the deadline does not move with later refreshes",
       {{0ms, R}, {1400ms, R}, {1600ms, R}},
       {{"same", 1500ms}, {"same", 3100ms}}},
      {"a refresh after the window is a second apply",
       {{0ms, R}, {1500ms, R}},
       {{"same", 1500ms}, {"same", 3000ms}}},
      {"next then restore queued: only the restore", {{0ms, N}, {0ms, S}}, {{"restore", 0ms}}},
      {"quit behind a refresh: no apply", {{0ms, R}, {1000ms, Q}, {1200ms, N}}, {}},
      {"queued next, next: one next", {{0ms, N}, {0ms, N}}, {{"next", 0ms}}},
      {"a later prev replaces a next (same priority)", {{0ms, N}, {0ms, P}}, {{"prev", 0ms}}},
      {"a refresh never replaces a next", {{0ms, N}, {0ms, R}}, {{"next", 0ms}}},
      {"a next never replaces a restore", {{0ms, S}, {0ms, N}}, {{"restore", 0ms}}},
      {"apply replaces a refresh", {{0ms, R}, {100ms, A}}, {{"same", 1500ms}}},
      {"a non-refresh does not wait for what comes later",
       {{0ms, N}, {10ms, P}},
       {{"next", 0ms}, {"prev", 10ms}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir data;
    auto [sender, receiver] = make_worker_channel();
    // The state needs a sender, but nothing is sent through it here; the loop takes its commands
    // from the scripted inbox alone.
    auto state = make_state(sender);
    ScriptedInbox inbox(c.arrivals);
    FakeDesktop desktop;
    desktop.now = [&] { return inbox.elapsed(); };
    worker_loop(*state, inbox, desktop);
    EXPECT_EQ(desktop.steps, c.done);
  }
}

TEST(WorkerChannel, CommandsQueuedDuringAnApplyAreMergedAndTheEndIsSeen) {
  TempDataDir data;
  auto channel = make_worker_channel();
  auto state = make_state(channel.first);
  WorkerReceiver receiver = std::move(channel.second);
  FakeDesktop desktop;
  std::mutex mutex;
  std::condition_variable cv;
  bool started = false, release = false;
  // Holds the first apply until the test releases it. The second apply runs the same hook but
  // passes straight through, since release stays true.
  desktop.during_apply = [&] {
    std::unique_lock lock(mutex);
    started = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  };
  std::thread worker([&] { worker_loop(*state, receiver, desktop); });
  send_worker_command(*state, N);
  {
    std::unique_lock lock(mutex);
    // Waiting until the apply has begun makes sure the first command was already taken. Otherwise
    // the next two could merge with it and one step would be left instead of two.
    cv.wait(lock, [&] { return started; });
  }
  // Two more while the first apply runs: one more apply, not two.
  send_worker_command(*state, N);
  WorkerSender another = channel.first;
  another.send(N);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  // Every sender gone (the state's, the test's two): the worker ends by itself once it has
  // taken what was queued.
  state->commands.set(WorkerSender());
  channel.first = WorkerSender();
  another = WorkerSender();
  // The steps and seeds are written by the worker without a lock, so they may be read only after
  // the join. A sender still alive would leave the worker waiting and the join would never return.
  worker.join();
  ASSERT_EQ(desktop.steps.size(), 2u);
  // Each apply had a seed of its own from the clock.
  EXPECT_NE(desktop.seeds[0], desktop.seeds[1]);
}

// The receiver is destroyed at the end of the inner block, leaving a channel with a sender and no
// reader. Sending then returns false, with no exception and no wait.
TEST(WorkerChannel, SendingAfterTheWorkerEndedIsDroppedQuietly) {
  auto channel = make_worker_channel();
  { WorkerReceiver gone = std::move(channel.second); }
  EXPECT_FALSE(channel.first.send(N));
}

// The paused and fails fields set up the run, and the fields from steps on are what must be found
// after it. The two dates are tracked apart because a refresh moves the applied date but not the
// last change.
struct Outcome {
  const char* name;
  WorkerCommand command;
  bool paused;
  bool fails;
  std::vector<std::string> steps;
  std::string status;
  bool last_change_moves;
  bool applied_date_moves;
  bool paused_after;
};

TEST(WorkerCommands, StatusDatesAndTheSharedStoreAfterEachCommand) {
  // A refresh draws the current picture again, so it counts for the date but must not restart the
  // rotation's interval. A failed next moves neither date, which leaves the change still due.
  // Refresh respects the pause, while apply overrides and clears it.
  const Outcome cases[] = {
      {"next", N, false, false, {"next"},
       "Wallpaper updated on 2 monitor(s) in 12 ms", true, true, false},
      {"prev", P, false, false, {"prev"},
       "Wallpaper updated on 2 monitor(s) in 12 ms", true, true, false},
      {"refresh keeps the last change", R, false, false, {"same"},
       "Wallpaper updated on 2 monitor(s) in 12 ms", false, true, false},
      {"refresh while paused does nothing", R, true, false, {},
       "Paused (original wallpaper restored)", false, false, true},
      {"apply while paused redraws and clears paused", A, true, false, {"same"},
       "Wallpaper updated on 2 monitor(s) in 12 ms", false, true, false},
      {"a failed next keeps both dates", N, false, true, {"next"},
       "Could not change the wallpaper: SetWallpaper failed (0x80004005): MON2", false, false,
       false},
      {"restore", S, false, false, {"restore"},
       "Restored the original wallpaper on 2 monitor(s)", false, false, true},
      {"a failed restore", S, false, true, {"restore"},
       "Could not change the wallpaper: SetWallpaper failed (0x80004005): MON2", false, false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir data;
    auto [sender, receiver] = make_worker_channel();
    Store store;
    store.paused = c.paused;
    store.history.push_back(testdata::history_item("q-old", 100));
    auto state = make_state(sender, store);
    const CivilDate before = *CivilDate::from_ymd(2026, 3, 1);
    state->applied_date.set(before);
    // Neither this 5 nor the date of 1 March can come from the clock, which stands at 9 March, so
    // an untouched value is easily told from one that was set.
    state->last_change.set(5);
    const FixedClock clock = FixedClock::at_local(2026, 3, 9, 10, 30);
    FakeDesktop desktop;
    // The context goes in front of the message, which gives "SetWallpaper failed (0x80004005):
    // MON2" as the status expects.
    if (c.fails) desktop.failure = Error("MON2").context("SetWallpaper failed (0x80004005)");

    // True also after a failure: one wallpaper that could not be set must not end the worker.
    EXPECT_TRUE(run_worker_command(*state, c.command, desktop, clock));

    std::vector<std::string> steps;
    for (const auto& s : desktop.steps) steps.push_back(s.what);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(state->status.get(), c.status);
    EXPECT_NE(data.log().find(c.status), std::string::npos) << data.log();
    EXPECT_EQ(state->last_change.get(), c.last_change_moves ? clock.unix_ms() : 5);
    EXPECT_EQ(state->applied_date.get(),
              c.applied_date_moves ? *CivilDate::from_ymd(2026, 3, 9) : before);
    // The rotation members reach the shared Store and the file, also after a failure.
    const Store saved = load_store();
    const Store shared = state->store.get();
    EXPECT_EQ(shared.paused, c.paused_after);
    // The refresh skipped during a pause runs no step, so the file need not have been written and
    // only the shared Store is checked.
    if (!c.steps.empty()) {
      EXPECT_EQ(saved.paused, c.paused_after);
      EXPECT_EQ(saved.history, shared.history);
    }
    // Restore is left out because the fake records no originals for it and the lookup would throw.
    // The failed next is included: its new history item and the original picture must be saved
    // although the wallpaper was not set.
    if (!c.steps.empty() && c.steps[0] != "restore") {
      EXPECT_EQ(saved.originals.at("MON1"), "/orig/one.png");
      EXPECT_EQ(saved.history.front().quote, c.command == N ? "q-new" : "q-old");
    }
  }
  auto [sender, receiver] = make_worker_channel();
  auto state = make_state(sender);
  FakeDesktop desktop;
  // Quit returns false where each command in the table returned true, and it touches neither the
  // desktop nor the status.
  EXPECT_FALSE(run_worker_command(*state, Q, desktop));
  EXPECT_TRUE(desktop.steps.empty());
  EXPECT_EQ(state->status.get(), "");
}

TEST(WorkerCommands, AQuoteAddedWhileAnApplyRunsSurvives) {
  TempDataDir data;
  auto [sender, receiver] = make_worker_channel();
  auto state = make_state(sender);
  FakeDesktop desktop;
  // The settings page adds a quote and an event while the worker renders on its copy.
  desktop.during_apply = [&] {
    state->store.with([](Store& s) {
      s.quotes.push_back(testdata::own_quote("mine-1", "Added meanwhile"));
      Event event;
      event.title = "Trip";
      s.events.push_back(event);
      // Saved from inside the hook, so both the shared Store and the file hold the additions
      // before the worker brings its own changes back.
      save_store(s);
    });
  };
  run_worker_command(*state, N, desktop);
  // The worker's copy has the new history item but not the quote or the event. Writing that copy
  // back whole would lose both, so just the members the worker changes may be carried over, in
  // memory and in the file alike.
  for (const Store& s : {state->store.get(), load_store()}) {
    ASSERT_EQ(s.quotes.size(), 1u);
    EXPECT_EQ(s.quotes[0].id, "mine-1");
    EXPECT_EQ(s.events.size(), 1u);
    ASSERT_EQ(s.history.size(), 1u);
    EXPECT_EQ(s.history[0].quote, "q-new");
  }
}

}  // namespace
}  // namespace vt
