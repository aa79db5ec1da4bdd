#include "apply/background_ids.h"

namespace vt {

bool is_generated_background_id(std::string_view id) {
  return id.starts_with(kGeneratedBackgroundPrefix);
}

std::optional<std::uint32_t> generated_palette(std::string_view id) {
  if (!is_generated_background_id(id)) return std::nullopt;
  std::string_view rest = id.substr(kGeneratedBackgroundPrefix.size());
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked per digit, so a long run of digits cannot wrap around.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace vt
