#include "model/json_reader.h"

namespace vt {

std::string JsonError::display() const {
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

JsonError JsonTextReader::error_here(std::string message) const {
  return {std::move(message), 1, pos_};
}
JsonError JsonTextReader::error_at_next(std::string message) const {
  return {std::move(message), 1, pos_};
}
std::optional<char> JsonTextReader::peek() { return next_byte(); }
JsonStatus JsonTextReader::expect_end() { return {}; }
JsonResult<std::string> JsonTextReader::read_string(std::string_view) {
  return std::unexpected(error_here("unimplemented"));
}
JsonResult<bool> JsonTextReader::read_bool() {
  return std::unexpected(error_here("unimplemented"));
}
JsonResult<std::uint32_t> JsonTextReader::read_u32() {
  return std::unexpected(error_here("unimplemented"));
}
JsonResult<std::uint64_t> JsonTextReader::read_u64() {
  return std::unexpected(error_here("unimplemented"));
}
JsonResult<std::int32_t> JsonTextReader::read_i32() {
  return std::unexpected(error_here("unimplemented"));
}
JsonResult<std::int64_t> JsonTextReader::read_i64() {
  return std::unexpected(error_here("unimplemented"));
}
JsonResult<bool> JsonTextReader::consume_null() { return false; }
JsonStatus JsonTextReader::skip_value() { return std::unexpected(error_here("unimplemented")); }
JsonResult<Json> JsonTextReader::read_value() {
  return std::unexpected(error_here("unimplemented"));
}
JsonStatus JsonTextReader::begin_array(std::string_view) {
  return std::unexpected(error_here("unimplemented"));
}
JsonResult<bool> JsonTextReader::next_element() { return false; }
JsonStatus JsonTextReader::begin_object(std::string_view) {
  return std::unexpected(error_here("unimplemented"));
}
JsonResult<bool> JsonTextReader::next_key(std::string_view&) { return false; }
JsonResult<JsonTextReader::Form> JsonTextReader::begin_record(std::string_view) {
  return std::unexpected(error_here("unimplemented"));
}
JsonStatus JsonTextReader::end_array_record() { return {}; }

JsonStatus json_read(JsonTextReader& r, std::string& out) {
  auto v = r.read_string();
  if (!v) return std::unexpected(v.error());
  out = std::move(*v);
  return {};
}
JsonStatus json_read(JsonTextReader& r, bool& out) {
  auto v = r.read_bool();
  if (!v) return std::unexpected(v.error());
  out = *v;
  return {};
}
JsonStatus json_read(JsonTextReader& r, std::uint32_t& out) {
  auto v = r.read_u32();
  if (!v) return std::unexpected(v.error());
  out = *v;
  return {};
}
JsonStatus json_read(JsonTextReader& r, std::uint64_t& out) {
  auto v = r.read_u64();
  if (!v) return std::unexpected(v.error());
  out = *v;
  return {};
}
JsonStatus json_read(JsonTextReader& r, std::int32_t& out) {
  auto v = r.read_i32();
  if (!v) return std::unexpected(v.error());
  out = *v;
  return {};
}
JsonStatus json_read(JsonTextReader& r, std::int64_t& out) {
  auto v = r.read_i64();
  if (!v) return std::unexpected(v.error());
  out = *v;
  return {};
}

}  // namespace vt
