// Small adapters shared by the record codecs: the named readers of the records return a value,
// while the member tables read into one.
#pragma once

#include <utility>

#include "model/json_value.h"

namespace vt {

// One record from JSON text at the reader's position, object or array form.
template <JsonRecordType Rec>
JsonResult<Rec> record_from_text(JsonTextReader& r) {
  Rec out{};
  if (auto s = json_read(r, out); !s) return std::unexpected(std::move(s.error()));
  return out;
}

// One record from a value tree; `object` or `array` is only what the caller expects, the kind
// of the value decides the form.
template <JsonRecordType Rec>
JsonResult<Rec> record_from_value(const Json& v) {
  return json_from_value<Rec>(v);
}

}  // namespace vt
