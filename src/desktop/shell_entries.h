// The program's three places in the Windows shell, all for the current user: starting with
// Windows, "Next wallpaper" on the desktop's right-click menu, and a "Next wallpaper" shortcut
// on the desktop. Each setter takes the program file's path; with an empty path the "on"
// setters write nothing and give false, so no entry ever names nothing.
#pragma once

#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/registry.h"

namespace vt {

inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValue = "Vistane";
inline constexpr std::string_view kVerbKey =
    "Software\\Classes\\DesktopBackground\\Shell\\VistaneNext";
inline constexpr std::string_view kVerbCommandKey =
    "Software\\Classes\\DesktopBackground\\Shell\\VistaneNext\\command";

// On: the Run value "\"{}\" --hidden"; off: the value removed (always a success).
bool set_launch_at_login(Registry& registry, std::string_view program, bool on);
bool launch_at_login_enabled(Registry& registry);

// On: "MUIVerb", "Icon", "Position", then the command; a write that fails stops there and
// removes what this call wrote, so no menu entry without its command stays. Off: the whole
// verb key removed (always a success).
bool set_desktop_menu(Registry& registry, std::string_view program, bool on);
bool desktop_menu_installed(Registry& registry);

// The PowerShell script that creates (on) or removes (off) "Next wallpaper.lnk".
std::string desktop_shortcut_script(std::string_view program, bool on);
// Runs "powershell -NoProfile -NonInteractive -Command <script>" hidden and waits; true when it
// ran and exited with 0.
bool set_desktop_shortcut(ProcessLauncher& processes, std::string_view program, bool on);

}  // namespace vt
