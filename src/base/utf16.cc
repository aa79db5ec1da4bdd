#include "base/utf16.h"

#include <unicode/ustring.h>

#include <cstdint>

namespace vt {

namespace {
constexpr UChar32 kReplacement = 0xFFFD;
}

std::u16string to_utf16(std::string_view utf8) {
  // Every UTF-8 byte gives at most one UTF-16 unit.
  std::u16string out(utf8.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), kReplacement, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

std::string from_utf16(std::u16string_view utf16) {
  // Every UTF-16 unit gives at most three UTF-8 bytes (a pair gives four for two units).
  std::string out(utf16.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                     static_cast<int32_t>(utf16.size()), kReplacement, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

}  // namespace vt
