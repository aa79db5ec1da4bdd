#include "render/svg/pixel_paint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vt {
namespace {

// A picture that is neither empty nor flat, so that every blend shows.
void fill_pattern(Layer& layer) {
  for (std::size_t i = 0; i < layer.pixels.size(); i += 4) {
    const auto v = static_cast<std::uint8_t>(i * 7 % 200);
    layer.pixels[i] = v;
    layer.pixels[i + 1] = static_cast<std::uint8_t>(v / 2);
    layer.pixels[i + 2] = static_cast<std::uint8_t>(200 - v);
    layer.pixels[i + 3] = 220;
  }
}

TEST(PaintMask, FullCoverageRunsPaintExactlyAsPixelByPixel) {
  // A rectangle that ends inside pixels on all four sides (as any at a scale that is not whole):
  // its inner rows are long runs at full coverage. Painted whole, and painted one column at a
  // time (never a run), every pixel must come out the same.
  const IntRect canvas{0, 0, 80, 7};
  const Mask whole = rect_mask(Box{0.5, 0.25, 77.3, 6.6, false}, canvas);
  ASSERT_TRUE(whole.edge_rows);
  Gradient linear;
  linear.bounding_box_units = false;
  linear.x1 = 0;
  linear.x2 = 80;
  linear.stops = {{0, Colour{0.9f, 0.2f, 0.1f, 0.35f}}, {1, Colour{0.1f, 0.3f, 0.8f, 1}}};
  Gradient radial;
  radial.radial = true;
  radial.bounding_box_units = false;
  radial.cx = 40;
  radial.cy = 3;
  radial.r = 50;
  radial.stops = {{0, Colour{0, 0, 0, 0.1f}}, {1, Colour{0, 0, 0, 0.6f}}};
  struct Case {
    const char* name;
    Shader shader;
    float opacity;
  };
  const Case cases[] = {
      {"opaque colour", Shader{nullptr, Colour{0.2f, 0.6f, 0.4f, 1}, {}}, 1},
      {"translucent colour", Shader{nullptr, Colour{0.2f, 0.6f, 0.4f, 0.45f}, {}}, 1},
      {"linear gradient", Shader{&linear, {}, {}}, 1},
      {"radial gradient", Shader{&radial, {}, {}}, 1},
      {"gradient at an opacity", Shader{&linear, {}, {}}, 0.7f},
  };
  for (const Case& c : cases) {
    Layer runs(canvas), pixels(canvas);
    fill_pattern(runs);
    fill_pattern(pixels);
    paint_mask(runs.surface, whole, c.shader, c.opacity);
    for (int x = whole.box.x0; x < whole.box.x1; ++x) {
      Mask column;
      column.box = IntRect{x, whole.box.y0, x + 1, whole.box.y1};
      for (int y = whole.box.y0; y < whole.box.y1; ++y)
        column.cover.push_back(whole.row(y)[x - whole.box.x0]);
      paint_mask(pixels.surface, column, c.shader, c.opacity);
    }
    EXPECT_TRUE(runs.pixels == pixels.pixels) << c.name;
  }
}

}  // namespace
}  // namespace vt
