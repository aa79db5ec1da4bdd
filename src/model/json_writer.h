// The pretty writer of the data files: two-blank indent, one member or element per line,
// empty containers as "{}" and "[]", no line break after the last brace. Text that is not
// valid UTF-8 is written with U+FFFD in place of the bad bytes, so a save never produces a
// file that the reader rejects.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

class JsonPrettyWriter {
 public:
  JsonPrettyWriter() = default;

  // Containers. Inside an object, every value is preceded by key().
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Starts a member of the open object: the line break, the indent, the key, ": ".
  void key(std::string_view key);

  // Scalars: as a member's value after key(), or as the next element of an open array.
  void string(std::string_view text);
  void boolean(bool value);
  void null();
  void u64(std::uint64_t value);
  void i64(std::int64_t value);
  // A number already in JSON form (floating-point values of a value tree).
  void number_text(std::string_view digits);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  // Before any value: in an array, the separator and the indent of a new element.
  void before_value();
  void indent();
  // Closes the innermost object or array with `close`, on its own line when it has members.
  void end_level(char close);

  std::string out_;
  // One entry per open container: whether it is an array, and whether it holds a value yet.
  struct Level {
    bool array = false;
    bool has_value = false;
  };
  std::vector<Level> levels_;
};

// Appends one JSON string (quotes and escapes) to out.
void append_json_string(std::string& out, std::string_view text);

// --- One value of a member type, chosen by its type.
void json_write(JsonPrettyWriter& w, std::string_view value);
inline void json_write(JsonPrettyWriter& w, const std::string& value) { w.string(value); }
inline void json_write(JsonPrettyWriter& w, const char* value) { w.string(value); }
inline void json_write(JsonPrettyWriter& w, bool value) { w.boolean(value); }
inline void json_write(JsonPrettyWriter& w, std::uint32_t value) { w.u64(value); }
inline void json_write(JsonPrettyWriter& w, std::uint64_t value) { w.u64(value); }
inline void json_write(JsonPrettyWriter& w, std::int32_t value) { w.i64(value); }
inline void json_write(JsonPrettyWriter& w, std::int64_t value) { w.i64(value); }

template <class T>
void json_write(JsonPrettyWriter& w, const std::optional<T>& value) {
  if (value) {
    json_write(w, *value);
  } else {
    w.null();
  }
}

template <class T>
void json_write(JsonPrettyWriter& w, const std::vector<T>& list) {
  w.begin_array();
  for (const auto& v : list) json_write(w, v);
  w.end_array();
}

// std::map iterates in ascending byte order of its keys, the written order.
template <class T>
void json_write(JsonPrettyWriter& w, const std::map<std::string, T>& map) {
  w.begin_object();
  for (const auto& [k, v] : map) {
    w.key(k);
    json_write(w, v);
  }
  w.end_object();
}

// The member writers that the update check uses on their own.
void write_json_member_i64(JsonPrettyWriter& w, std::string_view key, std::int64_t value);
void write_json_member_string(JsonPrettyWriter& w, std::string_view key, std::string_view value);
void write_json_member_opt_string(JsonPrettyWriter& w, std::string_view key,
                                  const std::optional<std::string>& value);

}  // namespace vt
