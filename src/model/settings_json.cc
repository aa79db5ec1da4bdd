/*
 * Maps Settings to and from JSON by way of one member table. Reading goes from text or a value
 * tree through the table into a Settings that starts from its defaults; writing walks the same
 * table into a pretty writer, a string or a value tree. Most functions are thin entries to the
 * generic record code, while read_settings_members() drives the reader itself for a caller that
 * has already consumed the opening brace.
 */
#include "model/settings_json.h"

#include "model/enums.h"
#include "model/record_json.h"

namespace vt {

namespace {

// The 40 members in declaration order: the written order and the order of the array form.
constexpr JsonMember<Settings> kSettingsMembers[] = {
    json_member<&Settings::template_>("template"),
    json_member<&Settings::rotate_templates>("rotate_templates"),
    json_member<&Settings::accent>("accent"),
    json_member<&Settings::shadow>("shadow"),
    json_member<&Settings::background_source>("background_source"),
    json_member<&Settings::packs>("packs"),
    json_member<&Settings::folder>("folder"),
    json_member<&Settings::new_photo>("new_photo"),
    json_member<&Settings::icon_columns>("icon_columns"),
    json_member<&Settings::show_credit>("show_credit"),
    json_member<&Settings::made_with_line>("made_with_line"),
    json_member<&Settings::quote_source>("quote_source"),
    json_member<&Settings::mine_ratio>("mine_ratio"),
    json_member<&Settings::tags>("tags"),
    json_member<&Settings::langs>("langs"),
    json_member<&Settings::max_len>("max_len"),
    json_member<&Settings::no_repeat>("no_repeat"),
    json_member<&Settings::week_start>("week_start"),
    json_member<&Settings::weekend_days>("weekend_days"),
    json_member<&Settings::week_numbers>("week_numbers"),
    json_member<&Settings::dim_past>("dim_past"),
    json_member<&Settings::hide_goals>("hide_goals"),
    json_member<&Settings::rotation>("rotation"),
    json_member<&Settings::hotkeys>("hotkeys"),
    json_member<&Settings::launch_at_login>("launch_at_login"),
    json_member<&Settings::desktop_menu>("desktop_menu"),
    json_member<&Settings::desktop_shortcut>("desktop_shortcut"),
    json_member<&Settings::check_updates>("check_updates"),
    json_member<&Settings::monitors>("monitors"),
    json_member<&Settings::first_run_done>("first_run_done"),
    json_member<&Settings::poster_look>("poster_look"),
    json_member<&Settings::poster_rotate>("poster_rotate"),
    json_member<&Settings::poster_looks>("poster_looks"),
    json_member<&Settings::poster_layout>("poster_layout"),
    json_member<&Settings::mottos>("mottos"),
    json_member<&Settings::screensaver>("screensaver"),
    json_member<&Settings::screensaver_wait>("screensaver_wait"),
    json_member<&Settings::screensaver_change>("screensaver_change"),
    json_member<&Settings::screensaver_goals>("screensaver_goals"),
    json_member<&Settings::resolutions>("resolutions"),
};
// Counts the rows of the table, not the fields of the struct: a dropped row stops the build, but a
// field added to Settings without a row still compiles and is then left out of the JSON.
static_assert(std::size(kSettingsMembers) == 40);

}  // namespace

const JsonRecord<Settings>& json_record_of(const Settings*) {
  static constexpr JsonRecord<Settings> kRecord{"struct Settings", kSettingsMembers};
  return kRecord;
}

Settings default_settings() { return Settings{}; }

// Takes a whole document, unlike settings_from_text(), which reads one value from a reader that
// may have more text after it.
JsonResult<Settings> parse_settings_text(std::string_view text) {
  return json_from_text<Settings>(text);
}

JsonResult<Settings> read_settings_members(JsonTextReader& r) {
  // The null pointer only picks the Settings overload of json_record_of(); it is not dereferenced.
  const auto& desc = json_record_of(static_cast<const Settings*>(nullptr));
  // Starts from the defaults, and only read_text below changes it, so a member it is not called
  // for keeps its default, for example 3 for icon_columns.
  Settings out;
  // The first callback looks up a key in the table, the second reads the value at the cursor into
  // the member with index i. The braces stay the caller's business on both sides.
  auto s = r.read_record_members_to_close(
      desc.members.size(), [&](std::string_view key) { return desc.find(key); },
      [&](std::size_t i) { return desc.members[i].read_text(r, out); });
  // On an error the partly filled record is dropped, so the caller gets a full Settings or none.
  if (!s) return std::unexpected(std::move(s.error()));
  return out;
}

JsonResult<Settings> settings_from_text(JsonTextReader& r) { return record_from_text<Settings>(r); }

JsonResult<Settings> settings_from_json_value(const Json& value) {
  return record_from_value<Settings>(value);
}
JsonResult<Settings> settings_from_json_object(const Json& object) {
  return record_from_value<Settings>(object);
}
JsonResult<Settings> settings_from_json_array(const Json& array) {
  return record_from_value<Settings>(array);
}

// Writes at the writer's current place, so inside an open object the caller must call key() first;
// settings_to_text() needs no writer and returns the text on its own.
void write_settings_json(JsonPrettyWriter& w, const Settings& settings) { json_write(w, settings); }

std::string settings_to_text(const Settings& settings) { return json_to_pretty_text(settings); }

Json settings_to_json(const Settings& settings) { return json_to_value(settings); }

}  // namespace vt
