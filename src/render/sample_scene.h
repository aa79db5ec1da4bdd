// A complete scene with fixed, typical values, for pictures drawn without the user's data (the
// command-line test render and the diagnostics).
#pragma once

#include <cstdint>

#include "model/enum_types.h"
#include "render/scene.h"

namespace vt {

// Generated background palette 1, no content, 26 November 2026, the colour group of templates
// A to C whatever the template.
Scene sample_scene(std::uint32_t width, std::uint32_t height, Template tpl);

}  // namespace vt
