// The bottom of every picture: a photo cropped to cover the monitor, or a generated background
// written as SVG; the luminance of five regions of it, and the contrast table of grey posters.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/error.h"
#include "render/image/rgba_image.h"

namespace vt {

// Mean luminances 0..1 of five regions of the background.
struct RegionLuminances {
  float whole = 0;
  float lower_left = 0;
  float right_column = 0;
  float bottom_band = 0;
  float centre = 0;

  friend bool operator==(const RegionLuminances&, const RegionLuminances&) = default;
};

// Without a photo: the generated backgrounds are dark, and a poster paints its own.
inline constexpr RegionLuminances kDefaultLuminances{0.16f, 0.12f, 0.30f, 0.14f, 0.16f};

// A `defs` element and five full-canvas rectangles for layer 1; palette is taken modulo 4.
std::string write_generated_background(float width, float height, std::uint32_t palette);

// Mean luminance of the region (fractions left, top, right, bottom) of an RGBA8 picture,
// sampled on a grid of about 200 steps along the longer side; 0 for an empty region.
float region_luminance(std::span<const std::uint8_t> rgba, std::uint32_t width,
                       std::uint32_t height, float left, float top, float right, float bottom);

RegionLuminances region_luminances(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                   std::uint32_t height);

// Contrast raised by 8 % around mid-grey, then brightness halved.
std::array<std::uint8_t, 256> build_contrast_lut();

// The part of an image that a cover scale to the target keeps: horizontally at the anchor
// (0 left .. 1 right), vertically centred.
struct CoverCrop {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const CoverCrop&, const CoverCrop&) = default;
};
CoverCrop cover_crop(std::uint32_t image_width, std::uint32_t image_height,
                     std::uint32_t target_width, std::uint32_t target_height, float anchor_x);

// The photo decoded by its extension (premultiplied), cover-cropped at the anchor and scaled to
// exactly width x height: enlarged linearly, reduced with Catmull-Rom. A file that cannot be
// opened is the error "open {path}" caused by the system's error; a decode failure is the image
// library's.
Result<RgbaImage> load_photo_background(const std::filesystem::path& path, std::uint32_t width,
                                        std::uint32_t height, float anchor_x);

// Starts making load_photo_background(path, width, height, anchor_x) on a thread of its own, so
// the photo decodes while the caller loads fonts and builds its scene; the next
// load_photo_background asking exactly this takes the result. A process limited to one CPU
// does nothing here.
void prefetch_photo_background(const std::filesystem::path& path, std::uint32_t width,
                               std::uint32_t height, float anchor_x);

// The cover crop of a decoded image at the anchor, scaled to exactly width x height.
Result<RgbaImage> fit_cover(const RgbaImage& image, std::uint32_t width, std::uint32_t height,
                            float anchor_x);

}  // namespace vt
