// The geometry of one composition in reference pixels: canvas, margins and the work area.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "render/compose.h"
#include "render/scene.h"

namespace vt {

struct ComposeFrame {
  float width = 0;   // reference canvas W
  float height = 0;  // reference canvas H
  float left = 0;    // left content edge
  float right_margin = 0;
  float bottom_margin = 0;
  float bottom_inset = 0;
  float centre_y = 0;
};

// s = width / 1080 for a portrait picture, else min(width / 1920, height / 1080); sizes below 16
// pixels count as 16, as the renderer draws them.
float reference_scale(const Scene& scene);
// The work area's top edge in reference pixels.
float work_top(const Scene& scene);
ComposeFrame compose_frame(const Scene& scene);
// The five numbers of ComposedLayers::frame: W, H, left, right content edge, work bottom edge.
std::array<float, 5> layers_frame(const ComposeFrame& frame);

inline bool is_portrait(const ComposeFrame& frame) { return frame.height > frame.width; }

std::optional<BlockRect> find_block(const std::vector<BlockRect>& blocks, std::string_view name);
void add_block(ComposedLayers& layers, std::string_view name, float x, float y, float width,
               float height);

}  // namespace vt
