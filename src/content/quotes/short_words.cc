/*
 * Reduces words to their lower-case letters and uses that form to tell function words from the
 * words a poster may stress.
 */
#include "content/quotes/short_words.h"

#include <algorithm>
#include <array>

#include "base/unicode.h"
#include "base/utf8.h"

namespace vt {
namespace {

// The count must shrink with the list: a spare slot would hold an empty string, which equals the
// normalised form of pure punctuation.
constexpr std::array<std::string_view, 52> kShortWords = {
    "a",    "an",     "the",  "to",   "of",   "is",   "it",   "in",   "on",  "at",   "and",
    "or",   "but",    "not",  "your", "you",  "be",   "by",   "for",  "as",  "so",   "we",
    "i",    "do",     "no",   "than", "that", "with", "are",  "was",  "its", "will", "what",
    "how",  "our",    "this", "me",   "my",   "if",   "when", "from", "all", "one",  "about",
    "more", "should", "then", "has",  "have", "had",  "us",   "can"};

bool is_word_letter(char32_t cp) {
  if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '\'') return true;
  if (cp >= 0x300 && cp <= 0x36F) return true;
  if (cp >= 0xAA && is_alphabetic(cp)) return true;
  // Lets in Bengali signs that are not alphabetic, such as the virama U+09CD, but keeps digits
  // out.
  return cp >= 0x981 && cp <= 0x9FE && !is_numeric(cp);
}

}  // namespace

std::string normalise_word(std::string_view word) {
  std::string lower = to_lower(word);
  std::string out;
  out.reserve(lower.size());
  for (std::size_t i = 0; i < lower.size();) {
    char32_t cp = next_code_point(lower, i);
    if (is_word_letter(cp)) append_utf8(out, cp);
  }
  return out;
}

bool is_short_word(std::string_view word) {
  std::string norm = normalise_word(word);
  return std::find(kShortWords.begin(), kShortWords.end(), norm) != kShortWords.end();
}

// The index counts all words, short ones included: "The", "art,", "of", "C" gives only (1, 3),
// since "art," keeps three letters and "c" is too short.
std::vector<std::pair<std::size_t, std::size_t>> stress_candidates(
    std::span<const std::string> words) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string norm = normalise_word(words[i]);
    if (std::find(kShortWords.begin(), kShortWords.end(), norm) != kShortWords.end()) continue;
    // An apostrophe counts as a letter, so "it's" has 4 and, unlike "its", is not in the short
    // list.
    std::size_t letters = count_code_points(norm);
    if (letters > 2) out.emplace_back(i, letters);
  }
  return out;
}

}  // namespace vt
