/*
 * Turns the quote's text into placed lines. The text is split into runs and measured once as
 * widths per pixel of size; after that the fittings try line breaks and sizes by arithmetic alone.
 * The style picks the fitting: stack fills the width line by line, uniform and marker share one
 * size, segments give stressed words lines of their own. place_poster_lines then turns sizes and
 * gaps into coordinates relative to the block. layout_poster_text runs the whole chain and repeats
 * it with the stack look when the text comes out too small.
 */
#include "render/poster/poster_fitting.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/utf8.h"
#include "render/poster_fits.h"

namespace vt {
namespace {

// Floor for widths that are divided by, so that a line without any advance does not give an
// infinite size.
constexpr float kMinWidth = 0.0001f;
// Sixteen words have 15 places to break and so 32768 masks; one more word would double that.
constexpr std::size_t kExhaustiveWords = 16;
// Equals the ascent of 0.8 plus the descent of 0.28 that place_poster_lines uses for Bangla, so
// the height estimated while fitting matches the placed one. The carried value below does not move
// Bangla lines; it reaches the highlight boxes as cap_height.
constexpr float kBanglaFitCap = 1.08f;
constexpr float kBanglaCarriedCap = 0.639f;
constexpr std::string_view kBanglaFamilies = "Anek Bangla, Tiro Bangla";

float char_count(std::string_view text) { return static_cast<float>(count_code_points(text)); }

// Width per pixel of size with letter-spacing t (em) after every character.
float run_width(const PosterMeasure& m, const PosterRun& run, float t) {
  return m.advance(run.text) + t * char_count(run.text);
}

// Words plus the spaces between them, per pixel of size; a joined run has no space before it.
float words_width(const PosterMeasure& m, std::span<const PosterRun> runs, float t) {
  float w = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    w += run_width(m, runs[i], t);
    if (i > 0 && !runs[i].joined) w += m.space;
  }
  return w;
}

// The runs grouped so that a joined run stays with the run before it: the line breaking works on
// these groups, which never break inside and have no word space inside.
struct WordGroups {
  std::vector<std::size_t> starts;  // first run of each group, then the run count
  std::vector<float> prefix;        // prefix[g]: width of the first g groups, spaces left out

  // starts has one closing entry more than there are groups, so an empty text gives 0 here instead
  // of wrapping round.
  std::size_t count() const { return starts.size() - 1; }
  float width(std::size_t g) const { return prefix[g + 1] - prefix[g]; }
  // A split of the groups as a split of the runs.
  void to_runs(const PosterSplit& groups, PosterSplit& runs) const {
    runs.clear();
    // The end of a group is the start of the next, which the closing entry supplies for the last
    // group too.
    for (auto [s, e] : groups) runs.emplace_back(starts[s], starts[e]);
  }
};

// For the runs "so", "twice", a joined "," and "more" starts becomes {0, 1, 3, 4}, and a line of
// groups 1 to 3 stands for runs 1 to 4. The comma's width is added to the group of "twice".
WordGroups word_groups(const PosterMeasure& m, std::span<const PosterRun> runs, float t) {
  WordGroups out;
  out.prefix.push_back(0);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const float w = run_width(m, runs[i], t);
    // The first run opens a group even when it is marked as joined, since there is nothing before
    // it.
    if (i == 0 || !runs[i].joined) {
      out.starts.push_back(i);
      out.prefix.push_back(out.prefix.back() + w);
    } else {
      out.prefix.back() += w;
    }
  }
  out.starts.push_back(runs.size());
  return out;
}

// Needs end > start: the count of gaps is unsigned and would wrap for an empty line.
float split_line_width(std::span<const float> prefix, std::size_t start, std::size_t end,
                       float gap) {
  const float w = prefix[end] - prefix[start] + static_cast<float>(end - start - 1) * gap;
  return std::max(w, kMinWidth);
}

bool is_poster_punctuation(char32_t cp) {
  switch (cp) {
    case U'!':
    case U',':
    case U'.':
    case U':':
    case U';':
    case U'?':
    case U'\u0964':
    case U'\u2014':
      return true;
    default:
      return false;
  }
}

// Decodes from the front because a UTF-8 character can take several bytes; the last code point
// read is the one tested. Empty text leaves 0, which is no punctuation.
bool ends_in_punctuation(std::string_view text) {
  char32_t last = 0;
  for (std::size_t i = 0; i < text.size();) last = next_code_point(text, i);
  return is_poster_punctuation(last);
}

