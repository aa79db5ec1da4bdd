// A saver window's painting as a PNG file: the simulated display's way to show what the saver
// drew.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/saver_display.h"

namespace vt {

// The picture stretched over width x height (triangle filter) and saved; a failure is logged.
void write_saver_picture(const std::filesystem::path& file, const SaverPicture& picture,
                         std::uint32_t width, std::uint32_t height);

}  // namespace vt
