/*
 * Works out which folders and registry root a migration acts on, then runs it. migrate_request
 * decides between two sources: the test options, which must come as a full set, or this user's
 * environment, read by real_install. Any folder that cannot be found ends the request with an
 * error before the migration starts. migrate_command adds the platform services, the protected
 * folders and the saver path to that context and passes on the dry-run flag.
 */
#include "main/migrate_command.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "model/folders.h"
#include "platform/desktop_platform.h"
#include "screensaver/saver_config.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// An option's value; one that is itself an option word counts as no value.
std::optional<std::string_view> folder_option(Args args, std::string_view option) {
  auto v = option_value(args, option);
  // In "--appdata --programs P" the word after the first option is the next option, not a folder.
  // Treating it as missing leads to the incomplete-set error instead of a folder called
  // "--programs".
  if (!v || v->starts_with("--")) return std::nullopt;
  return v;
}

std::optional<std::string> env_nonempty(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The folder this platform keeps in place of a Windows one: the variable itself when set, else
// the XDG variable when it is an absolute path, else the default below the home folder.
Result<fs::path> user_folder(const char* windows_name, const char* xdg_name,
                             std::string_view home_default) {
  // Set but empty is an error and does not fall through to the other choices; only a variable that
  // is not set at all does.
  if (const char* v = std::getenv(windows_name); v != nullptr) {
    if (*v == '\0') return fail(fmt::format("{} is not set", windows_name));
    return fs::path(v);
  }
  // A relative XDG path is passed over in favour of the home default. Reading the first character
  // is valid because env_nonempty never returns empty text.
  if (auto xdg = env_nonempty(xdg_name); xdg && xdg->front() == '/') return fs::path(*xdg);
  if (auto home = env_nonempty("HOME")) return fs::path(*home) / home_default;
  return fail(fmt::format("{} is not set", windows_name));
}

Result<fs::path> desktop_folder() {
  // The variable is taken as it stands, without a look at the disk, while the fallback below the
  // home folder counts only if it exists.
  if (auto xdg = env_nonempty("XDG_DESKTOP_DIR")) return fs::path(*xdg);
  if (auto home = env_nonempty("HOME"); home && is_folder(fs::path(*home) / "Desktop")) {
    return fs::path(*home) / "Desktop";
  }
  return fail("no desktop folder");
}

Result<MigrateContext> real_install() {
  const std::string exe = exe_path_text();
  if (exe.empty()) return fail("the program's own path is unknown");
  auto appdata = user_folder("APPDATA", "XDG_CONFIG_HOME", ".config");
  if (!appdata) return std::unexpected(appdata.error());
  auto local = user_folder("LOCALAPPDATA", "XDG_DATA_HOME", ".local/share");
  if (!local) return std::unexpected(local.error());
  auto desktop = desktop_folder();
  if (!desktop) return std::unexpected(desktop.error());
  const fs::path program_dir = fs::path(exe).parent_path();
  if (program_dir.empty()) return fail("no exe folder");
  // The registry root stays empty for the real install; only the test options fill it.
  return MigrateContext{*appdata, *local / "Programs", *desktop, program_dir, ""};
}

}  // namespace

Result<MigrateRequest> migrate_request(Args args) {
  MigrateRequest r;
  r.dry_run = has_arg(args, "--dry-run");
  const auto appdata = folder_option(args, "--appdata");
  const auto programs = folder_option(args, "--programs");
  const auto reg_root = folder_option(args, "--reg-root");
  const auto desktop = folder_option(args, "--desktop");
  r.test_folders = appdata || programs || reg_root;
  // "--desktop" alone enters this branch too and is refused there, so it cannot be silently
  // ignored while the real install is migrated.
  if (r.test_folders || desktop) {
    if (!appdata || !programs || !reg_root) {
      return fail(
          "--appdata, --programs and --reg-root go together (--desktop is optional with "
          "them)");
    }
    std::string_view root = *reg_root;
    while (!root.empty() && root.front() == '\\') root.remove_prefix(1);
    while (!root.empty() && root.back() == '\\') root.remove_suffix(1);
    if (root.empty()) return fail("--reg-root needs an HKCU subkey");
    const fs::path appdata_dir(std::string{*appdata});
    const fs::path programs_dir(std::string{*programs});
    // Without "--desktop" the test desktop is placed inside the test appdata folder, so it does
    // not fall back to the user's own.
    r.context = MigrateContext{appdata_dir, programs_dir,
                               desktop ? fs::path(std::string(*desktop)) : appdata_dir / "Desktop",
                               programs_dir / "Vistane", std::string(root)};
    return r;
  }
  // Reached only without test options. A dry run is let through even with the override set.
  if (!r.dry_run && data_dir_override()) {
    return fail(
        "VISTANE_DATA_DIR is set: a development run does not migrate the real install "
        "(use --dry-run or the test folders)");
  }
  auto real = real_install();
  if (!real) return std::unexpected(real.error());
  r.context = std::move(*real);
  return r;
}

Result<std::vector<std::string>> migrate_command(Args args) {
  auto request = migrate_request(args);
  if (!request) return std::unexpected(request.error());
  // Refers into request, which therefore has to stay alive and unmoved until the migration
  // returns.
  const MigrateContext& c = request->context;
  DesktopPlatform& platform = desktop_platform(local_dir());

  // The data folder is in the list in every run, test runs included; the program's own folder and
  // the home folder join it when they are known.
  std::vector<fs::path> protected_folders = {data_dir()};
  if (const std::string exe = exe_path_text(); !exe.empty()) {
    protected_folders.push_back(fs::path(exe).parent_path());
  }
  if (auto home = env_nonempty("HOME")) protected_folders.emplace_back(*home);

  auto short_form = [](std::string_view path) { return short_path(path); };
  // A test run names the saver of its own program folder; the real one only a file that is
  // there.
  std::string saver = request->test_folders ? short_path((c.program_dir / "Vistane.scr").string())
                                            : saver_exe_value();
  // The three-second pause is handed over as a function, so time is spent only when the migration
  // calls it.
  MigrateSystem system{platform.registry,
                       platform.processes,
                       system_clock(),
                       [] { std::this_thread::sleep_for(std::chrono::seconds(3)); },
                       short_form,
                       std::move(saver),
                       std::move(protected_folders)};
  return migrate_old_install(c, system, request->dry_run);
}

}  // namespace vt