// Visits the candidate splits in order, reusing one buffer: every break mask when exhaustive,
// else the balanced splits.
template <class Visit>
void for_each_candidate_split(std::size_t n, std::span<const float> prefix, float gap,
                              std::size_t max_breaks, bool exhaustive, Visit&& visit) {
  if (n == 0) return;  // no words: no split to search (and no shift by -1)
  PosterSplit split;
  if (n == 1) {
    split.emplace_back(0, 1);
    visit(split);
    return;
  }
  if (exhaustive) {
    // Bit i set means a break after word i. For four words the mask 101 gives the lines [0, 1),
    // [1, 3) and [3, 4). The shift stays in range because the callers ask for this search with at
    // most kExhaustiveWords words.
    const std::uint32_t masks = std::uint32_t{1} << (n - 1);
    for (std::uint32_t mask = 0; mask < masks; ++mask) {
      // Drops masks with too many lines before the split is built.
      if (static_cast<std::size_t>(std::popcount(mask)) > max_breaks) continue;
      split.clear();
      std::size_t start = 0;
      for (std::size_t i = 0; i + 1 < n; ++i) {
        if (mask & (std::uint32_t{1} << i)) {
          split.emplace_back(start, i + 1);
          start = i + 1;
        }
      }
      split.emplace_back(start, n);
      visit(split);
    }
    return;
  }
  std::vector<PosterSplit> seen;
  for (std::size_t lines = 1; lines <= max_breaks + 1; ++lines) {
    PosterSplit s = balance_poster_lines(n, lines, prefix, gap);
    // The line count is only an upper limit for the balancing, so a higher limit can return the
    // same split again; it is visited once.
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
    seen.push_back(s);
    visit(s);
  }
}

// The candidate splits of the runs, searched over their groups so that no line starts with a
// joined run; the breaking gets widths without the spaces a joined run leaves out. The
// exhaustive search stays bounded by the number of words.
template <class Visit>
void for_each_run_split(const WordGroups& groups, float gap, std::size_t max_breaks,
                        Visit&& visit) {
  // The closing entry is the number of runs. Eighteen runs in fifteen groups therefore use the
  // balanced search, although the groups alone would be few enough.
  const std::size_t words = groups.starts.back();
  PosterSplit runs;
  for_each_candidate_split(groups.count(), groups.prefix, gap, max_breaks,
                           words <= kExhaustiveWords, [&](const PosterSplit& split) {
                             // The visitor gets the split twice: over groups for the widths and
                             // over runs for the words. Both buffers are reused, so a visitor that
                             // wants to keep one has to copy it.
                             groups.to_runs(split, runs);
                             visit(split, runs);
                           });
}

std::vector<PosterLine> lines_of_split(std::span<const PosterRun> runs, const PosterSplit& split) {
  std::vector<PosterLine> lines;
  lines.reserve(split.size());
  for (auto [s, e] : split) {
    PosterLine line;
    line.runs.assign(runs.begin() + static_cast<std::ptrdiff_t>(s),
                     runs.begin() + static_cast<std::ptrdiff_t>(e));
    lines.push_back(std::move(line));
  }
  return lines;
}

// The font and limits one fitting works with.
struct FitContext {
  const PosterLookStyle* row = nullptr;
  std::string families;
  float fit_cap = 0;      // cap height the sizes are chosen with
  float carried_cap = 0;  // cap height the lines are placed with
  std::uint32_t weight = 400;
  float tracking = 0;
  PosterStyle style = PosterStyle::Stack;
  bool bangla = false;
  float width = 0;     // W
  float height = 0;    // H
  float max_size = 0;  // S
};

// Empty lines mean that nothing was set. text_size is the smallest line of a stack, the shared
// size of a uniform text and the base size of segments; style is the one really used, which can
// differ from the one asked for.
struct FitResult {
  std::vector<PosterLine> lines;
  float text_size = 0;
  PosterStyle style = PosterStyle::Stack;
};

