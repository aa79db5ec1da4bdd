/*
 * Checks how a file of quotes is turned into own quotes and merged into the store. The extension
 * of the file name picks one of three readers, for plain lines, CSV or JSON, and what they read is
 * cleaned and given ids like quotes typed by hand. Blank and overlong texts are dropped quietly,
 * whereas a JSON fault or an unknown extension fails the whole import with a message. The merge
 * then adds the quotes that the store does not have yet.
 */
#include "content/quotes/quote_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/quotes/own_quotes.h"

namespace vt {
namespace {

// "text | author | source" per imported quote, for compact expectations.
std::vector<std::string> rows(const std::vector<Quote>& quotes) {
  std::vector<std::string> out;
  for (const Quote& q : quotes) out.push_back(q.text + " | " + q.author + " | " + q.source_title);
  return out;
}

std::vector<std::string> import_rows(const char* name, const std::string& content) {
  auto read = import_quotes(name, content);
  // A failed read is reported here and then returned as an empty list, so the caller's comparison
  // goes on without touching a missing value. ASSERT_TRUE cannot be used, as it needs a function
  // that returns void.
  EXPECT_TRUE(read.has_value()) << name << ": " << (read ? "" : read.error().message());
  return read ? rows(*read) : std::vector<std::string>{};
}

TEST(ImportLines, SplitAtTheLastSeparatorOfTheFirstKindFound) {
  // A separator is a dash with spaces around it. A long dash or a double hyphen outranks a single
  // hyphen, wherever they stand: "A - B -- C" splits at the double one. Among equals the last one
  // counts, so "Small steps - Anon - 1960" gets the author "1960".
  struct Case {
    const char* line;
    const char* row;
  } cases[] = {
      {"Small steps - Anon - 1960", "Small steps - Anon | 1960 | "},
      {"A \xE2\x80\x94 B - C", "A | B - C | "},
      {"A -- B - C", "A | B - C | "},
      {"A - B -- C", "A - B | C | "},
      {"No author", "No author | Me | "},
      {"Tight-dash-no-spaces", "Tight-dash-no-spaces | Me | "},
      {"  \xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x94 Someone  ", "Quoted | Someone | "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(import_rows("notes.txt", c.line), std::vector<std::string>{c.row}) << c.line;
  }
}

TEST(ImportLines, SkipBlankAndCommentLines) {
  // A carriage return is removed only right before a line feed; alone it stays in the text. A "#"
  // after spaces still marks a comment.
  std::string content =
      "# heading\r\n\r\n   \nfirst\r\nsecond line\rstill second\n  # indented\nlast\n";
  EXPECT_EQ(import_rows("list.md", content),
            (std::vector<std::string>{"first | Me | ", "second line\rstill second | Me | ",
                                      "last | Me | "}));
}

TEST(ImportLines, SplitLinesRule) {
  using Lines = std::vector<std::string_view>;
  // A final line feed ends the last line and does not begin an empty one. The lines are views into
  // the text, so the text must outlive them, as these literals do.
  EXPECT_EQ(split_import_lines("a\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(split_import_lines("a\r\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(split_import_lines("a\n\n"), (Lines{"a", ""}));
  EXPECT_EQ(split_import_lines("\n"), (Lines{""}));
  EXPECT_EQ(split_import_lines("a\rb"), (Lines{"a\rb"}));
}

TEST(ImportCsv, FieldsNeverJoinAcrossLines) {
  // The header is known by its first field alone, trimmed and in any case, and only on the very
  // first line, even if that line is blank. A quote mark inside a field switches quoting on and
  // off, so ab"c,d"e reads as abc,de. Quoting ends with the line, so an unclosed mark cannot
  // swallow the next row.
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> rows;
  } cases[] = {
      {"header skipped", "Text,Author\nHello,Me\n", {"Hello | Me | "}},
      {"header in any case", " TEXT ,x\nHi\n", {"Hi | Me | "}},
      {"header only on line 0", "\nText,Author\n", {"Text | Author | "}},
      {"quoted commas", "\"Hello, world\",Me", {"Hello, world | Me | "}},
      {"doubled quotes", "\"Say \"\"hi\"\" now\",Me", {"Say \"hi\" now | Me | "}},
      {"quote mid-field", "ab\"c,d\"e,f", {"abc,de | f | "}},
      {"unclosed quote takes the rest of the line only",
       "\"open, still,open\nnext,Author,Book\n",
       {"open, still,open | Me | ", "next | Author | Book"}},
      {"third field is the source; more are ignored", "T,A,S,extra,more", {"T | A | S"}},
      {"blank first field skipped", " ,Someone\n,\nkept\r\n", {"kept | Me | "}},
  };
  for (const Case& c : cases) EXPECT_EQ(import_rows("q.csv", c.content), c.rows) << c.name;
}

TEST(ImportJson, ListsOrQuotesMemberRemadeAsOwnQuotes) {
  std::string content = R"({"quotes": [
      {"id": "keep-me-not", "text": " \u201cGo\u201d ", "author": "", "tags": ["x"],
       "source_url": "https://s", "year": 1999, "lang": "", "verified": true, "origin": "seed"},
      {"text": "Hallo", "lang": "de", "source_title": "Buch"},
      ["id", "Array form", "Author"]
  ]})";
  auto read = import_quotes("mine.JSON", content);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  ASSERT_EQ(read->size(), 3u);
  // Tags, address and year are kept from the file, but id, verified and origin are set anew. An
  // imported quote therefore never counts as verified or as a starter quote, whatever the file
  // says.
  const Quote& go = (*read)[0];
  EXPECT_EQ(go.text, "Go");
  EXPECT_EQ(go.id, own_quote_id("Go"));
  EXPECT_EQ(go.author, "Me");
  EXPECT_EQ(go.tags, std::vector<std::string>{"x"});
  EXPECT_EQ(go.source_url, "https://s");
  EXPECT_EQ(go.year, 1999);
  EXPECT_EQ(go.lang, "en");  // empty language: found from the text
  EXPECT_FALSE(go.verified);
  EXPECT_EQ(go.origin, "mine");
  EXPECT_EQ((*read)[1].lang, "de");
  EXPECT_EQ((*read)[1].source_title, "Buch");
  EXPECT_EQ((*read)[2].author, "Author");

