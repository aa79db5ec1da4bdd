// The JSON forms of Resolution: an element of the store's resolutions, and the lines of the
// settings server's replies. There is no reader from a value: requests carry single members.
#pragma once

#include <vector>

#include "model/json_value.h"
#include "model/resolution.h"

namespace vt {

const JsonRecord<Resolution>& json_record_of(const Resolution*);

// One line at the reader's position, object or array form.
JsonResult<Resolution> resolution_from_text(JsonTextReader& r);

// Appends all eleven members as one object.
void write_resolution_json(JsonPrettyWriter& w, const Resolution& line);
Json resolution_to_json(const Resolution& line);
// One object per line, in list order.
Json resolutions_to_json_array(const std::vector<Resolution>& lines);

}  // namespace vt
