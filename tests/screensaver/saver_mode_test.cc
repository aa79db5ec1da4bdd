// The saver process's parts: its monitor list, the window procedure's input rules, the scene
// of each window, and whole runs over the simulated display.
#include "screensaver/saver_mode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <set>
#include <thread>

#include "../apply/apply_fixtures.h"
#include "../model/file_bytes.h"
#include "base/utf16.h"
#include "platform/sim_saver_display.h"
#include "screensaver/saver_monitors.h"
#include "screensaver/saver_pictures.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

using testdata::png_size;

std::string read_file(const fs::path& p) { return testdata::file_bytes(p); }

// An absent path and an empty one are separate inputs here, so the path is optional and not just a
// string. The work area starts equal to the full rectangle; a test that needs a reserved strip
// changes it afterwards.
SimMonitor sim_monitor(std::optional<std::string> path, std::string name, Rect rect,
                       bool primary = false) {
  SimMonitor m;
  m.device_path = std::move(path);
  m.device_name = std::move(name);
  m.rect = m.work = rect;
  m.primary = primary;
  return m;
}

// Works only while a test is running, as there is no current test info otherwise. The folder
// carries the test's name without its suite, so two tests of the same name under this root would
// share it.
fs::path test_folder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return fs::path(VT_TEST_OUTPUT_DIR) / "screensaver" / info->name();
}

TEST(SaverMonitors, SortedByTheDeviceNamesTrailingNumber) {
  const fs::path folder = test_folder();
  // Clears what an aborted earlier run may have left, so the simulated desktop does not start from
  // old state.
  fs::remove_all(folder);
  SimDesktop sim(folder / "sim");
  ASSERT_TRUE(sim.update_state([](SimState& s) {
    s.monitors = {
        sim_monitor("\\\\?\\TEN", "\\\\.\\DISPLAY10", {0, 0, 800, 600}),
        sim_monitor("\\\\?\\TWO-A", "\\\\.\\DISPLAY2", {800, 0, 1600, 600}, true),
        sim_monitor(std::nullopt, "PLAIN", {1600, 0, 2400, 600}),
        sim_monitor("", "\\\\.\\DISPLAY02", {2400, 100, 3200, 700}),
        sim_monitor("\\\\?\\HUGE", "\\\\.\\DISPLAY99999999999", {0, 600, 800, 1200}),
        sim_monitor("\\\\?\\FLAT", "\\\\.\\DISPLAY1", {0, 0, 800, 0}),
    };
    // Ends the work area 40 px above the monitor's bottom edge, so a work height of 560 can be
    // told from the full height of 600.
    s.monitors[1].work = Rect{800, 0, 1600, 560};
  }));
  SimSaverDisplay display(sim, write_saver_picture);
  const auto monitors = saver_monitors(display);
  std::vector<std::string> ids;
  for (const auto& m : monitors) ids.push_back(m.id);
  // DISPLAY2 and DISPLAY02 both have the key 2 and keep their listed order; DISPLAY10 follows with
  // 10. PLAIN has no number and HUGE one that is too large, so both go last, again as listed. FLAT
  // would come first with 1, but its height is 0 and it is dropped. The id is the device path, or
  // the device name where the path is absent or empty.
  EXPECT_EQ(ids, (std::vector<std::string>{"\\\\?\\TWO-A", "\\\\.\\DISPLAY02", "\\\\?\\TEN",
                                           "PLAIN", "\\\\?\\HUGE"}));
  // The index is the position after sorting and dropping, not the place in the system's list:
  // TWO-A was listed second and gets 0.
  for (std::size_t i = 0; i < monitors.size(); ++i) EXPECT_EQ(monitors[i].index, i);
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ(monitors[0].left, 800);
  EXPECT_EQ(monitors[0].work_height, 560);
  EXPECT_EQ(monitors[1].top, 100);

  // Leading zeros do not count, and the largest 32-bit value is still a key. One more gives no key
  // instead of wrapping round to 0, which would sort that monitor to the front.
  EXPECT_EQ(device_sort_key(u"\\\\.\\DISPLAY007"), 7u);
  EXPECT_EQ(device_sort_key(u"\\\\.\\DISPLAY4294967295"), 4294967295u);
  EXPECT_EQ(device_sort_key(u"\\\\.\\DISPLAY4294967296"), std::nullopt);
  EXPECT_EQ(device_sort_key(u"DISPLAY"), std::nullopt);

  // No monitor with a size: one "screen" the size of the screen, at least 1 x 1.
  ASSERT_TRUE(sim.update_state([](SimState& s) { s.monitors.clear(); }));
  const auto screen = saver_monitors(display);
  ASSERT_EQ(screen.size(), 1u);
  EXPECT_EQ(screen[0].id, "screen");
  EXPECT_EQ(screen[0].width, 1);
  EXPECT_TRUE(screen[0].primary);
  fs::remove_all(folder);
}

