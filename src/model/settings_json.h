// The JSON forms of Settings: the whole-document reader of "settings.json", the text, object
// and array readers, the pretty writer and the value builder of the settings page.
#pragma once

#include <string>
#include <string_view>

#include "model/blocks_json.h"
#include "model/json_value.h"
#include "model/settings.h"

namespace vt {

const JsonRecord<Settings>& json_record_of(const Settings*);

// The record of every member's default.
Settings default_settings();

// A whole document: white space, one Settings value, white space, nothing else ("trailing
// characters"); an empty or blank text is "EOF while parsing a value".
JsonResult<Settings> parse_settings_text(std::string_view text);
// One Settings at the reader's position, object or array form; the reader stands after it.
JsonResult<Settings> settings_from_text(JsonTextReader& r);
// The members of an object whose opening brace the reader has just read; on success the reader
// stands before the closing brace, which the caller reads (JsonTextReader::end_object).
JsonResult<Settings> read_settings_members(JsonTextReader& r);

// From a value tree: an object or an array; any other kind is the wrong-type error naming
// "struct Settings". A key cannot repeat in a value, so there is no duplicate error here.
JsonResult<Settings> settings_from_json_value(const Json& value);
JsonResult<Settings> settings_from_json_object(const Json& object);
JsonResult<Settings> settings_from_json_array(const Json& array);

// Appends all 40 members, in declaration order, as one object.
void write_settings_json(JsonPrettyWriter& w, const Settings& settings);
// The pretty text of "settings.json" (no line break at the end).
std::string settings_to_text(const Settings& settings);
// One entry per member; the value tree sorts the keys.
Json settings_to_json(const Settings& settings);

}  // namespace vt
