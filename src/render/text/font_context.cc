/*
 * Measures text and breaks it into lines for layouts. A request goes through a mutex-guarded cache
 * keyed by style and text; whatever is missing goes as one batch to the context's measurer, whose
 * probe version writes the texts into an SVG document, parses it and reads back the bounding
 * boxes. Widths and per-pixel run metrics have separate caches and locks, so neither kind of
 * request waits on the other's lock. Line wrapping builds on the cached widths, while shortening a
 * text only counts code points.
 */
#include "render/text/font_context.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"
#include "model/folders.h"
#include "render/svg/svg_document.h"

namespace vt {
namespace {

// Each round halves the search interval, so 14 rounds shrink it by 16384: a maximum width of 1000
// is settled to about 0.06.
constexpr int kBisectionRounds = 14;

// One probe document: a text element per text at (0, y), ids m0, m1, ...
std::string probe_document(std::span<const std::string> texts, const TextStyle& style, int y) {
  std::string doc = "<svg xmlns='";
  doc += kSvgNamespace;
  // Preserved white space keeps blanks inside and around a text in its measured width.
  doc += "' width='100' height='100' xml:space='preserve'>";
  const std::string font = write_font_attributes(style);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    doc += fmt::format("<text id='m{}' x='0' y='{}' {}>", i, y, font);
    // All the texts share one document, so an unescaped '<' or '&' in one of them would spoil the
    // measuring of the others.
    append_escaped_xml(doc, texts[i]);
    doc += "</text>";
  }
  doc += "</svg>";
  return doc;
}

std::optional<SvgDocument> parse_probe(const std::shared_ptr<const FontDatabase>& db,
                                       const std::string& doc) {
  SvgParseOptions options;
  options.fonts = db;
  options.default_family = std::string(kDefaultFamily);
  auto parsed = SvgDocument::parse(doc, options);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Greedy breaking: each line's word indices as [first, end).
std::vector<std::pair<std::size_t, std::size_t>> break_greedy(const std::vector<float>& widths,
                                                              float gap, float max_width) {
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::size_t first = 0;
  float sum = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The first word of a line is taken without a width check, so a word wider than max_width gets
    // a line of its own and no line is ever empty.
    if (i == first) {
      sum = widths[i];
      continue;
    }
    const float next = sum + gap + widths[i];
    // A line that exactly fills the width still fits. With widths 30, 40, 50, gap 10 and max_width
    // 80, the first two words make 80 and stay together; the third would make 140, giving [0, 2)
    // and [2, 3).
    if (next > max_width) {
      lines.emplace_back(first, i);
      first = i;
      sum = widths[i];
    } else {
      sum = next;
    }
  }
  if (!widths.empty()) lines.emplace_back(first, widths.size());
  return lines;
}

}  // namespace

FontContext::FontContext(std::shared_ptr<const FontDatabase> db)
    : FontContext(db, std::make_shared<ProbeMeasurer>(db)) {}

// The caches hold mutexes, which cannot move, so they live on the heap to keep the context
// movable. A moved-from context has neither measurer nor caches and must not be measured with.
FontContext::FontContext(std::shared_ptr<const FontDatabase> db,
                         std::shared_ptr<const TextMeasurer> measurer)
    : db_(db ? std::move(db) : FontDatabase::empty()),
      measurer_(std::move(measurer)),
      caches_(std::make_unique<Caches>()) {}

std::vector<float> ProbeMeasurer::measure_widths(std::span<const std::string> texts,
                                                 const TextStyle& style) const {
  std::vector<float> out(texts.size(), 0.0f);
  const auto doc = parse_probe(db_, probe_document(texts, style, 50));
  if (!doc) return out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The id ties a box back to its text's index; a text without a box keeps width 0.
    if (auto box = doc->bounding_box(fmt::format("m{}", i))) out[i] = box->box.width;
  }
  return out;
}

std::vector<RunMetrics> ProbeMeasurer::measure_runs(std::span<const std::string> texts,
                                                    const TextStyle& style) const {
  constexpr int kBaseline = 200;
  std::vector<RunMetrics> out(texts.size());
  const auto doc = parse_probe(db_, probe_document(texts, style, kBaseline));
  if (!doc) return out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto box = doc->bounding_box(fmt::format("m{}", i));
    if (!box || !box->is_text) continue;
    // Dividing by 100 gives values per 1 px only because the caller sets the style's size to 100.
    out[i].advance = box->box.width / 100;
    if (box->outline) {
      // SVG's y axis points down, so an outline from 130 to 220 around baseline 200 gives ascent
      // 0.7 and descent 0.2. Without an outline both stay 0 while the advance is kept.
      out[i].ascent = (kBaseline - box->outline->top()) / 100;
      out[i].descent = (box->outline->bottom() - kBaseline) / 100;
    }
  }
  return out;
}

FontContext load_font_database(const std::filesystem::path& folder) {
  return FontContext(FontDatabase::load(folder));
}

FontContext load_resource_fonts() { return load_font_database(resources_dir() / "fonts"); }

// For example "Inter/16/400/false/0|Hi". A style field that affects measuring has to be in the
// key, or two styles would share one cached value.
std::string text_key(const TextStyle& style, std::string_view text) {
  std::string key = style.family;
  key += '/';
  append_number(key, style.size, kShortest);
  key += '/';
  key += std::to_string(style.weight);
  key += style.italic ? "/true/" : "/false/";
  append_number(key, style.letter_spacing, kShortest);
  key += '|';
  key += text;
  return key;
}

