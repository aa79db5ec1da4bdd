// Starting other programs without a shell, and the user's browser on an address.
#pragma once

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

}  // namespace vt
