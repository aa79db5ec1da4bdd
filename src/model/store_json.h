// The JSON forms of Store, HistoryItem and ScreenSaverOriginal. They travel only as the text of
// "store.json": readers from text and pretty writers, no value forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/event_json.h"
#include "model/json_value.h"
#include "model/quote_json.h"
#include "model/resolution_json.h"
#include "model/store.h"

namespace vt {

const JsonRecord<Store>& json_record_of(const Store*);
const JsonRecord<HistoryItem>& json_record_of(const HistoryItem*);
const JsonRecord<ScreenSaverOriginal>& json_record_of(const ScreenSaverOriginal*);

// The empty store: every list and map empty, cursor 0, no position, no screen-saver values.
Store empty_store();

// A whole document: one Store read by read_store_members, then nothing but white space
// ("trailing characters"); an empty or blank text is "EOF while parsing a value".
JsonResult<Store> parse_store_text(std::string_view text);
// One Store at the reader's position, object or array form.
JsonResult<Store> read_store_members(JsonTextReader& r);
JsonResult<HistoryItem> history_item_from_text(JsonTextReader& r);
// One ScreenSaverOriginal, object or array form; a null in its place is the caller's absent.
JsonResult<ScreenSaverOriginal> screensaver_original_from_text(JsonTextReader& r);

// Append the record as one object, every member in declaration order.
void write_store_json(JsonPrettyWriter& w, const Store& store);
void write_history_item_json(JsonPrettyWriter& w, const HistoryItem& item);
void write_screensaver_original_json(JsonPrettyWriter& w, const ScreenSaverOriginal& original);
// The pretty text of "store.json" (no line break at the end).
std::string store_to_text(const Store& store);

}  // namespace vt
