/*
 * Ties the fields of Quote to their JSON keys in one table and leaves the reading and writing to
 * the generic record code. The object and array readers do the same as the general one, because
 * the kind of the value decides the form.
 */
#include "model/quote_json.h"

#include "model/record_json.h"

namespace vt {

namespace {

// A field without a row here is neither read nor written. The row order is also the order of the
// array form, so moving a row changes what existing arrays mean.
constexpr JsonMember<Quote> kQuoteMembers[] = {
    json_member<&Quote::id>("id"),
    json_member<&Quote::text>("text"),
    json_member<&Quote::author>("author"),
    json_member<&Quote::source_title>("source_title"),
    json_member<&Quote::source_url>("source_url"),
    json_member<&Quote::year>("year"),
    json_member<&Quote::tags>("tags"),
    json_member<&Quote::lang>("lang"),
    json_member<&Quote::verified>("verified"),
    json_member<&Quote::origin>("origin"),
};

}  // namespace

// The pointer only selects the overload and is never read, so null will do.
const JsonRecord<Quote>& json_record_of(const Quote*) {
  static constexpr JsonRecord<Quote> kRecord{"struct Quote", kQuoteMembers};
  return kRecord;
}

JsonResult<Quote> quote_from_text(JsonTextReader& r) { return record_from_text<Quote>(r); }
JsonResult<Quote> quote_from_json_value(const Json& value) {
  return record_from_value<Quote>(value);
}
JsonResult<Quote> quote_from_json_object(const Json& object) {
  return record_from_value<Quote>(object);
}
JsonResult<Quote> quote_from_json_array(const Json& array) {
  return record_from_value<Quote>(array);
}

void write_quote_json(JsonPrettyWriter& w, const Quote& quote) { json_write(w, quote); }
Json quote_to_json(const Quote& quote) { return json_to_value(quote); }
Json quotes_to_json_array(const std::vector<Quote>& quotes) { return json_to_value(quotes); }

}  // namespace vt
