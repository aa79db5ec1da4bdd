// Hot-key texts as the settings store them ("Ctrl+Alt+N"), read into modifiers and a key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/hotkeys.h"

namespace vt {

// Pieces split at "+", trimmed and upper-cased: CTRL/CONTROL, ALT, SHIFT, WIN, one letter or
// digit, or F1 to F12. Modifiers combine (a repeated one counts once), a later key replaces an
// earlier one; valid only with a modifier and a key.
std::optional<HotkeyBinding> parse_hotkey(std::string_view text);

// "{label}\t{trimmed text}" when the text is a valid hot key, else the label alone.
std::string menu_label_with_hotkey(std::string_view label, std::string_view hotkey);

}  // namespace vt
