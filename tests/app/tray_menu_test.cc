#include "app/tray_menu.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "content/resolutions/resolution_editing.h"
#include "content/resolutions/resolution_periods.h"
#include "model/data_files.h"
#include "tray_fixture.h"
#include "update/update_check.h"

namespace vt {
namespace {

using testdata::TrayFixture;
using testdata::week_line;
using W = WorkerCommand;

// One line per item: the id, the label (a tab shown as "|") and the flags.
std::vector<std::string> describe(const PopupMenu& menu) {
  std::vector<std::string> out;
  for (const MenuItem& item : menu.items) {
    if (item.separator) {
      out.emplace_back("---");
      continue;
    }
    std::string label = item.label;
    for (char& c : label) c = c == '\t' ? '|' : c;
    out.push_back(fmt::format("{} {}{}{}{}", item.id, label, item.checked ? " [checked]" : "",
                              item.greyed ? " [greyed]" : "", item.is_default ? " [default]" : ""));
  }
  return out;
}

class TrayMenuTest : public TrayFixture {
 protected:
  std::string week_start() const {
    return period_start(Period::Week, CivilDate::today(*clock_), WeekStart::Sun).to_string();
  }
  // A week with a line whose title has an "&" and a counted line that is done.
  Store week_store() const {
    Store store;
    store.resolutions = {week_line("a", "R&D notes", week_start()),
                         week_line("b", "Run", week_start(), 3, 3, true)};
    return store;
  }
  // Shows the menu with the scripted choice and gives the menu shown.
  PopupMenu choose(std::uint32_t id, MessageWindow& window) {
    menus_.choose(id);
    show_tray_menu(window);
    return menus_.shown().back();
  }
};

TEST_F(TrayMenuTest, WholeMenuInThreeStates) {
  struct Case {
    const char* name;
    Store store;
    bool resolutions;
    std::optional<std::string> update;
    std::vector<std::string> want;
  };
  const std::vector<std::string> head = {"1 Next wallpaper|Ctrl+Alt+N [default]",
                                         "2 Previous|Ctrl+Alt+B", "3 Favorite this quote"};
  const std::vector<std::string> tail = {"---", "5 Settings\u2026", "6 Restore my wallpaper",
                                         "8 More wallpapers at vistane.app"};
  auto join = [&](std::vector<std::string> middle, std::vector<std::string> end) {
    std::vector<std::string> all = head;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), tail.begin(), tail.end());
    all.insert(all.end(), end.begin(), end.end());
    return all;
  };
  const Case cases[] = {
      {"week block", week_store(), true, std::nullopt,
       join({"4 Hide goals and resolutions|Ctrl+Alt+H", "---", "0 This week|1 of 2 done [greyed]",
             "30 R&&D notes", "31 Run|3/3 [checked]", "20 Add to this week\u2026"},
            {"---", "7 Quit"})},
      {"resolutions off", week_store(), false, std::nullopt,
       join({"4 Hide goals|Ctrl+Alt+H"}, {"---", "7 Quit"})},
      {"update known, empty week", Store{}, true, "9.1.0",
       join({"4 Hide goals and resolutions|Ctrl+Alt+H", "---", "0 This week [greyed]",
             "20 Add to this week\u2026"},
            {"9 Get Vistane 9.1.0", "---", "7 Quit"})},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.resolutions.enabled = c.resolutions;
    start(c.store, settings);
    // What the update check remembered; "9.1.0" is newer than the running version.
    ASSERT_TRUE(write_update_state(local_dir() / "update.json", State{0, c.update, ""}));
    MessageWindow window(tray_window_proc);
    EXPECT_EQ(describe(choose(0, window)), c.want) << c.name;
    EXPECT_TRUE(sent().empty()) << c.name;
  }
}

TEST_F(TrayMenuTest, CheckedHideGoalsAndAnInvalidHotKey) {
  Settings settings;
  settings.hide_goals = true;
  settings.hotkeys.next = "Ctrl+Alt+NN";
  settings.resolutions.enabled = false;
  const PopupMenu menu = build_tray_menu(settings, std::nullopt, std::nullopt);
  EXPECT_EQ(describe(menu)[0], "1 Next wallpaper [default]");
  EXPECT_EQ(describe(menu)[3], "4 Hide goals|Ctrl+Alt+H [checked]");
}

