#include "render/poster/poster_words.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"
#include "content/quotes/short_words.h"

namespace vt {
namespace {

// Appends the words of a text (split at white space, asterisks already removed) as runs.
// `spaced` carries across calls whether white space came since the last run, so a run that
// follows the one before with only asterisks between is marked joined.
void push_words(std::vector<PosterRun>& runs, std::string_view text, bool starred, bool& spaced) {
  std::string word;
  auto push = [&] {
    if (word.empty()) return;  // an empty run is dropped
    PosterRun run;
    run.text = std::move(word);
    run.stressed = starred;
    run.starred = starred;
    run.joined = !spaced && !runs.empty();
    runs.push_back(std::move(run));
    word.clear();
    spaced = false;
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (is_white_space(next_code_point(text, i))) {
      push();
      spaced = true;
    } else {
      word.append(text.substr(start, i - start));
    }
  }
  push();
}

}  // namespace

PosterWords split_poster_words(std::string_view text) {
  PosterWords out;
  bool spaced = true;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (is_white_space(next_code_point(text, next))) {
      i = next;
      spaced = true;
      continue;
    }
    if (text[i] == '*') {
      // A span needs a closing asterisk with at least one character between the two.
      const std::size_t close = i + 1 < text.size() ? text.find('*', i + 2) : std::string::npos;
      if (close != std::string::npos) {
        out.had_span = true;  // even a blank span, which stresses nothing
        std::string inner(text.substr(i + 1, close - i - 1));
        std::erase(inner, '*');
        push_words(out.runs, inner, true, spaced);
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
    push_words(out.runs, token, false, spaced);
  }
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

std::string poster_upper(std::string_view text) { return to_upper(text); }

PosterRun clone_poster_run(const PosterRun& run) {
  PosterRun copy = run;
  copy.text = poster_upper(run.text);
  return copy;
}

bool is_short_word(const PosterRun& run) { return is_short_word(std::string_view(run.text)); }

}  // namespace vt
