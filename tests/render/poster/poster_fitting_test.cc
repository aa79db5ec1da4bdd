// The fitting tables worked out by hand with the half-em measurer (every character 0.5 em, a
// word space 0.25 em, ascent 0.7 and descent 0.2).
#include "render/poster/poster_fitting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "poster_fixtures.h"

namespace vt {
namespace {

using poster_test::half_em_fonts;

constexpr std::uint8_t kInk = 0;
constexpr std::uint8_t kStack = 1;
constexpr std::uint8_t kFrame = 2;
constexpr std::uint8_t kBox = 3;
constexpr std::uint8_t kMarker = 4;
constexpr std::uint8_t kMinimal = 5;

std::string line_text(const PosterLine& line) {
  std::string out;
  for (const PosterRun& r : line.runs) out += (out.empty() ? "" : " ") + r.text;
  return out;
}

std::vector<std::string> line_texts(const PosterTextLayout& layout) {
  std::vector<std::string> out;
  for (const PosterLine& l : layout.lines) out.push_back(line_text(l));
  return out;
}

PosterTextLayout fit(std::string_view text, std::uint8_t look, float box_width = 600,
                     bool bangla = false) {
  return layout_poster_text(text, bangla, look, 1.0f, box_width, half_em_fonts());
}

TEST(PosterSplits, GreedyAndBalanced) {
  // Five words of width 10 with gaps of 1.
  const std::vector<float> prefix = {0, 10, 20, 30, 40, 50};
  EXPECT_EQ(break_lines_greedy(5, prefix, 1, 43),
            (PosterSplit{{0, 4}, {4, 5}}));  // 43 holds four words
  EXPECT_EQ(break_lines_greedy(5, prefix, 1, 5),
            (PosterSplit{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}));  // wider than the limit
  // The narrowest width that keeps two lines: three and two words, not four and one.
  EXPECT_EQ(balance_poster_lines(5, 2, prefix, 1), (PosterSplit{{0, 3}, {3, 5}}));
  EXPECT_EQ(balance_poster_lines(5, 1, prefix, 1), (PosterSplit{{0, 5}}));
  EXPECT_TRUE(break_lines_greedy(0, std::vector<float>{0}, 1, 10).empty());
  EXPECT_TRUE(balance_poster_lines(0, 3, std::vector<float>{0}, 1).empty());
}

TEST(PosterSplits, CandidatesByMaskAndBalance) {
  std::vector<float> prefix(18);
  for (std::size_t i = 0; i < prefix.size(); ++i) prefix[i] = 10.0f * static_cast<float>(i);
  // Bit i of the mask is a break after word i, masks in increasing order.
  EXPECT_EQ(candidate_splits(3, prefix, 1, 6),
            (std::vector<PosterSplit>{
                {{0, 3}}, {{0, 1}, {1, 3}}, {{0, 2}, {2, 3}}, {{0, 1}, {1, 2}, {2, 3}}}));
  EXPECT_EQ(candidate_splits(1, prefix, 1, 6), (std::vector<PosterSplit>{{{0, 1}}}));
  // 16 words: every mask of at most six of the fifteen breaks (1 + 15 + 105 + 455 + 1365 + 3003
  // + 5005).
  EXPECT_EQ(candidate_splits(16, prefix, 1, 6).size(), 9949u);
  EXPECT_EQ(candidate_splits(16, prefix, 1, 5).size(), 4944u);
  // 17 words: only the balanced splits of one to six lines, none repeated.
  const auto balanced = candidate_splits(17, prefix, 1, 5);
  ASSERT_EQ(balanced.size(), 6u);
  for (std::size_t i = 0; i < balanced.size(); ++i) EXPECT_EQ(balanced[i].size(), i + 1);
  // A text without words has nothing to search (and never shifts by -1).
  EXPECT_TRUE(candidate_splits(0, std::vector<float>{0}, 1, 6).empty());
}

TEST(PosterSplits, PunctuationTerm) {
  auto runs = [](std::vector<std::string> words) {
    std::vector<PosterRun> out;
    for (auto& w : words) out.push_back(PosterRun{.text = w});
    return out;
  };
  const auto a = runs({"Stop.", "Look", "again"});
  EXPECT_FLOAT_EQ(punctuation_score(a, {{0, 1}, {1, 3}}), 0.04f);  // break after the full stop
  const auto b = runs({"Look", "up,", "friend", "now"});
  // A line that starts with a word ending in a comma, followed by more words.
  EXPECT_FLOAT_EQ(punctuation_score(b, {{0, 1}, {1, 4}}), -0.12f);
  EXPECT_FLOAT_EQ(punctuation_score(b, {{0, 1}, {1, 2}, {2, 4}}), 0.04f);  // one word: no penalty
  const auto c = runs({"আমি।", "তুমি"});
  EXPECT_FLOAT_EQ(punctuation_score(c, {{0, 1}, {1, 2}}), 0.04f);  // the danda counts
  EXPECT_FLOAT_EQ(punctuation_score(c, {{0, 2}}), 0.0f);
}

TEST(PosterFitting, SegmentsOfTheInkLook) {
  // W 600, H 700, S 176. POWER with its 0.05 em tracking is 2.75 em: 600 / 2.75 = 218.18, so
  // a = min(1.3 x 218.18, 176) = 176, and the stressed line is 218.18.
  const PosterTextLayout l = fit("the *power* of words", kInk);
  EXPECT_EQ(l.style, PosterStyle::Segments);
  EXPECT_EQ(l.look_index, kInk);
  ASSERT_EQ(line_texts(l), (std::vector<std::string>{"the", "POWER", "of", "words"}));
  EXPECT_EQ(l.lines[0].line_kind, PosterLineKind::Connector);
  EXPECT_EQ(l.lines[1].line_kind, PosterLineKind::FirstStressed);
  EXPECT_EQ(l.lines[2].line_kind, PosterLineKind::Connector);
  EXPECT_EQ(l.lines[3].line_kind, PosterLineKind::Words);
  EXPECT_FLOAT_EQ(l.text_size, 176);
  EXPECT_NEAR(l.lines[0].size, 77.44, 1e-3);
  EXPECT_NEAR(l.lines[1].size, 218.18, 1e-2);
  EXPECT_EQ(l.lines[1].tracking, 0.05f);
  EXPECT_TRUE(l.lines[1].caps_metrics);
  EXPECT_FLOAT_EQ(l.lines[3].size, 176);
  // Tops and baselines: the connector by its metrics (0.7 / 0.2), POWER by the cap height 0.66.
  EXPECT_NEAR(l.lines[0].baseline, 54.208, 1e-3);
  EXPECT_NEAR(l.lines[1].top, 106.656, 1e-3);
  EXPECT_NEAR(l.lines[1].baseline, 250.656, 1e-2);
  EXPECT_NEAR(l.lines[3].top, 388.992, 1e-2);
  EXPECT_NEAR(l.height, 547.392, 1e-2);
  EXPECT_NEAR(l.width, 600, 1e-2);  // the stressed line fills the box
  for (const PosterLine& line : l.lines) EXPECT_FLOAT_EQ(line.x, 0);  // flush left
}

TEST(PosterFitting, ConnectorOfShortWordsStaysInsideTheBox) {
  // Eight short words after GO: at 0.44 x 176 = 77.44 their 11.75 em would be 910 px wide.
  const PosterTextLayout l = fit("*Go* and do it or not if you can", kInk);
  ASSERT_EQ(line_texts(l), (std::vector<std::string>{"GO", "and do it or not if you can"}));
  EXPECT_EQ(l.lines[1].line_kind, PosterLineKind::Connector);
  EXPECT_NEAR(l.lines[1].size, 600 / 11.75, 1e-3);
  for (const PosterLine& line : l.lines) EXPECT_LE(line.width, 600.01f) << line_text(line);
}

TEST(PosterFitting, SegmentsFallBackToStackWhenAWordNeverFits) {
  // A 50-letter word is 25 em: wider than 600 px at every size of at least 30.
  const std::string word(50, 'x');
  const PosterTextLayout l = fit("*go* " + word, kInk);
  EXPECT_EQ(l.style, PosterStyle::Stack);
  // One line (a second line would be 25 times smaller than the first), every run in capitals.
  EXPECT_EQ(line_texts(l), (std::vector<std::string>{"GO " + std::string(50, 'X')}));
}

TEST(PosterFitting, StackStyle) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
    std::vector<float> sizes;
  };
  // W 600, H 700, S 330, cap 0.859, G 20.4.
  const Case cases[] = {
      // One line (s 141.2, score 0.279) loses to DREAM / BIG (s 240 and 400, f 0.825, score
      // 0.773).
      {"Dream big", {"DREAM", "BIG"}, {198, 330}},
      // One word: min(W / its width, H / cap, S): 600 / 5 = 120, and S = 330 for NOW.
      {"Simplicity", {"SIMPLICITY"}, {120}},
      {"Now", {"NOW"}, {330}},
  };
  for (const Case& c : cases) {
    const PosterTextLayout l = fit(c.text, kStack);
    EXPECT_EQ(l.style, PosterStyle::Stack) << c.text;
    ASSERT_EQ(line_texts(l), c.lines) << c.text;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_NEAR(l.lines[i].size, c.sizes[i], 1e-2) << c.text << " line " << i;
      EXPECT_TRUE(l.lines[i].caps_metrics);
    }
  }
  // Stressed runs survive the fitting: DREAM is the automatic pick.
  const PosterTextLayout l = fit("Dream big", kStack);
  EXPECT_TRUE(l.lines[0].runs[0].stressed);
  EXPECT_FALSE(l.lines[0].runs[0].starred);
  EXPECT_NEAR(l.text_size, 198, 1e-2);

  // The box look (W 430, H 600, S 250): DREAM / BIG at f = 250 / 286.67; its last line moves
  // down by 34 px to stand on the bar, on top of the stack gap 0.034 W x f.
  const PosterTextLayout box = fit("Dream big", kBox);
  ASSERT_EQ(line_texts(box), (std::vector<std::string>{"DREAM", "BIG"}));
  const float f = 250 / (430 / 1.5f);
  EXPECT_NEAR(box.lines[1].size, 250, 1e-2);
  EXPECT_NEAR(box.lines[1].gap_above, 0.034f * 430 * f + 34, 1e-3);
}

