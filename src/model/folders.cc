#include "model/folders.h"

namespace vt {
std::filesystem::path join_path(std::string_view folder, std::string_view name) {
  std::string s(folder);
  if (!s.empty() && s.back() != '/' && s.back() != '\\') s += '/';
  s += name;
  return std::filesystem::path(s);
}
std::filesystem::path join_path(const std::filesystem::path& folder, std::string_view name) {
  return join_path(std::string_view(folder.native()), name);
}
std::optional<std::filesystem::path> data_dir_override() { return std::nullopt; }
std::filesystem::path data_dir() { return {}; }
std::filesystem::path local_dir() { return {}; }
std::filesystem::path resources_dir() { return {}; }
std::filesystem::path photos_dir() { return join_path(resources_dir(), "photos"); }
std::filesystem::path settings_path() { return join_path(data_dir(), "settings.json"); }
std::filesystem::path store_path() { return join_path(data_dir(), "store.json"); }
std::filesystem::path renders_dir() { return join_path(local_dir(), "renders"); }
std::string exe_path_text() { return {}; }
std::filesystem::path private_temp_dir() { return {}; }
namespace folders_detail {
std::filesystem::path resources_dir_from(const std::optional<std::string>&, std::string_view,
                                         std::string_view) {
  return {};
}
}  // namespace folders_detail
}  // namespace vt
