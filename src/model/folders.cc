/*
 * Works out where the program's data, local files and resources live, from environment variables
 * first and then from fallbacks. data_dir and local_dir share the same override and platform_base,
 * and the fixed paths are joined onto their results. The two rules in folders_detail take their
 * inputs as arguments, while the public functions gather those inputs from the environment and the
 * running program.
 */
#include "model/folders.h"

#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/utf8.h"

#ifndef VT_SOURCE_RESOURCES
#define VT_SOURCE_RESOURCES ""
#endif

namespace vt {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> env_nonempty(const char* name) {
  auto v = env(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

// A relative value counts as unset, so the result never depends on the current directory. The
// emptiness test must come first, because front() needs at least one character.
std::optional<std::string> env_absolute(const char* name) {
  auto v = env_nonempty(name);
  if (!v || v->front() != '/') return std::nullopt;
  return v;
}

// The home folder of the user's account, for when $HOME is unset; empty when unknown.
std::string account_home() {
  // getpwuid_r stores the strings of the entry in this buffer, so pw_dir points into it and must
  // be copied into the returned string before the buffer goes. An entry too large for it makes the
  // call fail, which reads as unknown.
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

// The platform's own folder for the role: an absolute $XDG_* value, else $HOME joined with
// the default below it, else the private temporary folder. Should no temporary folder serve,
// the account's home stands in for $HOME rather than a path relative to wherever the program
// was started.
std::filesystem::path platform_base(const char* xdg_name, std::string_view home_suffix) {
  if (auto xdg = env_absolute(xdg_name)) return *xdg;
  if (auto home = env_nonempty("HOME")) return join_path(*home, home_suffix);
  // The temporary folder is used without home_suffix, so in this case data_dir and local_dir come
  // to the same folder.
  if (auto temp = private_temp_dir(); !temp.empty()) return temp;
  if (auto home = account_home(); !home.empty()) return join_path(home, home_suffix);
  return {};
}

// stat follows links, so a link to a folder counts as one.
bool folder_exists(const std::filesystem::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Plain text joining, unlike the path operator "/": a name that starts with "/" is appended and
// does not replace the folder. "a" and "b" give "a/b", and so do "a/" and "b".
std::filesystem::path join_path(std::string_view folder, std::string_view name) {
  std::string s(folder);
  if (!s.empty() && s.back() != '/' && s.back() != '\\') s += '/';
  s += name;
  return std::filesystem::path(std::move(s));
}

std::filesystem::path join_path(const std::filesystem::path& folder, std::string_view name) {
  return join_path(std::string_view(folder.native()), name);
}

std::optional<std::filesystem::path> data_dir_override() {
  if (auto v = env_nonempty("VISTANE_DATA_DIR")) return std::filesystem::path(*v);
  if (auto v = env_nonempty("VT_DATA_DIR")) return std::filesystem::path(*v);
  return std::nullopt;
}

std::filesystem::path data_dir() {
  if (auto o = data_dir_override()) return *o;
  // Read with env, not env_nonempty: an APPDATA that is set but empty still wins over the platform
  // folder.
  if (auto appdata = env("APPDATA")) return join_path(*appdata, kProductFolder);
  return join_path(platform_base("XDG_CONFIG_HOME", ".config"), kProductFolder);
}

std::filesystem::path local_dir() {
  if (auto o = data_dir_override()) return join_path(*o, "local");
  if (auto local = env("LOCALAPPDATA")) return join_path(*local, kProductFolder);
  return join_path(platform_base("XDG_DATA_HOME", ".local/share"), kProductFolder);
}

std::filesystem::path resources_dir() {
  return folders_detail::resources_dir_from(env("VT_RESOURCES"), exe_path_text(),
                                            VT_SOURCE_RESOURCES);
}

std::filesystem::path photos_dir() { return join_path(resources_dir(), "photos"); }
std::filesystem::path settings_path() { return join_path(data_dir(), "settings.json"); }
std::filesystem::path store_path() { return join_path(data_dir(), "store.json"); }
std::filesystem::path renders_dir() { return join_path(local_dir(), "renders"); }

std::string exe_path_text() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink cuts a long path silently and adds no terminator, so a completely filled buffer may
    // hold only part of it. Only a shorter result is accepted; otherwise the buffer doubles and
    // the link is read again.
    if (static_cast<std::size_t>(n) < buf.size()) {
      return to_utf8_lossy(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    }
    buf.resize(buf.size() * 2);
  }
}

std::filesystem::path private_temp_dir() {
  std::vector<std::string> bases;
  if (auto t = env_absolute("TMPDIR")) bases.push_back(*t);
  bases.emplace_back("/tmp");
  bases.emplace_back("/var/tmp");
  if (auto t = env_absolute("XDG_RUNTIME_DIR")) bases.push_back(*t);
  return folders_detail::private_temp_dir_in(bases);
}

namespace folders_detail {

std::filesystem::path private_temp_dir_in(const std::vector<std::string>& bases) {
  const uid_t uid = ::getuid();
  const std::string name = fmt::format("vistane-{}", uid);
  for (const auto& base : bases) {
    const std::filesystem::path dir = join_path(base, name);
    // A folder that already exists is no failure here, since it is usually this user's from an
    // earlier run; the checks below decide whether it may serve.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) continue;
    // Someone else may have made it first: use it only when it is ours alone and no link.
    struct stat st;
    // lstat looks at the entry itself, so a link fails the folder test even when it leads to a
    // suitable folder.
    if (::lstat(dir.c_str(), &st) != 0) continue;
    // The mask 077 covers the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 050
    // and the next base is tried.
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0) continue;
    return dir;
  }
  return {};
}

std::filesystem::path resources_dir_from(const std::optional<std::string>& vt_resources,
                                         std::string_view exe_path, std::string_view built_in) {
  if (vt_resources) return std::filesystem::path(*vt_resources);
  if (!exe_path.empty()) {
    const std::filesystem::path parent = std::filesystem::path(exe_path).parent_path();
    if (!parent.empty()) {
      const auto candidate = join_path(parent, "resources");
      // Looking for "fonts" inside keeps an unrelated folder named "resources" beside the program
      // from being taken. The other two results are returned without a check.
      if (folder_exists(join_path(candidate, "fonts"))) return candidate;
    }
  }
  return join_path(built_in, "resources");
}

}  // namespace folders_detail
}  // namespace vt
