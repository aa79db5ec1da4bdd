// The settings page's pictures are drawn from the wallpaper's own sign, so they cannot drift.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "render/layout/mark.h"

namespace vt {
namespace {

// A file that cannot be opened reads as an empty string, so a missing picture shows up as a failed
// check and not as an exception. Binary mode keeps the PNG bytes as they are.
std::string web_file(const std::string& name) {
  std::ifstream in(std::string(VT_TEST_DATA_DIR) + "/../../src/web/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WebArt, SignAndLockupDrawTheMadeWithSignInCream) {
  std::string shapes;
  write_mark_shapes(shapes, "#F5EEE6");
  for (const char* name : {"mark.svg", "lockup.svg"}) {
    const std::string svg = web_file(name);
    EXPECT_NE(svg.find(shapes), std::string::npos) << name << " (run tools/web_art again)";
    EXPECT_NE(svg.find("<title>Vistane</title>"), std::string::npos) << name;
  }
  EXPECT_NE(web_file("mark.svg").find("viewBox=\"0 0 64 64\""), std::string::npos);
}

TEST(WebArt, IconIs128SquareRgba) {
  const std::string png = web_file("icon.png");
  // The checks below read up to index 25, so a missing or cut-off icon has to stop the test here,
  // before any index runs past the end.
  ASSERT_GT(png.size(), 26u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // PNG stores its numbers with the high byte first. The casts matter where char is signed: 128 is
  // stored as 00 00 00 80, and 80 would otherwise widen to -128.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 128u);
  EXPECT_EQ(be32(20), 128u);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 6);  // RGBA
}

}  // namespace
}  // namespace vt