// Sizes each line to fill the width, so short lines become large, then shrinks the whole stack by
// one factor. Width 1000 with line widths 10 and 20 gives sizes 100 and 50; a largest size of 80
// makes the factor 0.8 and the sizes 80 and 40, if the height allows.
FitResult fit_stack(const FitContext& c, const PosterMeasure& m, std::span<const PosterRun> runs) {
  FitResult out;
  out.style = PosterStyle::Stack;
  const WordGroups groups = word_groups(m, runs, c.tracking);
  const std::vector<float>& prefix = groups.prefix;
  const float gap = 0.034f * c.width;
  std::optional<PosterSplit> best;  // of the groups
  float best_score = 0;
  float best_fit = 1;
  for_each_run_split(groups, m.space, 6, [&](const PosterSplit& split, const PosterSplit& words) {
    float lo = std::numeric_limits<float>::infinity();
    float hi = 0;
    float sum = 0;
    for (auto [s, e] : split) {
      const float size = c.width / split_line_width(prefix, s, e, m.space);
      lo = std::min(lo, size);
      hi = std::max(hi, size);
      sum += size;
    }
    const float total = c.fit_cap * sum + static_cast<float>(split.size() - 1) * gap;
    // The factor is capped at 1, since the lines already fill the width and could not grow.
    const float f = std::min(c.max_size / hi, std::min(c.height / total, 1.0f));
    // Filling 62 percent of the height earns the full mark; more height brings nothing further.
    const float fill = total * f / (0.62f * c.height);
    const float ratio = hi / lo;
    const float spread = std::log(ratio);
    // Uneven lines cost by the square of the logarithm: a ratio of 2 between largest and smallest
    // costs about 0.1, and a ratio above 3 a further 1, more than the fill term can win back. On
    // equal scores the earlier split stays.
    const float score = punctuation_score(runs, words) +
                        (-0.2f * spread * spread + std::min(fill, 1.0f) * f - (ratio > 3 ? 1 : 0));
    if (!best || best_score < score) {
      best = split;
      best_score = score;
      best_fit = f;
    }
  });
  if (!best) return out;
  PosterSplit words;
  groups.to_runs(*best, words);
  out.lines = lines_of_split(runs, words);
  // The smallest line stands for the whole stack, because layout_poster_text judges readability by
  // this value.
  out.text_size = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < best->size(); ++i) {
    auto [s, e] = (*best)[i];
    PosterLine& line = out.lines[i];
    line.size = c.width / split_line_width(prefix, s, e, m.space) * best_fit;
    line.gap_above = gap * best_fit;
    // Places the lines by cap height whether or not the look sets capitals, as the height estimate
    // above did.
    line.caps_metrics = !c.bangla;
    line.line_kind = PosterLineKind::Plain;
    out.text_size = std::min(out.text_size, line.size);
  }
  return out;
}

// Finds one size for the whole text. Each split is judged by the size it allows, weighted by how
// well it breaks, so a larger size can outweigh a slightly better break.
FitResult fit_uniform(const FitContext& c, const PosterMeasure& m,
                      std::span<const PosterRun> runs) {
  FitResult out;
  out.style = c.style;
  const WordGroups groups = word_groups(m, runs, c.tracking);
  const std::vector<float>& prefix = groups.prefix;
  // For the marker style gap and cap height add up to 1.36 sizes from baseline to baseline
  // whatever the font; highlight boxes are cap height plus 0.336 tall and need that room.
  const float g = c.style == PosterStyle::Marker ? 1.36f - c.fit_cap
                  : c.bangla                     ? 0.08f
                                                 : c.row->line_gap;
  std::optional<PosterSplit> best;  // of the runs
  float best_score = 0;
  float best_size = 0;
  for_each_run_split(groups, m.space, 5, [&](const PosterSplit& split, const PosterSplit& words) {
    float widest = 0;
    float sum = 0;
    for (auto [s, e] : split) {
      const float w = split_line_width(prefix, s, e, m.space);
      widest = std::max(widest, w);
      sum += w;
    }
    const auto k = static_cast<float>(split.size());
    // Share of the block left empty by lines shorter than the widest. Widths 10 and 6 leave 4 of
    // 20, so 0.2, which takes 0.06 off the score.
    const float ragged = (widest * k - sum) / (widest * k);
    // The smallest of three limits: the widest line fills the width, all lines with their gaps
    // fill the height, or the look's largest size is reached.
    const float z =
        std::min({c.width / widest, c.height / (k * c.fit_cap + (k - 1) * g), c.max_size});
    const auto [ls, le] = words.back();
    // A last line of one short word looks lost and costs 0.12; a text on a single line is exempt.
    const float widow = words.size() > 1 && le - ls == 1 && is_short_word(runs[ls]) ? 0.12f : 0;
    const float score = (punctuation_score(runs, words) + 1 - 0.3f * ragged - widow) * z;
    // The small threshold keeps rounding noise from replacing an earlier split that is as good.
    if (!best || score > best_score + 0.000001f) {
      best = words;
      best_score = score;
      best_size = z;
    }
  });
  if (!best) return out;
  out.lines = lines_of_split(runs, *best);
  for (PosterLine& line : out.lines) {
    line.size = best_size;
    line.gap_above = g * best_size;
    // Only capitals share one height. Other Latin text is placed by the measured ascent and
    // descent of its runs, unless the marker style asks for cap height.
    line.caps_metrics = c.row->caps && !c.bangla;
    line.line_kind = PosterLineKind::Plain;
  }
  out.text_size = best_size;
  return out;
}

