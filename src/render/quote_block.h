// The quote block of templates A and B and of the quote-only content: balanced serif lines in
// curly quotation marks, an author row with an accent dash, and a quieter source line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/quote.h"
#include "render/compose.h"
#include "render/text/font_context.h"

namespace vt {

enum class QuoteAnchor : std::uint8_t { BottomLeft = 0, Centre = 1, Right = 2 };

struct QuotePlacement {
  QuoteAnchor anchor = QuoteAnchor::BottomLeft;
  float x = 0;  // left edge, centre line or right edge, by the anchor
  float y = 0;  // bottom edge for bottom_left, else the vertical centre
  float max_width = 0;
};

// One row of a size table: quotes of at most max_chars characters get this font size.
struct QuoteSizeRow {
  std::size_t max_chars;
  float size;
};
using QuoteSizeTable = std::span<const QuoteSizeRow>;

extern const QuoteSizeTable kQuoteSizesLandscape;  // template A landscape
extern const QuoteSizeTable kQuoteSizesPortrait;   // template A portrait
extern const QuoteSizeTable kQuoteSizesCentre;     // template B
extern const QuoteSizeTable kQuoteSizesQuoteOnly;  // quote-only content

// The first row whose count is at least `chars`, else the last row.
float quote_size_for(QuoteSizeTable table, std::size_t chars);

// Writes into text_a_svg, records the "quote" block and returns it.
BlockRect write_quote_block(ComposedLayers& layers, const FontContext& fonts,
                            std::string_view accent, const Quote& quote,
                            const QuotePlacement& placement, QuoteSizeTable table);

std::string text_without_stars(std::string_view text);
bool quote_text_is_blank(std::string_view text);
// The source title with the year (Bengali digits for a "bn" quote) unless it already holds it.
std::string attribution_with_year(const Quote& quote);
// Each ASCII digit replaced by its Bengali digit.
std::string bengali_digits(std::string_view text);

}  // namespace vt
