// The hand-written reader of JSON text that every record reader is built on. Its messages are
// fixed texts (they reach the log and the settings page), with the line and column of the fault.
//
// A record reader walks the text with the typed readers below; the overloads of `json_read`
// read one value of a member type (text, flags, integers, optional values, lists, maps), and
// records join them through a member table (see json_value.h).
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt {

// The value tree: objects keep their keys sorted by their UTF-8 bytes (std::map).
using Json = nlohmann::json;

// The failure of a reader. line and column are 0 when the input was a value tree, not text.
struct JsonError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  // The message alone when line is 0, else "{message} at line {line} column {column}".
  std::string display() const;

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

template <class T>
using JsonResult = std::expected<T, JsonError>;
using JsonStatus = std::expected<void, JsonError>;

inline std::unexpected<JsonError> json_fail(std::string message) {
  return std::unexpected<JsonError>(JsonError{std::move(message), 0, 0});
}

// At most this many arrays and objects may be open at once in one document.
inline constexpr int kJsonMaxDepth = 127;

// The expected kinds named in "invalid type" and "invalid value" messages.
inline constexpr std::string_view kJsonString = "a string";
inline constexpr std::string_view kJsonBoolean = "a boolean";
inline constexpr std::string_view kJsonSequence = "a sequence";
inline constexpr std::string_view kJsonMap = "a map";
inline constexpr std::string_view kJsonU32 = "u32";
inline constexpr std::string_view kJsonU64 = "u64";
inline constexpr std::string_view kJsonI32 = "i32";
inline constexpr std::string_view kJsonI64 = "i64";

// "invalid type: {found}, expected {expected}" and friends, without a position.
std::string json_invalid_type_text(std::string_view found, std::string_view expected);
std::string json_invalid_value_text(std::string_view found, std::string_view expected);
// How a number is named in those messages: "integer `5`", "floating point `3.0`".
std::string json_describe_integer(std::int64_t v);
std::string json_describe_unsigned(std::uint64_t v);
std::string json_describe_float(double v);
std::string json_describe_string(std::string_view s);  // string "text"
// The text in double quotes, with quotes, backslashes and control characters escaped.
std::string json_debug_quoted(std::string_view s);

// A position in a UTF-8 text and the count of nesting levels still allowed.
class JsonTextReader {
 public:
  explicit JsonTextReader(std::string_view text) : text_(text) {}

  // The record's form when reading one begins.
  enum class Form { Object, Array };

  // Byte offset of the next unread byte.
  std::size_t offset() const { return pos_; }
  int remaining_depth() const { return depth_; }

  // An error placed at the current position, and one pointing at the next byte.
  JsonError error_here(std::string message) const;
  JsonError error_at_next(std::string message) const;

  // Skips blank, tab, line feed and carriage return; the next byte, or none at the end.
  std::optional<char> peek();

  // The end of a document: white space, then nothing ("trailing characters").
  JsonStatus expect_end();

  // --- Values of one member type. A value of another JSON kind is read whole and gives
  // "invalid type: {found}, expected {expected}".
  JsonResult<std::string> read_string(std::string_view expected = kJsonString);
  JsonResult<bool> read_bool();
  JsonResult<std::uint32_t> read_u32();
  JsonResult<std::uint64_t> read_u64();
  JsonResult<std::int32_t> read_i32();
  JsonResult<std::int64_t> read_i64();
  // Reads a null when one comes next and says so; leaves anything else unread.
  JsonResult<bool> consume_null();

  // Reads and drops one well-formed value of any depth, without recursion; the nesting budget
  // does not apply to it.
  JsonStatus skip_value();
  // Reads one value into a tree; its arrays and objects count against the nesting budget.
  JsonResult<Json> read_value();

  // --- Containers, step by step. A begin_* takes one nesting level ("recursion limit
  // exceeded" past the budget); the closing bracket or brace gives it back.
  // Begins an array; anything else is "invalid type: {found}, expected {expected}".
  JsonStatus begin_array(std::string_view expected = kJsonSequence);
  // Before each element: true when one follows; false once the closing bracket is read.
  JsonResult<bool> next_element();
  // Begins an object, as begin_array.
  JsonStatus begin_object(std::string_view expected = kJsonMap);
  // Before each member: true with the decoded key (valid until the next read) and the colon
  // read; false once the closing brace is read.
  JsonResult<bool> next_key(std::string_view& key);
  // Begins a record in either form; `struct_name` is "struct Settings" and the like.
  JsonResult<Form> begin_record(std::string_view struct_name);
  // After the last member of an array-form record: the closing bracket, else
  // "trailing comma" or "trailing characters".
  JsonStatus end_array_record();

  // --- Whole containers.
  // Reads an array, calling element() (returning JsonStatus) before each element's value.
  template <class F>
  JsonStatus read_list(F&& element, std::string_view expected = kJsonSequence);
  // Reads an object, calling entry(std::string key) for each member's value.
  template <class F>
  JsonStatus read_map(F&& entry, std::string_view expected = kJsonMap);
  // Reads a record of `count` members in object or array form. find(std::string_view key)
  // gives a member's index or -1 for an unknown key (skipped); member(std::size_t index)
  // reads that member's value. A known key given twice is "duplicate field `{key}`".
  template <class Find, class Member>
  JsonStatus read_record(std::string_view struct_name, std::size_t count, Find&& find,
                         Member&& member);
  // The members of an object-form record, from just after its opening brace through its
  // closing brace; find and member as for read_record.
  template <class Find, class Member>
  JsonStatus read_record_members(std::size_t count, Find&& find, Member&& member);
  // The same, stopping before the closing brace, which end_object() then reads.
  template <class Find, class Member>
  JsonStatus read_record_members_to_close(std::size_t count, Find&& find, Member&& member);
  // The closing brace of an object whose members were read up to it; gives its level back.
  JsonStatus end_object();

 private:
  struct Number {
    enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
  };

  JsonStatus take_level();
  JsonResult<char> open_container(bool array, bool object, std::string_view expected);
  JsonResult<bool> next_entry(char close);
  std::optional<char> next_byte() const {
    return pos_ < text_.size() ? std::optional<char>(text_[pos_]) : std::nullopt;
  }
  // Scanning primitives; each starts at the value's first byte.
  JsonStatus scan_string(std::string& out);
  JsonStatus skip_string();
  JsonStatus scan_number(Number& out);
  JsonStatus scan_ident(std::string_view rest);
  // Names the scalar or container that starts next, reading a scalar whole, for an
  // "invalid type" message; on a malformed value gives that value's own error.
  JsonError invalid_type_here(std::string_view expected);
  template <class T>
  JsonResult<T> read_integer(std::string_view kind);

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = kJsonMaxDepth;
  // Whether the container just opened has not yet had its first element or member.
  bool first_ = false;
  std::string key_scratch_;
};

template <class F>
JsonStatus JsonTextReader::read_list(F&& element, std::string_view expected) {
  if (auto s = begin_array(expected); !s) return s;
  for (;;) {
    auto more = next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    if (auto s = element(); !s) return s;
  }
}

template <class F>
JsonStatus JsonTextReader::read_map(F&& entry, std::string_view expected) {
  if (auto s = begin_object(expected); !s) return s;
  for (;;) {
    std::string_view key;
    auto more = next_key(key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    if (auto s = entry(std::string(key)); !s) return s;
  }
}

template <class Find, class Member>
JsonStatus JsonTextReader::read_record(std::string_view struct_name, std::size_t count, Find&& find,
                                       Member&& member) {
  auto form = begin_record(struct_name);
  if (!form) return std::unexpected(std::move(form.error()));
  if (*form == Form::Array) {
    for (std::size_t i = 0; i < count; ++i) {
      auto more = next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};  // ended early: the rest keep their defaults
      if (auto s = member(i); !s) return s;
    }
    return end_array_record();
  }
  return read_record_members(count, find, member);
}

template <class Find, class Member>
JsonStatus JsonTextReader::read_record_members(std::size_t count, Find&& find, Member&& member) {
  if (auto s = read_record_members_to_close(count, find, member); !s) return s;
  return end_object();
}

template <class Find, class Member>
JsonStatus JsonTextReader::read_record_members_to_close(std::size_t count, Find&& find,
                                                        Member&& member) {
  std::vector<bool> seen(count, false);
  for (;;) {
    if (peek() == '}') return {};
    std::string_view key;
    auto more = next_key(key);
    if (!more) return std::unexpected(std::move(more.error()));
    const long index = find(key);
    if (index < 0) {
      if (auto s = skip_value(); !s) return s;
      continue;
    }
    if (seen[static_cast<std::size_t>(index)]) {
      return std::unexpected(error_here(fmt::format("duplicate field `{}`", key)));
    }
    seen[static_cast<std::size_t>(index)] = true;
    if (auto s = member(static_cast<std::size_t>(index)); !s) return s;
  }
}

// --- One value of a member type, chosen by the type of the destination.
JsonStatus json_read(JsonTextReader& r, std::string& out);
JsonStatus json_read(JsonTextReader& r, bool& out);
JsonStatus json_read(JsonTextReader& r, std::uint32_t& out);
JsonStatus json_read(JsonTextReader& r, std::uint64_t& out);
JsonStatus json_read(JsonTextReader& r, std::int32_t& out);
JsonStatus json_read(JsonTextReader& r, std::int64_t& out);

// Optional members: null is absent; anything else is read as the value type.
template <class T>
JsonStatus json_read(JsonTextReader& r, std::optional<T>& out) {
  auto is_null = r.consume_null();
  if (!is_null) return std::unexpected(std::move(is_null.error()));
  if (*is_null) {
    out.reset();
    return {};
  }
  T value{};
  if (auto s = json_read(r, value); !s) return s;
  out = std::move(value);
  return {};
}

// Lists: a JSON array whose every element is read as the element type.
template <class T>
JsonStatus json_read(JsonTextReader& r, std::vector<T>& out) {
  out.clear();
  return r.read_list([&]() -> JsonStatus {
    T value{};
    if (auto s = json_read(r, value); !s) return s;
    out.push_back(std::move(value));
    return {};
  });
}

// Maps keyed by text: a repeated key keeps its last value.
template <class T>
JsonStatus json_read(JsonTextReader& r, std::map<std::string, T>& out) {
  out.clear();
  return r.read_map([&](std::string key) -> JsonStatus {
    T value{};
    if (auto s = json_read(r, value); !s) return s;
    out.insert_or_assign(std::move(key), std::move(value));
    return {};
  });
}

}  // namespace vt

template <>
struct fmt::formatter<vt::JsonError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vt::JsonError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.display(), ctx);
  }
};
