// Quote import: an uploaded file of quotes becomes a list of the user's own quotes, added to
// `Store` without duplicates.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/quote.h"
#include "model/store.h"

namespace vt {

// Longest importable quote, in characters without the asterisks.
inline constexpr std::size_t kMaxImportedQuoteLength = 400;

// The lower-cased extension of a file name's last part ("/" and "\" both separate parts); none
// for "..", a name without ".", a name whose only "." leads, or an extension that is not UTF-8.
std::optional<std::string> import_extension(std::string_view file_name);

// The content cut into lines at "\n" ("\r\n" counts as one break; a final "\n" adds no line).
std::vector<std::string_view> split_import_lines(std::string_view content);

// One CSV line cut into fields; quoted fields keep commas, "" inside quotes is one quote, and a
// field never continues on the next line.
std::vector<std::string> split_csv_fields(std::string_view line);

// The quotes of a file by its extension: "csv" rows, "txt"/"md"/none lines, "json" a quote list.
// Fails with "Unsupported file type .{}: use .txt, .csv or .json" for any other extension, or
// with the JSON reader's message.
Result<std::vector<Quote>> import_quotes(std::string_view file_name, std::string_view content);

// Drops blank quotes and quotes longer than the import limit, keeping the order of the rest.
void keep_importable_quotes(std::vector<Quote>& quotes);

// Appends the quotes whose ids `Store` does not hold yet (also within this list); the count
// added. Saving is the caller's.
std::size_t merge_imported_quotes(Store& store, std::vector<Quote> quotes);

}  // namespace vt
