/*
 * Tells generated backgrounds from photos by the id's prefix alone and reads the number behind it,
 * so "gen:3" yields palette 3.
 */
#include "apply/background_ids.h"

#include "base/decimal.h"

namespace vt {

bool is_generated_background_id(std::string_view id) {
  return id.starts_with(kGeneratedBackgroundPrefix);
}

std::optional<std::uint32_t> generated_palette(std::string_view id) {
  if (!is_generated_background_id(id)) return std::nullopt;
  std::string_view rest = id.substr(kGeneratedBackgroundPrefix.size());
  return parse_u32_decimal(rest);
}

}  // namespace vt
