/*
 * Runs the update check in the background. After a first wait the loop wakes once per period and
 * calls check_for_update if the settings allow it and the saved last_check is old enough. A sleep
 * hook that gives false ends the loop.
 */
#include "update/update_thread.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace vt {

bool update_check_due(std::int64_t last_check, std::int64_t now) {
  // A last_check in the future, as after the clock was set back, counts as due; otherwise checks
  // would stall until the clock caught up.
  return last_check > now || now - last_check >= kUpdateDueSeconds;
}

void update_check_loop(const UpdateEnv& env, const UpdateLoopHooks& hooks) {
  if (!hooks.sleep(kUpdateFirstWaitSeconds)) return;
  for (;;) {
    // Copied anew each round, so a changed setting counts from the next wake-up.
    if (auto settings = hooks.copy_settings ? hooks.copy_settings() : std::nullopt;
        settings && settings->check_updates) {
      const State state = read_update_state(env.state_file);
      if (update_check_due(state.last_check, update_now(env))) check_for_update(false, env);
    }
    if (!hooks.sleep(kUpdatePeriodSeconds)) return;
  }
}

void update_thread_entry(UpdateEnv env, std::function<std::optional<Settings>()> copy_settings) {
  UpdateLoopHooks hooks;
  hooks.copy_settings = std::move(copy_settings);
  hooks.sleep = [](std::int64_t seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return true;
  };
  update_check_loop(env, hooks);
}

bool start_update_thread(UpdateEnv env, std::function<std::optional<Settings>()> copy_settings) {
  try {
    std::thread(update_thread_entry, std::move(env), std::move(copy_settings)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace vt
