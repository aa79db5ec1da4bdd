// The result of one API request and the small helpers every handler shares: the "ok" reply,
// one value of a URL query, the token's hexadecimal form and the settings-file error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/json_reader.h"

namespace vt {

// JSON (answered 200), PNG bytes (answered 200 "image/png") or an error (answered 400 with
// {"error": message and causes}).
struct ApiReply {
  enum class Kind { kJson, kPng, kError };
  Kind kind = Kind::kJson;
  Json json;
  std::vector<std::uint8_t> png;
  Error error;

  static ApiReply of_json(Json value);
  static ApiReply of_png(std::vector<std::uint8_t> bytes);
  static ApiReply of_error(Error error);
};

// {"ok": true}
ApiReply ok_reply();

// The decoded value of the first piece of `query` named exactly `key` ("+" as a blank,
// "%hh" as its byte, any other "%" kept, then bad UTF-8 as U+FFFD); none when no piece with
// an "=" has that name.
std::optional<std::string> query_value(std::string_view query, std::string_view key);

// Two lower-case hexadecimal digits per byte.
std::string to_lower_hex(std::span<const std::uint8_t> bytes);

// "the settings file could not be written: " and the error with its causes.
Error settings_write_error(const Error& error);

}  // namespace vt
