// The data, local and resources folders and the fixed paths inside them. The environment is
// read afresh at every call; nothing is created, checked or cached here, except the resources
// folder's one existence test and the private temporary folder that stands in when the user
// has no home.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The product folder name inside the default parents.
inline constexpr std::string_view kProductFolder = "Vistane";

// Joins a folder text and a name: "/" between them unless the folder is empty or already
// ends in "/" or "\".
std::filesystem::path join_path(std::string_view folder, std::string_view name);
std::filesystem::path join_path(const std::filesystem::path& folder, std::string_view name);
inline std::filesystem::path join_path(const std::string& folder, std::string_view name) {
  return join_path(std::string_view(folder), name);
}
inline std::filesystem::path join_path(const char* folder, std::string_view name) {
  return join_path(std::string_view(folder), name);
}

// VISTANE_DATA_DIR when set and not empty, else VT_DATA_DIR when set and not empty.
std::optional<std::filesystem::path> data_dir_override();

// The override; else APPDATA (when set at all) joined with "Vistane"; else the platform's
// configuration folder ($XDG_CONFIG_HOME, else $HOME/.config) joined with "Vistane"; else the
// private temporary folder joined with "Vistane" (and should none serve, the account's own
// home's ".config" in place of $HOME's).
std::filesystem::path data_dir();
// The override joined with "local"; else LOCALAPPDATA, then $XDG_DATA_HOME, then
// $HOME/.local/share, then the private temporary folder (then the account's home's
// ".local/share"), joined with "Vistane".
std::filesystem::path local_dir();
// VT_RESOURCES when set at all (even empty); else "resources" beside the program when it
// holds a "fonts" folder; else the source tree's "resources".
std::filesystem::path resources_dir();
std::filesystem::path photos_dir();
std::filesystem::path settings_path();
std::filesystem::path store_path();
std::filesystem::path renders_dir();

// The running program's full path as UTF-8 (bad bytes as U+FFFD); empty when unknown.
std::string exe_path_text();

// The current user's private temporary folder: "vistane-<uid>" in the first of $TMPDIR, /tmp,
// /var/tmp and $XDG_RUNTIME_DIR where it is, or can be made (mode 0700), a folder of this
// user's own that only this user can enter (not a link, not another owner's, no looser modes).
// Empty when none is: the shared folder itself is never used.
std::filesystem::path private_temp_dir();

namespace folders_detail {
// The private folder's rule on given base folders, tried in order.
std::filesystem::path private_temp_dir_in(const std::vector<std::string>& bases);
// The resources rule on given inputs: the value of VT_RESOURCES (none when unset), the
// program's path, and the build-time folder.
std::filesystem::path resources_dir_from(const std::optional<std::string>& vt_resources,
                                         std::string_view exe_path, std::string_view built_in);
}  // namespace folders_detail

}  // namespace vt
