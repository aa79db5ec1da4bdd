// The backgrounds of a new wallpaper step: whether they change at all, and which photo or
// generated palette each monitor slot gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/civil_date.h"
#include "base/clock.h"
#include "content/photos.h"
#include "content/random.h"
#include "model/folders.h"
#include "model/settings.h"
#include "model/store.h"

namespace vt {

// The positions of the candidates whose id is not among `avoid`.
std::vector<std::size_t> photo_indexes_not_excluded(std::span<const PhotoEntry> candidates,
                                                    std::span<const std::string> avoid);

// A photo id drawn from the candidates, preferring those not avoided. A starter photo is taken
// as drawn; an image of the user's folder only when its pixel size reads from its header, else
// it is dropped and the draw repeated. None once no candidate is left.
std::optional<std::string> pick_photo(std::vector<PhotoEntry> candidates, RandomState& rng,
                                      std::span<const std::string> avoid);

// The photo lists of one step, each read on first use and then shared by every monitor slot, so
// a folder of pictures is listed once a step rather than once a monitor.
class BackgroundCandidates {
 public:
  BackgroundCandidates(const Settings& settings, std::filesystem::path photos_dir);
  // The background source's photos (`wallpaper_photos`).
  const std::vector<PhotoEntry>& source();
  // The starter photos narrowed by the settings' packs.
  const std::vector<PhotoEntry>& starters();

 private:
  const Settings& settings_;
  std::filesystem::path photos_dir_;
  std::optional<std::vector<PhotoEntry>> source_;
  std::optional<std::vector<PhotoEntry>> starters_;
};

// A photo of the background source (the starter photos when that yields none), or for generated
// backgrounds and when no photo is found "gen:" and a palette 0 to 3.
std::string choose_background_id(const Settings& settings, RandomState& rng,
                                 std::span<const std::string> avoid,
                                 BackgroundCandidates& candidates);
std::string choose_background_id(const Settings& settings, RandomState& rng,
                                 std::span<const std::string> avoid,
                                 const std::filesystem::path& photos_dir = photos_dir());

// The local date of a Unix time, or none when it lies beyond any calendar.
std::optional<CivilDate> local_date_at(const Clock& clock, std::int64_t unix_seconds);

// Whether a new step chooses new backgrounds at `now` (Unix seconds) instead of keeping the
// newest item's: with no newest item, with every quote, when the hour or the local day has
// turned since the last change, and when the newest background's kind no longer fits the source.
bool new_backgrounds_due(const Settings& settings, const Store& store, std::int64_t now,
                         const Clock& clock);

}  // namespace vt
