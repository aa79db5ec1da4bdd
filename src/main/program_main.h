// The one entry of the program: which of its roles this process plays, chosen from the command
// line.
#pragma once

#include <span>
#include <string>

namespace vt {

// Exit codes: 0 success, 1 a command that failed.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;

// The arguments as UTF-8 texts, the program path first. Results go to standard output, errors
// to standard error and the log.
int program_main(std::span<const std::string> args);

}  // namespace vt
