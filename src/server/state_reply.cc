/*
 * Gathers what the settings page shows into one JSON object. build_state_reply copies the settings
 * and the store once, and the helpers turn those copies, the monitor list and the built-in content
 * into its members. Sources that the AppAccess lacks give defaults, an empty list, empty text or
 * null, so the reply keeps the same members either way.
 */
#include "server/state_reply.h"

#include <algorithm>
#include <map>
#include <string>

#include "base/civil_date.h"
#include "base/utf8.h"
#include "base/version.h"
#include "content/quotes/quote_choice.h"
#include "content/quotes/quote_packs.h"
#include "content/resolutions/resolution_views.h"
#include "model/blocks_json.h"
#include "model/enums.h"
#include "model/event_json.h"
#include "model/quote_json.h"
#include "model/settings_json.h"

namespace vt {

namespace {

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// A missing source and a source with nothing to say both become null.
Json optional_text(const std::function<std::optional<std::string>()>& source) {
  return source ? optional_text(source()) : Json(nullptr);
}

Json text_list(const std::vector<std::string>& texts) {
  Json out = Json::array();
  for (const auto& t : texts) out.push_back(t);
  return out;
}

// Stars are dropped and code points counted, not bytes: "*Be* here" gives 7, and an "é" counts
// once. The work is done on a copy, so the quote keeps its stars.
std::size_t quote_chars(const Quote& quote) {
  std::string text = quote.text;
  std::erase(text, '*');
  return count_code_points(text);
}

Json current_json(const HistoryItem* item, const Store& store, const Settings& settings,
                  const Clock& clock) {
  // Each member starts as null. A quote or photo whose id no longer resolves stays null while the
  // rest is still filled in.
  Json out = {{"photo", nullptr}, {"quote", nullptr}, {"template", nullptr}};
  if (!item) return out;
  if (auto quote = quote_by_id_today(item->quote, store, settings.week_start, clock))
    out["quote"] = quote_to_json(*quote);
  if (auto photo = photo_by_id(item->photo)) {
    out["photo"] = {
        {"id", photo->id}, {"title", photo->title}, {"credit", optional_text(photo->credit)}};
  }
  out["template"] = std::string(enum_name(item->template_));
  return out;
}

}  // namespace

Json monitors_state_json(const std::vector<DesktopMonitor>& monitors, const Settings& settings,
                         const HistoryItem* current, const Store& store, const Clock& clock) {
  Json out = Json::array();
  std::size_t slot = 0;  // managed monitors are numbered in list order
  for (const DesktopMonitor& m : monitors) {
    MonitorProfile profile;
    if (auto it = settings.monitors.find(m.id); it != settings.monitors.end()) {
      profile = it->second;
    } else {
      // Without a saved profile the primary monitor gets Full and the others Quote; the remaining
      // fields keep the profile's defaults.
      profile.mode = m.primary ? ContentMode::Full : ContentMode::Quote;
    }
    // Stays 0 for an unmanaged monitor, when there is no current item, or when the quote is not
    // found.
    std::size_t chars = 0;
    if (profile.managed) {
      if (current) {
        // Slot 0 shows the main quote and slot n the extra quote n - 1, or the main one when the
        // list is too short. With one extra quote, slot 1 takes extra_quotes[0] and slot 2 falls
        // back. Testing slot >= 1 first keeps slot - 1 from wrapping round at 0.
        const std::string& id = slot >= 1 && current->extra_quotes.size() >= slot
                                    ? current->extra_quotes[slot - 1]
                                    : current->quote;
        if (auto quote = quote_by_id_today(id, store, settings.week_start, clock))
          chars = quote_chars(*quote);
      }
      // Advances for managed monitors only, even with no current item, so an unmanaged one in
      // between does not shift the quotes of those after it.
      ++slot;
    }
    out.push_back({{"id", m.id},
                   {"index", m.index},
                   {"w", m.width},
                   {"h", m.height},
                   {"primary", m.primary},
                   {"profile", monitor_profile_to_json(profile)},
                   {"quote_chars", chars}});
  }
  return out;
}

Json photos_state_json(const std::vector<PhotoEntry>& photos) {
  Json out = Json::array();
  for (const PhotoEntry& p : photos) {
    out.push_back({{"id", p.id},
                   {"title", p.title},
                   {"credit", optional_text(p.credit)},
                   {"pack", p.pack},
                   {"license_url", p.license_url},
                   {"page", p.page}});
  }
  return out;
}

Json looks_state_json() {
  // The order here is the order in which the page receives the looks.
  static constexpr std::pair<PosterLook, std::string_view> kLooks[] = {
      {PosterLook::Ink, "Ink"},
      {PosterLook::Stack, "Stack"},
      {PosterLook::Frame, "Frame"},
      {PosterLook::Box, "Box"},
      {PosterLook::Marker, "Marker"},
      {PosterLook::Minimal, "Minimal \u00b7 Black"},
      {PosterLook::MinimalSand, "Minimal \u00b7 Sand"},
      {PosterLook::MinimalWhite, "Minimal \u00b7 White"},
      {PosterLook::Photo, "Photo"},
  };
  Json out = Json::array();
  for (const auto& [look, name] : kLooks)
    out.push_back({{"id", std::string(enum_name(look))}, {"name", std::string(name)}});
  return out;
}

Json build_state_reply(const AppAccess& app) {
  const Clock& clock = app.clock ? *app.clock : system_clock();
  // One copy of each record, each taken under its own lock alone; the rest reads the copies.
  const Settings settings = app.copy_settings ? app.copy_settings() : default_settings();
  const Store store = app.copy_store ? app.copy_store() : Store{};
  // Points into the local copy, so that store must stay alive and unchanged while this is used. A
  // cursor past the end, or an empty history, gives null.
  const HistoryItem* current =
      store.cursor < store.history.size() ? &store.history[store.cursor] : nullptr;

  std::vector<DesktopMonitor> monitors;
  if (app.list_monitors) {
    // When the monitors cannot be listed, the reply goes out with an empty list instead of
    // failing.
    if (auto listed = app.list_monitors()) monitors = std::move(*listed);
  }
  std::map<std::string, std::uint64_t> shown;
  // Counts the main quote of each history item, not the extra ones: a history of a, b, a gives a 2
  // and b 1.
  for (const HistoryItem& item : store.history) ++shown[item.quote];
  Json shown_json = Json::object();
  for (const auto& [id, count] : shown) shown_json[id] = count;

  // Read once, so all three periods are built for the same day even if midnight passes meanwhile.
  const CivilDate today = CivilDate::today(clock);
  Json periods = Json::object();
  for (const Period kind : {Period::Year, Period::Month, Period::Week})
    periods[std::string(enum_name(kind))] =
        resolution_period_json(kind, today, today, settings.week_start);

  Json out = Json::object();
  out["settings"] = settings_to_json(settings);
  out["mine"] = quotes_to_json_array(store.quotes);
  out["events"] = events_to_json_array(store.events);
  out["favourites"] = text_list(store.favourites);
  out["hidden"] = text_list(store.hidden);
  out["shown"] = std::move(shown_json);
  out["monitors"] = monitors_state_json(monitors, settings, current, store, clock);
  out["packs"] = Json::array({"Mountains", "Forest", "Space", "Desert", "Coast"});
  out["photos"] = photos_state_json(load_starter_photos());
  // The folder is scanned afresh for each reply; with none set the count is 0.
  out["folder_count"] = settings.folder ? scan_photo_folder(*settings.folder).size() : 0;
  out["seed_count"] = load_seed_pack().size();
  out["motto_count"] = load_motto_pack().size();
  out["looks"] = looks_state_json();
  out["resolution_periods"] = std::move(periods);
  out["current"] = current_json(current, store, settings, clock);
  out["status"] = app.status ? app.status() : std::string();
  out["paused"] = store.paused;
  out["policy"] = optional_text(app.wallpaper_policy_lock);
  out["screensaver_policy"] = optional_text(app.saver_policy_reason);
  out["version"] = std::string(kProgramVersion);
  out["update_available"] = optional_text(app.update_available_version);
  return out;
}

}  // namespace vt
