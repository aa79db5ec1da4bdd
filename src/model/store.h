// The user's content and the rotation state, kept in "store.json". Members in declaration order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/enum_types.h"
#include "model/event.h"
#include "model/quote.h"
#include "model/resolution.h"

namespace vt {

// One wallpaper change: the content of every monitor slot.
struct HistoryItem {
  std::string quote;  // slot 0
  std::string photo;  // slot 0
  Template template_ = Template::A;  // JSON key "template"
  std::int64_t at = 0;               // Unix seconds
  std::vector<std::string> extra_quotes;  // element k: slot k + 1
  std::vector<std::string> extra_photos;
  std::optional<PosterLook> look;

  friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
};

// The user's screen-saver values from before ours was installed.
struct ScreenSaverOriginal {
  std::optional<std::string> exe;
  std::optional<std::string> active;
  std::optional<std::string> timeout;
  std::optional<std::string> ours;
  std::optional<std::uint32_t> session_timeout;

  friend bool operator==(const ScreenSaverOriginal&, const ScreenSaverOriginal&) = default;
};

struct Store {
  std::vector<Quote> quotes;
  std::vector<Event> events;
  std::vector<std::string> favourites;
  std::vector<std::string> hidden;
  std::vector<HistoryItem> history;  // newest first
  std::uint64_t cursor = 0;
  std::map<std::string, std::string> originals;
  std::map<std::string, std::string> original_paths;
  std::optional<std::int32_t> original_position;
  std::int64_t last_photo_at = 0;
  bool paused = false;
  std::optional<ScreenSaverOriginal> screensaver_original;
  std::vector<Resolution> resolutions;
  std::map<std::string, std::string> resolutions_turned;
  std::map<std::string, std::string> resolutions_reminded;

  friend bool operator==(const Store&, const Store&) = default;
};

}  // namespace vt