TEST(PosterFitting, UniformStyle) {
  // Minimal: W 620, H 500, S 176, cap 0.7, gap 0.2, tracking 0.03 em per character.
  // LESS 2.12, IS 1.06, MORE 2.12 em. LESS / IS MORE and LESS IS / MORE both reach 176, but
  // MORE alone on the last line is a short-word widow (-0.12).
  const PosterTextLayout l = fit("Less is more", kMinimal, 620);
  EXPECT_EQ(l.style, PosterStyle::Uniform);
  ASSERT_EQ(line_texts(l), (std::vector<std::string>{"LESS", "IS MORE"}));
  for (const PosterLine& line : l.lines) {
    EXPECT_FLOAT_EQ(line.size, 176);
    EXPECT_TRUE(line.caps_metrics);
  }
  EXPECT_FLOAT_EQ(l.lines[1].gap_above, 0.2f * 176);
  EXPECT_NEAR(l.lines[0].runs[0].width, 2.12 * 176, 1e-2);  // tracking in the width
  // Centred: the narrower first line is offset by half the difference.
  EXPECT_NEAR(l.lines[0].x, (l.lines[1].width - l.lines[0].width) / 2, 1e-3);
  EXPECT_TRUE(l.lines[0].runs[0].stressed);  // LESS
  EXPECT_NEAR(l.height, 176 * 0.7 * 2 + 0.2 * 176, 1e-2);
}

