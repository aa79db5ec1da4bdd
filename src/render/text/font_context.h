// The font database of a process with its two caches of measured text, and the measuring
// operations every layout uses. Widths come from the same shaping code that draws the text, so
// measured and drawn widths agree.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/svg_text.h"
#include "render/text/font_database.h"

namespace vt {

// Per 1 px of font size.
struct RunMetrics {
  float advance = 0;  // width of the laid-out text
  float ascent = 0;   // baseline up to the top of the drawn outlines
  float descent = 0;  // baseline down to their bottom

  friend bool operator==(const RunMetrics&, const RunMetrics&) = default;
};

// What answers the cache misses of one measuring call. The real one lays the texts out in one
// probe document; unit tests of layouts may inject a stub with hand-computed widths.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // One width per text, in the style's units.
  virtual std::vector<float> measure_widths(std::span<const std::string> texts,
                                            const TextStyle& style) const = 0;
  // One RunMetrics per text; the style's size is 100.
  virtual std::vector<RunMetrics> measure_runs(std::span<const std::string> texts,
                                               const TextStyle& style) const = 0;
};

// Lays the texts out in one probe SVG document read by our own SVG reader.
class ProbeMeasurer final : public TextMeasurer {
 public:
  explicit ProbeMeasurer(std::shared_ptr<const FontDatabase> db) : db_(std::move(db)) {}
  std::vector<float> measure_widths(std::span<const std::string> texts,
                                    const TextStyle& style) const override;
  std::vector<RunMetrics> measure_runs(std::span<const std::string> texts,
                                       const TextStyle& style) const override;

 private:
  std::shared_ptr<const FontDatabase> db_;
};

class FontContext {
 public:
  // The real measurer over the database.
  explicit FontContext(std::shared_ptr<const FontDatabase> db);
  // Another measurer (tests); the database is still the one drawing uses.
  FontContext(std::shared_ptr<const FontDatabase> db, std::shared_ptr<const TextMeasurer> measurer);

  FontContext(FontContext&&) noexcept = default;
  FontContext& operator=(FontContext&&) noexcept = default;

  const std::shared_ptr<const FontDatabase>& db() const { return db_; }
  const TextMeasurer& measurer() const { return *measurer_; }

  // The caches: each map behind its own lock; never cleared.
  struct Caches {
    std::mutex widths_mutex;
    std::map<std::string, float, std::less<>> widths;
    std::mutex runs_mutex;
    std::map<std::string, RunMetrics, std::less<>> run_metrics;
  };
  Caches& caches() const { return *caches_; }

 private:
  std::shared_ptr<const FontDatabase> db_;
  std::shared_ptr<const TextMeasurer> measurer_;
  std::unique_ptr<Caches> caches_;
};

// The fonts of the folder and its subfolders with both caches empty; never fails (a missing
// folder gives a context without fonts).
FontContext load_font_database(const std::filesystem::path& folder);
// load_font_database on the resources folder's "fonts".
FontContext load_resource_fonts();

// "{family}/{size}/{weight}/{italic}/{spacing}|{text}", numbers in their shortest form.
std::string text_key(const TextStyle& style, std::string_view text);

// Widths in the style's units, one per text, in order; misses of one call share one probe.
std::vector<float> measure_texts(const FontContext& fonts, std::span<const std::string> texts,
                                 const TextStyle& style);
float measure_text(const FontContext& fonts, std::string_view text, const TextStyle& style);
// Metrics per 1 px of size, measured at 100 px.
std::vector<RunMetrics> measure_poster_runs(const FontContext& fonts,
                                            std::span<const std::string> runs,
                                            const TextStyle& style);

// The lines of the text, balanced: as few lines as greedy breaking at max_width gives, at the
// narrowest width that keeps that count.
std::vector<std::string> wrap_balanced(const FontContext& fonts, std::string_view text,
                                       float max_width, const TextStyle& style);

// The first n - 1 characters and "…" when the text has more than n characters.
std::string truncate_chars(std::string_view text, std::size_t n);

}  // namespace vt
