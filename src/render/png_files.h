// A finished picture leaves the renderer as a PNG file (written beside the target and moved over
// it, since the desktop may read the file at any moment) or as PNG bytes for a preview.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/error.h"
#include "render/rendered_image.h"

namespace vt {

// The temporary file a save writes first: the target with the extension "png.tmp".
std::filesystem::path png_temporary_path(const std::filesystem::path& target);

// Creates the target's folders, writes the temporary file and renames it over the target. A
// failed save leaves no temporary file behind. Errors carry the system's or the encoder's
// message without context of their own.
Status save_png(const RenderedImage& image, const std::filesystem::path& target);

// The wanted width by the proportional height (at least 1), reduced with the triangle filter;
// never enlarged.
struct PreviewSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const PreviewSize&, const PreviewSize&) = default;
};
PreviewSize preview_size(std::uint32_t width, std::uint32_t height, std::uint32_t wanted_width);

Result<std::vector<std::uint8_t>> encode_preview_png(const RenderedImage& image,
                                                     std::uint32_t wanted_width);

}  // namespace vt
