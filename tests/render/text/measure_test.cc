// The measuring rules: cache keys, one probe per batch, cached misses, balanced wrapping and
// character truncation, over a stub measurer where widths must be exact.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "render/text/font_context.h"

namespace vt {
namespace {

// Widths from a table (else 10 per byte); counts its calls and the texts it was asked for.
class StubMeasurer : public TextMeasurer {
 public:
  std::map<std::string, float> widths;
  mutable std::atomic<int> calls{0};
  mutable std::vector<std::string> asked;

  std::vector<float> measure_widths(std::span<const std::string> texts,
                                    const TextStyle&) const override {
    ++calls;
    std::vector<float> out;
    for (const std::string& t : texts) {
      asked.push_back(t);
      const auto it = widths.find(t);
      out.push_back(it != widths.end() ? it->second : 10.0f * static_cast<float>(t.size()));
    }
    return out;
  }
  std::vector<RunMetrics> measure_runs(std::span<const std::string> texts,
                                       const TextStyle& style) const override {
    ++calls;
    std::vector<RunMetrics> out;
    for (const std::string& t : texts)
      out.push_back({static_cast<float>(t.size()) / 10, style.size / 100, 0.2f});
    return out;
  }
};

struct Stubbed {
  std::shared_ptr<StubMeasurer> stub = std::make_shared<StubMeasurer>();
  FontContext fonts{FontDatabase::empty(), stub};
};

TEST(TextKey, FormatsEveryPartOfTheStyle) {
  EXPECT_EQ(text_key(default_text_style("Inter", 24, 600), "Hello"), "Inter/24/600/false/0|Hello");
  TextStyle s = default_text_style("IBM Plex Mono Medium, IBM Plex Mono, Inter", 84.5f, 500);
  s.italic = true;
  s.letter_spacing = -0.006f;
  EXPECT_EQ(text_key(s, "a|b"),
            "IBM Plex Mono Medium, IBM Plex Mono, Inter/84.5/500/true/-0.006|a|b");
}

TEST(MeasureTexts, OneProbePerBatchAndMissesAreCached) {
  Stubbed t;
  t.stub->widths["zero"] = 0;
  const TextStyle style = default_text_style("Inter", 24, 600);
  const std::vector<std::string> batch = {"one", "two", "zero", "one"};
  EXPECT_EQ(measure_texts(t.fonts, batch, style), (std::vector<float>{30, 30, 0, 30}));
  EXPECT_EQ(t.stub->calls, 1);

  // Everything, the zero width too, now comes from the cache.
  EXPECT_EQ(measure_texts(t.fonts, batch, style), (std::vector<float>{30, 30, 0, 30}));
  EXPECT_EQ(t.stub->calls, 1);

  // Only the new text of a mixed batch is probed.
  t.stub->asked.clear();
  EXPECT_EQ(measure_texts(t.fonts, std::vector<std::string>{"two", "three"}, style),
            (std::vector<float>{30, 50}));
  EXPECT_EQ(t.stub->calls, 2);
  EXPECT_EQ(t.stub->asked, (std::vector<std::string>{"three"}));

  EXPECT_TRUE(measure_texts(t.fonts, std::vector<std::string>{}, style).empty());
  EXPECT_EQ(t.stub->calls, 2);
}

TEST(MeasureTexts, EachStyleHasItsOwnEntries) {
  Stubbed t;
  TextStyle a = default_text_style("Inter", 24, 600);
  std::vector<TextStyle> variants(5, a);
  variants[0].size = 25;
  variants[1].weight = 700;
  variants[2].italic = true;
  variants[3].family = "Sora";
  variants[4].letter_spacing = 0.1f;
  measure_text(t.fonts, "x", a);
  for (const TextStyle& v : variants) measure_text(t.fonts, "x", v);
  measure_text(t.fonts, "x", a);
  EXPECT_EQ(t.stub->calls, 6);
  EXPECT_EQ(t.fonts.caches().widths.size(), 6u);
}

TEST(MeasurePosterRuns, MeasuresAtSize100AndCaches) {
  Stubbed t;
  const TextStyle style = default_text_style("Anton", 37, 400);
  const auto m = measure_poster_runs(t.fonts, std::vector<std::string>{"POWER"}, style);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_FLOAT_EQ(m[0].ascent, 1.0f);  // the stub saw size 100
  measure_poster_runs(t.fonts, std::vector<std::string>{"POWER"}, style);
  EXPECT_EQ(t.stub->calls, 1);
  EXPECT_EQ(t.fonts.caches().run_metrics.count("Anton/100/400/false/0|POWER"), 1u);
}

TEST(WrapBalanced, GivesTheNarrowestBreakingOfTheGreedyLineCount) {
  Stubbed t;
  for (const char* w : {"aaaaa", "bbbbb", "ccccc", "ddddd", "eeeee"}) t.stub->widths[w] = 100;
  t.stub->widths["n n"] = 25;
  t.stub->widths["nn"] = 15;  // gap 10
  const TextStyle style = default_text_style("Inter", 20, 400);
  // Four words fit in 430; greedy gives four and one, balancing three and two.
  EXPECT_EQ(wrap_balanced(t.fonts, "aaaaa bbbbb ccccc ddddd eeeee", 430, style),
            (std::vector<std::string>{"aaaaa bbbbb ccccc", "ddddd eeeee"}));
  EXPECT_EQ(wrap_balanced(t.fonts, "a\u00a0b c", 1000, style),
            (std::vector<std::string>{"a b c"}));  // runs of any white space split words
  EXPECT_EQ(wrap_balanced(t.fonts, " a  b\tc ", 1000, style), (std::vector<std::string>{"a b c"}));
  EXPECT_TRUE(wrap_balanced(t.fonts, "   \t ", 1000, style).empty());
  // A word wider than the width stands alone.
  EXPECT_EQ(wrap_balanced(t.fonts, "aaaaa bbbbb", 50, style),
            (std::vector<std::string>{"aaaaa", "bbbbb"}));
}

TEST(WrapBalanced, GapIsTheMeasuredBlankButAtLeastAFifthOfTheSize) {
  const TextStyle style = default_text_style("Inter", 20, 400);
  {
    Stubbed t;  // measured gap 1, minimum 4: 48 + 4 + 48 = 100 does not fit 98
    t.stub->widths = {{"x", 48}, {"y", 48}, {"n n", 21}, {"nn", 20}};
    EXPECT_EQ(wrap_balanced(t.fonts, "x y", 98, style).size(), 2u);
    EXPECT_EQ(wrap_balanced(t.fonts, "x y", 100, style).size(), 1u);
  }
  {
    Stubbed t;  // measured gap 10 beats the minimum
    t.stub->widths = {{"x", 45}, {"y", 45}, {"n n", 30}, {"nn", 20}};
    EXPECT_EQ(wrap_balanced(t.fonts, "x y", 95, style).size(), 2u);
    EXPECT_EQ(wrap_balanced(t.fonts, "x y", 100, style).size(), 1u);
  }
}

TEST(WrapBalanced, SearchesFourteenRounds) {
  // "a b | c" needs 810, "a | b c" needs 400 + 10 + c. Fourteen halvings of 1000 get within
  // 0.061 of the narrowest width: enough for c = 399.95, not for c = 399.999.
  const TextStyle style = default_text_style("Inter", 20, 400);
  auto wrap = [&](float c) {
    Stubbed t;
    t.stub->widths = {{"a", 400}, {"b", 400}, {"c", c}, {"n n", 25}, {"nn", 15}};
    return wrap_balanced(t.fonts, "a b c", 1000, style);
  };
  EXPECT_EQ(wrap(399.95f), (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(wrap(399.999f), (std::vector<std::string>{"a b", "c"}));
}

TEST(TruncateChars, CountsCharactersNotBytes) {
  struct Case {
    const char* text;
    std::size_t n;
    const char* want;
  } cases[] = {
      {"abcdef", 4, "abc\u2026"},
      {"abc", 3, "abc"},
      {"abc", 0, "\u2026"},
      {"", 0, ""},
      {"\u00e1\u00e9\u00ed\u00f3\u00fa", 3, "\u00e1\u00e9\u2026"},
      {"\u0986\u09ae\u09be\u09b0", 4, "\u0986\u09ae\u09be\u09b0"},
      {"ab", 1, "\u2026"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(truncate_chars(c.text, c.n), c.want) << c.text << " " << c.n;
}

}  // namespace
}  // namespace vt
