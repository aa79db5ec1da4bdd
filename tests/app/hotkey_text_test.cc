/*
 * Checks the way from a hotkey as typed in the settings to a registered key and a menu label. The
 * text is parsed into modifier flags and a key code, and a text that does not parse yields
 * nothing: no registration, no message and a label without the key. The registration tests run
 * over the tray fixture's fake hotkey table, where a key can be marked as taken by another
 * program, and go through the window procedure for a change of settings.
 */
#include "app/hotkey_text.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/tray_window.h"
#include "tray_fixture.h"

namespace vt {
namespace {

using testdata::TrayFixture;

TEST(HotkeyTextTest, ParseTable) {
  struct Case {
    const char* text;
    std::optional<HotkeyBinding> want;
  };
  const std::uint32_t ca = MOD_CONTROL | MOD_ALT;
  // The last part is the key: "Ctrl+A+B" gives B. F1 is 0x70 and F12 is 0x70 + 11 = 0x7B; F0 and
  // F13 lie outside the range, while a bare F is the letter. The long digit string must be
  // refused, not overflow into a valid number.
  const Case cases[] = {
      {"Ctrl+Alt+N", HotkeyBinding{ca, 'N'}},
      {"ctrl + alt + n", HotkeyBinding{ca, 'N'}},
      {"Control+Alt+N", HotkeyBinding{ca, 'N'}},
      {"CTRL+ALT+N", HotkeyBinding{ca, 'N'}},
      {"\u00a0Ctrl\u00a0+Alt+N\u00a0", HotkeyBinding{ca, 'N'}},  // non-breaking spaces
      {"Ctrl+Alt+F12", HotkeyBinding{ca, 0x7B}},
      {"Ctrl+Alt+F1", HotkeyBinding{ca, 0x70}},
      {"Ctrl+Alt+F01", HotkeyBinding{ca, 0x70}},
      {"Ctrl+A+B", HotkeyBinding{MOD_CONTROL, 'B'}},
      {"Win+Shift+1", HotkeyBinding{MOD_WIN | MOD_SHIFT, 0x31}},
      // A repeated modifier counts once: adding the flags would turn Ctrl+Ctrl into Shift.
      {"Ctrl+Ctrl+N", HotkeyBinding{MOD_CONTROL, 'N'}},
      {"Alt+Alt+Alt+N", HotkeyBinding{MOD_ALT, 'N'}},
      {"Ctrl+Alt+F13", std::nullopt},
      {"Ctrl+Alt+F0", std::nullopt},
      {"Ctrl+Alt+F", HotkeyBinding{ca, 'F'}},
      {"Ctrl+Alt+NN", std::nullopt},
      {"Ctrl+Alt+", std::nullopt},
      {"Ctrl++N", std::nullopt},
      {"", std::nullopt},
      {"N", std::nullopt},
      {"Ctrl+Alt", std::nullopt},
      {"Ctrl+Alt+é", std::nullopt},
      {"Ctrl+Alt+F99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hotkey(c.text), c.want) << c.text;
}

TEST(HotkeyTextTest, MenuLabelShowsTheTextAsTypedTrimmed) {
  // A tab parts the label from the key text, which menus show in a column of its own.
  EXPECT_EQ(menu_label_with_hotkey("Next wallpaper", "  ctrl + alt + n "),
            "Next wallpaper\tctrl + alt + n");
  EXPECT_EQ(menu_label_with_hotkey("Next wallpaper", "Ctrl+Alt+NN"), "Next wallpaper");
  EXPECT_EQ(menu_label_with_hotkey("Next wallpaper", ""), "Next wallpaper");
}

class RegisterHotkeysTest : public TrayFixture {};

TEST_F(RegisterHotkeysTest, RegistersEachParsedKeyAndLogsOneThatIsTaken) {
  Settings settings;
  settings.hotkeys.next = "Win+Shift+1";
  settings.hotkeys.prev = "Ctrl+Alt+B";
  settings.hotkeys.hide_goals = "Ctrl+Alt+NN";  // invalid: left unregistered, no message
  start({}, settings);
  // Marked without MOD_NOREPEAT, which registration adds by itself, as the expected maps show.
  hotkeys_.set_taken({MOD_CONTROL | MOD_ALT, 'B'});
  register_hotkeys();
  EXPECT_EQ(hotkeys_.registered(),
            (std::map<int, HotkeyBinding>{{1, {MOD_WIN | MOD_SHIFT | MOD_NOREPEAT, 0x31}}}));
  EXPECT_NE(data_.log().find("hotkey Ctrl+Alt+B is taken by another app"), std::string::npos);
  EXPECT_EQ(data_.log().find("Ctrl+Alt+NN"), std::string::npos);

  // A changed text is registered again in place of the old one (the message of a settings save).
  state_->settings.with([](Settings& s) { s.hotkeys.next = "Ctrl+Alt+F12"; });
  MessageWindow window(tray_window_proc);
  EXPECT_EQ(tray_window_proc(window, make_message(kHotkeysChangedMessage)), 0);
  // Next keeps id 1 with its new key, and the old Win+Shift+1 is gone; the key of Prev is still
  // taken and stays out.
  EXPECT_EQ(hotkeys_.registered(),
            (std::map<int, HotkeyBinding>{{1, {MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 0x7B}}}));
}

}  // namespace
}  // namespace vt
