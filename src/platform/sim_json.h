// The JSON forms the simulated desktop shares between its state file and its journal.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/desktop_wallpaper.h"
#include "platform/registry.h"

namespace vt {

using Json = nlohmann::ordered_json;

// {"left", "top", "right", "bottom"}.
Json rect_json(const Rect& r);
// {"type": "string" | "dword" | "other", "data": ...}.
Json reg_value_json(const RegValue& value);

}  // namespace vt