namespace {

// One batch through a locked cache: hits are copied out under the lock, the misses measured
// together without it (two threads measuring one new text both store the same value), then
// stored.
template <class Value, class Measure>
std::vector<Value> measure_through_cache(std::mutex& mutex,
                                         std::map<std::string, Value, std::less<>>& cache,
                                         std::span<const std::string> texts, const TextStyle& style,
                                         Measure measure) {
  std::vector<Value> out(texts.size());
  std::vector<std::string> keys;
  keys.reserve(texts.size());
  std::vector<std::size_t> misses;
  {
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // A key is stored for hits too, so that keys and texts share the same indices when the
      // misses are written back.
      keys.push_back(text_key(style, texts[i]));
      const auto it = cache.find(keys.back());
      if (it != cache.end())
        out[i] = it->second;
      else
        misses.push_back(i);
    }
  }
  if (misses.empty()) return out;
  std::vector<std::string> miss_texts;
  miss_texts.reserve(misses.size());
  for (std::size_t i : misses) miss_texts.push_back(texts[i]);
  std::vector<Value> measured = measure(miss_texts, style);
  // Keeps the loop below within bounds if the measurer returns fewer values than it was asked for.
  measured.resize(misses.size());
  std::lock_guard lock(mutex);
  for (std::size_t k = 0; k < misses.size(); ++k) {
    out[misses[k]] = measured[k];
    // A text repeated within the batch is missed at each of its positions; each has its own key to
    // move from, and the later store overwrites the earlier one.
    cache.insert_or_assign(std::move(keys[misses[k]]), measured[k]);
  }
  return out;
}

}  // namespace

std::vector<float> measure_texts(const FontContext& fonts, std::span<const std::string> texts,
                                 const TextStyle& style) {
  FontContext::Caches& caches = fonts.caches();
  return measure_through_cache(caches.widths_mutex, caches.widths, texts, style,
                               [&](const std::vector<std::string>& t, const TextStyle& s) {
                                 return fonts.measurer().measure_widths(t, s);
                               });
}

float measure_text(const FontContext& fonts, std::string_view text, const TextStyle& style) {
  const std::string one(text);
  return measure_texts(fonts, std::span<const std::string>(&one, 1), style)[0];
}

std::vector<RunMetrics> measure_poster_runs(const FontContext& fonts,
                                            std::span<const std::string> runs,
                                            const TextStyle& style) {
  TextStyle at100 = style;
  // Fixing the size lets one cache entry serve every size of a style: an advance of 0.5 means 20
  // px at size 40.
  at100.size = 100;
  FontContext::Caches& caches = fonts.caches();
  return measure_through_cache(caches.runs_mutex, caches.run_metrics, runs, at100,
                               [&](const std::vector<std::string>& t, const TextStyle& s) {
                                 return fonts.measurer().measure_runs(t, s);
                               });
}

std::vector<std::string> wrap_balanced(const FontContext& fonts, std::string_view text,
                                       float max_width, const TextStyle& style) {
  std::vector<std::string> words;
  std::size_t i = 0;
  std::size_t word_start = std::string_view::npos;
  while (i < text.size()) {
    // Taken before decoding moves i on, so a word ends just before the white space character,
    // however many bytes that has.
    const std::size_t at = i;
    const char32_t cp = next_code_point(text, i);
    if (is_white_space(cp)) {
      // Runs of white space and leading blanks add no empty words.
      if (word_start != std::string_view::npos)
        words.emplace_back(text.substr(word_start, at - word_start));
      word_start = std::string_view::npos;
    } else if (word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) words.emplace_back(text.substr(word_start));
  if (words.empty()) return {};

  std::vector<std::string> probe = words;
  // The two extra texts share the words' batch and must come off the result in reverse order,
  // leaving one width per word.
  probe.emplace_back("n n");
  probe.emplace_back("nn");
  std::vector<float> widths = measure_texts(fonts, probe, style);
  const float nn = widths.back();
  widths.pop_back();
  const float n_n = widths.back();
  widths.pop_back();
  // The difference is the space's width between letters; the floor, 3.2 at size 16, keeps words
  // apart if the font's space is very narrow or missing.
  const float gap = std::max(n_n - nn, 0.2f * style.size);

  auto lines = break_greedy(widths, gap, max_width);
  const std::size_t count = lines.size();
  if (count >= 2) {
    float lo = 0, hi = max_width;
    for (int round = 0; round < kBisectionRounds; ++round) {
      const float mid = (lo + hi) / 2;
      auto trial = break_greedy(widths, gap, mid);
      // Narrowing never lowers the line count, so bisection works, and lines holds the narrowest
      // accepted trial. Four words of 30 with gap 10 and max_width 120 first break 3 + 1; width 60
      // needs four lines, 90 needs two, and the search closes in on 70, giving 2 + 2.
      if (trial.size() <= count) {
        lines = std::move(trial);
        hi = mid;
      } else {
        lo = mid;
      }
    }
  }
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const auto& [first, end] : lines) {
    std::string line = words[first];
    for (std::size_t w = first + 1; w < end; ++w) {
      line += ' ';
      line += words[w];
    }
    out.push_back(std::move(line));
  }
  return out;
}

std::string truncate_chars(std::string_view text, std::size_t n) {
  if (count_code_points(text) <= n) return std::string(text);
  // With n = 0 a non-empty text becomes the ellipsis alone.
  const std::size_t keep = n > 0 ? n - 1 : 0;
  std::size_t i = 0;
  // Stepping by code points keeps the cut from splitting a multi-byte character.
  for (std::size_t k = 0; k < keep; ++k) next_code_point(text, i);
  return fmt::format("{}\u2026", text.substr(0, i));
}

}  // namespace vt
