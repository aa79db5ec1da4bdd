// The user's preferences, kept in "settings.json". Members in declaration order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/enum_types.h"
#include "model/settings_blocks.h"

namespace vt {

// Holds the preferences as a plain value whose initialisers are the defaults, so Settings{} is
// already a complete record. Nothing here checks a range or a format: strings, counts and day
// numbers are kept as assigned. The key table in settings_json.cc follows this declaration order,
// so a new member needs a row at the same place there and a higher count in its assertion.
struct Settings {
  // The underscore is needed because template is a C++ keyword.
  Template template_ = Template::A;  // JSON key "template"
  bool rotate_templates = false;
  std::string accent = "#F47B2A";
  Shadow shadow = Shadow::Auto;
  BackgroundSource background_source = BackgroundSource::Photos;
  std::vector<std::string> packs;
  std::optional<std::string> folder;
  NewPhoto new_photo = NewPhoto::EveryQuote;
  std::uint32_t icon_columns = 3;
  bool show_credit = true;
  bool made_with_line = true;
  QuoteSource quote_source = QuoteSource::Both;
  std::uint32_t mine_ratio = 3;
  std::vector<std::string> tags;
  std::vector<std::string> langs = {"en", "bn"};
  std::uint64_t max_len = 200;
  std::uint64_t no_repeat = 60;
  WeekStart week_start = WeekStart::Sun;
  std::vector<std::uint32_t> weekend_days = {5, 6};
  bool week_numbers = true;
  bool dim_past = true;
  bool hide_goals = false;
  Rotation rotation = Rotation::H1;
  // Takes its defaults from the initialisers of its own struct, as resolutions does.
  Hotkeys hotkeys;
  bool launch_at_login = true;
  bool desktop_menu = true;
  bool desktop_shortcut = true;
  bool check_updates = true;
  std::map<std::string, MonitorProfile> monitors;  // keyed by monitor id, byte order
  bool first_run_done = false;
  PosterLook poster_look = PosterLook::Stack;
  bool poster_rotate = true;
  std::vector<PosterLook> poster_looks;
  PosterLayout poster_layout = PosterLayout::Calendar;
  bool mottos = true;
  // Separate from resolutions.screensaver, which has its own flag.
  bool screensaver = false;
  std::uint32_t screensaver_wait = 5;
  std::uint32_t screensaver_change = 5;
  bool screensaver_goals = false;
  ResolutionSettings resolutions;

  // Compares every member, nested records included, so a new member takes part without a change
  // here.
  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace vt
