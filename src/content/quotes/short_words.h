// Words of a poster line: the short function words a poster never stresses on its own, and the
// words it may stress when a quote marks none. Shared by the quote packs and the poster renderer.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt {

// The word lower-cased (full Unicode mapping), kept to its letters: ASCII letters, the
// apostrophe, combining marks U+0300..U+036F, alphabetic characters from U+00AA upward and the
// non-numeric characters of U+0981..U+09FE.
std::string normalise_word(std::string_view word);

// True when the normalised word is one of the 52 short function words ("the", "of", "can", ...).
bool is_short_word(std::string_view word);

// (word index, letter count) of every word that is not a short word and keeps more than two
// letters once normalised, in word order.
std::vector<std::pair<std::size_t, std::size_t>> stress_candidates(
    std::span<const std::string> words);

}  // namespace vt
