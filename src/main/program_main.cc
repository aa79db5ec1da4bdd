#include "main/program_main.h"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/handoff.h"
#include "app/tray_app.h"
#include "apply/original_wallpapers.h"
#include "desktop/wallpaper_system.h"
#include "doctor/doctor.h"
#include "main/command_args.h"
#include "main/migrate_command.h"
#include "main/one_shot_commands.h"
#include "main/render_command.h"
#include "main/uninstall_command.h"
#include "model/app_log.h"
#include "screensaver/saver_command_line.h"
#include "screensaver/saver_mode.h"

namespace vt {
namespace {

// The command words, in the order they are looked for.
constexpr std::array<std::string_view, 6> kCommandWords = {"--render",    "--doctor", "--migrate",
                                                           "--uninstall", "--apply",  "--restore"};

int report_failure(const Error& error) {
  fmt::print(stderr, "error: {:#}\n", error);
  append_log(fmt::format("cli error: {:#}", error));
  return kExitFailed;
}

// The notification-area application. Its worker and other threads are never joined and still
// use the shared state, so the process ends here without running a destructor under them.
[[noreturn]] void run_application(std::span<const std::string> args) {
  int code = kExitOk;
  if (auto ran = run_tray_app(args); !ran) {
    append_log(fmt::format("app error: {:#}", ran.error()));
    code = kExitFailed;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

Status run_uninstall() {
  DesktopPlatform& platform = process_desktop_platform();
  ClassicWallpaperSystem desktop(platform);
  RegistryScreenSaverSystem screen_saver(platform.registry, platform.screen_saver);
  return uninstall_command(UninstallSteps{
      .restore_wallpapers =
          [&](Store& store) { return restore_original_wallpapers(store, desktop); },
      .screen_saver = screen_saver,
      .print = [](std::string_view line) { fmt::print("{}\n", line); },
  });
}

}  // namespace

int program_main(std::span<const std::string> args) {
  if (const auto mode = parse_saver_command_line(args)) {
    // Nothing else runs in a saver process, and its frame thread is not waited for: the process
    // ends with the saver's windows.
    const int code = run_saver_process(*mode);
    std::fflush(nullptr);
    std::_Exit(code);
  }
  std::string_view word;
  for (std::string_view w : kCommandWords) {
    if (has_arg(args, w)) {
      word = w;
      break;
    }
  }
  if (word.empty()) run_application(args);
  if (word == "--apply" || word == "--restore") {
    if (hand_off_to_running_instance(args)) {
      fmt::print("handed to the running app\n");
      std::fflush(stdout);
      return kExitOk;
    }
  }
  if (word == "--render") {
    auto summary = render_command(args);
    if (!summary) return report_failure(summary.error());
    fmt::print("{}\n", *summary);
    std::fflush(stdout);
    return kExitOk;
  }
  if (word == "--uninstall") {
    auto done = run_uninstall();
    std::fflush(stdout);
    return done ? kExitOk : report_failure(done.error());
  }
  if (word == "--migrate") {
    auto report = migrate_command(args);
    if (!report) return report_failure(report.error());
    for (const auto& line : *report) fmt::print("{}\n", line);
    std::fflush(stdout);
    return kExitOk;
  }
  if (word == "--doctor") {
    auto checked = doctor_command(has_arg(args, "--no-apply"));
    return checked ? kExitOk : report_failure(checked.error());
  }
  // No running instance took them: they run in this process.
  if (word == "--apply") {
    // Redraws the current history item, as the tray's Apply does.
    auto applied = apply_once(2);
    return applied ? kExitOk : report_failure(applied.error());
  }
  // The last command word left.
  auto restored = restore_command();
  return restored ? kExitOk : report_failure(restored.error());
}

}  // namespace vt