// Slots are counted over managed monitors only: a takes 0, b is skipped, c takes 1. The unmanaged
// b falls back to slot 0 instead of going without a picture. Monitor a has no profile at all and
// still takes a slot.
TEST(SaverMonitors, UnmanagedMonitorShowsTheFirstSlot) {
  using testing::monitor;
  const std::vector<DesktopMonitor> monitors = {monitor("a", true, 0), monitor("b", false, 1),
                                                monitor("c", false, 2)};
  Settings settings;
  // The leading false makes b unmanaged. Its template C must therefore not reach the overrides,
  // while its content mode Quote still applies to its own window.
  settings.monitors["b"] = MonitorProfile{false, ContentMode::Quote, Template::C};
  settings.monitors["c"] = MonitorProfile{true, ContentMode::Full, Template::D};
  std::vector<SaverTarget> targets;
  for (std::size_t i = 0; i < monitors.size(); ++i)
    targets.push_back(SaverTarget{monitors[i], saver_slot(monitors, i, settings)});
  EXPECT_EQ(targets[0].slot, 0u);
  EXPECT_EQ(targets[1].slot, 0u);
  EXPECT_EQ(targets[2].slot, 1u);
  // Only managed profiles name a slot's template.
  EXPECT_EQ(saver_template_overrides(targets, settings),
            (TemplateOverrides{std::nullopt, Template::D}));

  // The unmanaged monitor shows slot 0's quote and background under its own mode.
  HistoryItem item = testing::item("first", "gen:1");
  // The item's own quote and background serve slot 0; the extra lists begin at slot 1, so their
  // first entries belong to monitor c.
  item.extra_quotes = {"second"};
  item.extra_photos = {"gen:2"};
  Store store;
  store.quotes = {testing::own_quote("first", "One thing."),
                  testing::own_quote("second", "Another thing.")};
  const CivilDate today = CivilDate::from_ymd(2026, 3, 10).value();
  const Scene first = saver_scene(settings, store, item, targets[0], today);
  const Scene middle = saver_scene(settings, store, item, targets[1], today);
  const Scene last = saver_scene(settings, store, item, targets[2], today);
  EXPECT_EQ(middle.quote->id, first.quote->id);
  EXPECT_EQ(middle.palette, first.palette);
  // Content mode goes by monitor and not by slot, so b differs from a here although both show slot
  // 0.
  EXPECT_EQ(middle.content_mode, ContentMode::Quote);
  EXPECT_EQ(last.quote->id, "second");
  EXPECT_EQ(last.palette, 2u);
}