enum class SegmentKind : std::uint8_t { Stressed, Connector, Plain };

// A stressed segment becomes one large line, a connector one small line, and a plain segment as
// many lines of the base size as it needs.
struct Segment {
  SegmentKind kind = SegmentKind::Plain;
  std::vector<PosterRun> runs;
};

// The collected plain words before a stressed word or the end: short words next to a stressed
// segment become connectors, the rest a plain segment.
void push_plain_segment(std::vector<Segment>& segments, std::vector<PosterRun>& words,
                        bool stressed_follows) {
  // Between two stressed segments the words short, long, short become connector, plain, connector.
  // At the start or the end of the text only the side facing a stressed word gives a connector.
  const bool after_stressed = !segments.empty() && segments.back().kind == SegmentKind::Stressed;
  // A segment never starts with a joined run: it goes with the word it is joined to.
  auto unjoined = [&](std::size_t k) {
    while (k < words.size() && words[k].joined) ++k;
    return k;
  };
  std::size_t front = 0;
  if (after_stressed) {
    while (front < words.size() && is_short_word(words[front])) ++front;
    front = unjoined(front);
  }
  // The search from the back stops at front, so short words already taken there are not used
  // twice: two stressed words with only short ones between them get a single connector.
  std::size_t back = words.size();
  if (stressed_follows) {
    while (back > front && is_short_word(words[back - 1])) --back;
    back = unjoined(back);
  }
  auto push = [&](SegmentKind kind, std::size_t s, std::size_t e) {
    // An empty range adds no segment, which lets the three calls below run unconditionally.
    if (s == e) return;
    Segment seg;
    seg.kind = kind;
    seg.runs.assign(words.begin() + static_cast<std::ptrdiff_t>(s),
                    words.begin() + static_cast<std::ptrdiff_t>(e));
    segments.push_back(std::move(seg));
  };
  push(SegmentKind::Connector, 0, front);
  push(SegmentKind::Plain, front, back);
  push(SegmentKind::Connector, back, words.size());
  // The caller goes on collecting in the same vector, so it must be left empty.
  words.clear();
}

// Neighbouring stressed words share a segment, and plain words are collected until a stressed one
// or the end settles what they become. segments.back() is used only after a stressed run, when the
// last segment is a stressed one.
std::vector<Segment> poster_segments(std::span<const PosterRun> runs) {
  std::vector<Segment> segments;
  std::vector<PosterRun> plain;
  bool in_stressed = false;     // a stressed word extends the last stressed segment
  bool after_stressed = false;  // the run before went into the last stressed segment
  for (const PosterRun& run : runs) {
    if (run.joined && after_stressed) {
      // Joined to a stressed word ("*twice*,"): set on its line, in its capitals; a plain
      // joined run still ends the stressed words.
      segments.back().runs.push_back(clone_poster_run(run));
      // after_stressed is left as it is, so further joined runs also follow onto this line. A
      // stressed word after a plain comma starts a new segment.
      in_stressed = run.stressed;
      continue;
    }
    if (run.joined && !plain.empty()) {
      plain.push_back(run);
      continue;
    }
    after_stressed = run.stressed;
    if (run.stressed) {
      // The waiting plain words go first, so that the segments keep reading order and the words
      // know a stressed one follows.
      if (!plain.empty()) push_plain_segment(segments, plain, true);
      if (!in_stressed) segments.push_back({SegmentKind::Stressed, {}});
      segments.back().runs.push_back(clone_poster_run(run));
      in_stressed = true;
    } else {
      plain.push_back(run);
      in_stressed = false;
    }
  }
  if (!plain.empty()) push_plain_segment(segments, plain, false);
  return segments;
}

