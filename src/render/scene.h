// Everything one monitor's picture needs, as a plain value: it owns its texts and lists and refers
// to nothing of the settings, the store or the monitor, so it may travel to another thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/civil_date.h"
#include "content/events.h"
#include "content/resolutions/resolution_panel.h"
#include "model/enum_types.h"
#include "model/quote.h"

namespace vt {

// The part of the monitor the taskbar leaves free: offset from the monitor's top-left corner and
// size, in pixels (the size is never negative).
struct WorkArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;

  friend bool operator==(const WorkArea&, const WorkArea&) = default;
};

inline constexpr const char* kDefaultAccent = "#F47B2A";

struct Scene {
  // Picture and monitor.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  WorkArea work_area;
  bool primary = false;
  CivilDate today;

  // Layout choice.
  Template template_ = Template::A;
  ContentMode content_mode = ContentMode::Full;
  PosterLook look = PosterLook::Stack;
  PosterLayout poster_layout = PosterLayout::Calendar;
  Shadow shadow = Shadow::Auto;
  std::string accent = kDefaultAccent;  // "#" and three or six hex digits

  // Background: a photo, or (without one) a generated palette.
  std::optional<std::filesystem::path> photo_path;
  std::optional<std::string> photo_credit;  // only with a photo
  std::uint32_t palette = 0;
  float crop_anchor_x = 0.5f;  // 0 left .. 1 right

  // Content.
  std::optional<Quote> quote;
  std::optional<UpcomingItem> focus;
  std::vector<UpcomingItem> upcoming;  // at most 5
  CalendarMarks marks;
  std::optional<ResolutionsPanel> resolutions;

  // Calendar and footer settings.
  std::uint32_t week_start_day = 0;  // 0 Sunday, 1 Monday, 6 Saturday
  std::vector<std::uint32_t> weekend_days;
  bool week_numbers = true;
  bool dim_past = true;
  std::uint32_t icon_columns = 0;  // at most 4
  bool show_credit = true;
  bool made_with_line = true;

  // Colour group, set together from the template and the look.
  // (1) replaces the default deadline colour, (2) the default event colour, (3) the accent.
  std::array<std::optional<std::string>, 3> look_colours;
  std::string text_colour = "#fff";
  std::string panel_colour = "rgba(255,255,255,0.13)";
  float soft_opacity = 0.68f;
  float muted_opacity = 0.46f;
  float dim_opacity = 0.40f;
  float faint_opacity = 0.28f;
  bool poster_palette = false;
  bool today_glow = true;

  friend bool operator==(const Scene&, const Scene&) = default;
};

// Reference pixels to picture pixels for a picture of this size: width / 1080 in portrait, else
// min(width / 1920, height / 1080).
inline float render_scale(std::uint32_t width, std::uint32_t height) {
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  if (h > w) return w / 1080.0f;
  return std::min(w / 1920.0f, h / 1080.0f);
}

// The one copy of a scene: every member, deep.
Scene clone_scene(const Scene& scene);

}  // namespace vt
