// Reading the command line: whole arguments compared exactly, the value of an option being the
// argument right after its first occurrence.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/decimal.h"

namespace vt {

using Args = std::span<const std::string>;

// Some argument, the program path included, equals the word.
bool has_arg(Args args, std::string_view word);

// The argument after the first one equal to the option, as it stands; none when the option is
// absent or is the last argument.
std::optional<std::string_view> option_value(Args args, std::string_view option);

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// "{width}x{height}", split at the first "x"; none unless both parts are such numbers.
std::optional<PictureSize> parse_picture_size(std::string_view text);

}  // namespace vt