// A stressed segment's width per pixel; the first one carries its letter-spacing of 0.05 em.
float stressed_width(const PosterMeasure& m, const Segment& seg, bool first) {
  float w = words_width(m, seg.runs, 0);
  if (first) {
    // Must agree with the tracking segment_lines gives the line, 0.05 for the first and 0 for
    // later ones, or the line would not fill the width it was sized for.
    for (const PosterRun& r : seg.runs) w += 0.05f * char_count(r.text);
  }
  return w;
}

// The lines of all segments at base size a, or none when a plain word is wider than the box.
std::optional<std::vector<PosterLine>> segment_lines(const FitContext& c, const PosterMeasure& m,
                                                     const std::vector<Segment>& segments,
                                                     float a) {
  std::vector<PosterLine> lines;
  bool first_stressed = true;
  for (const Segment& seg : segments) {
    switch (seg.kind) {
      case SegmentKind::Connector: {
        PosterLine line;
        line.runs = seg.runs;
        // A long run of short words is kept inside the box.
        const float w = std::max(words_width(m, seg.runs, c.tracking), kMinWidth);
        // The line width at 0.44 of the base size may exceed the box; dividing the box by the
        // width per pixel gives the largest size that does not.
        line.size = std::min(0.44f * a, c.width / w);
        line.gap_above = 0.18f * a;
        line.line_kind = PosterLineKind::Connector;
        lines.push_back(std::move(line));
        break;
      }
      case SegmentKind::Stressed: {
        PosterLine line;
        line.runs = seg.runs;
        const float w = std::max(stressed_width(m, seg, first_stressed), kMinWidth);
        // Short stressed words stop at 1.9 times the base size, long ones at the box: for width
        // 1000 and a = 100 a width of 4 gives 190, a width of 8 gives 125.
        line.size = std::min(1.9f * a, c.width / w);
        line.gap_above = 0.21f * a;
        line.tracking = first_stressed ? 0.05f : 0.0f;
        line.caps_metrics = true;
        line.line_kind =
            first_stressed ? PosterLineKind::FirstStressed : PosterLineKind::LaterStressed;
        first_stressed = false;
        lines.push_back(std::move(line));
        break;
      }
      case SegmentKind::Plain: {
        // Greedy breaking of the word groups (a joined run stays with the word before it).
        const WordGroups groups = word_groups(m, seg.runs, c.tracking);
        PosterLine line;
        float used = 0;
        std::size_t in_line = 0;  // groups on the line
        for (std::size_t g = 0; g < groups.count(); ++g) {
          const float w = groups.width(g);
          const auto first = seg.runs.begin() + static_cast<std::ptrdiff_t>(groups.starts[g]);
          const auto last = seg.runs.begin() + static_cast<std::ptrdiff_t>(groups.starts[g + 1]);
          // With in_line groups already on the line, the new one brings the number of spaces to
          // in_line. Widths 3 and 4 with a space of 0.25 need 725 at a = 100.
          if (in_line > 0 && (used + static_cast<float>(in_line) * m.space + w) * a <= c.width) {
            line.runs.insert(line.runs.end(), first, last);
            used += w;
            ++in_line;
            continue;
          }
          // A group cannot be broken, so the whole size is given up and fit_segments tries a
          // smaller one.
          if (w * a > c.width) return std::nullopt;
          if (in_line > 0) lines.push_back(std::move(line));
          // The old line was moved away or is still blank; a fresh one clears its runs before the
          // next words go in.
          line = PosterLine{};
          line.runs.assign(first, last);
          line.size = a;
          line.gap_above = 0.21f * a;
          line.line_kind = PosterLineKind::Words;
          used = w;
          in_line = 1;
        }
        if (in_line > 0) lines.push_back(std::move(line));
        break;
      }
    }
  }
  return lines;
}

