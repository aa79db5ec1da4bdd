/*
 * Builds a quote of the user's own from raw text: the text is trimmed and unwrapped, its hash
 * becomes the id, and the language is read off the cleaned text. Nothing is rejected here, so text
 * made only of quotation marks yields a quote with empty text.
 */
#include "content/quotes/own_quotes.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "content/quotes/quote_text.h"

namespace vt {
namespace {

// The quote marks a pasted quote tends to come wrapped in: ", U+201C, U+201D.
std::size_t quote_mark_len_at(std::string_view s, std::size_t i) {
  if (s[i] == '"') return 1;
  if (s.substr(i, 3) == "\xE2\x80\x9C" || s.substr(i, 3) == "\xE2\x80\x9D") return 3;
  return 0;
}

std::size_t quote_mark_len_before(std::string_view s, std::size_t end) {
  if (end >= 1 && s[end - 1] == '"') return 1;
  if (end >= 3) {
    std::string_view tail = s.substr(end - 3, 3);
    if (tail == "\xE2\x80\x9C" || tail == "\xE2\x80\x9D") return 3;
  }
  return 0;
}

}  // namespace

std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t h = kFnvStart;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001B3ULL;
  }
  return h;
}

std::string own_quote_id(std::string_view text) {
  // Without the mask a large hash would print up to 16 digits, as the width 12 is only a minimum.
  return fmt::format("mine-{:012x}", fnv1a_64(text) & 0xFFFFFFFFFFFFULL);
}

std::string clean_own_quote_text(std::string_view text) {
  std::string_view s = trim_white_space(text);
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end) {
    std::size_t n = quote_mark_len_at(s, begin);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    std::size_t n = quote_mark_len_before(s.substr(0, end), end);
    // The second test keeps end from moving in front of begin, which would make the length passed
    // to substr below wrap around.
    if (n == 0 || end - n < begin) break;
    end -= n;
  }
  return std::string(trim_white_space(s.substr(begin, end - begin)));
}

Quote make_own_quote(std::string_view text, std::string_view author,
                     std::string_view source_title) {
  Quote q;
  q.text = clean_own_quote_text(text);
  // The id comes from the cleaned text, so a quote pasted with and without its wrapping marks gets
  // the same id.
  q.id = own_quote_id(q.text);
  std::string_view who = trim_white_space(author);
  q.author = who.empty() ? "Me" : std::string(who);
  q.source_title = std::string(trim_white_space(source_title));
  q.lang = text_language(q.text);
  q.origin = "mine";
  return q;
}

}  // namespace vt
