// What the threads of the running application share: one AppState per process, reached
// through a process-wide slot, each member behind its own lock. A holder never takes a second
// lock of the record: work is done on copies, taken out and written back under the one lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "app/worker_channel.h"
#include "base/civil_date.h"
#include "base/clock.h"
#include "model/enum_types.h"
#include "model/settings.h"
#include "model/store.h"
#include "platform/window.h"
#include "render/text/font_context.h"

namespace vt {

// A value and the one lock that guards it.
template <class T>
class Guarded {
 public:
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Runs the work with the lock held and gives its result.
  template <class Work>
  decltype(auto) with(Work&& work) {
    std::lock_guard lock(mutex_);
    return std::forward<Work>(work)(value_);
  }
  T get() {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  std::mutex mutex_;
  T value_;
};

struct AppState {
  AppState(FontContext fonts, Settings settings, Store store, WorkerSender commands,
           CivilDate applied_date, std::int64_t last_change_ms);

  // Read-only after start-up; its width caches lock themselves.
  FontContext fonts;
  Guarded<Settings> settings;
  Guarded<Store> store;
  Guarded<WorkerSender> commands;
  // The local date of the last successful apply.
  Guarded<CivilDate> applied_date;
  // The one-line outcome of the worker's last command.
  Guarded<std::string> status;
  // Set once by the UI thread when the hidden window exists.
  std::atomic<MessageWindow*> tray_window{nullptr};
  // The instant (Unix milliseconds) of the last change to another wallpaper.
  Guarded<std::int64_t> last_change;
};

// The shared record, or none before the start-up has built it.
std::shared_ptr<AppState> app_state();
// Fills the slot; the start-up does it once, right after building the record.
void set_app_state(std::shared_ptr<AppState> state);

// The newest history time with 0 < at <= now, in Unix milliseconds; else now.
std::int64_t initial_last_change(const Store& store, const Clock& clock = system_clock());

// A deep copy of the shared Settings.
Settings copy_settings(AppState& state);
// Every change of the shared Settings: the change is made on a copy, saved and put in place
// while the settings lock is held, so two changes landing together never lose one of them. A
// failed save is logged as "save settings: {:#}" and the new value is kept. Gives the new value.
Settings update_settings(AppState& state, const std::function<void(Settings&)>& change);
// update_settings with the whole record.
void replace_settings(AppState& state, Settings settings);
// Queues the command; dropped without a word when the worker has ended.
void send_worker_command(AppState& state, WorkerCommand command);
// Opens the resolution periods begun by the date and saves the Store when that changed it.
void roll_shared_resolution_periods(AppState& state, bool carry_over, WeekStart week_start,
                                    CivilDate date);
// Takes over the seven rotation members of the worker's copy and saves the Store; everything
// else in the shared Store keeps what was written meanwhile.
void store_worker_result(AppState& state, const Store& worker_copy);
// Saves "store.json"; a failure is logged as "save store: {:#}". Callers hold the store lock.
void save_store_logged(const Store& store);
// Lock `status`, replace the text.
void set_status(AppState& state, std::string text);

// The name of a system object of this program: the base name, or with a data-folder override
// "{base}-dev-{16 hex digits}" from the override path, so that a development run with its own
// data folder never meets an installed instance and two runs on the same folder do.
std::string instance_object_name(std::string_view base);
// The rule on a given override text (none or empty: the base name unchanged).
std::string instance_object_name_for(std::string_view base, std::string_view override_path);

}  // namespace vt
