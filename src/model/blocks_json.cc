/*
 * Ties five settings records to JSON through constant member tables. Each json_record_of overload
 * hands out one table, and the readers, writers and converters below are typed entry points to
 * shared templates that work from those tables. The monitor functions stand apart from JSON: they
 * pick the profile for a monitor, stored or implied.
 */
#include "model/blocks_json.h"

#include "model/enums.h"
#include "model/record_json.h"

namespace vt {

namespace {

// Each entry pairs a C++ member with its JSON key. Renaming the member leaves the format alone,
// but changing the string changes which key is read and written.
constexpr JsonMember<Hotkeys> kHotkeysMembers[] = {
    json_member<&Hotkeys::next>("next"),
    json_member<&Hotkeys::prev>("prev"),
    json_member<&Hotkeys::hide_goals>("hide_goals"),
};

// The member is template_ because template is a C++ keyword; the key has no underscore.
constexpr JsonMember<MonitorProfile> kMonitorProfileMembers[] = {
    json_member<&MonitorProfile::managed>("managed"),
    json_member<&MonitorProfile::mode>("mode"),
    json_member<&MonitorProfile::template_>("template"),
};

constexpr JsonMember<Show> kShowMembers[] = {
    json_member<&Show::year>("year"), json_member<&Show::month>("month"),
    json_member<&Show::week>("week"), json_member<&Show::time_left>("time_left"),
    json_member<&Show::done>("done"), json_member<&Show::counts>("counts"),
};

// Week first: the reverse of Show's first three.
constexpr JsonMember<Remind> kRemindMembers[] = {
    json_member<&Remind::week>("week"),
    json_member<&Remind::month>("month"),
    json_member<&Remind::year>("year"),
};

// The show and remind members are records with tables of their own, so their keys are set in those
// tables and not here.
constexpr JsonMember<ResolutionSettings> kResolutionSettingsMembers[] = {
    json_member<&ResolutionSettings::enabled>("enabled"),
    json_member<&ResolutionSettings::style>("style"),
    json_member<&ResolutionSettings::size_px>("size_px"),
    json_member<&ResolutionSettings::monitors>("monitors"),
    json_member<&ResolutionSettings::carry_over>("carry_over"),
    json_member<&ResolutionSettings::screensaver>("screensaver"),
    json_member<&ResolutionSettings::show>("show"),
    json_member<&ResolutionSettings::remind>("remind"),
};

}  // namespace

// The pointer is never read: its type alone selects the overload, so a null pointer of the right
// type is enough. The record is a static constant, which keeps the returned reference valid for
// the whole run. The other four overloads work the same way.
const JsonRecord<Hotkeys>& json_record_of(const Hotkeys*) {
  static constexpr JsonRecord<Hotkeys> kRecord{"struct Hotkeys", kHotkeysMembers};
  return kRecord;
}
const JsonRecord<MonitorProfile>& json_record_of(const MonitorProfile*) {
  static constexpr JsonRecord<MonitorProfile> kRecord{"struct MonitorProfile",
                                                      kMonitorProfileMembers};
  return kRecord;
}
const JsonRecord<Show>& json_record_of(const Show*) {
  static constexpr JsonRecord<Show> kRecord{"struct Show", kShowMembers};
  return kRecord;
}
const JsonRecord<Remind>& json_record_of(const Remind*) {
  static constexpr JsonRecord<Remind> kRecord{"struct Remind", kRemindMembers};
  return kRecord;
}
// A member added to the struct but not to this record's table is neither read nor written, so the
// two have to change together.
const JsonRecord<ResolutionSettings>& json_record_of(const ResolutionSettings*) {
  static constexpr JsonRecord<ResolutionSettings> kRecord{"struct ResolutionSettings",
                                                          kResolutionSettingsMembers};
  return kRecord;
}

// Takes the chords from a value-initialised Hotkeys, so they cannot drift from the record's own
// defaults.
Hotkeys default_hotkeys() { return Hotkeys{}; }

// Sets only the mode and leaves the other members at the record's defaults, so a changed default
// for managed or template_ reaches unlisted monitors too.
MonitorProfile implicit_monitor_profile(bool primary) {
  MonitorProfile p;
  p.mode = primary ? ContentMode::Full : ContentMode::Quote;
  return p;
}

// The primary flag counts only when no entry is found: a stored entry with mode Calendar is
// returned unchanged for a primary monitor. The result is a copy, so editing it does not alter the
// map, and looking up an unknown id adds no entry.
MonitorProfile monitor_profile_for(const std::map<std::string, MonitorProfile>& monitors,
                                   std::string_view monitor_id, bool primary) {
  if (auto it = monitors.find(std::string(monitor_id)); it != monitors.end()) return it->second;
  return implicit_monitor_profile(primary);
}

// The record type is spelled out because the reader argument says nothing about which table to
// use.
JsonResult<Hotkeys> hotkeys_from_text(JsonTextReader& r) { return record_from_text<Hotkeys>(r); }
JsonResult<MonitorProfile> monitor_profile_from_text(JsonTextReader& r) {
  return record_from_text<MonitorProfile>(r);
}
JsonResult<ResolutionSettings> resolution_settings_from_text(JsonTextReader& r) {
  return record_from_text<ResolutionSettings>(r);
}
JsonResult<Show> show_from_text(JsonTextReader& r) { return record_from_text<Show>(r); }
JsonResult<Remind> remind_from_text(JsonTextReader& r) { return record_from_text<Remind>(r); }

// The object and array variants of each record make the same call, so the value passed in decides
// which form is read, not the function's name. A change to one form's handling therefore belongs
// in the shared template.
JsonResult<Hotkeys> hotkeys_from_json_object(const Json& object) {
  return record_from_value<Hotkeys>(object);
}
JsonResult<Hotkeys> hotkeys_from_json_array(const Json& array) {
  return record_from_value<Hotkeys>(array);
}
JsonResult<MonitorProfile> monitor_profile_from_json_object(const Json& object) {
  return record_from_value<MonitorProfile>(object);
}
JsonResult<MonitorProfile> monitor_profile_from_json_array(const Json& array) {
  return record_from_value<MonitorProfile>(array);
}
JsonResult<ResolutionSettings> resolution_settings_from_json_object(const Json& object) {
  return record_from_value<ResolutionSettings>(object);
}
JsonResult<ResolutionSettings> resolution_settings_from_json_array(const Json& array) {
  return record_from_value<ResolutionSettings>(array);
}
JsonResult<Show> show_from_json_object(const Json& object) {
  return record_from_value<Show>(object);
}
JsonResult<Show> show_from_json_array(const Json& array) { return record_from_value<Show>(array); }
JsonResult<Remind> remind_from_json_object(const Json& object) {
  return record_from_value<Remind>(object);
}
JsonResult<Remind> remind_from_json_array(const Json& array) {
  return record_from_value<Remind>(array);
}

// The argument's type leads json_write to the member table, so these writers hold no key names
// themselves.
void write_hotkeys_json(JsonPrettyWriter& w, const Hotkeys& hotkeys) { json_write(w, hotkeys); }
void write_monitor_profile_json(JsonPrettyWriter& w, const MonitorProfile& profile) {
  json_write(w, profile);
}
void write_resolution_settings_json(JsonPrettyWriter& w, const ResolutionSettings& block) {
  json_write(w, block);
}
void write_show_json(JsonPrettyWriter& w, const Show& show) { json_write(w, show); }
void write_remind_json(JsonPrettyWriter& w, const Remind& remind) { json_write(w, remind); }

// Builds a value in memory from the same tables, for callers that want to inspect or combine it
// before any text is written.
Json hotkeys_to_json(const Hotkeys& hotkeys) { return json_to_value(hotkeys); }
Json monitor_profile_to_json(const MonitorProfile& profile) { return json_to_value(profile); }
Json resolution_settings_to_json(const ResolutionSettings& block) { return json_to_value(block); }
Json show_to_json(const Show& show) { return json_to_value(show); }
Json remind_to_json(const Remind& remind) { return json_to_value(remind); }

}  // namespace vt
