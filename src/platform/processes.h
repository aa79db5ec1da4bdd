// Starting other programs without a shell: the user's browser on an address, a program left
// to run by itself, and a program whose output is read once it has ended.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vt {

// Starts `program` (looked up on PATH) with the arguments, never through a shell, and does
// not wait for it; a thread of its own reaps it when it ends.
Status spawn_detached(const std::string& program, std::span<const std::string> args);

// Opens the address in the desktop's browser ("xdg-open").
Status open_in_browser(const std::string& address);

// Runs `program` with the arguments, no input and its errors thrown away, waits until it has
// ended and gives what it wrote to its standard output. The exit code is not looked at; the
// error is a program that could not be started, or one still running after `limit`, which is
// then killed and reaped.
Result<std::string> run_for_output(const std::string& program, std::span<const std::string> args,
                                   std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace vt
