/*
 * Lays out a quote and returns the rectangle recorded for it. The text without its stars is
 * counted to pick a font size from a table, the language decides families and line heights, and
 * wrapping then fixes the total height. That height must be known before drawing, since the top
 * edge is worked out backwards from the anchor point; lines, author and source are placed
 * downwards from it. Later layout steps find the rectangle in the shared layers under the name
 * "quote".
 */
#include "render/quote_block.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/unicode.h"
#include "base/utf8.h"
#include "content/quotes/quote_text.h"
#include "render/layout/block_style.h"
#include "render/layout/fit_text.h"
#include "render/svg_text.h"

namespace vt {
namespace {

// Rows must rise by max_chars, because quote_size_for takes the first one that is large enough.
// Here 90 characters get 68 and 91 get 58; a quote beyond 999 falls back to the last row's 42.
constexpr std::array<QuoteSizeRow, 5> kLandscapeRows{
    {{50, 84}, {90, 68}, {140, 58}, {200, 48}, {999, 42}}};
constexpr std::array<QuoteSizeRow, 4> kPortraitRows{{{60, 84}, {110, 66}, {170, 54}, {999, 46}}};
constexpr std::array<QuoteSizeRow, 5> kCentreRows{
    {{50, 104}, {90, 80}, {140, 64}, {200, 54}, {999, 46}}};
constexpr std::array<QuoteSizeRow, 3> kQuoteOnlyRows{{{60, 80}, {110, 64}, {999, 52}}};

struct QuoteStyles {
  TextStyle lines;
  float line_height;
  TextStyle author;
  float author_row;
  TextStyle source;
  float source_row;
};

QuoteStyles quote_styles(bool bengali, float table_size) {
  if (bengali) {
    const float size = std::round(0.86f * table_size);
    return {block_style("#fff", kBanglaFamily, size, 400), 1.42f * size,
            block_style("#fff", kBanglaFamily, 21, 400),   27.3f,
            block_style("#fff", kBanglaFamily, 16, 400),   20.8f};
  }
  return {block_style("#fff", kQuoteSerifFamily, table_size, 400, -0.006f),
          1.1f * table_size,
          block_style("#fff", kSoraFamily, 15, 600, 0.16f),
          18,
          block_style("#fff", kInterFamily, 14, 400),
          18.2f};
}

}  // namespace

const QuoteSizeTable kQuoteSizesLandscape{kLandscapeRows};
const QuoteSizeTable kQuoteSizesPortrait{kPortraitRows};
const QuoteSizeTable kQuoteSizesCentre{kCentreRows};
const QuoteSizeTable kQuoteSizesQuoteOnly{kQuoteOnlyRows};

float quote_size_for(QuoteSizeTable table, std::size_t chars) {
  for (const auto& row : table) {
    if (row.max_chars >= chars) return row.size;
  }
  return table.back().size;
}

std::string text_without_stars(std::string_view text) { return without_stress_marks(text); }

bool quote_text_is_blank(std::string_view text) { return is_blank_quote_text(text); }

// Works byte by byte: in UTF-8 the bytes of a multi-byte character lie outside the ASCII digit
// range, so other text is copied through intact. The digit 3 becomes U+09E9 and grows from one
// byte to three.
std::string bengali_digits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      append_utf8(out, static_cast<char32_t>(0x09E6 + (c - '0')));
    } else {
      out += c;
    }
  }
  return out;
}

std::string attribution_with_year(const Quote& quote) {
  const std::string title(trim_white_space(quote.source_title));
  const bool bengali = quote.lang == "bn";
  if (!quote.year) return title;
  const std::string year = fmt::format("{}", *quote.year);
  const std::string shown_year = bengali ? bengali_digits(year) : year;
  if (title.empty()) return shown_year;
  if (title.find(year) != std::string::npos) return title;
  if (bengali && title.find(shown_year) != std::string::npos) return title;
  return fmt::format("{}, {}", title, shown_year);
}

BlockRect write_quote_block(ComposedLayers& layers, const FontContext& fonts,
                            std::string_view accent, const Quote& quote,
                            const QuotePlacement& placement, QuoteSizeTable table) {
  const std::string text = text_without_stars(quote.text);
  const bool bengali = quote.lang == "bn";
  const float table_size = quote_size_for(table, count_code_points(text));
  const QuoteStyles st = quote_styles(bengali, table_size);
  const float size = st.lines.size;
  const bool bottom_left = placement.anchor == QuoteAnchor::BottomLeft;
  const std::string_view trimmed = trim_white_space(text);
  // The bottom-left form gets just its closing mark here, since the opening one is drawn
  // separately, outside the edge; inside the string it would indent the first line.
  const std::string display =
      bottom_left ? fmt::format("{}\u201d", trimmed) : fmt::format("\u201c{}\u201d", trimmed);

  const std::vector<std::string> lines =
      wrap_within_width(fonts, display, placement.max_width, st.lines);
  const float p = static_cast<float>(lines.size()) * st.line_height;

  const std::string_view author_trimmed = trim_white_space(quote.author);
  const bool has_author = !author_trimmed.empty();
  const std::string author = bengali ? quote.author : to_upper(quote.author);
  const std::string source = has_author ? attribution_with_year(quote) : std::string();

  // Two lines at size 68 take 149.6; an author adds a gap of 30 and a row of 18, a source a gap of
  // 9 and a row of 18.2, in all 224.8. A blank author leaves the source empty as well.
  const float h =
      p + (has_author ? 30 + st.author_row : 0) + (source.empty() ? 0 : 9 + st.source_row);
  const float top = bottom_left ? placement.y - h : placement.y - h / 2;
  const TextAnchor anchor = bottom_left                               ? TextAnchor::Start
                            : placement.anchor == QuoteAnchor::Centre ? TextAnchor::Middle
                                                                      : TextAnchor::End;
  const float x = placement.x;
  std::string& body = layers.text_a_svg;

  if (bottom_left && !lines.empty()) {
    // The opening mark hangs outside the text edge.
    write_text_element(body, x - 0.05f * size, top + 0.5f * st.line_height, "\u201c",
                       TextAnchor::End, st.lines, 1);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    write_text_element(body, x, top + (static_cast<float>(i) + 0.5f) * st.line_height, lines[i],
                       anchor, st.lines, 1);
  }
  float block_width = 0;
  for (float w : measure_texts(fonts, lines, st.lines)) block_width = std::max(block_width, w);

  if (has_author) {
    const float row_top = top + p + 30;
    const float centre = row_top + st.author_row / 2;
    // The 42 covers the 28-wide dash and a gap of 14 before the name. Dash and name are aligned as
    // one unit, which is why the name itself is anchored at its start.
    const float f = measure_text(fonts, author, st.author) + 42;
    const float left = bottom_left ? x : anchor == TextAnchor::Middle ? x - f / 2 : x - f;
    write_rect(body, left, centre - 1, 28, 2, 1, accent);
    write_text_element(body, left + 42, centre, author, TextAnchor::Start, st.author, 1);
    block_width = std::max(block_width, f);
    if (!source.empty()) {
      write_text_element(body, x, row_top + st.author_row + 9 + st.source_row / 2, source, anchor,
                         st.source, 0.68f);
    }
  }
  const float left = bottom_left                    ? x
                     : anchor == TextAnchor::Middle ? x - block_width / 2
                                                    : x - block_width;
  BlockRect block{"quote", left, top, block_width, h};
  layers.blocks.push_back(block);
  return block;
}

}  // namespace vt
