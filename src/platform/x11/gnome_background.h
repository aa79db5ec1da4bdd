// GNOME's background: it draws its own over the root window, so the picture of the whole screen
// is also given to it through GSettings, spanned over the monitors.
#pragma once

#include <filesystem>

#include "base/error.h"
#include "render/image/rgba_image.h"

namespace vt {

inline constexpr const char* kGnomeBackgroundSchema = "org.gnome.desktop.background";

// Writes the picture as "gnome-background-{unix ms}.png" in the folder (removing the earlier
// ones: GNOME reloads a picture only when its address changes) and sets "picture-uri",
// "picture-uri-dark" (where the schema has it) and "picture-options" "spanned".
Status set_gnome_background(const std::filesystem::path& folder, const RgbaImage& picture);

}  // namespace vt
