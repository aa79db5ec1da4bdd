/*
 * Ties the Event struct to its JSON keys through one constant member table and leaves the actual
 * reading and writing to the generic record and value codecs. json_record_of supplies the table,
 * and the functions after it are thin typed entries to those codecs.
 */
#include "model/event_json.h"

#include "model/enums.h"
#include "model/record_json.h"

namespace vt {

namespace {

constexpr JsonMember<Event> kEventMembers[] = {
    json_member<&Event::id>("id"),
    json_member<&Event::title>("title"),
    json_member<&Event::date>("date"),
    json_member<&Event::end_date>("end_date"),
    json_member<&Event::kind>("kind"),
    json_member<&Event::colour>("colour"),
    json_member<&Event::recurrence>("recurrence"),
    json_member<&Event::show_on_wallpaper>("show_on_wallpaper"),
    json_member<&Event::focus>("focus"),
    json_member<&Event::done>("done"),
};

}  // namespace

const JsonRecord<Event>& json_record_of(const Event*) {
  // Static storage lets the returned reference outlive the call. The pointer parameter is unnamed
  // and never read: its type alone picks this overload.
  static constexpr JsonRecord<Event> kRecord{"struct Event", kEventMembers};
  return kRecord;
}

JsonResult<Event> event_from_text(JsonTextReader& r) { return record_from_text<Event>(r); }
JsonResult<Event> event_from_json_value(const Json& value) {
  return record_from_value<Event>(value);
}
JsonResult<Event> event_from_json_object(const Json& object) {
  return record_from_value<Event>(object);
}
JsonResult<Event> event_from_json_array(const Json& array) {
  return record_from_value<Event>(array);
}

void write_event_json(JsonPrettyWriter& w, const Event& event) { json_write(w, event); }
Json event_to_json(const Event& event) { return json_to_value(event); }
Json events_to_json_array(const std::vector<Event>& events) { return json_to_value(events); }

}  // namespace vt
