// Fitting texts to measured widths: cuts by characters and wraps that never exceed their width.
#include "render/layout/fit_text.h"

#include <gtest/gtest.h>

#include "layout_fixtures.h"

namespace vt {
namespace {

// Letters 10 px and spaces 15 px wide, except that the probe "n n" claims a 5-px space: the
// word-gap estimate of balanced wrapping then falls short of the real space, as it does for
// some fonts.
class NarrowGapMeasurer final : public TextMeasurer {
 public:
  std::vector<float> measure_widths(std::span<const std::string> texts,
                                    const TextStyle&) const override {
    std::vector<float> out;
    for (const auto& t : texts) {
      float w = 0;
      for (char c : t) w += c == ' ' ? (t == "n n" ? 5.0f : 15.0f) : 10.0f;
      out.push_back(w);
    }
    return out;
  }
  std::vector<RunMetrics> measure_runs(std::span<const std::string> texts,
                                       const TextStyle&) const override {
    return std::vector<RunMetrics>(texts.size());
  }
};

TEST(FitText, WrapsAgainWhenALineComesOutTooWide) {
  const FontContext fonts(FontDatabase::empty(), std::make_shared<NarrowGapMeasurer>());
  const TextStyle style = default_text_style("Inter", 20, 400);
  // Balanced wrapping believes "aaaa aaaa" is 85 wide; it is 95.
  ASSERT_EQ(wrap_balanced(fonts, "aaaa aaaa aaaa aaaa", 90, style).size(), 2u);
  const auto lines = wrap_within_width(fonts, "aaaa aaaa aaaa aaaa", 90, style);
  EXPECT_EQ(lines, (std::vector<std::string>{"aaaa", "aaaa", "aaaa", "aaaa"}));
  // A single word wider than the width stays on its own line.
  EXPECT_EQ(wrap_within_width(fonts, "aaaaaaaaaaaa", 90, style),
            (std::vector<std::string>{"aaaaaaaaaaaa"}));
}

TEST(FitText, CutsToTheRoom) {
  const FontContext fonts = test::stub_fonts();
  const TextStyle style = default_text_style("Inter", 20, 400);  // 10 px a character
  EXPECT_EQ(fit_text_to_width(fonts, "abcdef", style, 60), "abcdef");
  EXPECT_EQ(fit_text_to_width(fonts, "abcdef", style, 45), "abc\u2026");
  EXPECT_EQ(fit_text_to_width(fonts, "abcdef", style, 5), "\u2026");
  EXPECT_EQ(fit_text_to_width(nullptr, "abcdef", style, 5), "abcdef");
}

}  // namespace
}  // namespace vt
