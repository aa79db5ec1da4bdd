/*
 * Everything the renderer needs for one monitor is gathered into a Scene here. build_scene starts
 * from a default Scene, takes size and role from the monitor, lets a monitor profile override mode
 * and template, then looks up background, quote and events. Lookups that find nothing leave the
 * Scene's defaults standing. The colour group is derived from template and look, so it is set
 * after both.
 */
#include "apply/scene_building.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "apply/background_ids.h"
#include "base/unicode.h"
#include "content/events.h"
#include "content/photos.h"
#include "content/quotes/quote_choice.h"
#include "content/quotes/quote_text.h"
#include "content/resolutions/resolution_panel.h"
#include "render/colour.h"
#include "render/layout/look_colours.h"
#include "render/scene_colours.h"

namespace vt {
namespace {

// Entry `slot` of an extra list (slot j reads entry j - 1), else slot 0's id.
const std::string& slot_id(const std::string& first, const std::vector<std::string>& extras,
                           std::uint64_t slot) {
  // This test also guards the subtraction below. With two extras, slot 2 reads extras[1] and slot
  // 3 falls back to the first id. The result refers into the caller's item, which must outlive it.
  if (slot == 0 || slot > extras.size()) return first;
  return extras[slot - 1];
}

// Uses the numbering of CivilDate::weekday, where Sunday is 0.
std::uint32_t week_start_day(WeekStart week_start) {
  switch (week_start) {
    case WeekStart::Sat:
      return 6;
    case WeekStart::Sun:
      return 0;
    case WeekStart::Mon:
      return 1;
  }
  return 0;
}

// Sets either the palette or the photo fields, never both. An id that matches no photo changes
// nothing, so the scene keeps its default background.
void set_background(Scene& scene, std::string_view id, const std::filesystem::path& photos_dir) {
  if (is_generated_background_id(id)) {
    // An id recognised as generated but without a palette of its own gets palette 0.
    scene.palette = generated_palette(id).value_or(0);
    return;
  }
  std::optional<PhotoEntry> photo = photo_by_id(id, photos_dir);
  if (!photo) return;
  scene.photo_path = std::move(photo->path);
  scene.photo_credit = std::move(photo->credit);
  // This one photo's subject stands right of centre.
  scene.crop_anchor_x = photo->id == "rubjerg-lighthouse" ? 0.75f : 0.5f;
}

// The accent as the user wrote it, without the blanks around it, when it is a hex colour.
std::string accent_of(std::string_view accent) {
  if (!parse_hex_colour(accent)) return std::string(kDefaultAccent);
  return std::string(trim_white_space(accent));
}

}  // namespace

// Reads only template_ and look, so both must hold their final values before the call.
void set_scene_colours(Scene& scene) {
  set_colour_group(scene, look_palette(scene.template_, static_cast<std::uint8_t>(scene.look)));
}

Scene build_scene(const Settings& settings, const Store& store, const HistoryItem& item,
                  const DesktopMonitor& monitor, std::uint64_t slot, CivilDate today,
                  const std::filesystem::path& photos_dir) {
  Scene scene;
  // The floor of 1 comes before the cast: a width of -1 would otherwise turn into 4294967295, and
  // 0 would give an empty picture.
  scene.width = static_cast<std::uint32_t>(std::max(monitor.width, 1));
  scene.height = static_cast<std::uint32_t>(std::max(monitor.height, 1));
  scene.work_area = WorkArea{monitor.work_x, monitor.work_y, std::max(monitor.work_width, 0),
                             std::max(monitor.work_height, 0)};
  scene.primary = monitor.primary;
  scene.today = today;

  // The profile is keyed by the exact id text.
  if (auto it = settings.monitors.find(monitor.id); it != settings.monitors.end()) {
    // A profile always decides the mode, but the template only when it names one; otherwise the
    // item's template stays in force.
    scene.content_mode = it->second.mode;
    scene.template_ = it->second.template_.value_or(item.template_);
  } else {
    // Without a profile, only the primary monitor gets the full content; the others show the quote
    // mode.
    scene.content_mode = monitor.primary ? ContentMode::Full : ContentMode::Quote;
    scene.template_ = item.template_;
  }
  // A look stored in the item wins, so a later change of the setting does not alter items that
  // carry their own.
  scene.look = item.look.value_or(settings.poster_look);
  scene.poster_layout = settings.poster_layout;
  scene.shadow = settings.shadow;
  scene.accent = accent_of(settings.accent);

  // Photo and quote use the same slot but fall back separately: with two extra photos and one
  // extra quote, slot 2 gets its own photo and slot 0's quote.
  set_background(scene, slot_id(item.photo, item.extra_photos, slot), photos_dir);

  std::optional<Quote> quote =
      quote_by_id(slot_id(item.quote, item.extra_quotes, slot), store, today, settings.week_start);
  // A quote with blank text counts as missing, leaving scene.quote unset.
  if (quote && !is_blank_quote_text(quote->text)) scene.quote = std::move(quote);

  // Marks start at the first of the month, not today, so days already past are covered too. For
  // 2024-05-17 the window runs from 2024-05-01 to 2024-07-10.
  const CivilDate first = today.first_of_month();
  scene.marks = calendar_marks(store.events, settings, first, first.add_days(kCalendarWindowDays));
  scene.upcoming = upcoming_events(store.events, settings, today, kUpcomingLimit);
  scene.focus = focus_event(store.events, settings, today);

  scene.week_start_day = week_start_day(settings.week_start);
  scene.weekend_days = settings.weekend_days;
  scene.week_numbers = settings.week_numbers;
  scene.dim_past = settings.dim_past;
  scene.icon_columns = std::min(settings.icon_columns, kMaxIconColumns);
  scene.show_credit = settings.show_credit;
  scene.made_with_line = settings.made_with_line;

  // Must follow the assignments of template_ and look above, from which the colours are chosen.
  set_scene_colours(scene);

  const ResolutionSettings& res = settings.resolutions;
  if (!settings.hide_goals && res.enabled && (res.monitors == Monitors::All || monitor.primary))
    scene.resolutions = resolutions_panel_model(store, res, today, settings.week_start);
  return scene;
}

}  // namespace vt