TEST_F(TrayMenuTest, PlainActions) {
  struct Case {
    std::uint32_t id;
    std::vector<W> sent;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {0, {}, {}},
      {1, {W::Next}, {}},
      {2, {W::Prev}, {}},
      {4, {W::Refresh}, {}},
      {5, {}, {""}},
      {6, {W::Restore}, {}},
      {20, {}, {"?res=week&add=1"}},
      {32, {}, {}},  // a line number past the rows
      {99, {}, {}},
  };
  start(week_store());
  MessageWindow window(tray_window_proc);
  for (const Case& c : cases) {
    const std::size_t before = settings_pages().size();
    choose(c.id, window);
    EXPECT_EQ(sent(), c.sent) << c.id;
    const auto pages = settings_pages();
    EXPECT_EQ(std::vector<std::string>(pages.begin() + before, pages.end()), c.pages) << c.id;
  }
  // Each page opens on a thread of its own, so one at a time keeps the order.
  choose(8, window);
  EXPECT_EQ(addresses(1), (std::vector<std::string>{"https://vistane.app/?ref=app"}));
  choose(9, window);
  EXPECT_EQ(addresses(2), (std::vector<std::string>{"https://vistane.app/?ref=app",
                                                    "https://vistane.app/download/?ref=app"}));
  choose(7, window);
  EXPECT_EQ(window.run_message_loop(), 0);  // Quit ended the loop
}

TEST_F(TrayMenuTest, FavouriteTakesTheQuoteUnderTheCursorOnce) {
  Store store;
  store.history = {testdata::history_item("q-new"), testdata::history_item("q-old"),
                   testdata::history_item("")};
  store.favourites = {"q-old"};
  struct Case {
    std::uint64_t cursor;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {7, {"q-old"}},           // out of range
      {2, {"q-old"}},           // no quote on that item
      {1, {"q-old"}},           // already a favourite
      {0, {"q-old", "q-new"}},  // appended and saved
  };
  start(store);
  MessageWindow window(tray_window_proc);
  for (const Case& c : cases) {
    state_->store.with([&](Store& s) { s.cursor = c.cursor; });
    choose(3, window);
    EXPECT_EQ(state_->store.get().favourites, c.want) << c.cursor;
  }
  EXPECT_EQ(load_store().favourites, (std::vector<std::string>{"q-old", "q-new"}));
  choose(3, window);
  EXPECT_EQ(state_->store.get().favourites.size(), 2u);
  EXPECT_TRUE(sent().empty());
}

TEST_F(TrayMenuTest, WeekLineToggles) {
  // A plain toggle: the line is done, saved, and the wallpaper redrawn.
  start(week_store());
  MessageWindow window(tray_window_proc);
  choose(30, window);
  EXPECT_TRUE(state_->store.get().resolutions[0].done);
  EXPECT_TRUE(load_store().resolutions[0].done);
  EXPECT_EQ(sent(), (std::vector<W>{W::Refresh}));

  // A counted line that is done opens again.
  choose(31, window);
  EXPECT_FALSE(state_->store.get().resolutions[1].done);
  EXPECT_EQ(sent(), (std::vector<W>{W::Refresh}));

  // While goals are hidden the change is kept but nothing is redrawn.
  state_->settings.with([](Settings& s) { s.hide_goals = true; });
  choose(30, window);
  EXPECT_FALSE(state_->store.get().resolutions[0].done);
  EXPECT_TRUE(sent().empty());
}

TEST_F(TrayMenuTest, ALineDeletedWhileTheMenuIsOpenIsLoggedAndNothingIsSent) {
  start(week_store());
  MessageWindow window(tray_window_proc);
  // The page deletes the line between the menu's building and the choice.
  class DeletingPresenter final : public MenuPresenter {
   public:
    explicit DeletingPresenter(AppState& state) : state_(state) {}
    std::uint32_t track(const PopupMenu&) override {
      state_.store.with([](Store& s) { delete_resolution(s, "a"); });
      return 30;
    }

   private:
    AppState& state_;
  } presenter(*state_);
  TrayPlatform p = tray_platform();
  p.menus = &presenter;
  set_tray_platform(p);
  show_tray_menu(window);
  EXPECT_NE(data_.log().find("tray: That resolution is gone"), std::string::npos);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(state_->store.get().resolutions.size(), 1u);
}

// The menu's site item through the real opener: "xdg-open" started without a shell, with the
// address as its one argument. The stand-in on PATH writes down what it got.
TEST_F(TrayMenuTest, MoreWallpapersAsksTheBrowserForTheSite) {
  const std::filesystem::path bin = data_.dir() / "bin";
  const std::filesystem::path opened = data_.dir() / "opened.txt";
  std::filesystem::create_directories(bin);
  {
    std::ofstream out(bin / "xdg-open");
    out << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"" << opened.string() << "\"\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "/usr/bin:/bin";
  ::setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);
  TrayPlatform p = tray_platform();
  p.open_address = nullptr;  // the program's own browser opener
  set_tray_platform(p);

  start();
  MessageWindow window(tray_window_proc);
  menus_.choose(kMenuSite);
  EXPECT_EQ(tray_window_proc(window, make_message(WM_APP + 1, 0, WM_RBUTTONUP)), 0);
  for (int i = 0; i < 500 && testdata::file_bytes(opened).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(testdata::file_bytes(opened), "1|https://vistane.app/?ref=app\n");
}

}  // namespace
}  // namespace vt
