// The long-running form of the program: one per data folder, with the hidden window, the
// worker thread and the shared state.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "app/app_state.h"
#include "app/worker_channel.h"
#include "base/clock.h"
#include "base/error.h"

namespace vt {

// What the start-up reaches beyond the shared state, so that tests can follow it over fakes.
class TrayServices {
 public:
  virtual ~TrayServices() = default;
  virtual FontContext load_fonts() = 0;
  // Starts the worker thread on the state; the thread is never joined.
  virtual void start_worker(std::shared_ptr<AppState> state, WorkerReceiver receiver) = 0;
  // The shell entries of a first run; their results are not looked at.
  virtual bool set_desktop_menu(bool on) = 0;
  virtual bool set_launch_at_login(bool on) = 0;
  // Makes or removes the desktop shortcut on a short thread of its own.
  virtual void start_desktop_shortcut(bool on) = 0;
  // The hidden window, its icon, hot keys, notifications and timer; stores the window in the
  // state.
  virtual Status make_window(AppState& state) = 0;
  virtual void scheduler_tick() = 0;
  virtual void open_settings_page() = 0;
  virtual void start_update_thread() = 0;
};

// From the worker channel to "started": loads the data files and the fonts, builds the state
// and fills the slot, starts the worker, does the first-run steps, makes the window, sends the
// first command and opens the settings page where asked. The command line's program path comes
// first.
Result<std::shared_ptr<AppState>> start_tray_app(std::span<const std::string> args,
                                                 TrayServices& services,
                                                 const Clock& clock = system_clock());

// The whole application: the single-instance lock (a clash hands the command line over), the
// start-up, the message loop and the stop. Success also when the command line was handed
// over or "--quit" found nothing running.
Status run_tray_app(std::span<const std::string> args);

}  // namespace vt
