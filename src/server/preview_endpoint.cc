/*
 * Draws a wallpaper preview as a PNG from the settings in the request body, or the shared ones if
 * none are sent. It picks a monitor, builds that monitor's scene at full size, applies the query's
 * overrides, scales the scene to the wanted width and only then renders. `preview_reply` gathers
 * the inputs from the app; the scene functions work on what they are passed.
 */
#include "server/preview_endpoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "apply/managed_monitors.h"
#include "apply/scene_building.h"
#include "base/decimal.h"
#include "content/photos.h"
#include "content/quotes/quote_choice.h"
#include "content/quotes/quote_packs.h"
#include "model/data_files.h"
#include "model/enums.h"
#include "model/settings_json.h"
#include "render/pipeline.h"
#include "render/png_files.h"
#include "render/poster_fits.h"
#include "server/store_change.h"

namespace vt {
namespace {

// Kept within the range of the target type: the scaled sizes of absurd monitors never wrap.
template <class T>
T clamp_to(double value) {
  // For example, 5,000,000,000 as a signed 32-bit value becomes 2,147,483,647.
  return static_cast<T>(std::clamp(value, static_cast<double>(std::numeric_limits<T>::min()),
                                   static_cast<double>(std::numeric_limits<T>::max())));
}

// Starts from the history entry at the cursor, or an empty item if the cursor is past the end.
// Without a quote, the sample quote and photo replace both. With rotation off, the template or
// look from the settings wins over the recorded one.
HistoryItem preview_item(const Settings& settings, const Store& store) {
  HistoryItem item;
  if (store.cursor < store.history.size()) item = store.history[store.cursor];
  if (item.quote.empty()) {
    item.quote = std::string(kSampleQuoteId);
    item.photo = std::string(kSamplePhotoId);
  }
  if (!settings.rotate_templates) item.template_ = settings.template_;
  if (!settings.poster_rotate) item.look = settings.poster_look;
  return item;
}

// Unknown names and layouts are ignored, leaving what the settings gave.
void apply_query_overrides(Scene& scene, std::string_view query, const Store& store,
                           const Settings& settings, CivilDate today) {
  const std::optional<std::string> template_key = query_value(query, "template");
  const std::optional<std::string> look_key = query_value(query, "look");
  if (template_key) {
    if (auto t = parse_template_name(*template_key)) {
      scene.template_ = *t;
      scene.content_mode = ContentMode::Full;
    }
  }
  if (look_key) {
    if (auto look = parse_poster_look_name(*look_key)) scene.look = *look;
  }
  if (const auto layout = query_value(query, "layout")) {
    if (*layout == "full") scene.poster_layout = PosterLayout::Full;
    if (*layout == "calendar") scene.poster_layout = PosterLayout::Calendar;
  }
  // A poster tile shows a poster, never the apply pipeline's fall-back to template A.
  if ((template_key || look_key) && scene.template_ == Template::D && !poster_fits(scene)) {
    if (auto sample = quote_by_id(kPosterSampleQuoteId, store, today, settings.week_start))
      scene.quote = std::move(sample);
  }
  // Comes last, so that it sees the final template, look and quote.
  set_scene_colours(scene);
}

}  // namespace

// Stands in when no monitor is known; 40 of its 1080 rows lie outside the work area.
DesktopMonitor preview_placeholder_monitor() {
  DesktopMonitor m;
  m.id = "preview";
  m.width = 1920;
  m.height = 1080;
  m.work_width = 1920;
  m.work_height = 1040;
  m.primary = true;
  return m;
}

// Tries the wanted id, then the primary monitor, then the first. An unknown id is no error.
PreviewMonitor choose_preview_monitor(const std::vector<DesktopMonitor>& monitors,
                                      const Settings& settings,
                                      std::optional<std::string_view> wanted_id) {
  if (monitors.empty()) return {preview_placeholder_monitor(), 0};
  auto chosen = monitors.end();
  if (wanted_id) {
    chosen = std::find_if(monitors.begin(), monitors.end(),
                          [&](const DesktopMonitor& m) { return m.id == *wanted_id; });
  }
  if (chosen == monitors.end()) {
    chosen = std::find_if(monitors.begin(), monitors.end(),
                          [](const DesktopMonitor& m) { return m.primary; });
  }
  if (chosen == monitors.end()) chosen = monitors.begin();

  // The wallpaper of a managed monitor takes its quote and photo from its managed slot.
  const std::vector<DesktopMonitor> managed = managed_monitors(monitors, settings);
  const auto same_id = [&](const DesktopMonitor& m) { return m.id == chosen->id; };
  // The slot is the place in the managed list: if that holds B and C, choosing C gives slot 1. A
  // monitor not managed takes its place in the full list.
  if (auto it = std::find_if(managed.begin(), managed.end(), same_id); it != managed.end())
    return {*chosen, static_cast<std::uint64_t>(it - managed.begin())};
  const auto first = std::find_if(monitors.begin(), monitors.end(), same_id);
  return {*chosen, static_cast<std::uint64_t>(first - monitors.begin())};
}

Scene preview_scene(const Settings& settings, const Store& store,
                    const std::vector<DesktopMonitor>& monitors, std::string_view query,
                    CivilDate today) {
  const PreviewMonitor chosen =
      choose_preview_monitor(monitors, settings, query_value(query, "monitor"));
  Scene scene = build_scene(settings, store, preview_item(settings, store), chosen.monitor,
                            chosen.slot, today);
  apply_query_overrides(scene, query, store, settings, today);
  return scene;
}

// A missing or unreadable width gives the default; a readable one out of range is moved to the
// nearest bound.
std::uint32_t preview_width(std::optional<std::string_view> w) {
  const std::optional<std::uint32_t> read = w ? parse_u32_decimal(*w) : std::nullopt;
  if (!read) return kPreviewDefaultWidth;
  return std::clamp(*read, kPreviewMinWidth, kPreviewMaxWidth);
}

// At width 960, a 1920 by 1080 scene has the factor 0.5: the height becomes 540 and a work area
// 1040 high becomes 520. The height is rounded, the work area cut towards zero. The scene's width
// must not be zero.
void scale_scene_to_width(Scene& scene, std::uint32_t width) {
  const float f = static_cast<float>(width) / static_cast<float>(scene.width);
  const double height = std::round(static_cast<double>(static_cast<float>(scene.height) * f));
  WorkArea& area = scene.work_area;
  area.x = clamp_to<std::int32_t>(std::trunc(static_cast<double>(area.x) * f));
  area.y = clamp_to<std::int32_t>(std::trunc(static_cast<double>(area.y) * f));
  area.w = std::max(0, clamp_to<std::int32_t>(std::trunc(static_cast<double>(area.w) * f)));
  area.h = std::max(0, clamp_to<std::int32_t>(std::trunc(static_cast<double>(area.h) * f)));
  // Overwritten only after the factor has been taken from the old width.
  scene.width = width;
  scene.height = clamp_to<std::uint32_t>(height);
}

ApiReply preview_reply(AppAccess& app, std::string_view query, const Json& body) {
  // Nothing can be rendered without fonts, so this is answered before any other work.
  if (!app.fonts) return not_in_build("/api/preview");
  Settings settings;
  if (auto it = body.is_object() ? body.find("settings") : body.end();
      body.is_object() && it != body.end()) {
    // Settings from the body go into a local copy used for this picture; if they cannot be read,
    // the request ends with that error.
    auto read = settings_from_json_value(*it);
    if (!read) return ApiReply::of_error(Error(read.error().message));
    settings = std::move(*read);
  } else {
    settings = copy_shared_settings(app);
  }
  const Store store = copy_shared_store(app);
  std::vector<DesktopMonitor> monitors;
  // A listing that is missing or fails leaves the list empty, which leads to the placeholder
  // monitor rather than an error.
  if (app.list_monitors) {
    if (auto listed = app.list_monitors()) monitors = std::move(*listed);
  }
  const Clock& clock = app.clock ? *app.clock : system_clock();
  Scene scene = preview_scene(settings, store, monitors, query, CivilDate::today(clock));

  const std::uint32_t width = preview_width(query_value(query, "w"));
  // Scaled before rendering, so the picture is drawn at preview size.
  scale_scene_to_width(scene, width);
  auto picture = render_wallpaper(scene, *app.fonts);
  if (!picture) return ApiReply::of_error(std::move(picture.error()));
  auto png = encode_preview_png(*picture, width);
  if (!png) return ApiReply::of_error(std::move(png.error()));
  return ApiReply::of_png(std::move(*png));
}

}  // namespace vt
