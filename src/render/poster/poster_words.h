// The words of a poster line: asterisk-marked stress, the automatic choice of stressed words when
// none are marked, and capitals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// One word of the poster.
struct PosterRun {
  std::string text;  // as drawn: no asterisks; capitals where the look says
  std::optional<std::string> fill = std::nullopt;       // absent: the look's ink
  std::optional<std::string> highlight = std::nullopt;  // highlighter bar (marker look)
  float x = 0;                                          // left edge relative to its line
  float width = 0;                                      // drawn width at the line's size
  bool stressed = false;
  bool starred = false;  // stressed by asterisks in the text
  bool outlined = false;
  std::uint8_t pick = 0;  // order of an automatic choice: 0 first (and starred), 1 second
  // Written against the run before it with no white space between ("*twice*," gives the comma
  // joined to TWICE): set without a word space, and never the first word of a line.
  bool joined = false;

  friend bool operator==(const PosterRun&, const PosterRun&) = default;
};

// The runs of a text: "*...*" spans give stressed, starred runs; any other token is a plain run
// with its asterisks removed; empty runs are dropped. A run with only asterisks between it and
// the run before is `joined` to it. `had_span` tells whether the text held a span at all (even a
// blank one), which turns the automatic choice off.
struct PosterWords {
  std::vector<PosterRun> runs;
  bool had_span = false;
};
PosterWords split_poster_words(std::string_view text);

// Stresses the longest word that is not a short word (more than two letters; of equals the later
// one) and, with more than four runs, the next longest that is not its neighbour.
void choose_automatic_stress(std::vector<PosterRun>& runs);

// Full Unicode upper-casing.
std::string poster_upper(std::string_view text);
// A copy of the run in capitals.
PosterRun clone_poster_run(const PosterRun& run);

bool is_short_word(const PosterRun& run);

}  // namespace vt
