// Facts about a quote's text that every quote rule shares: asterisks only mark stressed words,
// so lengths and blankness are judged without them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// The text with every "*" removed.
std::string without_stress_marks(std::string_view text);

// Unicode code points of the text without its asterisks, untrimmed.
std::size_t quote_length(std::string_view text);

// True when nothing but white space is left once the asterisks are removed.
bool is_blank_quote_text(std::string_view text);

// True when the text holds a character of the Bengali block U+0980..U+09FF.
bool has_bengali(std::string_view text);

// "bn" for text with a Bengali character, else "en".
std::string text_language(std::string_view text);

}  // namespace vt
