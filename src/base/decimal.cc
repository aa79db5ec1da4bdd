/*
 * Both parsers work in three steps: one leading sign is taken off, the rest must be all digits,
 * and from_chars then converts it and checks the range.
 */
#include "base/decimal.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace vt {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
std::optional<T> whole_number(std::string_view text) {
  T value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  return whole_number<std::uint32_t>(text);
}

std::optional<std::int64_t> parse_i64_decimal(std::string_view text) {
  // from_chars takes a "-" but no "+".
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // This refuses a second sign: "+-5" is "-5" by now, which from_chars would accept.
  if (!all_digits(text)) return std::nullopt;
  if (!negative) return whole_number<std::int64_t>(text);
  // The minus goes back on before converting, because the lowest value, -9223372036854775808, has
  // no positive counterpart in 64 bits.
  const std::string signed_text = "-" + std::string(text);
  return whole_number<std::int64_t>(signed_text);
}

}  // namespace vt
