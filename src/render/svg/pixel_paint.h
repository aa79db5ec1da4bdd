// Painting coverage masks onto premultiplied RGBA8 pixels with solid colours and gradients,
// source-over, and compositing one layer onto another. Large areas are painted in row bands on
// several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "render/image/pixel_bytes.h"
#include "render/svg/outline_raster.h"
#include "render/svg/svg_geometry.h"
#include "render/svg/svg_values.h"

namespace vt {

// Premultiplied RGBA8 pixels standing for the device rectangle `box`.
struct Surface {
  std::uint8_t* data = nullptr;
  std::size_t stride = 0;
  IntRect box;

  std::uint8_t* row(int y) const { return data + static_cast<std::size_t>(y - box.y0) * stride; }
  std::uint8_t* at(int x, int y) const { return row(y) + static_cast<std::size_t>(x - box.x0) * 4; }
};

// A surface with its own zeroed pixels.
struct Layer {
  PixelBytes pixels;
  Surface surface;

  explicit Layer(const IntRect& box);
};

struct GradientStop {
  double offset = 0;
  Colour colour;  // stop-opacity folded into the alpha
};

struct Gradient {
  bool radial = false;
  bool bounding_box_units = true;  // objectBoundingBox, the default
  Affine transform;                // gradientTransform
  double x1 = 0, y1 = 0, x2 = 1, y2 = 0;
  double cx = 0.5, cy = 0.5, r = 0.5;
  std::vector<GradientStop> stops;
};

// What fills a mask: one colour, or a gradient whose user space maps to device pixels by
// `to_device` (already including any bounding-box units).
struct Shader {
  const Gradient* gradient = nullptr;
  Colour colour;
  Affine to_device;
};

// Paints the mask (clipped to the surface) with the shader at the opacity.
void paint_mask(const Surface& target, const Mask& mask, const Shader& shader, float opacity);

struct PaintJob {
  Mask mask;
  Shader shader;
  float opacity = 1;
};

// Paints the jobs in order, band by band, so that a run of full-canvas fills passes over the
// pixels once instead of once per fill.
void paint_masks(const Surface& target, std::span<const PaintJob> jobs);

// Draws src over dst where they overlap, scaled by the opacity.
void composite_over(const Surface& dst, const Surface& src, float opacity);

// Calls fn(y0, y1) over row bands of [y0, y1), on several threads when the area is large.
void for_row_bands(int y0, int y1, std::size_t pixels_per_row,
                   const std::function<void(int, int)>& fn);

// While one with `alone` set lives on a thread, for_row_bands calls fn once on that thread and
// documents are drawn in one pass: the caller already runs on one of several bands of the pool,
// and splitting its work again would only add hand-offs. One with `alone` unset lifts that for
// work every band waits for.
class RowBandsAlone {
 public:
  explicit RowBandsAlone(bool alone);
  ~RowBandsAlone();
  RowBandsAlone(const RowBandsAlone&) = delete;
  RowBandsAlone& operator=(const RowBandsAlone&) = delete;

 private:
  bool saved_;
};

// Whether the calling thread is inside a RowBandsAlone with `alone` set.
bool row_bands_alone();

}  // namespace vt
