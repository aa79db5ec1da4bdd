// The passes computed on the pixels of the working buffer rather than drawn as SVG: soft drop
// shadows, frosted-glass panels and film grain. Each touches only the region it affects, and the
// blurs run on down-scaled copies.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "render/compose.h"
#include "render/image/rgba_image.h"
#include "render/path_mask.h"

namespace vt {

// A rectangle with corners of radius min(r, w/2, h/2), each one cubic curve; none when the
// rectangle has no area.
std::optional<MaskPath> rounded_rect_path(float x, float y, float width, float height,
                                          float radius);

// A width x height mask of the shape given in reference pixels at scale s; none when the shape
// has no area.
std::optional<GreyImage> rasterize_shape_mask(std::uint32_t width, std::uint32_t height, float x,
                                              float y, float shape_width, float shape_height,
                                              float radius, float s);

// A shape's mask over the part of the picture its outline reaches, whose top left pixel is
// (x, y) of the picture.
struct ShapeMask {
  GreyImage mask;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};
// rasterize_shape_mask without the rest of the picture: the same coverage in a mask the size of
// the shape (empty when the shape lies outside the picture); none when the shape has no area.
std::optional<ShapeMask> rasterize_shape_region(std::uint32_t width, std::uint32_t height, float x,
                                                float y, float shape_width, float shape_height,
                                                float radius, float s);

// How a shadow of blur sigma is computed: on a grid down-sampled by `factor` (1..8), blurred at
// `grid_sigma` (0 when the grid is used unblurred).
struct ShadowGrid {
  int factor = 1;
  float grid_sigma = 0;

  friend bool operator==(const ShadowGrid&, const ShadowGrid&) = default;
};
ShadowGrid shadow_grid(float sigma);

// Darkens the buffer with the mask's shadow: blurred at sigma pixels, moved down by dy pixels,
// opacity limited to 1. A mask of another size than the buffer is ignored.
void draw_alpha_shadow(RgbaImage& buffer, const GreyImage& mask, float dy, float sigma,
                       float opacity);
// The same with a mask that covers only the part of the picture whose top left pixel is
// (mask_x, mask_y); the picture outside it counts as uncovered. A mask reaching past the picture
// is ignored.
void draw_alpha_shadow_at(RgbaImage& buffer, const GreyImage& mask, std::uint32_t mask_x,
                          std::uint32_t mask_y, float dy, float sigma, float opacity);

// Replaces the panel's rounded rectangle (reference pixels at scale s) with a blurred and
// re-saturated copy of what lies behind it.
void frost_panel(RgbaImage& buffer, const GlassPanel& panel, float s);

// Film grain over an opaque picture: kGrainDarken or kGrainLighten; kGrainNone does nothing.
void apply_grain(RgbaImage& buffer, std::uint8_t mode);

inline constexpr std::uint32_t kGrainTileSide = 256;

// 256 x 256 high-passed noise values in 0..1, row-major.
std::vector<float> build_grain_tile();

// The tile of this process, built once on first use (safe when renders start together).
const std::vector<float>& grain_tile();

}  // namespace vt
