/*
 * Turns the launch arguments into a saver mode, or none for an ordinary start. The program name
 * only sets the fallback; a known switch in the second argument overrides it.
 */
#include "screensaver/saver_command_line.h"

#include <string_view>

#include "base/ascii.h"
#include "base/decimal.h"
#include "base/unicode.h"

namespace vt {

std::optional<SaverMode> parse_saver_command_line(std::span<const std::string> args) {
  if (args.empty()) return std::nullopt;
  std::string_view program = args[0];
  if (program.starts_with('"')) program.remove_prefix(1);
  if (program.ends_with('"')) program.remove_suffix(1);

  std::optional<SaverMode> mode;
  if (ascii_lower(program).ends_with(".scr")) mode = SaverMode{SaverModeKind::Configure, 0};
  if (args.size() < 2) return mode;

  const std::string second = ascii_lower(trim_white_space(args[1]));
  // Lower-casing comes first, so "/P:1234" splits into the word "/p" and the handle "1234".
  // Without a colon the whole argument is the word.
  const auto colon = second.find(':');
  const std::string_view word = std::string_view(second).substr(0, colon);
  if (word.size() != 2 || (word[0] != '/' && word[0] != '-')) return mode;
  switch (word[1]) {
    case 'c':
      return SaverMode{SaverModeKind::Configure, 0};
    case 's':
      return SaverMode{SaverModeKind::Show, 0};
    case 'p': {
      std::optional<std::string_view> handle;
      if (colon != std::string::npos) {
        handle = std::string_view(second).substr(colon + 1);
      } else if (args.size() > 2) {
        // The form "/p 1234" carries the handle as a third argument.
        handle = args[2];
      }
      std::int64_t parent = 0;
      // A bad handle still means Preview, with parent 0.
      if (handle) parent = parse_i64_decimal(trim_white_space(*handle)).value_or(0);
      return SaverMode{SaverModeKind::Preview, parent};
    }
    default:
      return mode;
  }
}

}  // namespace vt
