#include "apply/background_choice.h"

#include <fmt/format.h>

#include <algorithm>

#include "apply/background_ids.h"
#include "render/image/image_decode.h"

namespace vt {
namespace {

// Far enough to hold every real time and small enough that no date arithmetic overflows.
constexpr std::int64_t kCalendarLimitSeconds = std::int64_t{1} << 53;

constexpr std::int64_t kHourSeconds = 3600;

}  // namespace

std::vector<std::size_t> photo_indexes_not_excluded(std::span<const PhotoEntry> candidates,
                                                    std::span<const std::string> avoid) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (std::find(avoid.begin(), avoid.end(), candidates[i].id) == avoid.end()) out.push_back(i);
  }
  return out;
}

std::optional<std::string> pick_photo(std::vector<PhotoEntry> candidates, RandomState& rng,
                                      std::span<const std::string> avoid) {
  while (!candidates.empty()) {
    const std::vector<std::size_t> free = photo_indexes_not_excluded(candidates, avoid);
    const std::uint64_t draw = next_u64(rng);
    const std::size_t pos = free.empty() ? static_cast<std::size_t>(draw % candidates.size())
                                         : free[static_cast<std::size_t>(draw % free.size())];
    PhotoEntry& pick = candidates[pos];
    // A user's file may be anything with a picture's name; one whose header does not read would
    // only fail later, at render time.
    if (pick.credit || read_image_size(pick.path)) return std::move(pick.id);
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  return std::nullopt;
}

BackgroundCandidates::BackgroundCandidates(const Settings& settings,
                                           std::filesystem::path photos_dir)
    : settings_(settings), photos_dir_(std::move(photos_dir)) {}

const std::vector<PhotoEntry>& BackgroundCandidates::source() {
  if (!source_) source_ = wallpaper_photos(settings_, photos_dir_);
  return *source_;
}

const std::vector<PhotoEntry>& BackgroundCandidates::starters() {
  if (!starters_)
    starters_ = filter_photos_by_pack(load_starter_photos(photos_dir_), settings_.packs);
  return *starters_;
}

std::string choose_background_id(const Settings& settings, RandomState& rng,
                                 std::span<const std::string> avoid,
                                 BackgroundCandidates& candidates) {
  if (settings.background_source != BackgroundSource::Generated) {
    if (auto id = pick_photo(candidates.source(), rng, avoid)) return *id;
    if (auto id = pick_photo(candidates.starters(), rng, avoid)) return *id;
  }
  // The raw state, not the multiplied draw, as every stored history has it.
  return fmt::format("{}{}", kGeneratedBackgroundPrefix, advance(rng) & 3);
}

std::string choose_background_id(const Settings& settings, RandomState& rng,
                                 std::span<const std::string> avoid,
                                 const std::filesystem::path& photos_dir) {
  BackgroundCandidates candidates(settings, photos_dir);
  return choose_background_id(settings, rng, avoid, candidates);
}

std::optional<CivilDate> local_date_at(const Clock& clock, std::int64_t unix_seconds) {
  if (unix_seconds <= -kCalendarLimitSeconds || unix_seconds >= kCalendarLimitSeconds)
    return std::nullopt;
  const LocalDateTime t = clock.to_local(unix_seconds);
  return CivilDate::from_ymd(t.year, t.month, t.day);
}

bool new_backgrounds_due(const Settings& settings, const Store& store, std::int64_t now,
                         const Clock& clock) {
  if (store.history.empty()) return true;
  const bool want_generated = settings.background_source == BackgroundSource::Generated;
  if (is_generated_background_id(store.history.front().photo) != want_generated) return true;
  const std::int64_t last = store.last_photo_at;
  switch (settings.new_photo) {
    case NewPhoto::EveryQuote:
      return true;
    case NewPhoto::Hourly:
      // A change stamped in the future (the clock set back, a hand-edited store) is due now;
      // waiting for the clock to catch up would freeze the backgrounds.
      return last > now || last <= now - kHourSeconds;
    case NewPhoto::Daily: {
      const std::optional<CivilDate> then = local_date_at(clock, last);
      return !then || then != local_date_at(clock, now);
    }
  }
  return true;
}

}  // namespace vt
