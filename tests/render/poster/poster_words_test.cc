#include "render/poster/poster_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

// "word" plain, "word*" starred, "word+0"/"word+1" automatically stressed with that pick; a
// leading "~" marks a run joined to the one before.
std::vector<std::string> describe(const std::vector<PosterRun>& runs) {
  std::vector<std::string> out;
  for (const PosterRun& r : runs) {
    std::string d = (r.joined ? "~" : "") + r.text;
    if (r.starred) {
      d += "*";
    } else if (r.stressed) {
      d += "+" + std::to_string(r.pick);
    }
    out.push_back(d);
  }
  return out;
}

std::vector<std::string> words_of(std::string_view text) {
  PosterWords w = split_poster_words(text);
  if (!w.had_span) choose_automatic_stress(w.runs);
  return describe(w.runs);
}

TEST(PosterWords, AsteriskSpansAndPlainTokens) {
  struct Case {
    const char* text;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {"the *power* of words", {"the", "power*", "of", "words"}},
      // A character right after the closing asterisk starts a new token, joined to the word.
      {"*power*, always", {"power*", "~,", "always"}},
      {"Measure *twice*, cut *once*.", {"Measure", "twice*", "~,", "cut", "once*", "~."}},
      {"*a**b* *c*", {"a*", "~b*", "c*"}},
      // Only asterisks may stand between joined runs: white space inside a span, or a blank
      // span holding it, breaks the join; dropped runs pass it on.
      {"*a *, b", {"a*", ",", "b"}},
      {"*a** b*", {"a*", "b*"}},
      {"a * *x", {"a", "x"}},
      {"* *x", {"x"}},
      {"*a*****b", {"a*", "~b"}},
      {"*big  dreams* now", {"big*", "dreams*", "now"}},
      // "**" and a lone "*" leave no trace; the doubled marker still stresses its word.
      {"a ** b", {"a", "b"}},
      {"a * b", {"a", "b"}},
      {"**power** of words", {"power*", "of", "words"}},
      // A blank span stresses nothing and turns the automatic choice off.
      {"* * simple things", {"simple", "things"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(words_of(c.text), c.runs) << c.text;
}

TEST(PosterWords, AutomaticStress) {
  struct Case {
    const char* text;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      // Two runs: one pick, the longest word.
      {"Dream big", {"Dream+0", "big"}},
      // Ties go to the later word.
      {"fast safe", {"fast", "safe+0"}},
      // More than four runs: the second pick is the next longest that is not a neighbour.
      {"Stay hungry and stay foolish always",
       {"Stay", "hungry+1", "and", "stay", "foolish+0", "always"}},
      // Short words and words of two letters are never chosen.
      {"to be or not to be", {"to", "be", "or", "not", "to", "be"}},
      {"জীবন সুন্দর", {"জীবন", "সুন্দর+0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(words_of(c.text), c.runs) << c.text;
}

TEST(PosterWords, CapitalsAreFullUnicode) {
  EXPECT_EQ(poster_upper("straße"), "STRASSE");
  EXPECT_EQ(poster_upper("élan"), "ÉLAN");
  PosterRun run;
  run.text = "power";
  run.stressed = true;
  const PosterRun copy = clone_poster_run(run);
  EXPECT_EQ(copy.text, "POWER");
  EXPECT_TRUE(copy.stressed);
  EXPECT_TRUE(is_short_word(PosterRun{.text = "The"}));
  EXPECT_FALSE(is_short_word(PosterRun{.text = "power"}));
}

}  // namespace
}  // namespace vt
