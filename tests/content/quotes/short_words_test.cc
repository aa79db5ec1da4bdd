/*
 * Checks that words are stripped and lower-cased before they are looked up as short words, and
 * that the words left over are offered for stress by position and length.
 */
#include "content/quotes/short_words.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vt {
namespace {

using Candidates = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(ShortWords, NormalisedBeforeTheLookup) {
  for (const char* word : {"the", "The", "THE", "the,", "\"Of", "can.", "I", "should", "—and—"})
    EXPECT_TRUE(is_short_word(word)) << word;
  for (const char* word : {"them", "art", "it's", "", "42", "ক"})
    EXPECT_FALSE(is_short_word(word)) << word;
}

TEST(ShortWords, NormaliseKeepsLettersMarksAndBengali) {
  EXPECT_EQ(normalise_word("It's,"), "it's");
  EXPECT_EQ(normalise_word("Caf\xC3\xA9!"), "caf\xC3\xA9");
  EXPECT_EQ(normalise_word("e\xCC\x81"), "e\xCC\x81");  // combining acute stays
  EXPECT_EQ(normalise_word("(2024)"), "");
  // Bengali letters and vowel signs stay; Bengali digits and the danda go.
  EXPECT_EQ(normalise_word("\xE0\xA6\xB6\xE0\xA6\xBF\xE0\xA6\xB0\xE0\xA5\xA4"),
            "\xE0\xA6\xB6\xE0\xA6\xBF\xE0\xA6\xB0");
  EXPECT_EQ(normalise_word("\xE0\xA7\xA7\xE0\xA7\xA8"), "");
}

// A candidate is the word's index in the line and its length after normalising: "Shipping!" at
// index 4 loses its mark and gives {4, 8}. "2024" normalises to nothing and drops out, yet still
// counts for the index.
TEST(StressCandidates, SkipShortAndTinyWords) {
  std::vector<std::string> line = {"the", "art", "is", "long"};
  EXPECT_EQ(stress_candidates(line), (Candidates{{1, 3}, {3, 4}}));
  std::vector<std::string> other = {"it's", "--", "2024", "ok", "Shipping!"};
  EXPECT_EQ(stress_candidates(other), (Candidates{{0, 4}, {4, 8}}));
  EXPECT_TRUE(stress_candidates({}).empty());
}

}  // namespace
}  // namespace vt
