#include "render/layout/compose_frame.h"

#include <algorithm>

namespace vt {
namespace {

float clamped(std::uint32_t pixels) {
  return static_cast<float>(std::max<std::uint32_t>(pixels, 16));
}

// A work area of no size (a monitor whose work area could not be read) would leave no room for
// any block; the whole picture stands for it.
WorkArea usable_work_area(const Scene& scene) {
  if (scene.work_area.w > 0 && scene.work_area.h > 0) return scene.work_area;
  return WorkArea{0, 0, static_cast<std::int32_t>(clamped(scene.width)),
                  static_cast<std::int32_t>(clamped(scene.height))};
}

}  // namespace

float reference_scale(const Scene& scene) {
  return render_scale(std::max<std::uint32_t>(scene.width, 16),
                      std::max<std::uint32_t>(scene.height, 16));
}

float work_top(const Scene& scene) {
  return static_cast<float>(usable_work_area(scene).y) / reference_scale(scene);
}

ComposeFrame compose_frame(const Scene& scene) {
  const float s = reference_scale(scene);
  ComposeFrame f;
  f.width = clamped(scene.width) / s;
  f.height = clamped(scene.height) / s;
  const WorkArea work = usable_work_area(scene);
  const float wx = static_cast<float>(work.x) / s;
  const float wy = static_cast<float>(work.y) / s;
  const float ww = static_cast<float>(work.w) / s;
  const float wh = static_cast<float>(work.h) / s;
  // Desktop icons sit in columns at the left of the primary monitor in landscape.
  float margin = 72;
  if (scene.primary && f.height <= f.width) {
    margin = std::max(72.0f, 80.0f * static_cast<float>(scene.icon_columns));
  }
  f.left = margin + wx;
  f.right_margin = 72 + std::max(f.width - (wx + ww), 0.0f);
  f.bottom_inset = std::max(f.height - (wy + wh), 0.0f);
  f.bottom_margin = 64 + f.bottom_inset;
  f.centre_y = wy + wh / 2;
  return f;
}

std::array<float, 5> layers_frame(const ComposeFrame& f) {
  return {f.width, f.height, f.left, f.width - f.right_margin, f.height - f.bottom_inset};
}

std::optional<BlockRect> find_block(const std::vector<BlockRect>& blocks, std::string_view name) {
  for (const auto& b : blocks) {
    if (b.name == name) return b;
  }
  return std::nullopt;
}

void add_block(ComposedLayers& layers, std::string_view name, float x, float y, float width,
               float height) {
  layers.blocks.push_back(BlockRect{std::string(name), x, y, width, height});
}

}  // namespace vt
