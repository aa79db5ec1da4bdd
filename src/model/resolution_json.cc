/*
 * Describes Resolution to the generic record code through one table of keys, which the text
 * reader, the pretty writer and the value builders share. A renamed key therefore changes all of
 * them at once.
 */
#include "model/resolution_json.h"

#include "model/enums.h"
#include "model/record_json.h"

namespace vt {

namespace {

// Rows run left to right, then down, in the struct's declaration order; keep that when adding one,
// since the array form goes by position.
constexpr JsonMember<Resolution> kResolutionMembers[] = {
    json_member<&Resolution::id>("id"),         json_member<&Resolution::period>("period"),
    json_member<&Resolution::start>("start"),   json_member<&Resolution::title>("title"),
    json_member<&Resolution::target>("target"), json_member<&Resolution::count>("count"),
    json_member<&Resolution::done>("done"),     json_member<&Resolution::repeat>("repeat"),
    json_member<&Resolution::poster>("poster"), json_member<&Resolution::order>("order"),
    json_member<&Resolution::source>("source"),  // "manual" when absent
};

}  // namespace

// The static record outlives every call, so callers may keep the reference.
const JsonRecord<Resolution>& json_record_of(const Resolution*) {
  static constexpr JsonRecord<Resolution> kRecord{"struct Resolution", kResolutionMembers};
  return kRecord;
}

JsonResult<Resolution> resolution_from_text(JsonTextReader& r) {
  return record_from_text<Resolution>(r);
}

void write_resolution_json(JsonPrettyWriter& w, const Resolution& line) { json_write(w, line); }
Json resolution_to_json(const Resolution& line) { return json_to_value(line); }
Json resolutions_to_json_array(const std::vector<Resolution>& lines) {
  return json_to_value(lines);
}

}  // namespace vt
