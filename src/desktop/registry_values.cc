/*
 * Wraps the registry calls so that callers work in UTF-8 text and plain results. Keys, names and
 * strings are converted to UTF-16 on the way in, and strings converted back on the way out.
 */
#include "desktop/registry_values.h"

#include <variant>

#include "base/utf16.h"

namespace vt {

std::optional<std::string> registry_get_value(Registry& registry, std::string_view subkey,
                                              std::string_view name) {
  // The flags admit only strings and double words, and the last argument caps the size read.
  const auto value = registry.RegGetValueW(to_utf16(subkey), to_utf16(name),
                                           kRrfRtRegSz | kRrfRtRegDword, kRegistryValueBytes);
  if (!value) return std::nullopt;
  if (const auto* text = std::get_if<std::u16string>(&*value)) return from_utf16(*text);
  // A double word 1 reads as "1", so callers can compare either type as text.
  if (const auto* number = std::get_if<std::uint32_t>(&*value)) return std::to_string(*number);
  return std::nullopt;
}

bool registry_set_string(Registry& registry, std::string_view subkey, std::string_view name,
                         std::string_view text) {
  return registry.RegSetKeyValueW(to_utf16(subkey), to_utf16(name), RegValue(to_utf16(text)))
      .has_value();
}

void registry_delete_value(Registry& registry, std::string_view subkey, std::string_view name) {
  (void)registry.RegDeleteKeyValueW(to_utf16(subkey), to_utf16(name));
}

void registry_delete_tree(Registry& registry, std::string_view subkey) {
  (void)registry.RegDeleteTreeW(to_utf16(subkey));
}

}  // namespace vt
