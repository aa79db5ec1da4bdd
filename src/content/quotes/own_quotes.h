// The user's own quotes: made from raw text, with ids that depend only on the cleaned text so
// that ids kept in "store.json" (quotes, favourites, hidden, history) stay valid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/quote.h"

namespace vt {

// FNV-1a 64 over the bytes, with the prime 0x100000001B3 and this program's start value
// 0x14650FB0739D0383 (not the usual offset basis; stored ids depend on it).
inline constexpr std::uint64_t kFnvStart = 0x14650FB0739D0383ULL;
std::uint64_t fnv1a_64(std::string_view bytes);

// "mine-" and the low 48 bits of the hash as 12 lower-case hex digits.
std::string own_quote_id(std::string_view text);

// The text trimmed, stripped of straight and curly double quotes at both ends, trimmed again.
std::string clean_own_quote_text(std::string_view text);

// An own quote (origin "mine", author "Me" when blank, language from the text). Never fails.
Quote make_own_quote(std::string_view text, std::string_view author, std::string_view source_title);

}  // namespace vt