// Searches the base size downwards and takes the first at which the words fit the width and the
// placed lines fit the height. No result means that even the smallest try was too big, and the
// caller falls back to a stack.
std::optional<FitResult> fit_segments(const FitContext& c, const PosterMeasure& m,
                                      std::span<const PosterRun> runs) {
  const std::vector<Segment> segments = poster_segments(runs);
  float smallest = std::numeric_limits<float>::infinity();
  bool first = true;
  for (const Segment& seg : segments) {
    if (seg.kind != SegmentKind::Stressed) continue;
    smallest = std::min(smallest, c.width / stressed_width(m, seg, first));
    first = false;
  }
  // Starts from the stressed line that fills the box at the smallest size. With width 1000 and
  // widths 5 and 8 these sizes are 200 and 125, so the search begins at 162.5 or the look's limit.
  // Without a stressed segment the limit alone counts.
  float a = first ? c.max_size : std::min(1.3f * smallest, c.max_size);
  while (a >= 30) {
    if (auto lines = segment_lines(c, m, segments, a)) {
      // Placed only to learn the height; layout_poster_line places the lines again with the look's
      // centring. Bangla can be false here because Bangla text is not sent through this fitting.
      const PosterPlacement placed =
          place_poster_lines(*lines, m, c.carried_cap, c.tracking, false, false, false);
      if (placed.height <= c.height) return FitResult{std::move(*lines), a, PosterStyle::Segments};
    }
    a -= 3;
  }
  return std::nullopt;
}

}  // namespace

float PosterMeasure::advance(std::string_view text) const {
  if (const RunMetrics* rm = find(text)) return rm->advance;
  // Estimate for a text that was not measured: four characters count as 2.2 sizes.
  return 0.55f * char_count(text);
}

const RunMetrics* PosterMeasure::find(std::string_view text) const {
  auto it = metrics.find(text);
  return it == metrics.end() ? nullptr : &it->second;
}

Template effective_template(const Scene& scene) {
  // Only template D can be replaced, and only when poster_fits refuses the scene.
  if (scene.template_ == Template::D && !poster_fits(scene)) return Template::A;
  return scene.template_;
}

PosterMeasure measure_runs_cached(const FontContext& fonts, std::string_view families,
                                  std::uint32_t weight, std::span<const PosterRun> runs) {
  // The two probes are measured with the words to find the width of a space.
  std::vector<std::string> texts = {"n n", "nn"};
  for (const PosterRun& r : runs) {
    texts.push_back(r.text);
    // Capitals are measured too, so a lookup succeeds for either form of the word.
    texts.push_back(poster_upper(r.text));
  }
  std::sort(texts.begin(), texts.end());
  // Sorted without duplicates, the same words give the same list in whatever order they were set,
  // and a repeated word is measured once.
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  TextStyle style = default_text_style(std::string(families), 100,
                                       static_cast<std::uint16_t>(std::min(weight, 1000u)));
  const std::vector<RunMetrics> metrics = measure_poster_runs(fonts, texts, style);
  PosterMeasure out;
  // Stops at the shorter list; texts left without metrics fall back to the estimate in advance.
  for (std::size_t i = 0; i < texts.size() && i < metrics.size(); ++i) {
    out.metrics.emplace(texts[i], metrics[i]);
  }
  const RunMetrics* spaced = out.find("n n");
  const RunMetrics* tight = out.find("nn");
  const float space = spaced && tight ? spaced->advance - tight->advance : 0;
  // The floor keeps words apart even when the probes gave no usable difference.
  out.space = std::max(space, 0.05f);
  return out;
}

PosterSplit break_lines_greedy(std::size_t n, std::span<const float> prefix, float gap,
                               float limit) {
  PosterSplit split;
  if (n == 0) return split;
  std::size_t start = 0;
  // Starts at the second word, so a line holds at least one word even if that is wider than the
  // limit. With prefix {0, 3, 5, 9}, gap 1 and limit 6 the first two words make exactly 6 and stay
  // together; the third starts a new line.
  for (std::size_t j = 1; j < n; ++j) {
    const float w = prefix[j + 1] - prefix[start] + static_cast<float>(j - start) * gap;
    if (std::max(w, kMinWidth) > limit) {
      split.emplace_back(start, j);
      start = j;
    }
  }
  split.emplace_back(start, n);
  return split;
}

