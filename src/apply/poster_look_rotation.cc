/*
 * Looks are handled here as consecutive integers, so stepping from one to the next is plain
 * modular arithmetic. choose_poster_look builds the candidates with enabled_poster_looks, thins
 * them with drop_photo_look for generated backgrounds, then searches onward from the look last
 * used. No position is stored between calls: the history passed in is the only memory of the
 * rotation.
 */
#include "apply/poster_look_rotation.h"

#include <algorithm>

namespace vt {
namespace {

// Correct only while Photo is the last enumerator and the values run from 0 without gaps.
constexpr int kLookCount = static_cast<int>(PosterLook::Photo) + 1;

bool holds(std::span<const PosterLook> looks, PosterLook look) {
  return std::find(looks.begin(), looks.end(), look) != looks.end();
}

}  // namespace

Template next_template(Template tpl) {
  switch (tpl) {
    case Template::A:
      return Template::B;
    case Template::B:
      return Template::C;
    case Template::C:
      return Template::D;
    case Template::D:
      return Template::A;
  }
  return Template::A;
}

std::vector<PosterLook> enabled_poster_looks(const Settings& settings) {
  std::vector<PosterLook> out;
  for (int i = 0; i < kLookCount; ++i) {
    const auto look = static_cast<PosterLook>(i);
    // Walking the looks rather than the setting's list drops duplicates and ignores the order they
    // were listed in.
    if (settings.poster_looks.empty() || holds(settings.poster_looks, look)) out.push_back(look);
  }
  return out;
}

std::vector<PosterLook> drop_photo_look(std::vector<PosterLook> looks) {
  std::erase(looks, PosterLook::Photo);
  return looks;
}

PosterLook choose_poster_look(const Settings& settings, std::span<const HistoryItem> history) {
  if (!settings.poster_rotate) return settings.poster_look;
  std::vector<PosterLook> enabled = enabled_poster_looks(settings);
  if (enabled.empty()) enabled = enabled_poster_looks(Settings{});
  if (settings.background_source == BackgroundSource::Generated) {
    // Without photos the photo look has nothing to show, unless the user wants nothing else.
    std::vector<PosterLook> without = drop_photo_look(enabled);
    if (!without.empty()) enabled = std::move(without);
  }
  // The search starts at the front, so the history must come newest first; items without a look
  // are skipped.
  auto reference = std::find_if(history.begin(), history.end(),
                                [](const HistoryItem& h) { return h.look.has_value(); });
  if (reference != history.end()) {
    const int ref = static_cast<int>(*reference->look);
    // The last step comes back to the reference look, so a sole enabled look repeats. With nine
    // looks, 7 tries 8, 0, 1 and so on up to 7.
    for (int step = 1; step <= kLookCount; ++step) {
      const auto look = static_cast<PosterLook>((ref + step) % kLookCount);
      if (holds(enabled, look)) return look;
    }
  }
  return enabled.front();
}

}  // namespace vt
