// The colour group of a template and poster look, and the helpers that mix and remap colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/enum_types.h"

namespace vt {

inline constexpr std::string_view kGoalColour = "#F47B2A";
inline constexpr std::string_view kDeadlineColour = "#FF6183";
inline constexpr std::string_view kEventColour = "#74C7FF";

struct LookPalette {
  std::array<std::optional<std::string>, 3> look_colours;
  std::string text_colour;
  std::string panel_colour;
  float soft_opacity = 0;
  float muted_opacity = 0;
  float dim_opacity = 0;
  float faint_opacity = 0;
  bool poster_palette = false;
  bool today_glow = false;
};

LookPalette look_palette(Template tpl, std::uint8_t look_index);

// "#" and six lower-case hex digits; t is the share of a. A text that does not read is black.
std::string mix_colours(std::string_view a, std::string_view b, float t);

// Exactly seven bytes equal to default colour `which` (0 goal, 1 deadline, 2 event), ASCII
// case ignored.
bool matches_default_colour(std::string_view colour, int which);

std::string remap_accent_colour(const LookPalette& palette, std::string_view colour,
                                std::string_view accent);

// The default colour of an event kind.
std::string_view kind_colour(EventKind kind);

// A colour from the user as it may be written into an attribute: the trimmed text when it is a
// hex colour, else the kind's default.
std::string checked_event_colour(std::string_view colour, EventKind kind);

}  // namespace vt
