// One scene to one finished picture: the fixed order of the SVG layers and the pixel passes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "render/compose.h"
#include "render/rendered_image.h"
#include "render/scene.h"
#include "render/scrim.h"

namespace vt {

// Pictures are at least this many pixels in each direction.
inline constexpr std::uint32_t kMinPictureSide = 16;

// One line of the render profile: the milliseconds right-aligned in six columns, " ms", two
// blanks, the stage name and a line feed.
std::string profile_line(std::int64_t ms, std::string_view stage);

// The scrim kind of a scene: 5 for posters and photo-only content, 4 for quote-only content,
// else by template (A 0 in landscape and 1 in portrait, B 2, C 3).
ScrimKind scrim_kind(const Scene& scene);

// The scene as render_wallpaper draws it: the size raised to the minimum, the accent and the look
// colours checked (an accent that is no hex colour becomes the default), and a template D scene
// that cannot be a poster turned into template A with the white colour group.
Scene prepare_scene(const Scene& scene);

// Renders the scene at its size (at least 16 x 16). Errors: "bad size {}x{}" when the picture
// cannot be held, "svg: {}" when a layer does not parse. A photo that cannot be loaded is logged
// and replaced by generated colours. With VT_PROFILE set, writes the cumulative time of each
// stage to standard error. Reentrant: renders may run on several threads with one FontContext.
Result<RenderedImage> render_wallpaper(const Scene& scene, const FontContext& fonts);

// render_wallpaper with another composition in place of compose_scene (tests of the layer order
// and the pixel passes).
using ComposeFunction = std::function<ComposedLayers(const Scene&, const Scrim&)>;
Result<RenderedImage> render_wallpaper_with(const Scene& scene, const FontContext& fonts,
                                            const ComposeFunction& compose);

}  // namespace vt
