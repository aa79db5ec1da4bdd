// JSON forms of the five blocks nested in Settings: Hotkeys, MonitorProfile, ResolutionSettings
// with its Show and Remind. Each reads from text or from a value (object or array form) and is
// written as an object with every member, in declaration order.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "model/json_value.h"
#include "model/settings_blocks.h"

namespace vt {

// Member tables (found by argument-dependent lookup by json_read, json_write, json_to_value).
const JsonRecord<Hotkeys>& json_record_of(const Hotkeys*);
const JsonRecord<MonitorProfile>& json_record_of(const MonitorProfile*);
const JsonRecord<Show>& json_record_of(const Show*);
const JsonRecord<Remind>& json_record_of(const Remind*);
const JsonRecord<ResolutionSettings>& json_record_of(const ResolutionSettings*);

// The three default chords.
Hotkeys default_hotkeys();

// The profile of a monitor without an entry in the monitors map: managed, "full" on the
// primary monitor and "quote" on every other, with the wallpaper's template. Not the record's
// default, which is "full" everywhere.
MonitorProfile implicit_monitor_profile(bool primary);
// The entry whose key equals the monitor id byte for byte, else the implicit profile.
MonitorProfile monitor_profile_for(const std::map<std::string, MonitorProfile>& monitors,
                                   std::string_view monitor_id, bool primary);

// From JSON text at the reader's position; on success the reader stands after the value.
JsonResult<Hotkeys> hotkeys_from_text(JsonTextReader& r);
JsonResult<MonitorProfile> monitor_profile_from_text(JsonTextReader& r);
JsonResult<ResolutionSettings> resolution_settings_from_text(JsonTextReader& r);
JsonResult<Show> show_from_text(JsonTextReader& r);
JsonResult<Remind> remind_from_text(JsonTextReader& r);

// From a JSON object value, and from a JSON array value. A value of another kind is the
// wrong-type error naming the record.
JsonResult<Hotkeys> hotkeys_from_json_object(const Json& object);
JsonResult<Hotkeys> hotkeys_from_json_array(const Json& array);
JsonResult<MonitorProfile> monitor_profile_from_json_object(const Json& object);
JsonResult<MonitorProfile> monitor_profile_from_json_array(const Json& array);
JsonResult<ResolutionSettings> resolution_settings_from_json_object(const Json& object);
JsonResult<ResolutionSettings> resolution_settings_from_json_array(const Json& array);
JsonResult<Show> show_from_json_object(const Json& object);
JsonResult<Show> show_from_json_array(const Json& array);
JsonResult<Remind> remind_from_json_object(const Json& object);
JsonResult<Remind> remind_from_json_array(const Json& array);

// Appends the record as one object at the writer's current nesting.
void write_hotkeys_json(JsonPrettyWriter& w, const Hotkeys& hotkeys);
void write_monitor_profile_json(JsonPrettyWriter& w, const MonitorProfile& profile);
void write_resolution_settings_json(JsonPrettyWriter& w, const ResolutionSettings& block);
void write_show_json(JsonPrettyWriter& w, const Show& show);
void write_remind_json(JsonPrettyWriter& w, const Remind& remind);

// A JSON object value with one entry per member.
Json hotkeys_to_json(const Hotkeys& hotkeys);
Json monitor_profile_to_json(const MonitorProfile& profile);
Json resolution_settings_to_json(const ResolutionSettings& block);
Json show_to_json(const Show& show);
Json remind_to_json(const Remind& remind);

}  // namespace vt
