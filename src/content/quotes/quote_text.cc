/*
 * Judges a quote's length and blankness with its stress marks removed, so that "*Stay* calm" has a
 * length of 9, and tells text with Bengali characters from the rest.
 */
#include "content/quotes/quote_text.h"

#include "base/unicode.h"
#include "base/utf8.h"

namespace vt {

std::string without_stress_marks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '*') out.push_back(c);
  return out;
}

std::size_t quote_length(std::string_view text) {
  return count_code_points(without_stress_marks(text));
}

bool is_blank_quote_text(std::string_view text) {
  return trim_white_space(without_stress_marks(text)).empty();
}

bool has_bengali(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // The call moves i forward, which is why the loop header has no step.
    char32_t cp = next_code_point(text, i);
    if (cp >= 0x980 && cp <= 0x9FF) return true;
  }
  return false;
}

std::string text_language(std::string_view text) { return has_bengali(text) ? "bn" : "en"; }

}  // namespace vt
