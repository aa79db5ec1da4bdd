/*
 * Checks, decodes and encodes UTF-8 on top of one routine, check_utf8_sequence, which judges a
 * single sequence. The decoding loops step forward by the length it returns, or past the bad bytes
 * it reports; a length of 0 for these means that the rest of the text is one cut-off sequence. The
 * index passed in must lie inside the text, as the first byte is read without a bounds check.
 */
#include "base/utf8.h"

#include <fmt/format.h>

namespace vt {
namespace {

// Length of the sequence led by b, 0 when b cannot lead one.
int lead_length(unsigned char b) {
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 could only lead overlong forms of ASCII, and 0xF5 upwards would pass U+10FFFF,
  // so they lead nothing, and neither do the continuation bytes 0x80 to 0xBF.
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The allowed range of the second byte after lead b (Unicode table 3-7).
bool second_ok(unsigned char lead, unsigned char b) {
  // Four leads have a narrower range: after E0 and F0 a lower byte would be an overlong form,
  // after ED a higher one would be a surrogate (ED A0 80 is U+D800), and after F4 a higher one
  // would pass U+10FFFF.
  switch (lead) {
    case 0xE0:
      return b >= 0xA0 && b <= 0xBF;
    case 0xED:
      return b >= 0x80 && b <= 0x9F;
    case 0xF0:
      return b >= 0x90 && b <= 0xBF;
    case 0xF4:
      return b >= 0x80 && b <= 0x8F;
    default:
      return b >= 0x80 && b <= 0xBF;
  }
}

}  // namespace

std::size_t check_utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad_len) {
  auto lead = static_cast<unsigned char>(s[i]);
  int len = lead_length(lead);
  if (len == 1) return 1;
  if (len == 0) {
    bad_len = 1;
    return 0;
  }
  for (int k = 1; k < len; ++k) {
    // The end counts as a cut-off only when the bytes before it fit: a final E2 82 reports 0, but
    // E2 41 reports 1.
    if (i + k >= s.size()) {
      bad_len = 0;
      return 0;
    }
    auto b = static_cast<unsigned char>(s[i + k]);
    bool ok = k == 1 ? second_ok(lead, b) : (b >= 0x80 && b <= 0xBF);
    if (!ok) {
      // The byte that does not fit is left out of the count, since it may begin a sequence of its
      // own: E2 82 41 reports 2, and reading goes on at 41.
      bad_len = static_cast<std::size_t>(k);
      return 0;
    }
  }
  return static_cast<std::size_t>(len);
}

std::optional<Utf8Fault> find_utf8_fault(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad = 0;
    std::size_t n = check_utf8_sequence(text, i, bad);
    if (n == 0) return Utf8Fault{i, bad};
    i += n;
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view text) { return !find_utf8_fault(text).has_value(); }

std::string utf8_fault_text(const Utf8Fault& fault) {
  if (fault.error_len == 0)
    return fmt::format("incomplete utf-8 byte sequence from index {}", fault.valid_up_to);
  return fmt::format("invalid utf-8 sequence of {} bytes from index {}", fault.error_len,
                     fault.valid_up_to);
}

std::string to_utf8_lossy(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  // Replacing one bad byte by the three bytes of U+FFFD adds two, so the spare 8 cover four such
  // replacements before the string must grow.
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t bad = 0;
    std::size_t n = check_utf8_sequence(text, i, bad);
    if (n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += bad == 0 ? text.size() - i : bad;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC, for example, gives E0 | 2, 80 | 02 and 80 | 2C, which is E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t next_code_point(std::string_view text, std::size_t& i) {
  std::size_t bad = 0;
  std::size_t n = check_utf8_sequence(text, i, bad);
  if (n == 0) {
    i += bad == 0 ? text.size() - i : bad;
    return 0xFFFD;
  }
  auto b0 = static_cast<unsigned char>(text[i]);
  char32_t cp;
  if (n == 1) {
    cp = b0;
  } else if (n == 2) {
    cp = (b0 & 0x1F) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
  } else if (n == 3) {
    // The masks drop the marker bits and the shifts put the payload together: E2 82 AC gives 2000
    // + 80 + 2C, which is U+20AC.
    cp = (b0 & 0x0F) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6 |
         (static_cast<unsigned char>(text[i + 2]) & 0x3F);
  } else {
    cp = (b0 & 0x07) << 18 | (static_cast<unsigned char>(text[i + 1]) & 0x3F) << 12 |
         (static_cast<unsigned char>(text[i + 2]) & 0x3F) << 6 |
         (static_cast<unsigned char>(text[i + 3]) & 0x3F);
  }
  i += n;
  return cp;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  // Each code point takes at least one byte, so this is room enough for the whole result.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) out += next_code_point(text, i);
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Only the advance of i matters here; a bad part counts as one, just as decode_utf8 would give
    // it.
    next_code_point(text, i);
    ++n;
  }
  return n;
}

std::string_view without_byte_order_marks(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  return text;
}

}  // namespace vt
