/*
 * Looks up words and option values in the argument list by exact match, and splits a picture size
 * into its two numbers.
 */
#include "main/command_args.h"

#include <algorithm>

namespace vt {

bool has_arg(Args args, std::string_view word) {
  return std::find(args.begin(), args.end(), word) != args.end();
}

std::optional<std::string_view> option_value(Args args, std::string_view option) {
  const auto it = std::find(args.begin(), args.end(), option);
  // The order of the tests matters: stepping past the end iterator would be invalid.
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return std::string_view(*(it + 1));
}

std::optional<PictureSize> parse_picture_size(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = parse_u32_decimal(text.substr(0, x));
  // Later "x" characters stay in the height text, so "1920x1080x2" is refused.
  const auto h = parse_u32_decimal(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return PictureSize{*w, *h};
}

}  // namespace vt
