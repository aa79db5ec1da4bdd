/*
 * Adds, removes and looks up the program's entries in the Windows shell. Start at login and the
 * desktop menu are registry values written through the shared helpers, while the shortcut is made
 * or removed by a hidden PowerShell run. Turning an entry off needs no program path, so the empty
 * path is checked only when turning on.
 */
#include "desktop/shell_entries.h"

#include <fmt/format.h>

#include "desktop/registry_values.h"
#include "platform/powershell.h"

namespace vt {

bool set_launch_at_login(Registry& registry, std::string_view program, bool on) {
  if (!on) {
    registry_delete_value(registry, kRunKey, kRunValue);
    return true;
  }
  if (program.empty()) return false;
  // The quotes keep a path with spaces together as one program name ahead of the switch.
  return registry_set_string(registry, kRunKey, kRunValue, fmt::format("\"{}\" --hidden", program));
}

bool launch_at_login_enabled(Registry& registry) {
  return registry_get_value(registry, kRunKey, kRunValue).has_value();
}

bool set_desktop_menu(Registry& registry, std::string_view program, bool on) {
  if (!on) {
    registry_delete_tree(registry, kVerbKey);
    return true;
  }
  if (program.empty()) return false;
  struct Write {
    std::string_view key;
    std::string_view name;
    std::string text;
  };
  // The command comes last, so its presence shows that the writes before it succeeded.
  const Write writes[] = {
      {kVerbKey, "MUIVerb", "Next wallpaper"},
      {kVerbKey, "Icon", fmt::format("\"{}\",0", program)},
      {kVerbKey, "Position", "Bottom"},
      {kVerbCommandKey, "", fmt::format("\"{}\" --next", program)},
  };
  bool wrote = false;
  for (const auto& w : writes) {
    if (!registry_set_string(registry, w.key, w.name, w.text)) {
      // A verb without its command would show a menu entry that does nothing.
      if (wrote) registry_delete_tree(registry, kVerbKey);
      return false;
    }
    wrote = true;
  }
  return true;
}

bool desktop_menu_installed(Registry& registry) {
  // Only the command's default value is looked for; which program it names is not compared.
  return registry_get_value(registry, kVerbCommandKey, "").has_value();
}

std::string desktop_shortcut_script(std::string_view program, bool on) {
  if (!on) return std::string(kRemoveShortcutScript);
  // Every quote PowerShell would take as the end of the literal is doubled, so no path can
  // end it early and run the rest as code.
  const std::string quoted = powershell_quote_body(program);
  return fmt::format("{}'{}'{}'{},0'{}", kShortcutScriptHead, quoted, kShortcutScriptMiddle, quoted,
                     kShortcutScriptTail);
}

bool set_desktop_shortcut(ProcessLauncher& processes, std::string_view program, bool on) {
  if (on && program.empty()) return false;
  const auto code = run_hidden_and_wait(
      processes, "powershell",
      {"-NoProfile", "-NonInteractive", "-Command", desktop_shortcut_script(program, on)});
  // A launch that gives no exit code counts as failure, like any code other than 0.
  return code && *code == 0;
}

}  // namespace vt
