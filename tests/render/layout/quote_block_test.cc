// The quote block: size tables, marks, author and source rows, and long and Bengali quotes that
// must stay inside their width.
#include "render/quote_block.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "layout_fixtures.h"

namespace vt {
namespace {

TEST(QuoteBlock, SizeTablesPickTheFirstRowThatHoldsTheQuote) {
  struct Case {
    QuoteSizeTable table;
    std::size_t chars;
    float size;
  };
  const Case cases[] = {{kQuoteSizesLandscape, 50, 84},   {kQuoteSizesLandscape, 51, 68},
                        {kQuoteSizesLandscape, 1000, 42}, {kQuoteSizesPortrait, 110, 66},
                        {kQuoteSizesCentre, 140, 64},     {kQuoteSizesQuoteOnly, 61, 64},
                        {kQuoteSizesQuoteOnly, 0, 80}};
  for (const Case& c : cases) EXPECT_EQ(quote_size_for(c.table, c.chars), c.size) << c.chars;
}

TEST(QuoteBlock, AttributionWithYear) {
  struct Case {
    const char* title;
    std::optional<std::int32_t> year;
    const char* lang;
    const char* want;
  };
  const Case cases[] = {
      {"Notes on Structured Programming", 1970, "en", "Notes on Structured Programming, 1970"},
      {"  Letters (1841)  ", 1841, "en", "Letters (1841)"},
      {"", 1841, "en", "1841"},
      {"", 1841, "bn", "\u09e7\u09ee\u09ea\u09e7"},
      {"গীতাঞ্জলি \u09e7\u09ef\u09e7\u09e6", 1910, "bn", "গীতাঞ্জলি \u09e7\u09ef\u09e7\u09e6"},
      {"গীতাঞ্জলি", 1910, "bn", "গীতাঞ্জলি, \u09e7\u09ef\u09e7\u09e6"},
      {"Analects", -500, "en", "Analects, -500"},
      {"", -500, "bn", "-\u09eb\u09e6\u09e6"},
      {"Meditations", std::nullopt, "en", "Meditations"},
      {"", std::nullopt, "en", ""},
  };
  for (const Case& c : cases) {
    Quote q;
    q.source_title = c.title;
    q.year = c.year;
    q.lang = c.lang;
    EXPECT_EQ(attribution_with_year(q), c.want) << c.title;
  }
}

TEST(QuoteBlock, StarsAreRemovedAndTheMarksWrapTheText) {
  Quote q = test::short_quote();
  q.text = "Simplicity is *prerequisite* for reliability.";
  const FontContext fonts = test::stub_fonts();
  ComposedLayers centre;
  write_quote_block(centre, fonts, "#F47B2A", q, {QuoteAnchor::Centre, 960, 500, 5000},
                    kQuoteSizesCentre);
  EXPECT_NE(centre.text_a_svg.find(">\u201cSimplicity is prerequisite for reliability.\u201d<"),
            std::string::npos)
      << centre.text_a_svg;

  ComposedLayers left;
  const BlockRect b = write_quote_block(
      left, fonts, "#F47B2A", q, {QuoteAnchor::BottomLeft, 72, 1016, 5000}, kQuoteSizesLandscape);
  // The opening mark hangs left of the edge, anchored at its end; the line ends with the closing
  // mark only.
  EXPECT_NE(left.text_a_svg.find("text-anchor=\"end\""), std::string::npos);
  EXPECT_NE(left.text_a_svg.find(">\u201c</text>"), std::string::npos);
  EXPECT_NE(left.text_a_svg.find(">Simplicity is prerequisite for reliability.\u201d<"),
            std::string::npos);
  EXPECT_EQ(left.text_a_svg.find('*'), std::string::npos);
  EXPECT_FLOAT_EQ(b.y + b.height, 1016);
}

TEST(QuoteBlock, NoAuthorMeansNoSourceLine) {
  Quote q = test::short_quote();
  q.author = "   ";
  ComposedLayers layers;
  const BlockRect b = write_quote_block(layers, test::stub_fonts(), "#F47B2A", q,
                                        {QuoteAnchor::Centre, 960, 500, 5000}, kQuoteSizesCentre);
  // One line of 104 px: the block is the line alone.
  EXPECT_FLOAT_EQ(b.height, 114.4f);
  EXPECT_EQ(layers.text_a_svg.find("1975"), std::string::npos);
  EXPECT_EQ(layers.text_a_svg.find("<rect"), std::string::npos);
}

TEST(QuoteBlock, BengaliQuoteUsesTheBanglaFacesAndSizes) {
  Quote q;
  q.text = std::string(60, 'x');  // 60 characters: the quote-only table's first row
  q.lang = "bn";
  q.author = "রবীন্দ্রনাথ ঠাকুর";
  ComposedLayers layers;
  const BlockRect b =
      write_quote_block(layers, test::stub_fonts(), "#F47B2A", q,
                        {QuoteAnchor::Right, 1848, 648, 5000}, kQuoteSizesQuoteOnly);
  // round(0.86 x 80) = 69 px, line height 97.98; author row 27.3, no source line.
  EXPECT_NEAR(b.height, 97.98f + 30 + 27.3f, 0.01f);
  EXPECT_NE(layers.text_a_svg.find("font-family=\"Tiro Bangla, Instrument Serif\" "
                                   "font-size=\"69.00\""),
            std::string::npos);
  // The author is written as stored (no upper-casing).
  EXPECT_NE(layers.text_a_svg.find(">রবীন্দ্রনাথ ঠাকুর<"), std::string::npos);
}

// The longest quotes the packs allow, and Bengali text, wrap inside the block's width and keep
// the block inside its side of the picture.
TEST(QuoteBlock, LongAndBengaliQuotesStayInsideTheirWidth) {
  const Quote long_quote = test::long_quote();
  ASSERT_EQ(count_code_points(long_quote.text), 254u);
  const Quote bengali = test::bengali_quote();
  const FontContext fonts = test::stub_fonts();
  for (const Quote* q : {&long_quote, &bengali}) {
    for (QuoteSizeTable table :
         {kQuoteSizesLandscape, kQuoteSizesPortrait, kQuoteSizesCentre, kQuoteSizesQuoteOnly}) {
      ComposedLayers layers;
      const BlockRect b = write_quote_block(layers, fonts, "#F47B2A", *q,
                                            {QuoteAnchor::Centre, 960, 540, 900}, table);
      EXPECT_LE(b.width, 900.01f) << q->text;
      EXPECT_GE(b.x, 960 - 450.01f);
      EXPECT_LT(b.height, 600) << q->text;
    }
  }
}

}  // namespace
}  // namespace vt
