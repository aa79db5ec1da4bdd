#include "render/image/rgba_image.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vt {
namespace {

TEST(RgbaImage, NewPicturesAreTransparentEvenOnReusedMemory) {
  // Sizes cleared on one thread and in several bands; the heap is first dirtied with pictures of
  // the same sizes, so a clearing that missed a band would show their bytes.
  for (const auto& [w, h] : {std::pair{7u, 3u}, std::pair{3000u, 2000u}, std::pair{3001u, 1999u}}) {
    {
      RgbaImage dirty = RgbaImage::uninitialised(w, h);
      std::fill(dirty.pixels.begin(), dirty.pixels.end(), std::uint8_t{0xAB});
    }
    const RgbaImage fresh(w, h);
    ASSERT_EQ(fresh.pixels.size(), std::size_t{w} * h * 4);
    EXPECT_TRUE(std::all_of(fresh.pixels.begin(), fresh.pixels.end(),
                            [](std::uint8_t b) { return b == 0; }))
        << w << "x" << h;
  }
}

}  // namespace
}  // namespace vt