  EXPECT_EQ(import_rows("plain.json", R"([{"text": "bare list"}])"),
            std::vector<std::string>{"bare list | Me | "});
}

TEST(ImportJson, FaultsFailTheWholeImport) {
  // One bad entry is enough: in the fourth case the good first quote is not returned either.
  struct Case {
    const char* content;
    const char* message;
  } cases[] = {
      {"[1,", "EOF while parsing a value at line 1 column "},  // the column is the reader's
      {"{\"items\": []}", "invalid type: map, expected a sequence"},
      {"{\"quotes\": \"x\"}", "invalid type: string \"x\", expected a sequence"},
      {"[{\"text\": \"ok\"}, 5]", "invalid type: integer `5`, expected struct Quote"},
      {"[{\"text\": 5}]", "invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) {
    auto read = import_quotes("q.json", c.content);
    ASSERT_FALSE(read.has_value()) << c.content;
    EXPECT_TRUE(read.error().message().starts_with(c.message)) << read.error().message();
  }
}

TEST(ImportFile, ReaderChosenByTheLastPartsExtension) {
  // The name is split at both kinds of slash first, so a dot in a folder name does not count. No
  // extension means plain lines, but "odd." has an empty extension, which is refused like any
  // other unknown one.
  struct Case {
    const char* name;
    const char* content;
    bool ok;
    const char* first;  // the first quote's text, or the error
  } cases[] = {
      {"notes.DOCX", "x", false, "Unsupported file type .docx: use .txt, .csv or .json"},
      {"dir.csv/notes", "a,b", true, "a,b"},       // no extension: lines
      {"dir.csv\\notes", "a,b", true, "a,b"},      // a backslash separates parts too
      {"C:\\Users\\me\\q.Csv", "a,b", true, "a"},  // CSV
      {"folder/.json", "a,b", true, "a,b"},        // only a leading dot: lines
      {"..", "a", true, "a"},
      {"README", "a", true, "a"},
      {"a.txt.json", "[{\"text\": \"j\"}]", true, "j"},
      {"odd.", "a", false, "Unsupported file type .: use .txt, .csv or .json"},
  };
  for (const Case& c : cases) {
    auto read = import_quotes(c.name, c.content);
    ASSERT_EQ(read.has_value(), c.ok) << c.name;
    if (c.ok) {
      ASSERT_FALSE(read->empty()) << c.name;
      EXPECT_EQ(read->front().text, c.first) << c.name;
    } else {
      EXPECT_EQ(read.error().message(), c.first) << c.name;
    }
  }
}

TEST(ImportFile, ByteOrderMarksAndTheLengthLimit) {
  std::string bom = "\xEF\xBB\xBF";
  // Both marks must go: one left in front of "Text" would hide the header, and that line would be
  // imported as a quote.
  EXPECT_EQ(import_rows("a.csv", bom + bom + "Text,Author\nHi,Me"),
            std::vector<std::string>{"Hi | Me | "});
  // The limit of 400 does not count stars: 400 letters between two stars pass with 402 characters,
  // while 401 letters are dropped. The last line has nothing but stars and a space, and counts as
  // blank.
  std::string longest(400, 'x');
  std::string content = longest + "\n" + longest + "y\n*" + longest + "*\n** *\n";
  EXPECT_EQ(import_rows("a.txt", content),
            (std::vector<std::string>{longest + " | Me | ", "*" + longest + "* | Me | "}));
}

TEST(MergeImport, DuplicatesSkippedAndCounted) {
  Store store;
  store.quotes.push_back(make_own_quote("Already here", "", ""));
  auto first =
      import_quotes("a.txt", "New one\nAlready here\nNew one\n\xE2\x80\x9CNew one\xE2\x80\x9D\n");
  ASSERT_TRUE(first.has_value());
  // The result counts the quotes added. Of four lines one is in the store already and two repeat
  // the first, the last of them once its quote marks are stripped.
  EXPECT_EQ(merge_imported_quotes(store, *first), 1u);
  ASSERT_EQ(store.quotes.size(), 2u);
  EXPECT_EQ(store.quotes[1].text, "New one");

  auto again = import_quotes("a.txt", "New one\nAlready here\n");
  EXPECT_EQ(merge_imported_quotes(store, *again), 0u);
  EXPECT_EQ(store.quotes.size(), 2u);
}

}  // namespace
}  // namespace vt
