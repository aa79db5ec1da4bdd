// "settings.json" and "store.json": loading that never fails and never writes, set-aside of
// files that do not decode, all-or-nothing saves, the worker's hand-back of the rotation state,
// and the deep copies taken to work outside a lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "model/quote.h"
#include "model/settings.h"
#include "model/store.h"

namespace vt {

// The outside world of the data files, so that tests can fix the time that names a set-aside
// file and collect the log lines.
struct DataFileHooks {
  const Clock* clock = nullptr;               // none: the system clock
  std::function<void(std::string_view)> log;  // none: append_log
};

// The record in settings_path() / store_path(), or the defaults when the file is missing,
// cannot be read (logged, left in place) or does not decode (logged, moved aside).
Settings load_settings();
Store load_store();
// Writes the whole record beside the file ("json.tmp"), flushes it and renames it over the
// file. The error carries the failure's own text; callers prefix "save settings: " or
// "save store: ".
Status save_settings(const Settings& settings);
Status save_store(const Store& store);

// The same on a given file.
Settings load_settings_file(const std::filesystem::path& file, const DataFileHooks& hooks = {});
Store load_store_file(const std::filesystem::path& file, const DataFileHooks& hooks = {});
Status save_settings_file(const std::filesystem::path& file, const Settings& settings,
                          const DataFileHooks& hooks = {});
Status save_store_file(const std::filesystem::path& file, const Store& store,
                       const DataFileHooks& hooks = {});

// The record in the file, or the defaults on any failure: nothing is logged, set aside or
// remembered (the screen saver reads the files this way and never writes them).
Settings read_settings_quietly(const std::filesystem::path& file);
Store read_store_quietly(const std::filesystem::path& file);

// The data file's path with its extension replaced by "json.tmp", and by "bad-" and the digits
// of the Unix seconds.
std::filesystem::path data_temp_path(const std::filesystem::path& file);
std::filesystem::path data_set_aside_path(const std::filesystem::path& file,
                                          std::int64_t unix_seconds);

// Replaces exactly the seven rotation members of the shared store (history, cursor, originals,
// original_paths, original_position, last_photo_at, paused) by copies of the worker's; what
// the settings page, the tray or a roll-over changed meanwhile survives.
void merge_rotation_state(Store& shared, const Store& worker);

// Independent deep copies.
Settings clone_settings(const Settings& settings);
Store clone_store(const Store& store);
Quote clone_quote(const Quote& quote);

}  // namespace vt
