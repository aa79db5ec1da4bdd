/*
 * Turns a hot-key text into modifier bits and a virtual-key code, and adds such texts to menu
 * labels. The parser takes the pieces between plus signs one by one, and a single empty or unknown
 * piece makes the whole text invalid. The label function uses the same parser as its test, so a
 * text that does not parse is not shown.
 */
#include "app/hotkey_text.h"

#include <fmt/format.h>

#include "base/unicode.h"

namespace vt {
namespace {

// The number of "F{n}" for n 1 to 12 ("F01" too), else 0.
int function_key_number(std::string_view piece) {
  if (piece.size() < 2 || piece[0] != 'F') return 0;
  int n = 0;
  for (char c : piece.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    // Checking after each digit keeps n at 129 or less, so a long run of digits cannot overflow.
    if (n > 12) return 0;
  }
  return n;
}

}  // namespace

std::optional<HotkeyBinding> parse_hotkey(std::string_view text) {
  std::uint32_t modifiers = 0;
  std::uint32_t key = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string_view raw =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    std::string piece(trim_white_space(raw));
    // A doubled or trailing plus ends here, as in "Ctrl++N" or "Ctrl+".
    if (piece.empty()) return std::nullopt;
    for (char& c : piece) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (piece == "CTRL" || piece == "CONTROL") {
      modifiers |= MOD_CONTROL;
    } else if (piece == "ALT") {
      modifiers |= MOD_ALT;
    } else if (piece == "SHIFT") {
      modifiers |= MOD_SHIFT;
    } else if (piece == "WIN") {
      modifiers |= MOD_WIN;
    } else if (piece.size() == 1 &&
               ((piece[0] >= 'A' && piece[0] <= 'Z') || (piece[0] >= '0' && piece[0] <= '9'))) {
      // Virtual-key codes of letters and digits equal their upper-case ASCII codes.
      key = static_cast<unsigned char>(piece[0]);
    } else if (const int f = function_key_number(piece); f > 0) {
      // F1 gives 0x70 and F12 gives 0x7B.
      key = 0x6F + static_cast<std::uint32_t>(f);
    } else {
      return std::nullopt;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (modifiers == 0 || key == 0) return std::nullopt;
  return HotkeyBinding{modifiers, key};
}

std::string menu_label_with_hotkey(std::string_view label, std::string_view hotkey) {
  if (!parse_hotkey(hotkey)) return std::string(label);
  return fmt::format("{}\t{}", label, trim_white_space(hotkey));
}

}  // namespace vt
