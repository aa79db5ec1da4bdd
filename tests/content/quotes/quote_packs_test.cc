/*
 * Holds the quote packs that ship with the program to fixed numbers and rules, so that an edit to
 * a pack shows up as a failed count, id or key. The packs are looked at in two ways: as loaded
 * quotes for counts, lengths and ids, and as raw JSON text for the order of keys, which the loaded
 * form no longer shows. The last tests feed small texts to the reader and hand-made quotes to the
 * marking step, which stamps their origin. Adding or removing a shipped quote has to be matched in
 * the count tables here.
 */
#include "content/quotes/quote_packs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "content/quotes/quote_text.h"

namespace vt {
namespace {

using Ordered = nlohmann::ordered_json;

// What a whole pack must add up to. en and bn together make quotes; min_len and max_len are
// inclusive limits for one text. tags counts uses of a tag, so its sum may pass the number of
// quotes: the seed table has 121 uses over 87 quotes that carry one or two tags, so 34 of them
// carry two.
struct PackCounts {
  std::size_t quotes, en, bn, stressed;
  std::size_t min_len, max_len;
  std::map<std::string, std::size_t> tags;
};

// The count table the shipped packs are held to.
const PackCounts kSeedCounts = {87,
                                83,
                                4,
                                0,
                                18,
                                254,
                                {{"craft", 31},
                                 {"shipping", 22},
                                 {"focus", 18},
                                 {"classics", 15},
                                 {"learning", 11},
                                 {"leadership", 10},
                                 {"debugging", 9},
                                 {"growth", 5}}};
// These tag counts add up to 39, the number of mottos, since a motto carries exactly one tag. The
// maps are compared whole, so a tag that no motto uses must be left out and not listed with 0.
const PackCounts kMottoCounts = {39,
                                 33,
                                 6,
                                 7,
                                 9,
                                 50,
                                 {{"craft", 6},
                                  {"shipping", 7},
                                  {"focus", 9},
                                  {"classics", 1},
                                  {"learning", 3},
                                  {"leadership", 3},
                                  {"growth", 10}}};

void expect_counts(const std::vector<Quote>& quotes, const PackCounts& want, const char* pack) {
  SCOPED_TRACE(pack);
  // A failed ASSERT leaves just this helper, so the caller still goes on to the next pack.
  ASSERT_EQ(quotes.size(), want.quotes);
  std::size_t en = 0, bn = 0, stressed = 0;
  std::map<std::string, std::size_t> tags;
  for (const Quote& q : quotes) {
    SCOPED_TRACE(q.id);
    // "bn" exactly for text with a Bengali character.
    EXPECT_EQ(q.lang, has_bengali(q.text) ? "bn" : "en");
    (q.lang == "bn" ? bn : en)++;
    if (q.text.find('*') != std::string::npos) ++stressed;
    std::size_t len = quote_length(q.text);
    EXPECT_GE(len, want.min_len);
    EXPECT_LE(len, want.max_len);
    EXPECT_FALSE(q.verified);
    for (const auto& t : q.tags) ++tags[t];
  }
  EXPECT_EQ(en, want.en);
  EXPECT_EQ(bn, want.bn);
  EXPECT_EQ(stressed, want.stressed);
  EXPECT_EQ(tags, want.tags);
}

TEST(ShippedPacks, MatchTheCountTable) {
  auto seed = load_seed_pack();
  auto mottos = load_motto_pack();
  expect_counts(seed, kSeedCounts, "seed");
  expect_counts(mottos, kMottoCounts, "mottos");

  std::size_t urls = 0, years = 0;
  for (const Quote& q : seed) {
    SCOPED_TRACE(q.id);
    EXPECT_EQ(q.origin, "seed");
    EXPECT_FALSE(q.author.empty());
    EXPECT_TRUE(q.tags.size() == 1 || q.tags.size() == 2);
    urls += q.source_url.has_value();
    years += q.year.has_value();
  }
  EXPECT_EQ(urls, 6u);
  EXPECT_EQ(years, 81u);

  for (const Quote& q : mottos) {
    SCOPED_TRACE(q.id);
    EXPECT_EQ(q.origin, "motto");
    EXPECT_EQ(q.author, "");
    EXPECT_EQ(q.source_title, "");
    EXPECT_EQ(q.tags.size(), 1u);
    EXPECT_TRUE(q.id.starts_with("motto-"));
    // Comparing two truth values checks both ways: a Bengali motto needs the motto-bn- prefix, and
    // an English one must not have it.
    EXPECT_EQ(q.id.starts_with("motto-bn-"), q.lang == "bn");
    // One or two stressed runs, each closed.
    auto stars = std::count(q.text.begin(), q.text.end(), '*');
    EXPECT_TRUE(stars == 0 || stars == 2 || stars == 4) << q.text;
  }
}

TEST(ShippedPacks, IdsAreUniqueAndWellFormed) {
  const std::regex form("[a-z0-9]+(-[a-z0-9]+)*");
  std::set<std::string> ids;
  auto seed = load_seed_pack();
  auto all = load_motto_pack();
  // Both packs go into one list, so an id that occurs once in each pack is caught as a duplicate
  // too.
  all.insert(all.end(), seed.begin(), seed.end());
  for (const Quote& q : all) {
    EXPECT_TRUE(ids.insert(q.id).second) << "duplicate " << q.id;
    EXPECT_TRUE(std::regex_match(q.id, form)) << q.id;
    EXPECT_LE(q.id.size(), 24u) << q.id;
    EXPECT_FALSE(q.id.starts_with("mine-")) << q.id;
    EXPECT_FALSE(q.id.starts_with("motto-") && q.origin == "seed") << q.id;
  }
}

TEST(ShippedPacks, KeysComeInTheirOrderAndNoOrigin) {
  // ordered_json keeps the keys as written; plain json would sort them and the order could not be
  // tested.
  Ordered seed = Ordered::parse(seed_pack_text());
  Ordered mottos = Ordered::parse(motto_pack_text());
  auto keys = [](const Ordered& object) {
    std::vector<std::string> out;
    for (const auto& item : object.items()) out.push_back(item.key());
    return out;
  };
  EXPECT_EQ(keys(seed), (std::vector<std::string>{"schema", "slug", "version", "title", "updated",
                                                  "note", "quotes"}));
  EXPECT_EQ(keys(mottos), (std::vector<std::string>{"schema", "slug", "version", "kind", "title",
                                                    "updated", "note", "quotes"}));
  EXPECT_EQ(seed["slug"], "seed");
  EXPECT_EQ(mottos["slug"], "mottos");
  for (const auto& q : seed["quotes"]) {
    // The two optional keys have a fixed place between source_title and tags. As the whole list is
    // compared, a stray key such as origin fails as well.
    std::vector<std::string> want = {"id", "text", "author", "source_title"};
    if (q.contains("source_url")) want.push_back("source_url");
    if (q.contains("year")) want.push_back("year");
    want.insert(want.end(), {"tags", "lang", "verified"});
    EXPECT_EQ(keys(q), want) << q["id"];
  }
  for (const auto& q : mottos["quotes"])
    EXPECT_EQ(keys(q), (std::vector<std::string>{"id", "text", "tags", "lang"})) << q["id"];
}

TEST(ShippedPacks, IdsNamedElsewhereExistAndFit) {
  auto seed = load_seed_pack();
  // The pointer returned points into seed, which therefore must outlive it and stay unchanged.
  auto find = [&](std::string_view id) -> const Quote* {
    for (const Quote& q : seed)
      if (q.id == id) return &q;
    return nullptr;
  };
  ASSERT_NE(find(kSampleQuoteId), nullptr);
  std::vector<std::string_view> posters(kDiagnosticPosterQuoteIds.begin(),
                                        kDiagnosticPosterQuoteIds.end());
  posters.push_back(kPosterSampleQuoteId);
  for (std::string_view id : posters) {
    const Quote* q = find(id);
    ASSERT_NE(q, nullptr) << id;
    EXPECT_LE(quote_length(q->text), 70u) << id;  // fits every poster look
  }
}

TEST(PackText, OnlyQuotesIsReadAndItsFaultsFailThePack) {
  auto read = pack_from_text(R"({"slug": "x", "quotes": [{"id": "a", "text": "b"}], "more": {}})");
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->quotes.size(), 1u);
  EXPECT_EQ(read->quotes[0].text, "b");

