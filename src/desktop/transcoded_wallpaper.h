// Windows keeps its own converted copy of the wallpaper in "Microsoft/Windows/Themes" under the
// roaming application-data folder: one per monitor ("Transcoded_" and the index with at least
// three digits) and one shared ("TranscodedWallpaper"). The per-monitor copy is the answer
// unless the shared one was written at least five seconds later.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vt {

// In the Themes folder of APPDATA; absent without that variable.
std::optional<std::filesystem::path> transcoded_wallpaper_path(std::uint64_t index);
// The same in a given folder.
std::optional<std::filesystem::path> transcoded_wallpaper_path_in(
    const std::filesystem::path& themes, std::uint64_t index);

}  // namespace vt
