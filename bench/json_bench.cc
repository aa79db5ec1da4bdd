// libs: vt_model
// Reading and writing a 5 MB text shaped like "store.json" (quotes, history, maps) with the
// JSON engine: the record reader over text, the pretty writer, and the value-tree builder.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/enums.h"
#include "model/json_value.h"

namespace vt {
namespace {

// Measures the JSON engine on one large text, reading it into records, writing it back, building a
// generic value tree and skipping it whole. The structs here stand for the stored data, and each
// has a member table and a json_record_of overload that tie its fields to JSON keys. make_store
// fills such a store and store_text keeps its pretty text for the whole process, so every
// benchmark works from the same bytes. Each one reports bytes processed, which makes their speeds
// comparable.
struct BenchQuote {
  std::string id;
  std::string text;
  std::string author;
  std::string source_title;
  std::optional<std::string> source_url;
  std::optional<std::int32_t> year;
  std::vector<std::string> tags;
  std::string lang;
  bool verified = false;
  std::string origin;
};
// Each row ties a field to its JSON key, so a field added to the struct needs a row here to take
// part in reading and writing.
constexpr JsonMember<BenchQuote> kQuoteMembers[] = {
    json_member<&BenchQuote::id>("id"),
    json_member<&BenchQuote::text>("text"),
    json_member<&BenchQuote::author>("author"),
    json_member<&BenchQuote::source_title>("source_title"),
    json_member<&BenchQuote::source_url>("source_url"),
    json_member<&BenchQuote::year>("year"),
    json_member<&BenchQuote::tags>("tags"),
    json_member<&BenchQuote::lang>("lang"),
    json_member<&BenchQuote::verified>("verified"),
    json_member<&BenchQuote::origin>("origin"),
};
// The pointer has no name and is never read: its type alone picks the overload. The record is
// static, so the returned reference stays valid.
const JsonRecord<BenchQuote>& json_record_of(const BenchQuote*) {
  static constexpr JsonRecord<BenchQuote> kRecord{"struct Quote", kQuoteMembers};
  return kRecord;
}

struct BenchHistory {
  std::string quote;
  std::string photo;
  // The trailing underscore is there because template is a C++ keyword; the member table still
  // gives the JSON key as "template".
  Template template_ = Template::A;
  std::int64_t at = 0;
  std::vector<std::string> extra_quotes;
  std::vector<std::string> extra_photos;
  std::optional<PosterLook> look;
};
constexpr JsonMember<BenchHistory> kHistoryMembers[] = {
    json_member<&BenchHistory::quote>("quote"),
    json_member<&BenchHistory::photo>("photo"),
    json_member<&BenchHistory::template_>("template"),
    json_member<&BenchHistory::at>("at"),
    json_member<&BenchHistory::extra_quotes>("extra_quotes"),
    json_member<&BenchHistory::extra_photos>("extra_photos"),
    json_member<&BenchHistory::look>("look"),
};
const JsonRecord<BenchHistory>& json_record_of(const BenchHistory*) {
  static constexpr JsonRecord<BenchHistory> kRecord{"struct HistoryItem", kHistoryMembers};
  return kRecord;
}

struct BenchStore {
  std::vector<BenchQuote> quotes;
  std::vector<std::string> favourites;
  std::vector<BenchHistory> history;
  std::uint64_t cursor = 0;
  std::map<std::string, std::string> originals;
  bool paused = false;
};
constexpr JsonMember<BenchStore> kStoreMembers[] = {
    json_member<&BenchStore::quotes>("quotes"),
    json_member<&BenchStore::favourites>("favourites"),
    json_member<&BenchStore::history>("history"),
    json_member<&BenchStore::cursor>("cursor"),
    json_member<&BenchStore::originals>("originals"),
    json_member<&BenchStore::paused>("paused"),
};
const JsonRecord<BenchStore>& json_record_of(const BenchStore*) {
  static constexpr JsonRecord<BenchStore> kRecord{"struct Store", kStoreMembers};
  return kRecord;
}

// A store whose pretty text is at least 5 MB: two thirds quotes, one third history.
BenchStore make_store() {
  BenchStore s;
  std::size_t i = 0;
  // The size is tested only between batches of 500 quotes, so the text can pass 5 MB by up to one
  // batch. Every test writes out the whole store again, which is slow but happens outside the
  // timed loops and only once, thanks to store_text.
  while (json_to_pretty_text(s).size() < 5'000'000) {
    for (int k = 0; k < 500; ++k, ++i) {
      BenchQuote q;
      // The large base keeps every id at twelve digits: i = 7 gives mine-100000000007.
      q.id = "mine-" + std::to_string(100000000000 + i);
      // The quotation marks and the tab must be escaped in JSON, and the Bengali letters take
      // several bytes each in UTF-8, so the text is more than plain ASCII copying.
      q.text = "The *quiet* work of each day \"adds up\" to a life; line " + std::to_string(i) +
               " \u09ac\u09be\u0982\u09b2\u09be\ttab";
      q.author = "Author " + std::to_string(i % 97);
      q.source_title = "Collected notes";
      // The two optional fields follow different cycles, so all four combinations occur: i = 0 has
      // both, 1 neither, 2 only the year and 3 only the address.
      if (i % 3 == 0) q.source_url = "https://example.org/q/" + std::to_string(i);
      if (i % 2 == 0) q.year = 1900 + static_cast<std::int32_t>(i % 120);
      q.tags = {"focus", "work", "tag" + std::to_string(i % 13)};
      q.lang = i % 5 == 0 ? "bn" : "en";
      q.verified = i % 2 == 1;
      q.origin = "mine";
      s.quotes.push_back(std::move(q));
      if (k % 2 == 0) {
        BenchHistory h;
        h.quote = "seed-" + std::to_string(i);
        h.photo = "file:/home/user/Pictures/photo-" + std::to_string(i) + ".jpg";
        h.template_ = static_cast<Template>(i % 4);
        h.at = 1700000000 + static_cast<std::int64_t>(i) * 3600;
        h.extra_quotes = {"motto-" + std::to_string(i)};
        h.extra_photos = {"gen:" + std::to_string(i % 4)};
        if (i % 4 == 3) h.look = PosterLook::MinimalSand;
        s.history.push_back(std::move(h));
      }
      if (k % 50 == 0) s.favourites.push_back("seed-" + std::to_string(i));
    }
    // By now i has passed the batch, so each batch adds a new key, the first ending in #500. The
    // backslashes make both key and value need escaping.
    s.originals["\\\\?\\DISPLAY#" + std::to_string(i)] = "C:\\Users\\me\\wall" + std::to_string(i);
  }
  s.cursor = 3;
  return s;
}

const std::string& store_text() {
  // Built on the first call, which each benchmark here makes before its timed loop starts.
  static const std::string text = json_to_pretty_text(make_store());
  return text;
}

void BM_ReadStoreText(benchmark::State& state) {
  const std::string& text = store_text();
  for (auto _ : state) {
    auto store = json_from_text<BenchStore>(text);
    if (!store) state.SkipWithError(store.error().display().c_str());
    benchmark::DoNotOptimize(store);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadStoreText)->Unit(benchmark::kMillisecond);

void BM_WriteStoreText(benchmark::State& state) {
  // Reading the shared text back is cheaper than calling make_store again, with its repeated size
  // tests.
  const BenchStore store = *json_from_text<BenchStore>(store_text());
  for (auto _ : state) {
    std::string text = json_to_pretty_text(store);
    benchmark::DoNotOptimize(text);
  }
  // Counts the shared text's length for each write, which is right as long as reading and writing
  // it back changes nothing.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * store_text().size()));
}
BENCHMARK(BM_WriteStoreText)->Unit(benchmark::kMillisecond);

void BM_BuildValueTree(benchmark::State& state) {
  const std::string& text = store_text();
  for (auto _ : state) {
    auto value = json_value_from_text(text);
    if (!value) state.SkipWithError(value.error().display().c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BuildValueTree)->Unit(benchmark::kMillisecond);

// The same text under a key the reader does not know: the iterative skipper alone.
void BM_SkipUnknownMember(benchmark::State& state) {
  // The wrapper adds 13 bytes and hides the store's own keys one level down, so no quotes or
  // history are built. The text is joined once, before timing.
  const std::string text = "{\"unknown\": " + store_text() + "}";
  for (auto _ : state) {
    auto store = json_from_text<BenchStore>(text);
    if (!store) state.SkipWithError(store.error().display().c_str());
    benchmark::DoNotOptimize(store);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SkipUnknownMember)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
