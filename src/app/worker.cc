/*
 * Carries out wallpaper commands one after another. The loop receives a command, merges it with
 * those that follow and runs the one that is kept. Each run lets the desktop work on a clone of
 * the Store, outside the shared Store's access, then writes the result back and reports a status
 * line to the log and the state.
 */
#include "app/worker.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "model/app_log.h"
#include "model/data_files.h"

namespace vt {
namespace {

// The numbers must agree with history_step in the apply pipeline; Refresh and Apply both mean the
// same item again.
std::uint8_t apply_step(WorkerCommand command) {
  switch (command) {
    case WorkerCommand::Next:
      return 0;
    case WorkerCommand::Prev:
      return 1;
    default:
      return 2;
  }
}

std::string change_failed(const Error& error) {
  return fmt::format("Could not change the wallpaper: {:#}", error);
}

std::string apply_command(AppState& state, WorkerCommand command, DesktopActions& desktop,
                          const Clock& clock) {
  // Only Refresh respects the pause; Next, Prev and Apply go on.
  if (command == WorkerCommand::Refresh &&
      state.store.with([](const Store& s) { return s.paused; })) {
    return "Paused (original wallpaper restored)";
  }
  const Settings settings = copy_settings(state);
  // Must come before the clone, or the desktop would draw the periods as they were before the
  // rollover.
  roll_shared_resolution_periods(state, settings.resolutions.carry_over, settings.week_start,
                                 CivilDate::today(clock));
  Store store = state.store.with([](const Store& s) { return clone_store(s); });
  RandomState random{clock_seed(clock)};
  auto applied = desktop.apply(apply_step(command), settings, store, state.fonts, random);
  // Whatever the step changed in the rotation members reaches the shared Store, also after a
  // failure: a kept original must never be lost.
  store_worker_result(state, store);
  if (!applied) return change_failed(applied.error());
  // A Refresh or Apply leaves the time of the last change alone. A failure has returned above, so
  // it moves neither this nor the applied date.
  if (command == WorkerCommand::Next || command == WorkerCommand::Prev) {
    state.last_change.set(clock.unix_ms());
  }
  state.applied_date.set(CivilDate::today(clock));
  return fmt::format("Wallpaper updated on {} monitor(s) in {} ms", applied->pictures.size(),
                     static_cast<std::uint64_t>(applied->elapsed_ms));
}

std::string restore_command(AppState& state, DesktopActions& desktop) {
  Store store = state.store.with([](const Store& s) { return clone_store(s); });
  auto restored = desktop.restore(store);
  store_worker_result(state, store);
  if (!restored) return change_failed(restored.error());
  return fmt::format("Restored the original wallpaper on {} monitor(s)", *restored);
}

}  // namespace

WorkerCommand merge_worker_commands(WorkerCommand first, WorkerInbox& inbox) {
  WorkerCommand kept = first;
  auto take = [&](WorkerCommand next) {
    // With >= the later of two equals wins: Next then Prev keeps Prev, while Restore (3) then Next
    // (2) keeps Restore.
    if (merge_priority(next) >= merge_priority(kept)) kept = next;
  };
  if (first == WorkerCommand::Refresh) {
    // Fixed once, so a stream of commands cannot push it back. The wait lasts until then even if a
    // Next at 200 ms has replaced the Refresh.
    const auto deadline = inbox.now() + kRefreshMergeWindow;
    while (auto next = inbox.recv_until(deadline)) take(*next);
  } else {
    while (auto next = inbox.try_recv()) take(*next);
  }
  return kept;
}

bool run_worker_command(AppState& state, WorkerCommand command, DesktopActions& desktop,
                        const Clock& clock) {
  // Quit leaves before a status is written, so the last one stays.
  if (command == WorkerCommand::Quit) return false;
  std::string status = command == WorkerCommand::Restore
                           ? restore_command(state, desktop)
                           : apply_command(state, command, desktop, clock);
  append_log(status);
  set_status(state, std::move(status));
  return true;
}

void worker_loop(AppState& state, WorkerInbox& inbox, DesktopActions& desktop,
                 const Clock& clock) {
  while (auto first = inbox.recv()) {
    if (!run_worker_command(state, merge_worker_commands(*first, inbox), desktop, clock)) return;
  }
}

}  // namespace vt
