// Unicode properties and case mapping, from ICU.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// Full lower-case mapping of the root locale (so "İ" becomes "i̇", as Unicode says).
std::string to_lower(std::string_view utf8);

// Full upper-case mapping of the root locale ("ß" becomes "SS").
std::string to_upper(std::string_view utf8);

bool is_white_space(char32_t cp);  // the White_Space property
bool is_alphabetic(char32_t cp);   // the Alphabetic property
bool is_numeric(char32_t cp);      // general category Nd, Nl or No

// The text without White_Space characters at either end.
std::string_view trim_white_space(std::string_view utf8);

}  // namespace vt
