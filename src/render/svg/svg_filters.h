// The filter effects our documents use: Gaussian blur, turbulence (the SVG 1.1 reference noise)
// and colour matrices, worked on premultiplied RGBA8 buffers in linearRGB or sRGB.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/svg/pixel_paint.h"
#include "render/svg/svg_geometry.h"

namespace vt {

struct FilterPrimitive {
  enum class Kind : std::uint8_t { Blur, Turbulence, ColourMatrix };
  Kind kind = Kind::Blur;
  std::string in;      // "" = the previous result (SourceGraphic for the first)
  std::string result;  // "" = unnamed
  bool linear_rgb = true;
  // Blur.
  double sigma_x = 0, sigma_y = 0;
  // Turbulence.
  bool fractal_noise = false;
  double base_x = 0, base_y = 0;
  int octaves = 1;
  double seed = 0;
  bool stitch = false;
  // Colour matrix: four rows of five.
  std::array<double, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
};

struct Filter {
  bool bounding_box_units = true;  // filterUnits
  double x = -0.1, y = -0.1, width = 1.2, height = 1.2;
  std::vector<FilterPrimitive> primitives;

  // The filter region in user space for an element of box `bbox`; empty when it is given in
  // bounding-box units and the element has no box.
  Box region(const Box& bbox) const;
};

// The element drawn through the filter, on a layer over the filter region cut to `limit`; null
// when it draws nothing. draw_source is as for apply_filter.
std::shared_ptr<Layer> filter_layer(const IntRect& limit, const Filter& filter, const Box& bbox,
                                    const Affine& ctm,
                                    const std::function<void(const Surface&)>& draw_source);

// Draws the element through the filter onto target: draw_source paints the element itself (no
// opacity) into the surface it is given when a primitive needs it; the result is composited with
// the opacity. `bbox` is the element's box in its user space, `ctm` its user space to device.
void apply_filter(const Surface& target, const Filter& filter, const Box& bbox, const Affine& ctm,
                  float opacity, const std::function<void(const Surface&)>& draw_source);

}  // namespace vt
