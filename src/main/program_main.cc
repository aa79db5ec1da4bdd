#include "main/program_main.h"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <string_view>

#include "main/command_args.h"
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

}  // namespace

int program_main(std::span<const std::string> args) {
  std::string_view word;
  for (std::string_view w : kCommandWords) {
    if (has_arg(args, w)) {
      word = w;
      break;
    }
  }
  if (word.empty()) {
    // The notification-area application (and the screen saver) are not part of this build.
    fmt::print(stderr,
               "vistane: the notification-area application is not available in this "
               "build (try --render FILE)\n");
    return kExitNotAvailable;
  }
  if (word != "--render") {
    fmt::print(stderr, "vistane: {} is not available in this build\n", word);
    return kExitNotAvailable;
  }
  auto summary = render_command(args);
  if (!summary) return report_failure(summary.error());
  fmt::print("{}\n", *summary);
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace vt
