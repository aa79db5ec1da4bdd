// Template and poster-look rotation: what a new wallpaper step lays out after the last one.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "model/enum_types.h"
#include "model/settings.h"
#include "model/store.h"

namespace vt {

// A, B, C, D and round to A again.
Template next_template(Template tpl);

// The looks Settings.poster_looks lists, in look order; all nine when it lists none.
std::vector<PosterLook> enabled_poster_looks(const Settings& settings);

std::vector<PosterLook> drop_photo_look(std::vector<PosterLook> looks);

// The look of a new template D item. Without rotation the settings' look; with it the first
// enabled look after the newest look in the history (cyclically, ending at that look itself),
// or the first enabled one. Generated backgrounds leave out the photo look unless it is the only
// one enabled.
PosterLook choose_poster_look(const Settings& settings, std::span<const HistoryItem> history);

}  // namespace vt
