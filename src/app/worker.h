// The worker thread: the one thread of the running application that sets or restores
// wallpapers. It merges bursts of commands, works on copies of Settings and Store, writes the
// rotation results back and leaves a one-line status in the log and in AppState.
#pragma once

#include <chrono>

#include "app/app_state.h"
#include "app/desktop_actions.h"
#include "app/worker_channel.h"
#include "base/clock.h"

namespace vt {

// How long a Refresh waits for more commands before it is done.
inline constexpr std::chrono::milliseconds kRefreshMergeWindow{1500};

// The command to do after `first` was received: a Refresh keeps receiving until nothing comes
// before its fixed deadline; any other command takes only what is queued already. A command of
// equal or higher priority replaces the kept one.
WorkerCommand merge_worker_commands(WorkerCommand first, WorkerInbox& inbox);

// Does one command and writes its status; false for Quit.
bool run_worker_command(AppState& state, WorkerCommand command, DesktopActions& desktop,
                        const Clock& clock = system_clock());

// The thread body: returns on Quit or when every sender is gone.
void worker_loop(AppState& state, WorkerInbox& inbox, DesktopActions& desktop,
                 const Clock& clock = system_clock());

}  // namespace vt
