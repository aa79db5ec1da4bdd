// The current user's registry values as text: the helpers every shell entry, policy check,
// screen-saver step and migration step reads and writes through. They never fail loudly: a
// value that cannot be read is none, a failed write is false, a failed deletion is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vt {

// The read buffer: 2048 bytes, 1024 UTF-16 units with the terminating NUL.
inline constexpr std::uint32_t kRegistryValueBytes = 2048;

// A string value (without its NUL) or a double word as unsigned decimal text; the empty name
// is the key's default value. None when absent, of another type, too long, or unreadable.
std::optional<std::string> registry_get_value(Registry& registry, std::string_view subkey,
                                              std::string_view name);
// A string value, the key made when needed; true on success.
bool registry_set_string(Registry& registry, std::string_view subkey, std::string_view name,
                         std::string_view text);
void registry_delete_value(Registry& registry, std::string_view subkey, std::string_view name);
// The key with everything below it.
void registry_delete_tree(Registry& registry, std::string_view subkey);

}  // namespace vt
