// Starting a detached thread without letting a failure end the process: a thread the system
// cannot start is an error value ("failed to spawn thread") the caller can report.
#pragma once

#include <functional>

#include "base/error.h"

namespace vt {

// Starts `body` on a thread of its own and lets it run on by itself.
using ThreadStarter = std::function<Status(std::function<void()> body)>;

Status start_detached_thread(std::function<void()> body);

}  // namespace vt
