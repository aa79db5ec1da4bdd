// PowerShell's single-quoted literals, and the stand-in for the one PowerShell use of this
// program: creating and removing the desktop shortcut. Inside a single-quoted literal PowerShell
// takes five characters as a quote (U+0027, U+2018, U+2019, U+201A, U+201B); a pair of them
// stands for one, any single one ends the literal.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The text with each of the five quote characters doubled, ready to go between two "'".
std::string powershell_quote_body(std::string_view text);

// Reads the literal whose opening quote is at text[pos]; on success pos is past its closing
// quote. None when no literal starts there or it never ends.
std::optional<std::string> read_powershell_literal(std::string_view text, std::size_t& pos);

// The two shortcut scripts, around their literals: head 'target' middle 'target,0' tail.
inline constexpr std::string_view kShortcutScriptHead =
    "$d=[Environment]::GetFolderPath('Desktop');$s=(New-Object -ComObject WScript.Shell)."
    "CreateShortcut((Join-Path $d 'Next wallpaper.lnk'));$s.TargetPath=";
inline constexpr std::string_view kShortcutScriptMiddle = ";$s.Arguments='--next';$s.IconLocation=";
inline constexpr std::string_view kShortcutScriptTail =
    ";$s.Description='Show the next quote wallpaper';$s.Save()";
inline constexpr std::string_view kRemoveShortcutScript =
    "$p=Join-Path ([Environment]::GetFolderPath('Desktop')) 'Next wallpaper.lnk';"
    "if(Test-Path $p){Remove-Item $p}";
inline constexpr std::string_view kShortcutFileName = "Next wallpaper.lnk";

// What a recognised shortcut script does: write the shortcut with these members, or remove it.
struct ShortcutScript {
  bool create = false;
  std::string target;
  std::string arguments;
  std::string icon;  // "<file>,<index>"
  std::string description;
};

// Exactly the two scripts above, their literals read as PowerShell reads them; none for any
// other text.
std::optional<ShortcutScript> parse_shortcut_script(std::string_view script);

// Runs "powershell" with these arguments as the stand-in: "-NoProfile", "-NonInteractive",
// "-Command" and one of the two scripts write "Next wallpaper.lnk" in the desktop folder (a
// small JSON record of the shortcut) or remove it, and give 0; anything else gives 1.
int run_powershell_standin(const std::vector<std::string>& args,
                           const std::filesystem::path& desktop_folder);

}  // namespace vt