TEST(PosterFitting, FrameDecorationTakesBoxWidth) {
  // The frame reserves 144 px: a box of 600 gives the scale 600 / 764.
  const PosterTextLayout l = fit("Keep going", kFrame);
  EXPECT_NEAR(l.scale, 600.0 / 764.0, 1e-5);
  EXPECT_EQ(l.style, PosterStyle::Uniform);
  for (const PosterLine& line : l.lines) EXPECT_LE(line.size, 150 * l.scale + 1e-3);
  // A text of 17 words is split only by the balanced splits.
  const PosterTextLayout long_text =
      fit("one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
          "fifteen sixteen seventeen",
          kFrame, 764);
  EXPECT_LE(long_text.lines.size(), 6u);
}

TEST(PosterFitting, MarkerStyle) {
  // Marker: W 900, H 470, S 108, cap 0.728, gap 1.36 - 0.728; stressed words in capitals only.
  const PosterTextLayout l = fit("Make it *simple*, then make it *fast*", kMarker, 900);
  EXPECT_EQ(l.style, PosterStyle::Marker);
  std::vector<std::string> stressed;
  for (const PosterLine& line : l.lines) {
    EXPECT_FALSE(line.caps_metrics);
    for (const PosterRun& r : line.runs) {
      if (r.stressed) stressed.push_back(r.text);
    }
  }
  EXPECT_EQ(stressed, (std::vector<std::string>{"SIMPLE", "FAST"}));
  EXPECT_EQ(l.lines[0].runs[0].text, "Make");
  ASSERT_GE(l.lines.size(), 1u);
  // Marker lines are measured as capitals: the first baseline is cap x size below the top.
  EXPECT_NEAR(l.lines[0].baseline, 0.728 * l.lines[0].size, 1e-3);
  if (l.lines.size() > 1) {
    EXPECT_NEAR(l.lines[1].gap_above, (1.36 - 0.728) * l.lines[1].size, 1e-3);
  }
}

