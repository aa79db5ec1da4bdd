#include "model/json_value.h"

namespace vt {
JsonResult<Json> json_value_from_text(std::string_view) { return json_fail("unimplemented"); }
std::string json_value_to_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
void json_write(JsonPrettyWriter&, const Json&) {}
std::string json_describe(const Json&) { return "?"; }
JsonError json_invalid_type(const Json& found, std::string_view expected) {
  return {json_invalid_type_text(json_describe(found), expected), 0, 0};
}
JsonStatus json_read(const Json&, std::string&) { return {}; }
JsonStatus json_read(const Json&, bool&) { return {}; }
JsonStatus json_read(const Json&, std::uint32_t&) { return {}; }
JsonStatus json_read(const Json&, std::uint64_t&) { return {}; }
JsonStatus json_read(const Json&, std::int32_t&) { return {}; }
JsonStatus json_read(const Json&, std::int64_t&) { return {}; }
std::string json_invalid_type_text(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}
std::string json_invalid_value_text(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}
std::string json_describe_integer(std::int64_t v) { return fmt::format("integer `{}`", v); }
std::string json_describe_unsigned(std::uint64_t v) { return fmt::format("integer `{}`", v); }
std::string json_describe_float(double v) { return fmt::format("floating point `{}`", v); }
std::string json_describe_string(std::string_view s) { return fmt::format("string \"{}\"", s); }
}  // namespace vt