// A display that answers the window procedure's questions and counts what it is told.
class FakeDisplay final : public SaverDisplay {
 public:
  std::vector<MonitorHandle> EnumDisplayMonitors() override { return {}; }
  std::optional<MonitorInfo> GetMonitorInfoW(MonitorHandle) override { return std::nullopt; }
  std::optional<std::u16string> EnumDisplayDevicesW(std::u16string_view) override {
    return std::nullopt;
  }
  std::int32_t GetSystemMetrics(int) override { return 0; }
  bool RegisterClassW(std::u16string_view, SaverWindowProc) override { return true; }
  WindowHandle CreateWindowExW(std::uint32_t, std::u16string_view, std::u16string_view,
                               std::uint32_t, const Rect&, WindowHandle) override {
    return 0;
  }
  // Tests make a window vanish by taking its handle out of the set.
  bool IsWindow(WindowHandle window) override { return windows.contains(window); }
  std::optional<Rect> GetClientRect(WindowHandle) override { return std::nullopt; }
  void SetForegroundWindow(WindowHandle) override {}
  void UpdateWindow(WindowHandle) override {}
  void InvalidateRect(WindowHandle) override {}
  void SetTimer(WindowHandle, std::uint32_t, std::uint32_t) override {}
  Point GetCursorPos() override { return {}; }
  void ShowCursor(bool) override {}
  void SetCursor() override { ++cursor_hidden; }
  // The key code is used as an index without a check, so it has to lie between 0 and 255.
  bool GetAsyncKeyState(int key) override { return keys[static_cast<std::size_t>(key)]; }
  // A null picture stands for black and is recorded as width 0. Real pictures in these tests need
  // a width above 0 to be told apart from it.
  void paint(WindowHandle window, const SaverPicture* picture) override {
    painted.emplace_back(window, picture != nullptr ? picture->width : 0);
  }
  void PostQuitMessage(int) override { ++quits; }
  int run_message_loop() override { return 0; }

  std::set<WindowHandle> windows;
  std::array<bool, 256> keys{};
  // A count and not a flag, so a message that asks to quit twice fails the comparison with 1.
  int quits = 0;
  int cursor_hidden = 0;
  std::vector<std::pair<WindowHandle, std::uint32_t>> painted;
};

TEST(SaverWindowProcedure, WhatEndsTheSaver) {
  using K = WindowMessageKind;
  struct Case {
    WindowMessage message;
    bool preview;
    bool ends;
  };
  // The mouse cases place the limit by straight-line distance. From (100, 200), a move of 8 px
  // gives 64 square px and is tolerated in either direction; 6 px on both axes gives 36 + 36 = 72
  // and ends the show, though neither axis moved as far as 8.
  const Case cases[] = {
      {{1, K::MouseMove, 0, {108, 200}}, false, false},  // 8 px from the start
      {{1, K::MouseMove, 0, {109, 200}}, false, true},   // 9 px
      {{1, K::MouseMove, 0, {106, 206}}, false, true},   // 72 square px
      {{1, K::MouseMove, 0, {92, 200}}, false, false},
      {{1, K::KeyDown, 65, {}}, false, true},
      {{1, K::SysKeyDown, 18, {}}, false, true},
      {{1, K::ButtonDown, 0, {}}, false, true},
      {{1, K::ActivateApp, 0, {}}, false, true},  // another program comes to the front
      {{1, K::ActivateApp, 1, {}}, false, false},
      {{1, K::SetCursor, 0, {}}, false, false},
      {{1, K::SysCommand, kScScreenSave, {}}, false, false},
      {{1, K::Timer, kSaverEndTimer, {}}, false, true},
      {{1, K::Close, 0, {}}, false, true},
      {{1, K::Destroy, 0, {}}, false, false},
      // The preview ignores input; it ends with its window or its parent.
      {{1, K::KeyDown, 65, {}}, true, false},
      {{1, K::ButtonDown, 0, {}}, true, false},
      {{1, K::MouseMove, 0, {900, 900}}, true, false},
      {{1, K::ActivateApp, 0, {}}, true, false},
      {{1, K::Destroy, 0, {}}, true, true},
      {{1, K::Close, 0, {}}, true, true},
      {{1, K::Timer, kSaverEndTimer, {}}, true, true},
  };
  for (const Case& c : cases) {
    // A fresh display and session for each case keep one case's quit or cursor state from leaking
    // into the next.
    FakeDisplay display;
    SaverSession session(display, c.preview);
    session.start_cursor = Point{100, 200};
    (void)saver_window_proc(session, c.message);
    EXPECT_EQ(display.quits, c.ends ? 1 : 0)
        << static_cast<int>(c.message.kind) << " value " << c.message.value << " at "
        << c.message.point.x << "," << c.message.point.y << (c.preview ? " preview" : " show");
  }

  FakeDisplay display;
  SaverSession show(display, false);
  // The saver answers the start-saver command itself, so default handling does not act on it while
  // a saver is already up. Other system commands still go to the default handling, as the next
  // line checks.
  EXPECT_EQ(saver_window_proc(show, {1, K::SysCommand, kScScreenSave, {}}), MessageAnswer::Handled);
  EXPECT_EQ(saver_window_proc(show, {1, K::SysCommand, 0xF060, {}}), MessageAnswer::Default);
  EXPECT_EQ(saver_window_proc(show, {1, K::SetCursor, 0, {}}), MessageAnswer::Handled);
  EXPECT_EQ(display.cursor_hidden, 1);

  // The preview's parent timer ends the run once the parent is gone.
  SaverSession preview(display, true);
  preview.parent = 77;
  // While the parent's handle is in the set, a tick changes nothing. The same tick ends the run
  // once the set is empty.
  display.windows = {77};
  (void)saver_window_proc(preview, {5, K::Timer, kSaverParentTimer, {}});
  EXPECT_EQ(display.quits, 0);
  display.windows.clear();
  (void)saver_window_proc(preview, {5, K::Timer, kSaverParentTimer, {}});
  EXPECT_EQ(display.quits, 1);
}

