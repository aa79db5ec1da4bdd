#include "main/command_args.h"

#include <algorithm>
#include <charconv>

namespace vt {

bool has_arg(Args args, std::string_view word) {
  return std::find(args.begin(), args.end(), word) != args.end();
}

std::optional<std::string_view> option_value(Args args, std::string_view option) {
  const auto it = std::find(args.begin(), args.end(), option);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return std::string_view(*(it + 1));
}

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<PictureSize> parse_picture_size(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = parse_u32_decimal(text.substr(0, x));
  const auto h = parse_u32_decimal(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return PictureSize{*w, *h};
}

}  // namespace vt
