// UTF-8 validation, decoding and lossy conversion.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// Where a text stops being valid UTF-8.
struct Utf8Fault {
  std::size_t valid_up_to = 0;  // byte offset of the first bad sequence
  // Length in bytes of the bad sequence; 0 when the text ends inside a sequence.
  std::size_t error_len = 0;
};

// None when the whole text is valid UTF-8.
std::optional<Utf8Fault> find_utf8_fault(std::string_view text);
bool is_valid_utf8(std::string_view text);

// Checks the sequence at text[i]. Returns its length when valid; otherwise 0 and sets bad_len to
// the maximal bad subpart's length (>= 1), or to 0 when the text ends inside a possible sequence.
std::size_t check_utf8_sequence(std::string_view text, std::size_t i, std::size_t& bad_len);

// "invalid utf-8 sequence of {} bytes from index {}" or
// "incomplete utf-8 byte sequence from index {}".
std::string utf8_fault_text(const Utf8Fault& fault);

// Every maximal bad subpart replaced by U+FFFD (the WHATWG rule).
std::string to_utf8_lossy(std::string_view text);

// Appends one code point; surrogates and values past U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// Decodes valid UTF-8 (bad bytes decode to U+FFFD).
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);

// Reads one code point at text[i] and advances i; bad bytes give U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& i);

std::size_t count_code_points(std::string_view text);

// The text after every leading byte-order mark (EF BB BF), however many there are.
std::string_view without_byte_order_marks(std::string_view text);

}  // namespace vt
