/*
 * Maps case by way of ICU's UTF-16 strings, looks up character properties, and trims text by
 * decoding it one code point at a time from each end.
 */
#include "base/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vt {

std::string to_lower(std::string_view utf8) {
  bool ascii = true;
  for (char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Text that is all ASCII skips both conversions; a single byte of 0x80 or more sends the whole
  // text through ICU.
  if (ascii) return ascii_lower(utf8);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  // Naming the root locale keeps the result independent of the machine's language: Turkish rules
  // would turn "I" into a dotless "ı".
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string to_upper(std::string_view utf8) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  s.toUpper(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

bool is_white_space(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE);
}

bool is_alphabetic(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t cp) {
  auto t = u_charType(static_cast<UChar32>(cp));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

std::string_view trim_white_space(std::string_view utf8) {
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    std::size_t i = begin;
    char32_t cp = next_code_point(utf8, i);
    if (!is_white_space(cp)) break;
    begin = i;
  }
  std::size_t end = utf8.size();
  // When all of the text is white space, begin has already reached the end, so this loop does not
  // run and the result is empty.
  while (end > begin) {
    // Step back to the start of the previous code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
    std::size_t i = start;
    char32_t cp = next_code_point(utf8, i);
    // Bad bytes decode to U+FFFD, which is not white space, so trimming stops there.
    if (!is_white_space(cp)) break;
    end = start;
  }
  return utf8.substr(begin, end - begin);
}

}  // namespace vt
