/*
 * Describes the stored records to the generic JSON code through tables that pair a JSON key with a
 * struct member. The json_record_of overloads hand those tables out by record type, and the named
 * readers and writers below are thin wrappers that pick the template instance. No field is parsed
 * or printed by hand here, so a change to the stored form is a change to a table.
 */
#include "model/store_json.h"

#include "model/enums.h"
#include "model/record_json.h"

namespace vt {

namespace {

// The key is spelled apart from the member, so the two may differ: template_ carries an underscore
// because template is a C++ keyword, while its key in the text is plain "template". Renaming a
// member leaves the stored form alone; changing a string does not.
constexpr JsonMember<HistoryItem> kHistoryItemMembers[] = {
    json_member<&HistoryItem::quote>("quote"),
    json_member<&HistoryItem::photo>("photo"),
    json_member<&HistoryItem::template_>("template"),
    json_member<&HistoryItem::at>("at"),
    json_member<&HistoryItem::extra_quotes>("extra_quotes"),
    json_member<&HistoryItem::extra_photos>("extra_photos"),
    json_member<&HistoryItem::look>("look"),
};

constexpr JsonMember<ScreenSaverOriginal> kScreenSaverOriginalMembers[] = {
    json_member<&ScreenSaverOriginal::exe>("exe"),
    json_member<&ScreenSaverOriginal::active>("active"),
    json_member<&ScreenSaverOriginal::timeout>("timeout"),
    json_member<&ScreenSaverOriginal::ours>("ours"),
    json_member<&ScreenSaverOriginal::session_timeout>("session_timeout"),
};

constexpr JsonMember<Store> kStoreMembers[] = {
    json_member<&Store::quotes>("quotes"),
    json_member<&Store::events>("events"),
    json_member<&Store::favourites>("favourites"),
    json_member<&Store::hidden>("hidden"),
    json_member<&Store::history>("history"),
    json_member<&Store::cursor>("cursor"),
    json_member<&Store::originals>("originals"),
    json_member<&Store::original_paths>("original_paths"),
    json_member<&Store::original_position>("original_position"),
    json_member<&Store::last_photo_at>("last_photo_at"),
    json_member<&Store::paused>("paused"),
    json_member<&Store::screensaver_original>("screensaver_original"),
    json_member<&Store::resolutions>("resolutions"),
    json_member<&Store::resolutions_turned>("resolutions_turned"),
    json_member<&Store::resolutions_reminded>("resolutions_reminded"),
};
// Stops the build when an entry is added or dropped without updating the count. It counts table
// entries only, so a new Store member left out of the table still compiles.
static_assert(std::size(kStoreMembers) == 15);

}  // namespace

// The pointer parameter is unnamed and never read; its type alone selects the overload, so a null
// pointer of the right type is enough. The record is static, which keeps the returned reference
// valid for the whole run.
const JsonRecord<HistoryItem>& json_record_of(const HistoryItem*) {
  static constexpr JsonRecord<HistoryItem> kRecord{"struct HistoryItem", kHistoryItemMembers};
  return kRecord;
}
const JsonRecord<ScreenSaverOriginal>& json_record_of(const ScreenSaverOriginal*) {
  static constexpr JsonRecord<ScreenSaverOriginal> kRecord{"struct ScreenSaverOriginal",
                                                           kScreenSaverOriginalMembers};
  return kRecord;
}
const JsonRecord<Store>& json_record_of(const Store*) {
  static constexpr JsonRecord<Store> kRecord{"struct Store", kStoreMembers};
  return kRecord;
}

Store empty_store() { return Store{}; }

JsonResult<Store> parse_store_text(std::string_view text) { return json_from_text<Store>(text); }

JsonResult<Store> read_store_members(JsonTextReader& r) { return record_from_text<Store>(r); }
JsonResult<HistoryItem> history_item_from_text(JsonTextReader& r) {
  return record_from_text<HistoryItem>(r);
}
JsonResult<ScreenSaverOriginal> screensaver_original_from_text(JsonTextReader& r) {
  return record_from_text<ScreenSaverOriginal>(r);
}

void write_store_json(JsonPrettyWriter& w, const Store& store) { json_write(w, store); }
void write_history_item_json(JsonPrettyWriter& w, const HistoryItem& item) { json_write(w, item); }
void write_screensaver_original_json(JsonPrettyWriter& w, const ScreenSaverOriginal& original) {
  json_write(w, original);
}
std::string store_to_text(const Store& store) { return json_to_pretty_text(store); }

}  // namespace vt
