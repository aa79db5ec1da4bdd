/*
 * Parses the two JSON packs built into the program and stamps their quotes with an origin. Text
 * runs from the byte array through pack_from_text to the marking functions. Nothing is cached, so
 * each caller gets a list of its own to change or move from.
 */
#include "content/quotes/quote_packs.h"

#include <cstddef>

#include "model/quote_json.h"

// Byte arrays made from src/packs/*.json at build time.
extern const unsigned char vt_seed_pack[];
// The array is declared without a bound, so its size cannot be worked out here and comes as a
// separate value.
extern const std::size_t vt_seed_pack_size;
extern const unsigned char vt_motto_pack[];
extern const std::size_t vt_motto_pack_size;

namespace vt {
namespace {

constexpr JsonMember<Pack> kPackMembers[] = {json_member<&Pack::quotes>("quotes")};
const JsonRecord<Pack> kPackRecord{"struct Pack", kPackMembers};

std::vector<Quote> read_pack_quotes(std::string_view text) {
  JsonResult<Pack> pack = pack_from_text(text);
  if (!pack) return {};  // the built-in text never fails; a broken one counts as empty
  return std::move(pack->quotes);
}

}  // namespace

const JsonRecord<Pack>& json_record_of(const Pack*) { return kPackRecord; }

JsonResult<Pack> pack_from_text(std::string_view text) { return json_from_text<Pack>(text); }

std::string_view seed_pack_text() {
  return {reinterpret_cast<const char*>(vt_seed_pack), vt_seed_pack_size};
}

std::string_view motto_pack_text() {
  return {reinterpret_cast<const char*>(vt_motto_pack), vt_motto_pack_size};
}

std::vector<Quote> load_seed_pack() { return mark_seed_quotes(read_pack_quotes(seed_pack_text())); }

std::vector<Quote> load_motto_pack() {
  return mark_motto_quotes(read_pack_quotes(motto_pack_text()));
}

std::vector<Quote> mark_seed_quotes(std::vector<Quote> quotes) {
  // Overwrites whatever origin the JSON held. Quote choice spares only "mine" and "resolution"
  // from the tag filter, so starter quotes stay subject to it.
  for (Quote& q : quotes) q.origin = "seed";
  return quotes;
}

std::vector<Quote> mark_motto_quotes(std::vector<Quote> quotes) {
  for (Quote& q : quotes) {
    q.origin = "motto";
    q.author.clear();
    q.source_title.clear();
  }
  return quotes;
}

}  // namespace vt