// Keys are polled on a timer and compared with those held at the start. The first tick finds key
// 16 down but in the snapshot and ignores it; the second sees it up, which ends its exemption; the
// third finds it down again and quits. The release has to be seen by a tick of its own.
TEST(SaverWindowProcedure, KeyHeldAtTheStartCountsOnlyWhenPressedAgain) {
  FakeDisplay display;
  SaverSession session(display, false);
  session.key_snapshot[16] = true;
  display.keys[16] = true;
  const WindowMessage keys_timer{1, WindowMessageKind::Timer, kSaverKeysTimer, {}};
  (void)saver_window_proc(session, keys_timer);
  EXPECT_EQ(display.quits, 0);
  display.keys[16] = false;  // released
  (void)saver_window_proc(session, keys_timer);
  EXPECT_EQ(display.quits, 0);
  display.keys[16] = true;  // and pressed again
  (void)saver_window_proc(session, keys_timer);
  EXPECT_EQ(display.quits, 1);
}

TEST(SaverWindowProcedure, PaintShowsTheWindowsOwnPictureOrBlack) {
  FakeDisplay display;
  SaverSession session(display, false);
  // Windows and frames are matched by position: window 10 has the empty first frame, window 11 the
  // 4 x 2 picture, whose 32 bytes are 4 for each of its 8 pixels. Window 12 is not in the list,
  // and it too is painted black instead of being looked up past the end.
  session.windows = {10, 11};
  session.frames = {std::nullopt, SaverPicture{4, 2, std::vector<std::uint8_t>(32)}};
  (void)saver_window_proc(session, {10, WindowMessageKind::Paint, 0, {}});
  (void)saver_window_proc(session, {11, WindowMessageKind::Paint, 0, {}});
  (void)saver_window_proc(session, {12, WindowMessageKind::Paint, 0, {}});
  EXPECT_EQ(display.painted,
            (std::vector<std::pair<WindowHandle, std::uint32_t>>{{10, 0}, {11, 4}, {12, 0}}));
}