// Halves the range of line widths 30 times to find about the narrowest limit that still needs no
// more than most_lines, which makes the lines nearly equal. It starts from the width of the whole
// text on one line, so kept is valid before the first round.
PosterSplit balance_poster_lines(std::size_t n, std::size_t most_lines,
                                 std::span<const float> prefix, float gap) {
  if (n == 0) return {};
  float hi = std::max(prefix[n] + static_cast<float>(n - 1) * gap, kMinWidth);
  float lo = 0;
  PosterSplit kept = break_lines_greedy(n, prefix, gap, hi);
  for (int round = 0; round < 30; ++round) {
    const float mid = (lo + hi) / 2;
    PosterSplit split = break_lines_greedy(n, prefix, gap, mid);
    if (split.size() <= most_lines) {
      kept = std::move(split);
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return kept;
}

std::vector<PosterSplit> candidate_splits(std::size_t n, std::span<const float> prefix, float gap,
                                          std::size_t max_breaks) {
  std::vector<PosterSplit> out;
  for_each_candidate_split(n, prefix, gap, max_breaks, n <= kExhaustiveWords,
                           [&](const PosterSplit& s) { out.push_back(s); });
  return out;
}

// Rewards a break after punctuation and otherwise punishes one just before a phrase's last word:
// "Stay calm, / and go" gets 0.04, "Stay / calm, and go" loses 0.12. A line of a single run is not
// punished.
float punctuation_score(std::span<const PosterRun> runs, const PosterSplit& split) {
  float p = 0;
  for (std::size_t j = 1; j < split.size(); ++j) {
    const auto [ps, pe] = split[j - 1];
    const auto [s, e] = split[j];
    if (pe > ps && ends_in_punctuation(runs[pe - 1].text)) {
      p += 0.04f;
    } else if (e - s >= 2 && ends_in_punctuation(runs[s].text)) {
      p -= 0.12f;
    }
  }
  return p;
}

// Overwrites the places from earlier calls, so it can run again on the same lines. Sizes, gaps and
// line tracking must be set before.
PosterPlacement place_poster_lines(std::vector<PosterLine>& lines, const PosterMeasure& measure,
                                   float cap_height, float default_tracking, bool bangla,
                                   bool centred, bool marker) {
  PosterPlacement out;
  float y = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PosterLine& line = lines[i];
    const float t = line.tracking.value_or(default_tracking);
    float x = 0;
    float end = 0;
    for (PosterRun& run : line.runs) {
      if (run.joined) x = end;  // set right after the run before
      run.width = run_width(measure, run, t) * line.size;
      run.x = x;
      end = x + run.width;
      x = end + measure.space * line.size;
    }
    // end lies after the last run without the space that x already includes, so centring is not
    // shifted by a trailing blank.
    line.width = end;
    float ascent = 0;
    float descent = 0;
    if (bangla) {
      ascent = 0.8f;
      descent = 0.28f;
    } else if (marker || line.caps_metrics) {
      ascent = cap_height;
    } else {
      for (const PosterRun& run : line.runs) {
        const RunMetrics* rm = measure.find(run.text);
        // The tallest run sets the line's ascent; runs without metrics count as 0.7 with no
        // descent.
        ascent = std::max(ascent, rm ? rm->ascent : 0.7f);
        descent = std::max(descent, rm ? rm->descent : 0.0f);
      }
    }
    // The first line ignores its gap, so the block starts at 0 and its height has no empty strip
    // on top.
    line.top = i == 0 ? y : y + line.gap_above;
    line.baseline = line.top + ascent * line.size;
    y = line.baseline + descent * line.size;
    out.width = std::max(out.width, line.width);
  }
  out.height = y;
  // Needs a second loop, because the block's width is known only after the last line.
  for (PosterLine& line : lines) line.x = centred ? (out.width - line.width) / 2 : 0;
  return out;
}

PosterTextLayout layout_poster_line(std::string_view text, bool bangla, const PosterLookStyle& row,
                                    float box_scale, float box_width, const FontContext& fonts) {
  FitContext c;
  c.row = &row;
  c.bangla = bangla;
  if (bangla) {
    c.families = kBanglaFamilies;
    c.weight = 800;
    c.fit_cap = kBanglaFitCap;
    c.carried_cap = kBanglaCarriedCap;
    c.tracking = 0;
    // Segments rely on capital metrics and Latin placement, so Bangla text gets a stack instead.
    c.style = row.style == PosterStyle::Segments ? PosterStyle::Stack : row.style;
  } else {
    c.families = row.families;
    c.weight = row.weight;
    c.fit_cap = row.cap_height;
    c.carried_cap = row.cap_height;
    c.tracking = row.tracking;
    c.style = row.style;
  }

  PosterWords words = split_poster_words(text);
  // Stress marked in the text is respected; words are picked automatically only when it has none.
  if (!words.had_span) choose_automatic_stress(words.runs);
  std::vector<PosterRun>& runs = words.runs;
  if (!bangla) {
    for (PosterRun& r : runs) {
      // Done before measuring and fitting, since capitals are wider than the letters they replace.
      if (row.caps || (c.style == PosterStyle::Marker && r.stressed)) r.text = poster_upper(r.text);
    }
  }

  const float fit_width = decoration_fit_width(row.decoration) + row.box_width;
  // The look's box and its decoration together must fit the available width: 1000 plus 200 in 900
  // gives 0.75. Width, height and largest size below shrink by the same factor.
  float scale = std::min(box_scale, box_width / fit_width);
  if (std::isnan(scale)) scale = box_scale;
  c.width = row.box_width * scale;
  c.height = row.box_height * scale;
  c.max_size = row.max_size * scale;

  PosterTextLayout out;
  out.families = c.families;
  out.cap_height = c.carried_cap;
  out.weight = c.weight;
  out.scale = scale;
  out.tracking = c.tracking;
  out.bangla = bangla;
  out.style = c.style;
  out.look_index = row.index;
  // The fields above are filled first, so a text without words still reports its look, style and
  // scale, with no lines and a text_size of 0.
  if (runs.empty()) return out;

  const PosterMeasure measure = measure_runs_cached(fonts, c.families, c.weight, runs);
  FitResult fit;
  switch (c.style) {
    case PosterStyle::Segments:
      if (auto segmented = fit_segments(c, measure, runs)) {
        fit = std::move(*segmented);
      } else {
        std::vector<PosterRun> capitals;
        capitals.reserve(runs.size());
        for (const PosterRun& r : runs) capitals.push_back(clone_poster_run(r));
        // fit_stack reports its own style, which replaces the segments style in the result and so
        // changes how the words are coloured.
        fit = fit_stack(c, measure, capitals);
      }
      break;
    case PosterStyle::Stack:
      fit = fit_stack(c, measure, runs);
      break;
    case PosterStyle::Uniform:
    case PosterStyle::Marker:
      fit = fit_uniform(c, measure, runs);
      break;
  }

  if (row.decoration == PosterDecoration::Box && fit.lines.size() > 1) {
    // Room for the ink bar, which begins 20 * scale above the last line. It has to be added before
    // the placement so that the height includes it.
    fit.lines.back().gap_above += 34 * scale;
  }
  const PosterPlacement placed =
      place_poster_lines(fit.lines, measure, c.carried_cap, c.tracking, bangla, row.centred,
                         fit.style == PosterStyle::Marker);
  out.lines = std::move(fit.lines);
  out.width = placed.width;
  out.height = placed.height;
  out.style = fit.style;
  // Nothing set counts as size 0, which layout_poster_text treats as too small.
  out.text_size = std::isfinite(fit.text_size) && !out.lines.empty() ? fit.text_size : 0;
  return out;
}

PosterTextLayout layout_poster_text(std::string_view text, bool bangla, std::uint8_t look_index,
                                    float box_scale, float box_width, const FontContext& fonts) {
  // The limit of 40 follows the layout's scale, so at 0.75 it is 30 and shrinking the poster does
  // not by itself trigger the fallback. The stack look is exempt and its result is final, whatever
  // its size.
  PosterTextLayout layout =
      layout_poster_line(text, bangla, poster_look_style(look_index), box_scale, box_width, fonts);
  // A look whose text comes out too small is drawn as the stack look as a whole.
  if (look_index != kStackLookIndex && layout.text_size < 40 * layout.scale) {
    // The result carries the stack look's index, from which compose_poster takes colours, margin
    // and decoration.
    return layout_poster_line(text, bangla, poster_look_style(kStackLookIndex), box_scale,
                              box_width, fonts);
  }
  return layout;
}

}  // namespace vt
