// The user's own wallpapers: kept (a record per monitor in the store and, where possible, a copy
// of the picture in the originals folder) before the program first replaces them, and put back
// on request. Records are keyed by the monitor id; the copies are named by a stem, normally the
// monitor index.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "desktop/wallpaper_system.h"
#include "model/store.h"

namespace vt {

// Where log lines go; none: append_log.
using LogSink = std::function<void(std::string_view)>;

// The path made absolute (against the working folder) and lexically normal, without a trailing
// separator.
std::filesystem::path absolute_normal(const std::filesystem::path& path);

// A regular file by its own status: not a folder, a link, a FIFO or anything else.
bool is_plain_file(const std::filesystem::path& path);

// The backup's extension: the file name's text after its last "." (none for ".." or a name
// without one), ASCII lower-cased; "jpg" unless it is "jpeg", "jpg", "png" or "bmp".
std::string backup_extension(const std::filesystem::path& source);

// Copies the current wallpaper (or, when that is no plain file, the system's transcoded copy)
// to "original-{stem}.{ext}" in `originals` and returns the copy's path; returns the current
// path when no copy can be made, and the empty text for a monitor without a picture.
std::string backup_original_wallpaper(std::string_view current,
                                      const std::filesystem::path& originals, std::string_view stem,
                                      const std::optional<std::filesystem::path>& transcoded);

// The picture to restore a monitor to: the recorded path while it is still a plain file and not
// the system's own transcoded copy, else the backup entry when it is a plain file or the empty
// text (no picture); absent when neither can be used.
std::optional<std::string> usable_original_path(std::string_view original_path,
                                                std::string_view original_entry);

// Puts every present monitor's recorded wallpaper back, then the recorded position, and pauses
// the rotation. Entries of a monitor restored are removed; those that fail stay for a later
// try. The number of monitors restored, or the monitor list's error (nothing changed then).
Result<std::size_t> restore_original_wallpapers(Store& store, WallpaperSystem& desktop,
                                                const LogSink& log = {});

}  // namespace vt
