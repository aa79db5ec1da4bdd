// Text to and from UTF-16, the form Windows takes and gives. Bad input never fails: invalid
// UTF-8 and unpaired surrogates each become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace vt {

std::u16string to_utf16(std::string_view utf8);
std::string from_utf16(std::u16string_view utf16);

}  // namespace vt
