// Poster line fitting: the words of a quote measured with the real fonts, broken into lines and
// sized by the look's fitting style, and placed relative to the text block. All sizes are
// reference pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/poster/poster_looks.h"
#include "render/poster/poster_words.h"
#include "render/scene.h"
#include "render/text/font_context.h"

namespace vt {

enum class PosterLineKind : std::uint8_t {
  Plain = 0,          // stack and uniform styles
  FirstStressed = 1,  // segments style from here on
  LaterStressed = 2,
  Connector = 3,
  Words = 4,
};

struct PosterLine {
  std::vector<PosterRun> runs;
  std::optional<float> tracking;  // em; absent: the layout's
  float size = 0;
  float gap_above = 0;  // ignored for the first line
  float x = 0;          // relative to the text block
  float width = 0;
  float top = 0;
  float baseline = 0;
  bool caps_metrics = false;  // ascent = cap height x size, no descent
  PosterLineKind line_kind = PosterLineKind::Plain;

  friend bool operator==(const PosterLine&, const PosterLine&) = default;
};

struct PosterMeasure {
  std::map<std::string, RunMetrics, std::less<>> metrics;  // per pixel of size
  float space = 0;                                         // word space per pixel of size

  // Advance per pixel of size; 0.55 per character when the text was not measured.
  float advance(std::string_view text) const;
  const RunMetrics* find(std::string_view text) const;
};

struct PosterTextLayout {
  std::vector<PosterLine> lines;
  std::string families;
  float cap_height = 0;
  std::uint32_t weight = 400;
  float width = 0;   // widest line
  float height = 0;  // first line's top to last line's bottom
  float scale = 1;   // layout scale
  float text_size = 0;
  float tracking = 0;  // em
  bool bangla = false;
  PosterStyle style = PosterStyle::Stack;
  std::uint8_t look_index = 0;
};

// (start, end) word ranges, end exclusive, covering all words in order.
using PosterSplit = std::vector<std::pair<std::size_t, std::size_t>>;

// Longest quote a poster sets, in characters once the asterisks are gone.
inline constexpr std::size_t kPosterMaxChars = 70;

// The scene's template, except that a D scene that cannot be a poster gives A.
Template effective_template(const Scene& scene);

PosterTextLayout layout_poster_text(std::string_view text, bool bangla, std::uint8_t look_index,
                                    float box_scale, float box_width, const FontContext& fonts);
PosterTextLayout layout_poster_line(std::string_view text, bool bangla, const PosterLookStyle& row,
                                    float box_scale, float box_width, const FontContext& fonts);

// Measures "n n", "nn" and every run in its own letters and in capitals, in one batch.
PosterMeasure measure_runs_cached(const FontContext& fonts, std::string_view families,
                                  std::uint32_t weight, std::span<const PosterRun> runs);

// prefix has n + 1 entries: prefix[k] is the width of the first k words.
PosterSplit break_lines_greedy(std::size_t n, std::span<const float> prefix, float gap,
                               float limit);
// The narrowest width that keeps at most most_lines lines, by bisection of the greedy breaking.
PosterSplit balance_poster_lines(std::size_t n, std::size_t most_lines,
                                 std::span<const float> prefix, float gap);
// The splits the exhaustive search scores: every break mask of at most max_breaks breaks for up
// to 16 words (bit i: a break after word i), else the balanced splits of 1 to max_breaks + 1
// lines without repeats. No words give no split.
std::vector<PosterSplit> candidate_splits(std::size_t n, std::span<const float> prefix, float gap,
                                          std::size_t max_breaks);

// The punctuation term of a split over these words.
float punctuation_score(std::span<const PosterRun> runs, const PosterSplit& split);

struct PosterPlacement {
  float width = 0;
  float height = 0;
};
PosterPlacement place_poster_lines(std::vector<PosterLine>& lines, const PosterMeasure& measure,
                                   float cap_height, float default_tracking, bool bangla,
                                   bool centred, bool marker);

}  // namespace vt
