/*
 * Turns JSON text into a value tree and back, and reads text, flags and integers out of a tree.
 * Parsing goes through JsonTextReader, while output is either compact text or a recursive walk
 * that feeds the pretty writer. The typed readers check a value's kind before they assign, so a
 * failed read leaves the destination as it was. Their kind errors are built from json_describe
 * through json_invalid_type and carry no position.
 */
#include "model/json_value.h"

namespace vt {

JsonResult<Json> json_value_from_text(std::string_view text) {
  JsonTextReader r(text);
  auto value = r.read_value();
  if (!value) return value;
  // Reading a value stops where that value ends, so without this check `1 2` would be accepted as
  // 1.
  if (auto s = r.expect_end(); !s) return std::unexpected(std::move(s.error()));
  return value;
}

std::string json_value_to_text(const Json& value) {
  // An indent of -1 gives one line without spaces. The replace handler matters because the default
  // one throws on invalid UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Depth is bounded by the builder's nesting budget for values made from text.
void json_write(JsonPrettyWriter& w, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      w.begin_object();
      for (const auto& [k, v] : value.items()) {
        w.key(k);
        json_write(w, v);
      }
      w.end_object();
      break;
    case Json::value_t::array:
      w.begin_array();
      for (const auto& v : value) json_write(w, v);
      w.end_array();
      break;
    case Json::value_t::string:
      w.string(value.get_ref<const std::string&>());
      break;
    case Json::value_t::boolean:
      w.boolean(value.get<bool>());
      break;
    case Json::value_t::number_unsigned:
      w.u64(value.get<std::uint64_t>());
      break;
    case Json::value_t::number_integer:
      w.i64(value.get<std::int64_t>());
      break;
    case Json::value_t::number_float:
      // The library's own number text keeps a whole float a float, 3.0 staying `3.0`; NaN and
      // infinities come out as `null`.
      w.number_text(value.dump());
      break;
    default:
      w.null();
  }
}

std::string json_describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
      return json_describe_unsigned(value.get<std::uint64_t>());
    case Json::value_t::number_integer:
      return json_describe_integer(value.get<std::int64_t>());
    case Json::value_t::number_float:
      return json_describe_float(value.get<double>());
    case Json::value_t::string:
      return json_describe_string(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

JsonError json_invalid_type(const Json& found, std::string_view expected) {
  return JsonError{json_invalid_type_text(json_describe(found), expected), 0, 0};
}

JsonStatus json_read(const Json& v, std::string& out) {
  if (!v.is_string()) return std::unexpected(json_invalid_type(v, kJsonString));
  out = v.get_ref<const std::string&>();
  return {};
}

JsonStatus json_read(const Json& v, bool& out) {
  if (!v.is_boolean()) return std::unexpected(json_invalid_type(v, kJsonBoolean));
  out = v.get<bool>();
  return {};
}

namespace {

template <class T>
JsonStatus read_integer(const Json& v, T& out, std::string_view kind) {
  // Must come before the is_number_integer() test, which is also true for unsigned values:
  // 18446744073709551615 taken as int64 would turn into -1. For u32, 4294967296 exceeds the
  // maximum 4294967295 and is an invalid value, not an invalid type.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return json_fail(json_invalid_value_text(json_describe_unsigned(u), kind));
    }
    out = static_cast<T>(u);
    return {};
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    // A tree built in code can hold a non-negative number as signed, so u32 and u64 accept it
    // here. Comparing as unsigned keeps the u64 maximum intact.
    if (i >= 0) {
      if (static_cast<std::uint64_t>(i) >
          static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return json_fail(json_invalid_value_text(json_describe_integer(i), kind));
      }
    } else if (std::is_unsigned_v<T> ||
               i < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
      return json_fail(json_invalid_value_text(json_describe_integer(i), kind));
    }
    out = static_cast<T>(i);
    return {};
  }
  // Floats end here too, so even `3.0` is refused as an integer.
  return std::unexpected(json_invalid_type(v, kind));
}

}  // namespace

JsonStatus json_read(const Json& v, std::uint32_t& out) { return read_integer(v, out, kJsonU32); }
JsonStatus json_read(const Json& v, std::uint64_t& out) { return read_integer(v, out, kJsonU64); }
JsonStatus json_read(const Json& v, std::int32_t& out) { return read_integer(v, out, kJsonI32); }
JsonStatus json_read(const Json& v, std::int64_t& out) { return read_integer(v, out, kJsonI64); }

}  // namespace vt