TEST(PosterFitting, BanglaTextInTheInkLook) {
  // Stack style, no capitals or tracking, the Bangla font with the fitting cap height 1.08.
  // Widths 1.5, 3 and 4 em: "আমি তোমাকে" / "ভালোবাসি" scores 0.729 against 0.630 for three lines
  // and 0.166 for one; sizes 600 / 4.75 and 600 / 4.
  const PosterTextLayout l = fit("আমি *তোমাকে* ভালোবাসি", kInk, 600, true);
  EXPECT_TRUE(l.bangla);
  EXPECT_EQ(l.style, PosterStyle::Stack);
  EXPECT_EQ(l.families, "Anek Bangla, Tiro Bangla");
  EXPECT_EQ(l.weight, 800u);
  EXPECT_FLOAT_EQ(l.cap_height, 0.639f);
  EXPECT_FLOAT_EQ(l.tracking, 0);
  ASSERT_EQ(line_texts(l), (std::vector<std::string>{"আমি তোমাকে", "ভালোবাসি"}));
  EXPECT_NEAR(l.lines[0].size, 600 / 4.75, 1e-2);
  EXPECT_NEAR(l.lines[1].size, 150, 1e-2);
  EXPECT_TRUE(l.lines[0].runs[1].starred);
  EXPECT_FALSE(l.lines[0].caps_metrics);
  // Bangla lines stand on ascent 0.8 and descent 0.28.
  EXPECT_NEAR(l.lines[0].baseline, 0.8 * l.lines[0].size, 1e-3);
  EXPECT_NEAR(l.lines[1].top, 1.08 * l.lines[0].size + l.lines[1].gap_above, 1e-2);
}

TEST(PosterFitting, TooSmallTextTurnsIntoTheStackLook) {
  // One 40-letter word is 20 em: the frame look sets it at 620 / 20 x scale = 31 < 40.
  const PosterTextLayout l = fit(std::string(40, 'w'), kFrame, 764);
  EXPECT_EQ(l.look_index, kStack);
  EXPECT_EQ(l.style, PosterStyle::Stack);
}

TEST(PosterFitting, TextWithoutWordsGivesNoLines) {
  for (const char* text : {"", "   ", "* *", "**"}) {
    for (std::uint8_t look = 0; look < 9; ++look) {
      const PosterTextLayout l = fit(text, look);
      EXPECT_TRUE(l.lines.empty()) << text;
      EXPECT_FLOAT_EQ(l.text_size, 0);
      EXPECT_FLOAT_EQ(l.height, 0);
    }
  }
}

