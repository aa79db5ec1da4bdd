// Our rasteriser against librsvg on the corpus of tests/data/svg: every document must match
// with a PSNR of at least 32 dB.
#include "svg_oracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/svg/rasterize_svg.h"

// librsvg keeps its font map and fontconfig's state for the life of the process; under the
// address sanitizer those process-wide caches are not leaks of ours. (The text tests load our
// own font database without any suppression.)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango\nleak:librsvg\nleak:libglib\nleak:libgobject\n";
}

namespace vt {
namespace {

using testing::psnr;
using testing::read_text_file;
using testing::render_with_oracle;
using testing::svg_data;
using testing::write_debug_png;

const FontContext& fonts() {
  static const FontContext ctx = load_font_database(testing::resources_fonts());
  return ctx;
}

struct Case {
  const char* file;
  std::uint32_t width;
  std::uint32_t height;
};

class OracleTest : public ::testing::TestWithParam<Case> {};

TEST_P(OracleTest, MatchesLibrsvg) {
  const Case& c = GetParam();
  const std::string svg = read_text_file(svg_data(c.file));
  ASSERT_FALSE(svg.empty()) << c.file;
  RgbaImage ours(c.width, c.height);
  const Status s = rasterize_svg(svg, ours, fonts());
  ASSERT_TRUE(s) << s.error().full();
  const RgbaImage theirs = render_with_oracle(svg, c.width, c.height);
  const std::string stem = std::string(c.file).substr(0, std::string(c.file).size() - 4);
  write_debug_png(ours, stem + ".ours.png");
  write_debug_png(theirs, stem + ".rsvg.png");
  const double db = psnr(ours, theirs);
  std::printf("PSNR %-28s %6.2f dB\n", c.file, db);
  EXPECT_GE(db, 32.0) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Corpus, OracleTest,
                         ::testing::Values(Case{"layer_background.svg", 1920, 1080},
                                           Case{"layer_scrim.svg", 1920, 1080},
                                           Case{"layer_text.svg", 1920, 1080},
                                           Case{"background_palette3.svg", 2560, 1440},
                                           Case{"gradients_transforms.svg", 900, 700},
                                           Case{"shapes_strokes.svg", 900, 600},
                                           Case{"glows.svg", 800, 500},
                                           Case{"text_families.svg", 1200, 1100},
                                           Case{"text_bangla_fallback.svg", 1000, 520}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           n = n.substr(0, n.size() - 4);
                           for (char& ch : n)
                             if (ch == '.' || ch == '-') ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace vt
