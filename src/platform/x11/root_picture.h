// The one picture an X11 desktop shows behind every monitor: each monitor's picture placed at
// its rectangle, drawn the way Fill draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/error.h"
#include "platform/desktop_wallpaper.h"
#include "render/image/rgba_image.h"

namespace vt {

struct PlacedPicture {
  Rect monitor;                        // in root coordinates
  const RgbaImage* picture = nullptr;  // none: the monitor stays black
};

// A width x height opaque picture: every picture scaled to cover its monitor, centred, the
// overflow cut off, and clipped to the screen; where no picture lies the screen is black.
// A picture of its monitor's size is copied as it is, pixel for pixel.
Result<RgbaImage> compose_root_picture(std::uint32_t width, std::uint32_t height,
                                       const std::vector<PlacedPicture>& pictures);

}  // namespace vt
