/*
 * Settles the content modes that need no quote first, then judges the quote by its code points
 * after asterisks are erased; the count is taken untrimmed, so outer white space uses up the
 * limit.
 */
#include "render/poster_fits.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"

namespace vt {
namespace {

constexpr std::size_t kMaxPosterChars = 70;

}  // namespace

bool poster_fits(const Scene& scene) {
  switch (scene.content_mode) {
    case ContentMode::Calendar:
      return true;
    case ContentMode::Photo:
      return false;
    case ContentMode::Full:
    case ContentMode::Quote:
      break;
  }
  if (!scene.quote) return false;
  std::string text = scene.quote->text;
  std::erase(text, '*');
  if (trim_white_space(text).empty()) return false;
  return count_code_points(text) <= kMaxPosterChars;
}

}  // namespace vt
