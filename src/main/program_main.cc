#include "main/program_main.h"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/handoff.h"
#include "app/tray_app.h"
#include "main/command_args.h"
#include "main/one_shot_commands.h"
#include "main/render_command.h"
#include "model/app_log.h"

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

}  // namespace

int program_main(std::span<const std::string> args) {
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
  // No running instance took them: they run in this process.
  if (word == "--apply") {
    // Redraws the current history item, as the tray's Apply does.
    auto applied = apply_once(2);
    return applied ? kExitOk : report_failure(applied.error());
  }
  if (word == "--restore") {
    auto restored = restore_command();
    return restored ? kExitOk : report_failure(restored.error());
  }
  fmt::print(stderr, "vistane: {} is not available in this build\n", word);
  return kExitNotAvailable;
}

}  // namespace vt
