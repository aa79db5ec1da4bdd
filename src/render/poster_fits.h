// Whether a template D scene can be drawn as a poster at all.
#pragma once

#include "render/scene.h"

namespace vt {

// Calendar content always fits and photo-only content never does; otherwise the quote, its
// asterisks removed, must hold something and at most 70 characters.
bool poster_fits(const Scene& scene);

}  // namespace vt
