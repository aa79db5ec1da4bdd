#include "model/json_writer.h"

namespace vt {
void JsonPrettyWriter::begin_object() {}
void JsonPrettyWriter::end_object() {}
void JsonPrettyWriter::begin_array() {}
void JsonPrettyWriter::end_array() {}
void JsonPrettyWriter::key(std::string_view) {}
void JsonPrettyWriter::string(std::string_view) {}
void JsonPrettyWriter::boolean(bool) {}
void JsonPrettyWriter::null() {}
void JsonPrettyWriter::u64(std::uint64_t) {}
void JsonPrettyWriter::i64(std::int64_t) {}
void JsonPrettyWriter::before_value() {}
void JsonPrettyWriter::indent() {}
void append_json_string(std::string&, std::string_view) {}
void json_write(JsonPrettyWriter& w, std::string_view value) { w.string(value); }
void write_json_member_i64(JsonPrettyWriter& w, std::string_view key, std::int64_t value) {
  w.key(key);
  w.i64(value);
}
void write_json_member_string(JsonPrettyWriter& w, std::string_view key, std::string_view value) {
  w.key(key);
  w.string(value);
}
void write_json_member_opt_string(JsonPrettyWriter& w, std::string_view key,
                                  const std::optional<std::string>& value) {
  w.key(key);
  json_write(w, value);
}
}  // namespace vt
