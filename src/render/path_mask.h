// Filling a closed outline of lines and cubic curves into an 8-bit coverage mask, anti-aliased,
// with the non-zero rule (FreeType's smooth rasteriser).
#pragma once

#include <cstdint>
#include <vector>

#include "render/image/rgba_image.h"

namespace vt {

// One closed contour: on-curve points and, between them, pairs of cubic control points.
struct MaskPath {
  struct Point {
    float x = 0;
    float y = 0;
    bool control = false;  // the control point of a cubic curve
  };
  std::vector<Point> points;

  void move_to(float x, float y) { points.push_back({x, y, false}); }
  void line_to(float x, float y) { points.push_back({x, y, false}); }
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    points.push_back({c1x, c1y, true});
    points.push_back({c2x, c2y, true});
    points.push_back({x, y, false});
  }
};

// Adds the coverage of the path, shifted by (-origin_x, -origin_y), into the mask (the larger of
// the present and the new coverage). Parts outside the mask are clipped.
void fill_path_mask(GreyImage& mask, const MaskPath& path, std::int32_t origin_x = 0,
                    std::int32_t origin_y = 0);

}  // namespace vt
