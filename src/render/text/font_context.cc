#include "render/text/font_context.h"

#include "base/utf8.h"
#include "model/folders.h"

namespace vt {

FontContext::FontContext(std::shared_ptr<const FontDatabase> db)
    : FontContext(db, std::make_shared<ProbeMeasurer>(db)) {}

FontContext::FontContext(std::shared_ptr<const FontDatabase> db,
                         std::shared_ptr<const TextMeasurer> measurer)
    : db_(std::move(db)), measurer_(std::move(measurer)), caches_(std::make_unique<Caches>()) {}

std::vector<float> ProbeMeasurer::measure_widths(std::span<const std::string> texts,
                                                 const TextStyle&) const {
  return std::vector<float>(texts.size(), 0.0f);
}
std::vector<RunMetrics> ProbeMeasurer::measure_runs(std::span<const std::string> texts,
                                                    const TextStyle&) const {
  return std::vector<RunMetrics>(texts.size());
}

FontContext load_font_database(const std::filesystem::path& folder) {
  return FontContext(FontDatabase::load(folder));
}

FontContext load_resource_fonts() { return load_font_database(resources_dir() / "fonts"); }

std::vector<float> measure_texts(const FontContext& fonts, std::span<const std::string> texts,
                                 const TextStyle& style) {
  return fonts.measurer().measure_widths(texts, style);
}

float measure_text(const FontContext& fonts, std::string_view text, const TextStyle& style) {
  const std::string one(text);
  return measure_texts(fonts, std::span<const std::string>(&one, 1), style)[0];
}

std::vector<RunMetrics> measure_poster_runs(const FontContext& fonts,
                                            std::span<const std::string> runs,
                                            const TextStyle& style) {
  return fonts.measurer().measure_runs(runs, style);
}

std::vector<std::string> wrap_balanced(const FontContext&, std::string_view text, float,
                                       const TextStyle&) {
  return {std::string(text)};
}

std::string truncate_chars(std::string_view text, std::size_t) { return std::string(text); }

}  // namespace vt
