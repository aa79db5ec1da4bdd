// The value tree (nlohmann::json, objects with sorted keys), its builder from untrusted text,
// the readers of member types from a value, the value builders, and member tables that join
// the text reader, the pretty writer and the value forms of one record.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/json_reader.h"
#include "model/json_writer.h"

namespace vt {

// Builds a value tree from a whole document of JSON text, with the reader's messages and its
// nesting budget, without recursion. A key repeated inside an object keeps its last value.
JsonResult<Json> json_value_from_text(std::string_view text);

// Compact text of a value tree (keys in ascending order); invalid UTF-8 becomes U+FFFD.
std::string json_value_to_text(const Json& value);
// A value tree written through the pretty writer (keys in ascending order).
void json_write(JsonPrettyWriter& w, const Json& value);

// How a value is named in "invalid type" messages: "null", "boolean `true`", "integer `5`",
// "floating point `3.0`", "string \"x\"", "sequence", "map".
std::string json_describe(const Json& value);
// "invalid type: {describe(found)}, expected {expected}" as a JsonError without a position.
JsonError json_invalid_type(const Json& found, std::string_view expected);

// Records described by a member table (below). Declared here so that the list, map and
// optional readers find them for record types of any namespace.
template <class Rec>
struct JsonRecord;
template <class Rec>
concept JsonRecordType = requires(const Rec* p) {
  { json_record_of(p) } -> std::convertible_to<const JsonRecord<Rec>&>;
};
template <JsonRecordType Rec>
JsonStatus json_read(const Json& v, Rec& out);
template <JsonRecordType Rec>
Json json_to_value(const Rec& rec);

// --- One value of a member type from a value tree.
JsonStatus json_read(const Json& v, std::string& out);
JsonStatus json_read(const Json& v, bool& out);
JsonStatus json_read(const Json& v, std::uint32_t& out);
JsonStatus json_read(const Json& v, std::uint64_t& out);
JsonStatus json_read(const Json& v, std::int32_t& out);
JsonStatus json_read(const Json& v, std::int64_t& out);

template <class T>
JsonStatus json_read(const Json& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  T value{};
  if (auto s = json_read(v, value); !s) return s;
  out = std::move(value);
  return {};
}

template <class T>
JsonStatus json_read(const Json& v, std::vector<T>& out) {
  if (!v.is_array()) return std::unexpected(json_invalid_type(v, kJsonSequence));
  out.clear();
  out.reserve(v.size());
  for (const auto& e : v) {
    T value{};
    if (auto s = json_read(e, value); !s) return s;
    out.push_back(std::move(value));
  }
  return {};
}

template <class T>
JsonStatus json_read(const Json& v, std::map<std::string, T>& out) {
  if (!v.is_object()) return std::unexpected(json_invalid_type(v, kJsonMap));
  out.clear();
  for (const auto& [k, e] : v.items()) {
    T value{};
    if (auto s = json_read(e, value); !s) return s;
    out.insert_or_assign(k, std::move(value));
  }
  return {};
}

// --- Value builders of member types.
inline Json json_to_value(const std::string& v) { return Json(v); }
inline Json json_to_value(bool v) { return Json(v); }
inline Json json_to_value(std::uint32_t v) { return Json(v); }
inline Json json_to_value(std::uint64_t v) { return Json(v); }
inline Json json_to_value(std::int32_t v) { return Json(v); }
inline Json json_to_value(std::int64_t v) { return Json(v); }

template <class T>
Json json_to_value(const std::optional<T>& v) {
  return v ? json_to_value(*v) : Json(nullptr);
}

template <class T>
Json json_to_value(const std::vector<T>& list) {
  Json out = Json::array();
  for (const auto& v : list) out.push_back(json_to_value(v));
  return out;
}

template <class T>
Json json_to_value(const std::map<std::string, T>& map) {
  Json out = Json::object();
  for (const auto& [k, v] : map) out[k] = json_to_value(v);
  return out;
}

// --- Records as member tables.
//
// A record declares its members once, in declaration order:
//
//   inline constexpr JsonMember<Hotkeys> kHotkeysMembers[] = {
//       json_member<&Hotkeys::next>("next"), ...};
//   const JsonRecord<Hotkeys>& json_record_of(const Hotkeys*);  // {"struct Hotkeys", members}
//
// With json_record_of declared (found by argument-dependent lookup), json_read, json_write
// and json_to_value work for the record itself and for lists, maps and optionals of it.
// Defaults come from the record's default member initializers. A member with quirks may fill
// the four functions of its JsonMember by hand.
template <class Rec>
struct JsonMember {
  std::string_view key;
  JsonStatus (*read_text)(JsonTextReader&, Rec&);
  JsonStatus (*read_value)(const Json&, Rec&);
  void (*write)(JsonPrettyWriter&, const Rec&);
  Json (*to_value)(const Rec&);
};

template <class Rec>
struct JsonRecord {
  std::string_view name;  // "struct Hotkeys"
  std::span<const JsonMember<Rec>> members;