TEST(PosterFitting, JoinedRunsStayOnTheLineOfTheWordBefore) {
  // A comma or full stop right after a starred word is its own plain run but is set against the
  // word: never at the start of a line and with no word space before it, in every style, and the
  // fitting counts no space there either. Besides the motto, texts whose best split of the
  // words alone would start a line with the punctuation: short ones in the box (stack),
  // minimal (uniform) and marker looks, and ones of more than 16 words (balanced splits) in the
  // stack, frame and marker looks.
  const std::string texts[] = {
      "Measure *twice*, cut *once*.",
      "Try *whatever*, always",
      "Act *wisely* *tomorrow*.",
      "*a*. *b*",
      "aaaaaaa *bbb*, *cccccc*. *ddddddd* *eeee* *fffffff*, *ggggggggg* *hhhhh*. *iiii*, jj "
      "*kkkkk* lllllllll *mmmm*,",
      "aaaa *bbbbbbbbb*. *cccccccc* ddddddd *eeeee*, *f*. *gggggggg*, hhhhhhhh iiiiiii "
      "*jjjjjj*, *kkkkk*, lllllllll",
      "aaaaa *bb*, cccccc *d* eeeeeee fffff *ggggggggg*, *hhhhhhhhh* *i*, *j*. *kkkkkkkk* "
      "*lllllllll*. *m*.",
  };
  constexpr float kSpace = 0.25f;  // the stub's word space, em
  std::set<PosterStyle> styles;
  for (const std::string& text : texts) {
    std::size_t marks = 0;  // "*," and "*.": one joined run each
    for (std::size_t at = text.find('*'); at != std::string::npos; at = text.find('*', at + 1)) {
      marks += at + 1 < text.size() && (text[at + 1] == ',' || text[at + 1] == '.');
    }
    for (std::uint8_t look = 0; look < 9; ++look) {
      const PosterTextLayout l = fit(text, look);
      styles.insert(l.style);
      std::size_t joined = 0;
      std::vector<float> widths;
      for (const PosterLine& line : l.lines) {
        const std::string where = text + " look " + std::to_string(look) + ": " + line_text(line);
        ASSERT_FALSE(line.runs.empty()) << where;
        EXPECT_FALSE(line.runs.front().joined) << where;
        for (std::size_t k = 1; k < line.runs.size(); ++k) {
          const PosterRun& before = line.runs[k - 1];
          const PosterRun& run = line.runs[k];
          const float gap = run.joined ? 0 : kSpace * line.size;
          EXPECT_NEAR(run.x, before.x + before.width + gap, 1e-3) << where << " word " << k;
          joined += run.joined;
        }
        EXPECT_NEAR(line.width, line.runs.back().x + line.runs.back().width, 1e-3) << where;
        widths.push_back(line.width);
      }
      EXPECT_EQ(joined, marks) << text << " look " << +look;
      if (l.style == PosterStyle::Stack) {
        // Each line is sized to the same width: the fitting's widths are the drawn ones.
        for (float w : widths) EXPECT_NEAR(w, widths.front(), 1e-2) << text << " look " << +look;
      }
    }
  }
  EXPECT_EQ(styles, (std::set<PosterStyle>{PosterStyle::Segments, PosterStyle::Stack,
                                           PosterStyle::Uniform, PosterStyle::Marker}));

  // The ink look: TWICE takes its comma onto its line (in the stressed line's tracking), and
  // the pair fills the box: 3.3 em (2.5 + 0.5 + 6 x 0.05) at 600 / 3.3.
  const PosterTextLayout ink = fit(texts[0], kInk);
  ASSERT_EQ(line_texts(ink), (std::vector<std::string>{"Measure", "TWICE ,", "cut", "ONCE ."}));
  EXPECT_EQ(ink.lines[1].line_kind, PosterLineKind::FirstStressed);
  EXPECT_NEAR(ink.lines[1].size, 600 / 3.3, 1e-2);
  EXPECT_NEAR(ink.lines[1].width, 600, 1e-2);
  EXPECT_FALSE(ink.lines[1].runs[1].stressed);  // the comma keeps the plain colour
  EXPECT_NEAR(ink.lines[3].width, 600, 1e-2);
}

TEST(PosterFitting, MeasureBatchesBothCases) {
  const std::vector<PosterRun> runs = {PosterRun{.text = "Go"}, PosterRun{.text = "go"}};
  const PosterMeasure m = measure_runs_cached(half_em_fonts(), "Anton", 400, runs);
  EXPECT_EQ(m.metrics.size(), 5u);  // "n n", "nn", "GO", "Go", "go"
  EXPECT_TRUE(m.find("GO"));
  EXPECT_FLOAT_EQ(m.space, 0.25f);
  // A text that was not measured counts 0.55 em per character.
  EXPECT_FLOAT_EQ(m.advance("abcd"), 2.2f);
}

}  // namespace
}  // namespace vt
