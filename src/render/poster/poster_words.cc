#include "render/poster/poster_words.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"
#include "content/quotes/short_words.h"

namespace vt {
namespace {

void push_run(std::vector<PosterRun>& runs, std::string text, bool starred) {
  PosterRun run;
  run.text = std::move(text);
  run.stressed = starred;
  run.starred = starred;
  runs.push_back(std::move(run));
}

// The words of a text split at runs of white space.
std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t cp = next_code_point(text, i);
    if (is_white_space(cp)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.append(text.substr(start, i - start));
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

PosterWords split_poster_words(std::string_view text) {
  PosterWords out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (is_white_space(next_code_point(text, next))) {
      i = next;
      continue;
    }
    if (text[i] == '*') {
      // A span needs a closing asterisk with at least one character between the two.
      const std::size_t close = i + 1 < text.size() ? text.find('*', i + 2) : std::string::npos;
      if (close != std::string::npos) {
        out.had_span = true;
        std::string inner(text.substr(i + 1, close - i - 1));
        std::erase(inner, '*');
        const std::vector<std::string> words = split_white_space(inner);
        if (words.empty()) push_run(out.runs, {}, true);  // a blank span: no stress at all
        for (const std::string& w : words) push_run(out.runs, w, true);
        i = close + 1;
        continue;
      }
    }
    // A plain token runs to the next white space.
    std::string token;
    while (i < text.size()) {
      std::size_t j = i;
      if (is_white_space(next_code_point(text, j))) break;
      if (text[i] != '*') token.append(text.substr(i, j - i));
      i = j;
    }
    push_run(out.runs, std::move(token), false);
  }
  std::erase_if(out.runs, [](const PosterRun& r) { return r.text.empty(); });
  return out;
}

void choose_automatic_stress(std::vector<PosterRun>& runs) {
  std::vector<std::string> texts;
  texts.reserve(runs.size());
  for (const PosterRun& r : runs) texts.push_back(r.text);
  auto candidates = stress_candidates(texts);
  // Longest first; of equal length the later word first.
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first > b.first;
  });
  if (candidates.empty()) return;
  const std::size_t first = candidates.front().first;
  runs[first].stressed = true;
  runs[first].pick = 0;
  if (runs.size() <= 4) return;
  for (std::size_t k = 1; k < candidates.size(); ++k) {
    const std::size_t pos = candidates[k].first;
    const std::size_t distance = pos > first ? pos - first : first - pos;
    if (distance > 1) {
      runs[pos].stressed = true;
      runs[pos].pick = 1;
      return;
    }
  }
}

std::string poster_upper(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.toUpper(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

PosterRun clone_poster_run(const PosterRun& run) {
  PosterRun copy = run;
  copy.text = poster_upper(run.text);
  return copy;
}

bool is_short_word(const PosterRun& run) { return is_short_word(std::string_view(run.text)); }

}  // namespace vt