TEST(SaverScene, GoalsPanelAndPreview) {
  const CivilDate today = CivilDate::from_ymd(2026, 3, 10).value();
  Store store;
  Event event;
  event.id = "e1";
  event.title = "Spring race";
  // Two days after the test's fixed today, so the focused event is still ahead and can be shown.
  event.date = "2026-03-12";
  event.focus = true;
  store.events = {event};
  store.resolutions = {testing::march_poster_line("r1")};
  const HistoryItem item = testing::item("", "gen:0");
  const SaverTarget primary{testing::monitor("p", true), 0};
  const SaverTarget second{testing::monitor("s", false, 1), 1};

  Settings settings;
  // Set to a value other than 0 to prove that the saver's scene does not take over the desktop's
  // icon columns.
  settings.icon_columns = 3;
  const Scene plain = saver_scene(settings, store, item, primary, today);
  // The store does hold a focused event, so these parts are empty because the goals switch is off
  // by default, not for lack of data.
  EXPECT_FALSE(plain.focus.has_value());
  EXPECT_TRUE(plain.upcoming.empty());
  EXPECT_TRUE(plain.marks.empty());
  EXPECT_EQ(plain.icon_columns, 0u);

  settings.screensaver_goals = true;
  const Scene goals = saver_scene(settings, store, item, primary, today);
  EXPECT_TRUE(goals.focus.has_value());
  EXPECT_FALSE(goals.marks.empty());

  struct PanelCase {
    bool saver_panel, hide_goals, enabled;
    Monitors monitors;
    const SaverTarget* target;
    bool panel;
  };
  // The panel needs its saver switch on, the goals not hidden and resolutions enabled, and the
  // monitor must be in the chosen set. The first three rows vary the monitor; each of the last
  // three breaks one of the other conditions on a monitor that would otherwise qualify.
  const PanelCase cases[] = {
      {true, false, true, Monitors::Primary, &primary, true},
      {true, false, true, Monitors::Primary, &second, false},
      {true, false, true, Monitors::All, &second, true},
      {false, false, true, Monitors::All, &primary, false},
      {true, true, true, Monitors::All, &primary, false},
      {true, false, false, Monitors::All, &primary, false},
  };
  for (const PanelCase& c : cases) {
    Settings s;
    s.screensaver_goals = false;  // the panel does not follow the goals switch
    s.resolutions.screensaver = c.saver_panel;
    s.hide_goals = c.hide_goals;
    s.resolutions.enabled = c.enabled;
    s.resolutions.monitors = c.monitors;
    EXPECT_EQ(saver_scene(s, store, item, *c.target, today).resolutions.has_value(), c.panel)
        << c.saver_panel << c.hide_goals << c.enabled << static_cast<int>(c.monitors)
        << c.target->monitor.id;
  }

  // The last value is the preview's width in pixels. A monitor 1920 wide shown at 320 gives a
  // scale of 6, by which the height and the work area are divided too. The odd offsets and height
  // below are chosen so that the divisions leave remainders.
  SaverTarget preview{testing::monitor("p", true), 0, true, 320};
  preview.monitor.work_x = 10;
  preview.monitor.work_y = 7;
  preview.monitor.height = 1081;
  const Scene small = saver_scene(settings, store, item, preview, today);
  EXPECT_EQ(small.width, 320u);
  EXPECT_EQ(small.height, 180u);                           // 1081 / 6 = 180.17
  EXPECT_EQ(small.work_area, (WorkArea{1, 1, 320, 173}));  // 10/6, 7/6, 1920/6, 1040/6 cut
}

