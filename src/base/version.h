// The program's version, as the settings page and the update check see it.
#pragma once

#include <string_view>

namespace vt {

inline constexpr std::string_view kProgramVersion = "0.3.0";

}  // namespace vt
