#include "render/svg/outline_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vt {
namespace {

// The coverage of pixel (x, y) by the rectangle, computed the plain way.
std::uint8_t expected_cover(const Box& r, int x, int y) {
  auto frac = [](double lo, double hi, int p) {
    return std::clamp(std::min(hi, p + 1.0) - std::max(lo, static_cast<double>(p)), 0.0, 1.0);
  };
  return static_cast<std::uint8_t>(std::lround(frac(r.x0, r.x1, x) * frac(r.y0, r.y1, y) * 255));
}

TEST(RectMask, EveryRowMatchesThePlainCoverageOfItsPixels) {
  struct Case {
    Box rect;
    IntRect clip;
  };
  const IntRect canvas{0, 0, 40, 30};
  const Case cases[] = {
      {Box{0, 0, 33.25, 30, false}, canvas},         // a canvas rectangle at a non-whole scale
      {Box{1.5, 2.25, 20.75, 17.6, false}, canvas},  // fractional on all four edges
      {Box{3.2, 4.3, 9.9, 4.9, false}, canvas},      // a single row
      {Box{3.2, 4.3, 9.9, 5.1, false}, canvas},      // two rows, both partial
      {Box{-5.5, -3.7, 50.2, 12.5, false}, canvas},  // clipped at the top and both sides
      {Box{2.5, 0.5, 7.5, 29.5, false}, IntRect{0, 10, 40, 20}},  // clipped inside its height
      {Box{0, 2.5, 40, 27.5, false}, canvas},                     // whole columns, fractional rows
  };
  for (const Case& c : cases) {
    const Mask m = rect_mask(c.rect, c.clip);
    ASSERT_FALSE(m.empty());
    ASSERT_FALSE(m.solid);
    for (int y = m.box.y0; y < m.box.y1; ++y) {
      const std::uint8_t* row = m.row(y);
      for (int x = m.box.x0; x < m.box.x1; ++x) {
        ASSERT_EQ(row[x - m.box.x0], expected_cover(c.rect, x, y))
            << "rect " << c.rect.x0 << "," << c.rect.y0 << " " << c.rect.x1 << "," << c.rect.y1
            << " at " << x << "," << y;
      }
    }
  }
  // Whole-pixel edges need no coverage bytes at all.
  EXPECT_TRUE(rect_mask(Box{2, 3, 12, 13, false}, canvas).solid);
}

}  // namespace
}  // namespace vt
