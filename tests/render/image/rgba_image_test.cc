#include "render/image/rgba_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "render/image/pixel_bytes.h"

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

// The process's mapped size in bytes, from /proc/self/statm (0 where there is none).
std::uint64_t mapped_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * 4096;
}

TEST(PixelBytes, LargeStoresAreWholeAlignedAndGiveTheirMappingBack) {
  using Bytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Below, at and past the size from which a store is mapped on its own, and sizes that are not
  // whole big pages, so the rounding of the mapping is used at both ends.
  for (const std::size_t size : {4 * kMiB - 1, 4 * kMiB, 4 * kMiB + 1, 9 * kMiB + 4093}) {
    Bytes bytes(size);
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0x5A});
    EXPECT_EQ(bytes.front(), 0x5A);
    EXPECT_EQ(bytes.back(), 0x5A);
#if defined(__linux__)
    if (size >= 4 * kMiB) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % (2 * kMiB), 0u) << size;
    }
#endif
    // Growing moves the bytes into a larger store.
    bytes.resize(size + 3 * kMiB, 0x11);
    EXPECT_EQ(bytes[size - 1], 0x5A);
    EXPECT_EQ(bytes[size], 0x11);
    EXPECT_EQ(bytes.back(), 0x11);
  }
  const std::uint64_t before = mapped_bytes();
  if (before == 0) GTEST_SKIP() << "no /proc/self/statm";
  // A store that was not given back whole would leave its mapping: 100 of them, 6 GB.
  for (int i = 0; i < 100; ++i) {
    void* p = allocate_pixel_bytes(64 * kMiB + 12345);
    static_cast<std::uint8_t*>(p)[64 * kMiB + 12344] = 1;
    free_pixel_bytes(p, 64 * kMiB + 12345);
  }
  EXPECT_LT(mapped_bytes(), before + 70 * kMiB);
}

}  // namespace
}  // namespace vt