// Whole runs: a data folder and a simulated desktop of their own.
class SaverRun : public ::testing::Test {
 protected:
  // The fixture's members are built before this runs, so the folder is emptied after sim_ has been
  // given its path. Anything a test needs on the simulated desktop has to be written later,
  // through desktop().
  void SetUp() override {
    folder_ = test_folder();
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "data");
    ::setenv("VISTANE_DATA_DIR", (folder_ / "data").c_str(), 1);
  }
  // The environment variable belongs to the whole process and would otherwise point later tests at
  // a deleted folder.
  void TearDown() override {
    ::unsetenv("VISTANE_DATA_DIR");
    fs::remove_all(folder_);
  }

  // The monitors are listed in reverse, so picture 0 is the 640 x 360 one only if the run sorts
  // them. A failed assertion here leaves this helper but not the calling test.
  void desktop(const std::string& saver_script) {
    ASSERT_TRUE(sim_.update_state([&](SimState& s) {
      s.monitors = {sim_monitor("\\\\?\\B", "\\\\.\\DISPLAY2", {640, 0, 960, 240}),
                    sim_monitor("\\\\?\\A", "\\\\.\\DISPLAY1", {0, 0, 640, 360}, true)};
      // An empty script leaves the saver state as it is; it does not clear an earlier script.
      if (!saver_script.empty()) s.saver = saver_script;
    }));
  }

  // Runs the mode; the milliseconds it took.
  std::int64_t run(const SaverMode& mode, std::optional<std::string> saver_ms, int expect_code,
                   ThreadStarter start_thread = start_detached_thread) {
    // Each run gets its own display over the shared simulated desktop, so a test can call run()
    // several times.
    SimSaverDisplay display(sim_, write_saver_picture);
    SpawnLauncher launcher;
    SaverEnvironment env{display,
                         launcher,
                         folder_ / "data" / "settings.json",
                         folder_ / "data" / "store.json",
                         std::move(saver_ms),
                         (folder_ / "vistane").string(),
                         std::move(start_thread),
                         true};
    // The time covers the whole run, with drawing and the wait for the frame thread, so upper
    // limits in the tests have to be generous.
    const auto start = SteadyClock::now();
    // A wrong exit code is recorded without stopping, so the time is still returned to the caller.
    EXPECT_EQ(run_saver_mode(mode, env), expect_code);
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start)
        .count();
  }

  // Windows are numbered from 0 in the sorted order of the monitors, so n is not the display
  // number.
  fs::path picture(int n) const {
    return folder_ / "sim" / "saver" / ("window-" + std::to_string(n) + ".png");
  }
  std::string log() const { return read_file(folder_ / "data" / "local" / "app.log"); }

  // Has to stay declared before sim_, which is built from it; members are initialised in the order
  // of their declaration.
  fs::path folder_ = test_folder();
  SimDesktop sim_{folder_ / "sim"};
};

TEST_F(SaverRun, ShowPaintsEveryMonitorAndLeavesTheDataFilesAlone) {
  desktop("");
  const std::string broken = "{\"template\": ";
  { std::ofstream(folder_ / "data" / "settings.json") << broken; }
  // The script has no input, so the end timer is what stops this run. The blanks around the number
  // check that they are tolerated; were the text rejected, nothing would end the show.
  run(SaverMode{SaverModeKind::Show, 0}, " 3000 ", 0);
  EXPECT_EQ(png_size(picture(0)), (std::pair<std::uint32_t, std::uint32_t>{640, 360}));
  EXPECT_EQ(png_size(picture(1)), (std::pair<std::uint32_t, std::uint32_t>{320, 240}));
  EXPECT_GT(fs::file_size(picture(0)), 10000u);  // a picture, not the black of a new window
  // Read quietly: the broken file stays, unlogged, and no store is written.
  EXPECT_EQ(read_file(folder_ / "data" / "settings.json"), broken);
  EXPECT_FALSE(fs::exists(folder_ / "data" / "store.json"));
  EXPECT_NE(log().find("screen saver: 2 picture(s) "), std::string::npos) << log();
  EXPECT_EQ(log().find("settings.json"), std::string::npos) << log();
}

TEST_F(SaverRun, PreviewDrawsIntoItsParent) {
  desktop(R"({"parents": [{"handle": 1234, "width": 152, "height": 112, "gone_at_ms": 1500}]})");
  // The parent goes away at 1.5 s; the parent timer (every 500 ms) ends the run.
  const auto ms = run(SaverMode{SaverModeKind::Preview, 1234}, std::nullopt, 0);
  // A little under the 1500 ms at which the parent goes, to allow for timer tolerance. An earlier
  // end would mean the preview did not wait for its parent.
  EXPECT_GE(ms, 1400);
  EXPECT_EQ(png_size(picture(0)), (std::pair<std::uint32_t, std::uint32_t>{152, 112}));
  // The desktop has two monitors, but a preview opens a single window, sized by its parent and not
  // by a monitor.
  EXPECT_FALSE(fs::exists(picture(1)));
  EXPECT_NE(log().find("screen saver: 1 picture(s) "), std::string::npos) << log();

  // No parent, or one that does not exist: the run ends at once, without a window.
  fs::remove_all(folder_ / "sim" / "saver");
  EXPECT_LT(run(SaverMode{SaverModeKind::Preview, 0}, std::nullopt, 0), 500);
  EXPECT_LT(run(SaverMode{SaverModeKind::Preview, 4321}, std::nullopt, 0), 500);
  EXPECT_FALSE(fs::exists(picture(0)));
}