  EXPECT_EQ(pack_from_text(R"({"title": "no list"})").value().quotes.size(), 0u);
  // Here the outer array stands for the pack and its first element for the quotes list; a quote
  // without text still counts.
  EXPECT_EQ(pack_from_text(R"([[{"id": "a"}]])").value().quotes.size(), 1u);  // array form

  // Parsing into a plain json object first would quietly keep one of the two lists and hide the
  // repeat.
  auto twice = pack_from_text(R"({"quotes": [], "quotes": []})");
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error().message, "duplicate field `quotes`");
  auto not_list = pack_from_text(R"({"quotes": {}})");
  ASSERT_FALSE(not_list.has_value());
  EXPECT_EQ(not_list.error().message, "invalid type: map, expected a sequence");
  EXPECT_EQ(pack_from_text("7").error().message, "invalid type: integer `7`, expected struct Pack");
}

TEST(PackText, MarkingSetsOriginAndClearsMottoAuthors) {
  Quote q;
  q.id = "x";
  q.author = "Someone";
  q.source_title = "Book";
  q.origin = "mine";
  auto seed = mark_seed_quotes({q});
  EXPECT_EQ(seed[0].origin, "seed");
  EXPECT_EQ(seed[0].author, "Someone");
  auto motto = mark_motto_quotes({q});
  EXPECT_EQ(motto[0].origin, "motto");
  EXPECT_EQ(motto[0].author, "");
  EXPECT_EQ(motto[0].source_title, "");
}

}  // namespace
}  // namespace vt
