/*
 * Chooses the text, panel and event colours for a template and look, and maps event colours onto
 * them. An event's colour is first checked against its kind's default; remapping then recognises
 * the built-in defaults by comparing strings and swaps them for the palette's own, while a colour
 * the user picked passes through unchanged.
 */
#include "render/layout/look_colours.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "base/unicode.h"
#include "render/colour.h"

namespace vt {

LookPalette look_palette(Template tpl, std::uint8_t look_index) {
  LookPalette p;
  p.soft_opacity = 0.68f;
  p.muted_opacity = 0.46f;
  p.dim_opacity = 0.40f;
  p.faint_opacity = 0.28f;
  if (tpl != Template::D) {
    p.text_colour = "#fff";
    p.panel_colour = "rgba(255,255,255,0.13)";
    p.today_glow = true;
    return p;
  }
  p.poster_palette = true;
  // Looks stack (1), minimal (5) and photo (8, and anything past it) are dark.
  const bool dark = look_index > 7 || look_index == 1 || look_index == 5;
  if (dark) {
    p.text_colour = "#fff";
    p.panel_colour = "rgba(255,255,255,0.14)";
    // Slot 0 replaces the deadline default and slot 1 the event default in remap_accent_colour.
    p.look_colours = {std::string(kDeadlineColour), std::string(kEventColour), std::nullopt};
  } else {
    p.text_colour = "#151515";
    p.panel_colour = "rgba(21,21,21,0.17)";
    p.look_colours = {std::string("#D6336C"), std::string("#2477C9"), std::string("#151515")};
    p.muted_opacity = 0.5f;
    p.dim_opacity = 0.42f;
    p.faint_opacity = 0.3f;
  }
  return p;
}

// t is the weight of a, so 1 gives a and 0 gives b. Channels of 255 and 0 at t = 0.25 make 63.75,
// rounded to 64 and written as 40. A colour that does not parse counts as a default Rgb.
std::string mix_colours(std::string_view a, std::string_view b, float t) {
  const Rgb ca = parse_hex_colour(a).value_or(Rgb{});
  const Rgb cb = parse_hex_colour(b).value_or(Rgb{});
  const std::array<float, 3> fa{ca.r, ca.g, ca.b};
  const std::array<float, 3> fb{cb.r, cb.g, cb.b};
  std::string out = "#";
  for (int i = 0; i < 3; ++i) {
    const float v = std::round(fa[i] * t + fb[i] * (1 - t));
    // clamp lets NaN through, and converting NaN to int is undefined, so it becomes 0 first.
    const int byte = std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, 0.0f, 255.0f));
    out += fmt::format("{:02x}", byte);
  }
  return out;
}

// 0 is the goal default, 1 the deadline default and any other value the event default. Letter case
// is ignored, but the spelling must otherwise be identical.
bool matches_default_colour(std::string_view colour, int which) {
  const std::string_view def = which == 0   ? kGoalColour
                               : which == 1 ? kDeadlineColour
                                            : kEventColour;
  return ascii_iequals(colour, def);
}

std::string remap_accent_colour(const LookPalette& palette, std::string_view colour,
                                std::string_view accent) {
  // An empty slot 0 switches off the event replacement as well.
  if (palette.look_colours[0]) {
    if (matches_default_colour(colour, 1)) return *palette.look_colours[0];
    if (matches_default_colour(colour, 2) && palette.look_colours[1]) {
      return *palette.look_colours[1];
    }
  }
  // On a poster palette the goal default follows the scene's accent.
  if (palette.poster_palette && matches_default_colour(colour, 0)) return std::string(accent);
  return std::string(colour);
}

std::string_view kind_colour(EventKind kind) {
  switch (kind) {
    case EventKind::Deadline:
      return kDeadlineColour;
    case EventKind::Event:
      return kEventColour;
    case EventKind::Goal:
      break;
  }
  return kGoalColour;
}

std::string checked_event_colour(std::string_view colour, EventKind kind) {
  // Trimming matters because the later comparison with the defaults takes the whole string, spaces
  // included.
  if (is_hex_colour(colour)) return std::string(trim_white_space(colour));
  return std::string(kind_colour(kind));
}

}  // namespace vt