  long find(std::string_view key) const {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].key == key) return static_cast<long>(i);
    }
    return -1;
  }
};

namespace json_detail {
template <auto Ptr>
struct MemberOf;
template <class R, class T, T R::*Ptr>
struct MemberOf<Ptr> {
  using Record = R;
  using Type = T;
};
}  // namespace json_detail

// The member table entry of a plain data member, read and written by its type.
template <auto Ptr>
constexpr JsonMember<typename json_detail::MemberOf<Ptr>::Record> json_member(
    std::string_view key) {
  using Rec = typename json_detail::MemberOf<Ptr>::Record;
  return {
      key,
      [](JsonTextReader& r, Rec& rec) -> JsonStatus { return json_read(r, rec.*Ptr); },
      [](const Json& v, Rec& rec) -> JsonStatus { return json_read(v, rec.*Ptr); },
      [](JsonPrettyWriter& w, const Rec& rec) { json_write(w, rec.*Ptr); },
      [](const Rec& rec) -> Json { return json_to_value(rec.*Ptr); },
  };
}

// The record's text reader: object or array form, every member optional.
template <class Rec>
JsonStatus read_json_record(JsonTextReader& r, const JsonRecord<Rec>& desc, Rec& out) {
  out = Rec{};
  return r.read_record(
      desc.name, desc.members.size(), [&](std::string_view key) { return desc.find(key); },
      [&](std::size_t i) { return desc.members[i].read_text(r, out); });
}

// The record's object reader and array reader, chosen by the value's kind.
template <class Rec>
JsonStatus read_json_record(const Json& v, const JsonRecord<Rec>& desc, Rec& out) {
  out = Rec{};
  if (v.is_object()) {
    for (const auto& [k, e] : v.items()) {
      const long i = desc.find(k);
      if (i < 0) continue;
      if (auto s = desc.members[static_cast<std::size_t>(i)].read_value(e, out); !s) return s;
    }
    return {};
  }
  if (v.is_array()) {
    const std::size_t n = std::min(v.size(), desc.members.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (auto s = desc.members[i].read_value(v[i], out); !s) return s;
    }
    if (v.size() > desc.members.size()) {
      return json_fail(
          fmt::format("invalid length {}, expected fewer elements in array", v.size()));
    }
    return {};
  }
  return std::unexpected(json_invalid_type(v, desc.name));
}

// The record's pretty writer: every member, in declaration order.
template <class Rec>
void write_json_record(JsonPrettyWriter& w, const JsonRecord<Rec>& desc, const Rec& rec) {
  w.begin_object();
  for (const auto& m : desc.members) {
    w.key(m.key);
    m.write(w, rec);
  }
  w.end_object();
}

// The record's value builder.
template <class Rec>
Json json_record_to_value(const JsonRecord<Rec>& desc, const Rec& rec) {
  Json out = Json::object();
  for (const auto& m : desc.members) out[std::string(m.key)] = m.to_value(rec);
  return out;
}

template <JsonRecordType Rec>
JsonStatus json_read(JsonTextReader& r, Rec& out) {
  return read_json_record(r, json_record_of(static_cast<const Rec*>(nullptr)), out);
}
template <JsonRecordType Rec>
JsonStatus json_read(const Json& v, Rec& out) {
  return read_json_record(v, json_record_of(static_cast<const Rec*>(nullptr)), out);
}
template <JsonRecordType Rec>
void json_write(JsonPrettyWriter& w, const Rec& rec) {
  write_json_record(w, json_record_of(static_cast<const Rec*>(nullptr)), rec);
}
template <JsonRecordType Rec>
Json json_to_value(const Rec& rec) {
  return json_record_to_value(json_record_of(static_cast<const Rec*>(nullptr)), rec);
}

// --- Whole documents.

// Reads a whole document of JSON text as one value of type T (a record, a list of them).
template <class T>
JsonResult<T> json_from_text(std::string_view text) {
  JsonTextReader r(text);
  T out{};
  if (auto s = json_read(r, out); !s) return std::unexpected(std::move(s.error()));
  if (auto s = r.expect_end(); !s) return std::unexpected(std::move(s.error()));
  return out;
}

// Reads one value of type T from a value tree.
template <class T>
JsonResult<T> json_from_value(const Json& v) {
  T out{};
  if (auto s = json_read(v, out); !s) return std::unexpected(std::move(s.error()));
  return out;
}

// The pretty text of one value of type T (no line break at the end).
template <class T>
std::string json_to_pretty_text(const T& value) {
  JsonPrettyWriter w;
  json_write(w, value);
  return w.take();
}

}  // namespace vt
