/*
 * Finds the converted wallpaper file Windows keeps for a monitor by comparing the write times of
 * the monitor's own copy and the shared one. When only one of them counts, that one is taken, and
 * when neither does there is no answer.
 */
#include "desktop/transcoded_wallpaper.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdlib>

namespace vt {

namespace {

// 100-ns units, as Windows keeps file times.
constexpr std::int64_t kSharedCopyLead = 50'000'000;

// The last-write time in 100-ns units of a file that counts: not a folder, not a link.
std::optional<std::int64_t> candidate_time(const std::filesystem::path& file) {
  struct stat st {};
  // `lstat` looks at the link itself, so a link is turned down even when it leads to a regular
  // file.
  if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return std::nullopt;
  return std::int64_t{st.st_mtim.tv_sec} * 10'000'000 + st.st_mtim.tv_nsec / 100;
}

}  // namespace

std::optional<std::filesystem::path> transcoded_wallpaper_path_in(
    const std::filesystem::path& themes, std::uint64_t index) {
  const auto own = themes / fmt::format("Transcoded_{:03}", index);
  const auto shared = themes / "TranscodedWallpaper";
  const auto own_time = candidate_time(own);
  const auto shared_time = candidate_time(shared);
  // With the own copy written at 10 s, a shared one from 15 s is exactly 50,000,000 units later
  // and wins; one from 14 s does not.
  if (own_time && shared_time) return *shared_time - *own_time >= kSharedCopyLead ? shared : own;
  if (own_time) return own;
  if (shared_time) return shared;
  return std::nullopt;
}

std::optional<std::filesystem::path> transcoded_wallpaper_path(std::uint64_t index) {
  const char* appdata = std::getenv("APPDATA");
  if (appdata == nullptr || *appdata == '\0') return std::nullopt;
  return transcoded_wallpaper_path_in(
      std::filesystem::path(appdata) / "Microsoft" / "Windows" / "Themes", index);
}

}  // namespace vt
