/*
 * Pins down how a quote of the user's own is built: spaces and quote marks are stripped from both
 * ends, and the id is then hashed from the cleaned text, so the same words get the same id however
 * they were quoted.
 */
#include "content/quotes/own_quotes.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(OwnQuoteId, FnvWithThisProgramsStartValue) {
  EXPECT_EQ(own_quote_id(""), "mine-0fb0739d0383");
  EXPECT_EQ(own_quote_id("abc"), "mine-01510db89efd");
  // Hashing no bytes returns the start value itself. The id keeps its low 48 bits, so
  // 0x14650FB0739D0383 becomes 0fb0739d0383, with the leading zero kept.
  EXPECT_EQ(fnv1a_64(""), 0x14650FB0739D0383ULL);
  // Zero-padded to 12 digits, lower case, whatever the text.
  for (const char* text : {"a", "Plan the week.", "\xE0\xA6\x95"}) {
    std::string id = own_quote_id(text);
    ASSERT_EQ(id.size(), 17u) << text;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 5), std::string::npos) << id;
  }
}

TEST(MakeOwnQuote, CleansQuoteMarksAndFillsTheMembers) {
  // Spaces and marks are peeled off together, layer by layer, and the two ends need not match.
  struct Case {
    const char* text;
    const char* cleaned;
  } cases[] = {
      {" \xE2\x80\x9CPlan the week.\xE2\x80\x9D ", "Plan the week."},
      {"\"\xE2\x80\x9C Stacked \xE2\x80\x9D\"", "Stacked"},
      {"\xE2\x80\x9D\"mixed ends\xE2\x80\x9C", "mixed ends"},
      {"Say \"no\" often", "Say \"no\" often"},  // inner marks stay
      {"\"\"\"", ""},
      {"  *Stressed* words  ", "*Stressed* words"},
  };
  for (const Case& c : cases) {
    Quote q = make_own_quote(c.text, "", "");
    EXPECT_EQ(q.text, c.cleaned) << c.text;
    EXPECT_EQ(q.id, own_quote_id(c.cleaned));
  }

  Quote q = make_own_quote("\xE2\x80\x9CPlan the week.\xE2\x80\x9D", "  ", " Notes ");
  EXPECT_EQ(q.author, "Me");
  EXPECT_EQ(q.source_title, "Notes");
  EXPECT_EQ(q.lang, "en");
  EXPECT_EQ(q.origin, "mine");
  EXPECT_FALSE(q.verified);
  EXPECT_EQ(q.source_url, std::nullopt);
  EXPECT_EQ(q.year, std::nullopt);
  EXPECT_TRUE(q.tags.empty());

  Quote bn = make_own_quote("\xE0\xA6\x8F\xE0\xA6\x95\xE0\xA6\xB2\xE0\xA6\xBE", " Rabi ", "");
  EXPECT_EQ(bn.lang, "bn");
  EXPECT_EQ(bn.author, "Rabi");
}

}  // namespace
}  // namespace vt
