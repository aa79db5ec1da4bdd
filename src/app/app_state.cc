/*
 * Holds the process-wide slot for the shared record and the operations that threads run on it.
 * Callers fetch the record with app_state() and pass it to the other functions, which reach a
 * member through its own lock. Changes to the Settings and the Store are saved while that lock is
 * held, so the files are written in the same order as the changes. The last part derives names for
 * system objects from the data folder.
 */
#include "app/app_state.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"
#include "content/resolutions/resolution_rollover.h"
#include "model/app_log.h"
#include "model/data_files.h"
#include "model/folders.h"

namespace vt {
namespace {

std::mutex& slot_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Never destroyed: threads that are not joined use the record until the process ends.
std::shared_ptr<AppState>& slot() {
  static auto* state = new std::shared_ptr<AppState>;
  return *state;
}

// FNV-1a 64 with this program's own start value.
constexpr std::uint64_t kObjectNameHashStart = 0x14650FB0739D0383ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

}  // namespace

void save_store_logged(const Store& store) {
  if (auto saved = save_store(store); !saved) {
    append_log(fmt::format("save store: {:#}", saved.error()));
  }
}

AppState::AppState(FontContext fonts_in, Settings settings_in, Store store_in,
                   WorkerSender commands_in, CivilDate applied_date_in, std::int64_t last_change_ms)
    : fonts(std::move(fonts_in)),
      settings(std::move(settings_in)),
      store(std::move(store_in)),
      commands(std::move(commands_in)),
      applied_date(applied_date_in),
      status(std::string()),
      last_change(last_change_ms) {}

// Gives a copy of the pointer, so the caller's share keeps the record alive even if the slot is
// filled anew.
std::shared_ptr<AppState> app_state() {
  std::lock_guard lock(slot_mutex());
  return slot();
}

void set_app_state(std::shared_ptr<AppState> state) {
  std::lock_guard lock(slot_mutex());
  slot() = std::move(state);
}

std::int64_t initial_last_change(const Store& store, const Clock& clock) {
  const std::int64_t now_ms = clock.unix_ms();
  const std::int64_t now_s = clock.unix_seconds();
  std::int64_t newest = 0;
  for (const auto& item : store.history) {
    // Times ahead of the clock are skipped, so an entry written before the clock was set back
    // cannot put the last change in the future.
    if (item.at > 0 && item.at <= now_s) newest = std::max(newest, item.at);
  }
  return newest > 0 ? newest * 1000 : now_ms;
}

Settings copy_settings(AppState& state) {
  return state.settings.with([](const Settings& s) { return clone_settings(s); });
}

Settings update_settings(AppState& state, const std::function<void(Settings&)>& change) {
  // The change runs under the settings lock, which is not recursive: calling copy_settings or
  // update_settings from inside it would lock the same mutex twice. If it throws, the shared value
  // is untouched.
  return state.settings.with([&](Settings& shared) {
    Settings next = clone_settings(shared);
    change(next);
    if (auto saved = save_settings(next); !saved) {
      append_log(fmt::format("save settings: {:#}", saved.error()));
    }
    shared = clone_settings(next);
    return next;
  });
}

void replace_settings(AppState& state, Settings settings) {
  // Moving out of the captured parameter is sound because update_settings calls the change exactly
  // once.
  update_settings(state, [&](Settings& s) { s = std::move(settings); });
}

void send_worker_command(AppState& state, WorkerCommand command) {
  state.commands.with([&](const WorkerSender& sender) { sender.send(command); });
}

void roll_shared_resolution_periods(AppState& state, bool carry_over, WeekStart week_start,
                                    CivilDate date) {
  state.store.with([&](Store& store) {
    if (roll_resolution_periods(store, date, week_start, carry_over)) save_store_logged(store);
  });
}

void store_worker_result(AppState& state, const Store& worker_copy) {
  state.store.with([&](Store& store) {
    // Merging and saving under one lock keeps another thread's Store change from landing between
    // them.
    merge_rotation_state(store, worker_copy);
    save_store_logged(store);
  });
}

void set_status(AppState& state, std::string text) { state.status.set(std::move(text)); }

std::string instance_object_name_for(std::string_view base, std::string_view override_path) {
  if (override_path.empty()) return std::string(base);
  // Spellings of one folder must hash alike: "D:/Dev/Data/" and "d:\dev\data" both end as the
  // latter.
  std::string text = to_lower(to_utf8_lossy(override_path));
  std::replace(text.begin(), text.end(), '/', '\\');
  while (!text.empty() && text.back() == '\\') text.pop_back();
  std::uint64_t hash = kObjectNameHashStart;
  for (const char c : text) {
    // The cast keeps bytes above 0x7F from being sign-extended where char is signed, which would
    // change the hash.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= kFnvPrime;
  }
  return fmt::format("{}-dev-{:016x}", base, hash);
}

std::string instance_object_name(std::string_view base) {
  const auto override_dir = data_dir_override();
  return instance_object_name_for(base, override_dir ? override_dir->string() : std::string());
}

}  // namespace vt