TEST_F(SaverRun, EndsAtTheFirstInputOrTheEndTimer) {
  struct Case {
    std::string script;
    std::optional<std::string> saver_ms;
    std::int64_t at_least, at_most;
  };
  // The lower limits show that the earlier event did not end the run: the move from 5 to 13 is 8
  // px and tolerated, the one to 14 is 9 px and ends it at 300 ms. Likewise the release at 100 ms
  // is ignored and the new press counts. An end time of "0" stops before the close at 3000 ms,
  // while "soon" is no number and sets no end timer, so the run lasts until that close.
  const Case cases[] = {
      {R"({"cursor": {"x": 5, "y": 5}, "input": [{"at_ms": 150, "kind": "mouse_move", "x": 13, "y": 5}, {"at_ms": 300, "kind": "mouse_move", "x": 14, "y": 5}]})",
       std::nullopt, 280, 2500},
      {R"({"keys_down": [16], "input": [{"at_ms": 100, "kind": "key_up", "key": 16}, {"at_ms": 300, "kind": "key_down", "key": 16, "silent": true}]})",
       std::nullopt, 280, 2500},
      {R"({"input": [{"at_ms": 300, "kind": "activate_other"}]})", std::nullopt, 280, 2500},
      // The run waits for its frame thread to stop, which a busy machine can slow down.
      {R"({"input": [{"at_ms": 3000, "kind": "close"}]})", "0", 0, 2500},
      {R"({"input": [{"at_ms": 3000, "kind": "close"}]})", "soon", 2900, 6000},
  };
  for (const Case& c : cases) {
    desktop(c.script);
    const auto ms = run(SaverMode{SaverModeKind::Show, 0}, c.saver_ms, 0);
    EXPECT_GE(ms, c.at_least) << c.script;
    EXPECT_LE(ms, c.at_most) << c.script;
  }
}

TEST_F(SaverRun, FrameThreadThatCannotStartEndsTheRunWithCode1) {
  desktop("");
  // The thread starter given here fails without running the function. The end time still bounds
  // the run should that failure go unnoticed, but then the exit code would not be 1.
  run(SaverMode{SaverModeKind::Show, 0}, "1500", 1,
      [](std::function<void()>) -> Status { return fail("failed to spawn thread"); });
  EXPECT_NE(log().find("screen saver: failed to spawn thread"), std::string::npos) << log();
}

TEST_F(SaverRun, ConfigureStartsTheProgramBesideTheSaver) {
  // The program file is a script that leaves a mark with its argument.
  const fs::path program = folder_ / "vistane";
  { std::ofstream(program) << "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/started.txt\"\n"; }
  // Without the execute permission the script could not be started. Its stream was closed at the
  // end of its own block, so the text is complete on disk by now.
  fs::permissions(program, fs::perms::owner_all);
  run(SaverMode{SaverModeKind::Configure, 0}, std::nullopt, 0);
  // The run returns without waiting for the program it started, so the mark is polled for, up to
  // about 2 s.
  for (int i = 0; i < 200 && !fs::exists(folder_ / "started.txt"); ++i)
    std::this_thread::sleep_for(10ms);
  // The shell creates the file before echo writes to it, so it can exist and still be empty; the
  // pause lets the line arrive.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(read_file(folder_ / "started.txt"), "--settings\n");

  // With the program gone the launch itself fails, which has to show as exit code 1 and a line in
  // the log.
  fs::remove(program);
  run(SaverMode{SaverModeKind::Configure, 0}, std::nullopt, 1);
  EXPECT_NE(log().find("screen saver settings: "), std::string::npos) << log();
}

}  // namespace
}  // namespace vt
