// The two quote packs built into the program: the starter pack ("seed", quotes with authors and
// sources) and the motto pack ("mottos", short sayings for the poster).
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "model/json_value.h"
#include "model/quote.h"

namespace vt {

// A pack text as read: only "quotes" means anything; every other key is skipped.
struct Pack {
  std::vector<Quote> quotes;

  friend bool operator==(const Pack&, const Pack&) = default;
};

const JsonRecord<Pack>& json_record_of(const Pack*);  // "struct Pack"
JsonResult<Pack> pack_from_text(std::string_view text);

// The built-in JSON texts.
std::string_view seed_pack_text();
std::string_view motto_pack_text();

// The starter quotes in pack order with origin "seed"; empty when the text does not read.
// Parsed anew at every call.
std::vector<Quote> load_seed_pack();
// The mottos in pack order with origin "motto" and no author or source title.
std::vector<Quote> load_motto_pack();

std::vector<Quote> mark_seed_quotes(std::vector<Quote> quotes);
std::vector<Quote> mark_motto_quotes(std::vector<Quote> quotes);

// Starter quotes that other parts of the program name.
// The settings page's sample wallpaper when there is no history yet, and the test render's.
inline constexpr std::string_view kSampleQuoteId = "sicp-people";
// The poster sample: short enough for every poster look.
inline constexpr std::string_view kPosterSampleQuoteId = "dijkstra-simplicity";
// The diagnostics' poster renders: each fits a poster (at most 70 characters).
inline constexpr std::array<std::string_view, 3> kDiagnosticPosterQuoteIds = {
    "knuth-premature", "beck-make-it-work", "thompson-brute-force"};

}  // namespace vt
