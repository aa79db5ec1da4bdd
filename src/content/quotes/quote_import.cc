/*
 * Reads an uploaded file into own quotes and adds them to the store. import_quotes strips byte
 * order marks, picks the line, CSV or JSON reader by extension, and drops blank or overlong
 * results. Each reader sends its text through make_own_quote, so ids follow from the cleaned text
 * in all three formats. merge_imported_quotes then relies on those ids to skip quotes the store
 * already holds.
 */
#include "content/quotes/quote_import.h"

#include <algorithm>
#include <unordered_set>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "content/photos.h"
#include "content/quotes/own_quotes.h"
#include "content/quotes/quote_text.h"
#include "model/json_value.h"
#include "model/quote_json.h"

namespace vt {
namespace {

// Text and author of a plain line: the last " — ", else the last " -- ", else the last " - ".
void add_line_quote(std::string_view line, std::vector<Quote>& out) {
  // The first separator in this order that occurs anywhere wins, not the rightmost one: "Stay -
  // calm — Ann" gives the text "Stay - calm" and the author "Ann". The spaces keep hyphenated
  // words whole.
  for (std::string_view sep : {" \xE2\x80\x94 ", " -- ", " - "}) {
    std::size_t at = line.rfind(sep);
    if (at != std::string_view::npos) {
      out.push_back(make_own_quote(line.substr(0, at), line.substr(at + sep.size()), ""));
      return;
    }
  }
  out.push_back(make_own_quote(line, "", ""));
}

std::vector<Quote> read_lines(std::string_view content) {
  std::vector<Quote> out;
  for (std::string_view raw : split_import_lines(content)) {
    std::string_view line = trim_white_space(raw);
    if (line.empty() || line.front() == '#') continue;
    add_line_quote(line, out);
  }
  return out;
}

std::vector<Quote> read_csv(std::string_view content) {
  std::vector<Quote> out;
  std::vector<std::string_view> lines = split_import_lines(content);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::vector<std::string> fields = split_csv_fields(lines[n]);
    // The splitter returns at least one field even for an empty line, so index 0 exists.
    std::string_view first = trim_white_space(fields[0]);
    if (first.empty()) continue;
    if (n == 0 && ascii_iequals(first, "text")) continue;  // a header row
    out.push_back(make_own_quote(fields[0], fields.size() > 1 ? fields[1] : "",
                                 fields.size() > 2 ? fields[2] : ""));
  }
  return out;
}

// A JSON quote list, or an object holding one under "quotes". Each element is read as a quote
// and remade as an own quote: its id, origin and verified flag are not kept.
Result<std::vector<Quote>> read_json_quotes(std::string_view content) {
  JsonResult<Json> value = json_value_from_text(content);
  if (!value) return fail(value.error().display());
  // Points into value, which must stay alive through the loop below.
  const Json* list = &*value;
  if (list->is_object() && list->contains("quotes")) list = &(*list)["quotes"];
  if (!list->is_array()) return fail(json_invalid_type(*list, kJsonSequence).display());
  std::vector<Quote> out;
  out.reserve(list->size());
  for (const Json& element : *list) {
    JsonResult<Quote> q = quote_from_json_value(element);
    // One unreadable element fails the whole import, so no partial list comes out.
    if (!q) return fail(q.error().display());
    Quote own = make_own_quote(q->text, q->author, q->source_title);
    own.tags = std::move(q->tags);
    own.source_url = std::move(q->source_url);
    own.year = q->year;
    // A language given in the file overrides the one make_own_quote derived from the text.
    if (!q->lang.empty()) own.lang = std::move(q->lang);
    out.push_back(std::move(own));
  }
  return out;
}

}  // namespace

std::optional<std::string> import_extension(std::string_view file_name) {
  std::size_t slash = file_name.find_last_of("/\\");
  return file_name_extension(slash == std::string_view::npos ? file_name
                                                             : file_name.substr(slash + 1));
}

// "a\r\nb\n" gives "a" and "b", and empty content gives one empty line. The views point into
// content, which must outlive them.
std::vector<std::string_view> split_import_lines(std::string_view content) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= content.size()) {
    std::size_t nl = content.find('\n', start);
    if (nl == std::string_view::npos) {
      // A final "\n" leaves nothing behind it, and that nothing is no line.
      if (start < content.size() || lines.empty()) lines.push_back(content.substr(start));
      break;
    }
    std::size_t end = nl;
    if (end > start && content[end - 1] == '\r') --end;
    lines.push_back(content.substr(start, end - start));
    start = nl + 1;
  }
  return lines;
}

// A quotation mark opens quoted mode wherever it stands in a field, and an unclosed one holds to
// the end of the line. The line "a, ""b""",c gives two fields, a, "b" and c: the doubled marks
// become single ones and the comma inside the quotes does not split.
std::vector<std::string> split_csv_fields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back().push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back().push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

Result<std::vector<Quote>> import_quotes(std::string_view file_name, std::string_view content) {
  // Left in place, a byte order mark would become part of the first line, ahead of a leading # or
  // the header word that the readers look for there.
  content = without_byte_order_marks(content);
  std::optional<std::string> ext = import_extension(file_name);
  std::vector<Quote> quotes;
  if (ext && *ext == "csv") {
    quotes = read_csv(content);
  } else if (!ext || *ext == "txt" || *ext == "md") {
    quotes = read_lines(content);
  } else if (*ext == "json") {
    Result<std::vector<Quote>> read = read_json_quotes(content);
    if (!read) return fail(read.error());
    quotes = std::move(*read);
  } else {
    return failf("Unsupported file type .{}: use .txt, .csv or .json", *ext);
  }
  keep_importable_quotes(quotes);
  return quotes;
}

void keep_importable_quotes(std::vector<Quote>& quotes) {
  std::erase_if(quotes, [](const Quote& q) {
    return is_blank_quote_text(q.text) || quote_length(q.text) > kMaxImportedQuoteLength;
  });
}

std::size_t merge_imported_quotes(Store& store, std::vector<Quote> quotes) {
  std::unordered_set<std::string> ids;
  for (const Quote& q : store.quotes) ids.insert(q.id);
  std::size_t added = 0;
  for (Quote& q : quotes) {
    // The insertion reports false for an id seen before, in the store or earlier in this list, so
    // the first copy wins. The set takes a copy of the id, which lets the quote be moved
    // afterwards.
    if (!ids.insert(q.id).second) continue;
    store.quotes.push_back(std::move(q));
    ++added;
  }
  return added;
}

}  // namespace vt
