// The background update check: two minutes after start, then once an hour, a check when the
// setting is on and the last one is a week old (or lies in the future, after the clock was set
// back).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "model/settings.h"
#include "update/update_check.h"

namespace vt {

inline constexpr std::int64_t kUpdateFirstWaitSeconds = 120;
inline constexpr std::int64_t kUpdatePeriodSeconds = 3600;
inline constexpr std::int64_t kUpdateDueSeconds = 604800;

struct UpdateLoopHooks {
  // A copy of the running application's Settings; none while there is no shared state.
  std::function<std::optional<Settings>()> copy_settings;
  // Sleeps that many seconds. The program's always gives true; a test ends the loop with false.
  std::function<bool(std::int64_t seconds)> sleep;
};

// Whether a background check is due at `now` after the last one at `last_check`.
bool update_check_due(std::int64_t last_check, std::int64_t now);

// Sleeps, then checks when due, forever (until a test's sleep says stop).
void update_check_loop(const UpdateEnv& env, const UpdateLoopHooks& hooks);

// The thread's body with the program's sleep.
void update_thread_entry(UpdateEnv env, std::function<std::optional<Settings>()> copy_settings);

// Starts the detached thread that runs the loop; false when it could not be started.
bool start_update_thread(UpdateEnv env, std::function<std::optional<Settings>()> copy_settings);

}  // namespace vt
