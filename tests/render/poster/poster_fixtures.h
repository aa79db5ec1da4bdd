// A measurer whose widths can be worked out by hand: every character that is not a blank is half
// a pixel per pixel of size, a blank a quarter (so a word space is 0.25 em); every run has ascent
// 0.7 and descent 0.2.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "render/text/font_context.h"

namespace vt::poster_test {

inline float stub_advance(std::string_view text) {
  float w = 0;
  for (std::size_t i = 0; i < text.size();)
    w += is_white_space(next_code_point(text, i)) ? 0.25f : 0.5f;
  return w;
}

class HalfEmMeasurer final : public TextMeasurer {
 public:
  std::vector<float> measure_widths(std::span<const std::string> texts,
                                    const TextStyle& style) const override {
    std::vector<float> out;
    for (const auto& t : texts) out.push_back(stub_advance(t) * style.size);
    return out;
  }
  std::vector<RunMetrics> measure_runs(std::span<const std::string> texts,
                                       const TextStyle&) const override {
    std::vector<RunMetrics> out;
    for (const auto& t : texts) out.push_back({stub_advance(t), 0.7f, 0.2f});
    return out;
  }
};

inline const FontContext& half_em_fonts() {
  static const FontContext fonts(FontDatabase::empty(), std::make_shared<HalfEmMeasurer>());
  return fonts;
}

}  // namespace vt::poster_test
