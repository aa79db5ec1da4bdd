// The JSON forms of Quote: an element of the store's quotes and of a quote pack, the body of a
// quote request, and the quotes of the settings server's replies.
#pragma once

#include <vector>

#include "model/json_value.h"
#include "model/quote.h"

namespace vt {

const JsonRecord<Quote>& json_record_of(const Quote*);

// One quote at the reader's position, object or array form.
JsonResult<Quote> quote_from_text(JsonTextReader& r);
// An object value by quote_from_json_object, an array by quote_from_json_array; any other kind
// is the wrong-type error naming "struct Quote".
JsonResult<Quote> quote_from_json_value(const Json& value);
JsonResult<Quote> quote_from_json_object(const Json& object);
JsonResult<Quote> quote_from_json_array(const Json& array);

// Appends all ten members as one object.
void write_quote_json(JsonPrettyWriter& w, const Quote& quote);
Json quote_to_json(const Quote& quote);
// One object per quote, in list order.
Json quotes_to_json_array(const std::vector<Quote>& quotes);

}  // namespace vt
