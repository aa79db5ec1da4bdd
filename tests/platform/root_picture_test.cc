/*
 * Checks how a monitor's picture is laid into the one image for the whole screen, using tiny
 * pictures in which only the columns differ. Comparing the top row of the result with a list of
 * colours therefore shows which part was kept and where it landed.
 */
#include "platform/x11/root_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Colour = std::array<std::uint8_t, 3>;

// A picture whose column x has the colour columns[x].
vt::RgbaImage columns_picture(const std::vector<Colour>& columns, std::uint32_t height) {
  vt::RgbaImage image(static_cast<std::uint32_t>(columns.size()), height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // A pixel takes four bytes, so column x begins x * 4 bytes into its row.
      std::uint8_t* p = image.row(y) + x * 4;
      p[0] = columns[x][0];
      p[1] = columns[x][1];
      p[2] = columns[x][2];
      p[3] = 255;
    }
  }
  return image;
}

// Also checks that each pixel read is opaque, the black ones included.
std::vector<Colour> top_row(const vt::RgbaImage& image) {
  std::vector<Colour> row;
  for (std::uint32_t x = 0; x < image.width; ++x) {
    const std::uint8_t* p = image.row(0) + x * 4;
    EXPECT_EQ(p[3], 255);
    row.push_back({p[0], p[1], p[2]});
  }
  return row;
}

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kA{10, 0, 0}, kB{0, 20, 0}, kC{0, 0, 30}, kD{40, 40, 0};

TEST(RootPicture, EachPictureCoversItsMonitorAroundItsCentreAndIsClippedToTheScreen) {
  const vt::RgbaImage wide = columns_picture({kA, kB, kC, kD}, 2);
  const vt::RgbaImage exact = columns_picture({kA, kB}, 2);
  struct Row {
    const char* name;
    std::uint32_t screen_width;
    vt::Rect monitor;
    const vt::RgbaImage* picture;
    std::vector<Colour> expected;
  };
  // A monitor is given as left, top, right, bottom. In the first case one of four columns falls
  // off each side. In the third the monitor starts at -1, so kA lies outside the screen and kB
  // lands in column 0.
  const Row rows[] = {
      {"a wider picture loses its sides", 2, {0, 0, 2, 2}, &wide, {kB, kC}},
      {"a monitor's own size is copied as it is",
       4,
       {2, 0, 4, 2},
       &exact,
       {kBlack, kBlack, kA, kB}},
      {"a monitor partly left of the screen", 2, {-1, 0, 1, 2}, &exact, {kB, kBlack}},
      {"a monitor without a picture stays black", 2, {0, 0, 2, 2}, nullptr, {kBlack, kBlack}},
  };
  for (const Row& row : rows) {
    auto root = vt::compose_root_picture(row.screen_width, 2, {{row.monitor, row.picture}});
    ASSERT_TRUE(root.has_value()) << row.name;
    EXPECT_EQ(top_row(*root), row.expected) << row.name;
  }
}

}  // namespace
