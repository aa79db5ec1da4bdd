// Starting a program without a console window and waiting for it. Programs are always started
// from an argument vector, never through a shell, so no argument is ever read as a command.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vt {

class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  // Waits for the end; the exit code (128 + the signal for a process that a signal ended).
  // Dropping a child without waiting leaves it running (and reaped when it ends).
  virtual Result<int> wait() = 0;
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // CreateProcessW with CREATE_NO_WINDOW: the program (searched on PATH when it names no
  // folder) with its arguments as they are.
  virtual Result<std::unique_ptr<ChildProcess>> start_hidden(
      std::string_view program, const std::vector<std::string>& args) = 0;
};

// Starts the program and waits for it; its exit code.
Result<int> run_hidden_and_wait(ProcessLauncher& launcher, std::string_view program,
                                const std::vector<std::string>& args);

// posix_spawn with standard input from /dev/null; output goes where this process's goes.
class SpawnLauncher final : public ProcessLauncher {
 public:
  Result<std::unique_ptr<ChildProcess>> start_hidden(std::string_view program,
                                                     const std::vector<std::string>& args) override;
};

// A child that has already ended with this code (a stand-in that ran in-process).
std::unique_ptr<ChildProcess> finished_child(int exit_code);

}  // namespace vt
