#include "render/scene.h"

namespace vt {

// Every member is a value, so the copy is whole and shares nothing.
Scene clone_scene(const Scene& scene) { return scene; }

}  // namespace vt
