/*
 * Calls the tray window procedure directly with hand-built messages and compares what comes out:
 * commands on the worker channel, icon calls, menus shown, hot keys registered, settings pages and
 * browser addresses. Most tests call start() first, which gives the procedure a shared state and a
 * new channel whose far end sent() drains. Menus and settings pages are recorded at once and read
 * without waiting, while browser pages open on other threads and have to be waited for. The
 * remaining tests cover the icon's choice by theme, the cutting of balloon texts and the settings
 * page's access to the same opener.
 */
#include "app/tray_window.h"

#include <gtest/gtest.h>

#include "app/settings_page.h"
#include "app/tray_menu.h"
#include "base/utf16.h"
#include "desktop/registry_values.h"
#include "tray_fixture.h"
#include "update/update_check.h"

namespace vt {
namespace {

using testdata::TrayFixture;
using W = WorkerCommand;

class TrayWindowTest : public TrayFixture {};

// Reduces the recorded calls to their operations, in order, so a row can state how many icon calls
// it expects and of which kind without repeating the icon data.
std::vector<NotifyIconOp> icon_ops(const TrayIconModel& icons) {
  std::vector<NotifyIconOp> ops;
  for (const auto& call : icons.calls()) ops.push_back(call.op);
  return ops;
}

// Every row of the procedure. The state is set so that a check that runs sends Next (the
// hourly rotation is overdue), which tells a check apart from the Refresh a row sends itself.
TEST_F(TrayWindowTest, WindowProcedureTable) {
  // The message number is known only at run time, so it is registered and stored before the rows
  // are built; the first row uses it.
  set_taskbar_created_message(register_window_message("TaskbarCreated"));
  const std::uint32_t taskbar = taskbar_created_message();
  // The defaults mean "nothing happens", so a row names just the effects it expects. Every field
  // is still compared, which makes an unexpected command, menu or icon call fail the row as well.
  struct Row {
    const char* name;
    Message message;
    std::vector<W> sent = {};
    std::vector<NotifyIconOp> icon_calls = {};
    std::size_t menus = 0;
    std::size_t hotkeys = 0;
    std::vector<std::string> pages = {};
    std::intptr_t result = 0;
  };
  // Attaches the setting's name to the message. The rows built with plain make_message leave the
  // text unset, which is a case of its own for WM_SETTINGCHANGE.
  auto with_text = [](std::uint32_t msg, std::uintptr_t wparam, const char* text) {
    Message m = make_message(msg, wparam);
    m.text = std::make_shared<const std::string>(text);
    return m;
  };
  const Row rows[] = {
      {.name = "TaskbarCreated",
       .message = make_message(taskbar),
       .icon_calls = {NotifyIconOp::kAdd}},
      {.name = "work area", .message = make_message(WM_SETTINGCHANGE, 47), .sent = {W::Refresh}},
      {.name = "work area with colour text",
       .message = with_text(WM_SETTINGCHANGE, 47, "ImmersiveColorSet"),
       .sent = {W::Refresh}},
      {.name = "colours",
       .message = with_text(WM_SETTINGCHANGE, 0, "ImmersiveColorSet"),
       .icon_calls = {NotifyIconOp::kModify}},
      {.name = "colours in another case",
       .message = with_text(WM_SETTINGCHANGE, 0, "immersivecolorset")},
      {.name = "another setting", .message = with_text(WM_SETTINGCHANGE, 0, "Environment")},
      {.name = "setting without text", .message = make_message(WM_SETTINGCHANGE, 0)},
      {.name = "display", .message = make_message(WM_DISPLAYCHANGE), .sent = {W::Refresh}},
      {.name = "hand-off without data", .message = make_message(WM_COPYDATA)},
      {.name = "resume from suspend",
       .message = make_message(WM_POWERBROADCAST, 7),
       .sent = {W::Refresh, W::Next},
       .result = 1},
      {.name = "automatic resume",
       .message = make_message(WM_POWERBROADCAST, 18),
       .sent = {W::Refresh, W::Next},
       .result = 1},
      {.name = "suspend", .message = make_message(WM_POWERBROADCAST, 4), .result = 1},
      {.name = "power status", .message = make_message(WM_POWERBROADCAST, 10), .result = 1},
      {.name = "unlock", .message = make_message(WM_WTSSESSION_CHANGE, 8), .sent = {W::Next}},
      {.name = "lock", .message = make_message(WM_WTSSESSION_CHANGE, 7)},
      {.name = "timer", .message = make_message(WM_TIMER, 1), .sent = {W::Next}},
      {.name = "another timer", .message = make_message(WM_TIMER, 9), .sent = {W::Next}},
      {.name = "hot key next", .message = make_message(WM_HOTKEY, 1), .sent = {W::Next}},
      {.name = "hot key prev", .message = make_message(WM_HOTKEY, 2), .sent = {W::Prev}},
      {.name = "hot key hide goals", .message = make_message(WM_HOTKEY, 3), .sent = {W::Refresh}},
      {.name = "hot key unknown", .message = make_message(WM_HOTKEY, 4)},
      {.name = "right click", .message = make_message(WM_APP + 1, 0, WM_RBUTTONUP), .menus = 1},
      {.name = "context menu key",
       .message = make_message(WM_APP + 1, 0, WM_CONTEXTMENU),
       .menus = 1},
      {.name = "left click",
       .message = make_message(WM_APP + 1, 0, WM_LBUTTONUP),
       .sent = {W::Next}},
      {.name = "left click, high word set",
       .message = make_message(WM_APP + 1, 0, 0x10000 | WM_LBUTTONUP),
       .sent = {W::Next}},
      {.name = "balloon click",
       .message = make_message(WM_APP + 1, 0, NIN_BALLOONUSERCLICK),
       .pages = {"?res=week"}},
      {.name = "mouse move", .message = make_message(WM_APP + 1, 0, 0x0200)},
      {.name = "hot keys changed", .message = make_message(WM_APP + 2), .hotkeys = 3},
      {.name = "other message", .message = make_message(0x0400)},
  };
  for (const Row& row : rows) {
    Settings settings;
    settings.rotation = Rotation::H1;
    // The 0 is taken literally as the last change, at the start of 1970, because start() replaces
    // only negative values with the current time. The empty date means today's is already applied.
    // Each call also makes a new channel, so no command from an earlier row can show up in sent().
    start({}, settings, {}, 0);
    icons_.clear_calls();
    // The hot key model lives through the whole table. Without this, the three keys registered by
    // the "hot keys changed" row would still be counted in the row after it.
    for (int id = 1; id <= 3; ++id) hotkeys_.unregister_hotkey(id);
    // Menus and pages pile up over the rows and are not cleared, so the counts before the call are
    // kept and only what this row added is compared.
    const std::size_t menus_before = menus_.shown().size();
    const std::size_t pages_before = settings_pages().size();
    MessageWindow window(tray_window_proc);

    EXPECT_EQ(tray_window_proc(window, row.message), row.result) << row.name;
    // Order matters here: a resume gives Refresh and then Next, so the row's own command goes out
    // before the one from the rotation check.
    EXPECT_EQ(sent(), row.sent) << row.name;
    EXPECT_EQ(icon_ops(icons_), row.icon_calls) << row.name;
    EXPECT_EQ(menus_.shown().size() - menus_before, row.menus) << row.name;
    EXPECT_EQ(hotkeys_.registered().size(), row.hotkeys) << row.name;
    const auto pages = settings_pages();
    EXPECT_EQ(std::vector<std::string>(pages.begin() + pages_before, pages.end()), row.pages)
        << row.name;
  }
}

// start() is deliberately not called, so there is no receiver either and sent() must not be used
// in this test. The evidence is that each message returns 0 and no menu is shown.
TEST_F(TrayWindowTest, DestroyEndsTheLoopAndNothingHappensBeforeTheState) {
  MessageWindow window(tray_window_proc);
  // No shared state yet: clicks, keys and ticks do nothing.
  for (const Message& m : {make_message(WM_APP + 1, 0, WM_LBUTTONUP), make_message(WM_HOTKEY, 3),
                           make_message(WM_TIMER, 1), make_message(WM_APP + 1, 0, WM_RBUTTONUP)}) {
    EXPECT_EQ(tray_window_proc(window, m), 0);
  }
  EXPECT_TRUE(menus_.shown().empty());
  EXPECT_EQ(tray_window_proc(window, make_message(WM_DESTROY)), 0);
  // The loop is entered after WM_DESTROY was handled, so its return with 0 shows that the request
  // to end was kept until the loop ran.
  EXPECT_EQ(window.run_message_loop(), 0);
}

// Two presses take the setting from false to true and back. The file is read after each one, since
// the change must survive a restart, and both presses send a Refresh because hiding and showing
// goals each alter the picture.
TEST_F(TrayWindowTest, HideGoalsHotKeyFlipsAndSavesTheSetting) {
  start();
  MessageWindow window(tray_window_proc);
  tray_window_proc(window, make_message(WM_HOTKEY, 3));
  EXPECT_TRUE(copy_settings(*state_).hide_goals);
  EXPECT_TRUE(load_settings().hide_goals);
  tray_window_proc(window, make_message(WM_HOTKEY, 3));
  EXPECT_FALSE(load_settings().hide_goals);
  EXPECT_EQ(sent(), (std::vector<W>{W::Refresh, W::Refresh}));
}

TEST_F(TrayWindowTest, BalloonClickOpensWhatTheLastBalloonWasAbout) {
  start();
  MessageWindow window(tray_window_proc);
  struct Case {
    BalloonKind kind;
    const char* settings_query;  // none: the download page
  };
  // The update balloon is the one case that leads to the browser; the others open the settings
  // page at their period. kInitial, the value before any balloon was shown, goes to the week like
  // kWeek.
  const Case cases[] = {{BalloonKind::kUpdate, nullptr},
                        {BalloonKind::kYear, "?res=year"},
                        {BalloonKind::kMonth, "?res=month"},
                        {BalloonKind::kWeek, "?res=week"},
                        {BalloonKind::kInitial, "?res=week"}};
  std::vector<std::string> want_pages;
  for (const Case& c : cases) {
    lock_balloon_kind().set(c.kind);
    tray_window_proc(window, make_message(WM_APP + 1, 0, NIN_BALLOONUSERCLICK));
    if (c.settings_query) want_pages.emplace_back(c.settings_query);
  }
  EXPECT_EQ(settings_pages(), want_pages);
  // With a single update case in the table just one address can arrive, so the order in which
  // opener threads finish does not matter.
  EXPECT_EQ(addresses(1), (std::vector<std::string>{"https://vistane.app/download/?ref=app"}));
}

TEST_F(TrayWindowTest, IconFollowsTheTaskbarThemeAndFallsBack) {
  constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  // At most one of light_dword and light_text is set, and with neither the registry value stays
  // absent. Groups listed in missing cannot be loaded, and group is the one the icon must end up
  // with.
  struct Case {
    const char* name;
    std::optional<std::uint32_t> light_dword;
    const char* light_text;
    std::set<int> missing;
    int group;
  };
  // A light taskbar takes group 3; a dark one, or no value, takes group 2. As text only an exact
  // "1" counts as light, so " 1" is dark. When the preferred group cannot be loaded the choice
  // goes to 1 and then to 0: light without 3 gives 1, not the dark group 2.
  const Case cases[] = {
      {"no value", {}, nullptr, {}, 2},
      {"light", 1u, nullptr, {}, 3},
      {"dark", 0u, nullptr, {}, 2},
      {"light as text", {}, "1", {}, 3},
      {"other text", {}, " 1", {}, 2},
      {"light, group 3 missing", 1u, nullptr, {3}, 1},
      {"dark, groups 2 and 1 missing", 0u, nullptr, {2, 1}, 0},
  };
  for (const Case& c : cases) {
    // The simulated registry is shared by all cases, so the value is removed first. Otherwise
    // "dark" could read what "light" wrote, and a number could stay behind where a text is meant
    // to be tested.
    registry_delete_value(*sim_, kKey, "SystemUsesLightTheme");
    if (c.light_dword) {
      sim_->RegSetKeyValueW(to_utf16(kKey), u"SystemUsesLightTheme", *c.light_dword);
    } else if (c.light_text) {
      registry_set_string(*sim_, kKey, "SystemUsesLightTheme", c.light_text);
    }
    icons_.set_missing_groups(c.missing);
    icons_.clear_calls();
    update_tray_icon(NotifyIconOp::kModify);
    // An ASSERT, because the next line reads the first call and would run past an empty list.
    ASSERT_EQ(icons_.calls().size(), 1u) << c.name;
    const NotifyIconData data = icons_.calls()[0].data;
    EXPECT_EQ(data.icon, (IconChoice{c.group, kSmallIconSize})) << c.name;
    EXPECT_EQ(data.id, 1u);
    // The same number the click rows of the procedure table use. If the two drifted apart, clicks
    // on the icon would no longer reach their handler.
    EXPECT_EQ(data.callback_message, WM_APP + 1);
    EXPECT_EQ(data.tip, "Vistane: click for the next wallpaper");
  }
}

// Limits count UTF-16 units while the strings are UTF-8. With a limit of 10, nine letters and the
// pair would need units 10 and 11, so nine letters remain; eight letters and the pair fill exactly
// 10 and stay, and just the "b" is dropped. Nine letters and "é" are 10 units but 11 bytes, so
// counting bytes would cut too early.
TEST(TrayTextCutTest, CutsAtAWholeCodePoint) {
  const std::string pair = "\U0001F600";  // two UTF-16 units
  for (const std::size_t limit : {kTipUnits, kBalloonTitleUnits, kBalloonTextUnits}) {
    // The pair would straddle the limit: it goes whole.
    const std::string across = std::string(limit - 1, 'a') + pair + "b";
    EXPECT_EQ(cut_to_utf16_units(across, limit), std::string(limit - 1, 'a')) << limit;
    // The pair ends exactly at the limit: it stays.
    const std::string at_end = std::string(limit - 2, 'a') + pair + "b";
    EXPECT_EQ(cut_to_utf16_units(at_end, limit), std::string(limit - 2, 'a') + pair) << limit;
    // Short enough: unchanged; "é" is one unit however many bytes.
    const std::string fits = std::string(limit - 1, 'a') + "é";
    EXPECT_EQ(cut_to_utf16_units(fits, limit), fits) << limit;
  }
}

TEST_F(TrayWindowTest, BalloonsAreCutAndTheUpdateBalloonNeedsTheWindow) {
  start();
  show_update_balloon("Vistane 9.0 is out", "Click to get it.");
  EXPECT_TRUE(icons_.calls().empty());  // no window yet
  // The kind must not change when no balloon was shown, or a later click would open the download
  // page for a balloon nobody saw.
  EXPECT_EQ(lock_balloon_kind().get(), BalloonKind::kInitial);

  MessageWindow window(tray_window_proc);
  state_->tray_window.store(&window);
  // The pair would be units 63 and 64 of the title. It is dropped whole, which leaves the 62
  // letters expected below.
  const std::string long_title = std::string(62, 'T') + "\U0001F600";
  show_update_balloon(long_title, std::string(300, 'x'));
  // Cleared before the ASSERT, which leaves the test on failure. The window is a local and is
  // destroyed before the fixture's state, which would otherwise keep a dangling pointer.
  state_->tray_window.store(nullptr);
  ASSERT_EQ(icons_.calls().size(), 1u);
  const NotifyIconCall call = icons_.calls()[0];
  EXPECT_EQ(call.op, NotifyIconOp::kModify);
  EXPECT_TRUE(call.data.balloon);
  EXPECT_EQ(call.data.balloon_title, std::string(62, 'T'));
  EXPECT_EQ(call.data.balloon_text, std::string(255, 'x'));
  // The balloon's picture is group 1 at the large size, whereas the tray icon itself is chosen by
  // theme at the small size.
  EXPECT_EQ(call.data.balloon_icon, (IconChoice{1, kLargeIconSize}));
  EXPECT_EQ(lock_balloon_kind().get(), BalloonKind::kUpdate);
}

TEST_F(TrayWindowTest, AWebPageThatCannotOpenIsLogged) {
  // Set before the page is opened, because the opener reads it on another thread.
  browser_fails_ = true;
  open_web_page(0);
  EXPECT_EQ(addresses(1), (std::vector<std::string>{"https://vistane.app/?ref=app"}));
  // The recorder notes the address before it fails, so the address can be seen while the log line
  // is still to come. The log is therefore polled too, for about two seconds at most.
  for (int i = 0; i < 400 && data_.log().find("could not open") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(data_.log().find("could not open https://vistane.app/?ref=app"), std::string::npos);
  EXPECT_EQ(web_page_address(1), "https://vistane.app/wallpapers/?ref=app");
  EXPECT_EQ(web_page_address(2), "https://vistane.app/premium/?ref=app");
  // A number without a page gives no address instead of falling back to the site's front page.
  EXPECT_EQ(web_page_address(4), std::nullopt);
}

// The settings page's links and update state reach the same opener and accessor as the menu.
TEST_F(TrayWindowTest, SettingsServerOpensPagesAndSeesTheNewerVersion) {
  start();
  AppAccess access = app_access(*state_);
  // The data folder is new and holds no update state yet. The file is written after the access
  // object was made and still shows in the next call, so the version is looked up when asked for
  // and not captured at the start.
  EXPECT_EQ(access.update_available_version(), std::nullopt);
  ASSERT_TRUE(write_update_state(local_dir() / "update.json", State{0, std::string("9.1.0"), ""}));
  EXPECT_EQ(access.update_available_version(), "9.1.0");
  access.open_web_page("premium");
  EXPECT_EQ(addresses(1), (std::vector<std::string>{"https://vistane.app/premium/?ref=app"}));
  access.open_web_page("nowhere");
  // That nothing happens cannot be waited for, so an unknown page name gets a short while in which
  // a wrongly started thread could report. The count then has to be the one address from
  // "premium".
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(addresses().size(), 1u);
}

}  // namespace
}  // namespace vt
