// The application log: "app.log" in the local folder, one line per message, moved to
// "app.log.1" once it has grown past the size limit. Logging never fails its caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/clock.h"

namespace vt {

// A file larger than this (measured before the line is added) is moved aside first.
inline constexpr std::uintmax_t kLogLimitBytes = 1'000'000;

// Appends "%Y-%m-%d %H:%M:%S {message}\n" (local time of `clock`) to local_dir()/"app.log".
void append_log(std::string_view message, const Clock& clock = system_clock());

// The same on a given log file; its folder is created, and "<name>.1" is the older file.
void append_log_to(const std::filesystem::path& file, std::string_view message,
                   const Clock& clock = system_clock());

}  // namespace vt
