// GNOME's background: it draws its own over the root window, so the picture of the whole screen
// is also given to it through GSettings, spanned over the monitors. The user's own background
// settings are kept in the folder before the first change and put back once no monitor has a
// picture of the program any more (a restore to the user's own wallpapers).
#pragma once

#include <filesystem>

#include "base/error.h"
#include "render/image/rgba_image.h"

namespace vt {

inline constexpr const char* kGnomeBackgroundSchema = "org.gnome.desktop.background";
// The user's own values of the keys below, as a JSON object, in the local folder.
inline constexpr const char* kGnomeOriginalFile = "gnome-background-original.json";

// Writes the picture as "gnome-background-{unix ms}.png" in the folder (removing the earlier
// ones: GNOME reloads a picture only when its address changes) and sets "picture-uri",
// "picture-uri-dark" (where the schema has it) and "picture-options" "spanned".
Status set_gnome_background(const std::filesystem::path& folder, const RgbaImage& picture);

// Puts the kept values back and removes them and the pictures; false when none were kept.
Result<bool> restore_gnome_background(const std::filesystem::path& folder);

}  // namespace vt
