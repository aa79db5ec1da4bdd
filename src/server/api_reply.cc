/*
 * Builds the replies of the API and reads values from a request's query string. Each factory sets
 * the kind together with the one field that belongs to it, so the kind tells which field to read.
 */
#include "server/api_reply.h"

#include <utility>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vt {

ApiReply ApiReply::of_json(Json value) {
  ApiReply r;
  r.kind = Kind::kJson;
  r.json = std::move(value);
  return r;
}

ApiReply ApiReply::of_png(std::vector<std::uint8_t> bytes) {
  ApiReply r;
  r.kind = Kind::kPng;
  r.png = std::move(bytes);
  return r;
}

ApiReply ApiReply::of_error(Error error) {
  ApiReply r;
  r.kind = Kind::kError;
  r.error = std::move(error);
  return r;
}

ApiReply ok_reply() { return ApiReply::of_json(Json{{"ok", true}}); }

namespace {

// "a%20b+c" becomes "a b c". A percent sign without two hex digits after it stays as it is, so
// "%zz" and a final "%4" pass through unchanged.
std::string decode_query_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
               hex_digit_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  // Repaired as a whole at the end, because one character may be spread over several escapes, as
  // in "%C3%A9".
  return to_utf8_lossy(out);
}

}  // namespace

// The first match wins, and the key is compared without decoding. A piece without "=" is skipped,
// while "key=" gives an empty string and not none. Only the first "=" splits, so "b=2=3" gives
// "2=3".
std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (const std::size_t eq = piece.find('='); eq != std::string_view::npos) {
      if (piece.substr(0, eq) == key) return decode_query_text(piece.substr(eq + 1));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

std::string to_lower_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    // The high half of the byte comes first: 47 gives "2f".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

Error settings_write_error(const Error& error) {
  return Error("the settings file could not be written: " + error.full());
}

}  // namespace vt
