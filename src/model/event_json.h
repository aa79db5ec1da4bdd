// The JSON forms of Event: an element of the store's events, the body of an event request,
// and the events of the settings server's replies.
#pragma once

#include <vector>

#include "model/event.h"
#include "model/json_value.h"

namespace vt {

const JsonRecord<Event>& json_record_of(const Event*);

// One event at the reader's position, object or array form.
JsonResult<Event> event_from_text(JsonTextReader& r);
// An object value by event_from_json_object, an array by event_from_json_array; any other kind
// is the wrong-type error naming "struct Event".
JsonResult<Event> event_from_json_value(const Json& value);
JsonResult<Event> event_from_json_object(const Json& object);
JsonResult<Event> event_from_json_array(const Json& array);

// Appends all ten members as one object.
void write_event_json(JsonPrettyWriter& w, const Event& event);
Json event_to_json(const Event& event);
// One object per event, in list order.
Json events_to_json_array(const std::vector<Event>& events);

}  // namespace vt
