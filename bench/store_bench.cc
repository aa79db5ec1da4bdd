// libs: vt_model
// The real records: "store.json" of a heavy user read and written as text, and the whole load
// and save of the file (with its flushes), beside "settings.json".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/data_files.h"
#include "model/settings_json.h"
#include "model/store_json.h"

namespace vt {
namespace {

// Thousands of own quotes, a full history, events and resolution lines: about 2 MB of text.
Store heavy_store() {
  Store s;
  // The remainders below vary which optional members are set, so the text mixes full and sparse
  // quotes. Quote 6 has a link and a year, quote 7 has neither.
  for (int i = 0; i < 6000; ++i) {
    Quote q;
    q.id = "mine-" + std::to_string(100000000000 + i);
    q.text = "The *secret* of getting ahead is getting started, line " + std::to_string(i);
    // The inner quotation marks must be escaped in JSON, so writing and parsing both meet escapes
    // in each author.
    q.author = "Someone \"Quoted\" " + std::to_string(i % 97);
    q.source_title = "Collected Sayings, \xE0\xA6\x85 volume";
    if (i % 3 == 0) q.source_url = "https://example.org/q/" + std::to_string(i);
    // Only even i get here, so the years run from 1900 to 2018 and then start again: i = 118 gives
    // 2018, i = 120 gives 1900.
    if (i % 2 == 0) q.year = 1900 + i % 120;
    q.tags = {"focus", "work"};
    q.lang = i % 5 ? "en" : "bn";
    q.origin = "mine";
    s.quotes.push_back(std::move(q));
    // One quote in ten adds a favourite, 600 in all. These ids differ from the "mine-" ids made
    // above.
    if (i % 10 == 0) s.favourites.push_back("seed-quote-" + std::to_string(i));
  }
  for (int i = 0; i < 200; ++i) {
    HistoryItem h;
    h.quote = "seed-quote-" + std::to_string(i);
    h.photo = "file:/home/user/Pictures/photo-" + std::to_string(i) + ".jpg";
    // Cycles through the enum values 0 to 3; the value 3 is the one that also gets a look below.
    h.template_ = static_cast<Template>(i % 4);
    // The LL suffix makes the product 64-bit; the entries lie one hour apart, oldest first.
    h.at = 1700000000 + 3600LL * i;
    h.extra_quotes = {"motto-keep-going", "seed-2"};
    h.extra_photos = {"gen:1", "gen:2"};
    if (i % 4 == 3) h.look = PosterLook::Frame;
    s.history.push_back(std::move(h));
  }
  for (int i = 0; i < 300; ++i) {
    Event e;
    e.id = "ev-" + std::to_string(i);
    e.title = "Deadline number " + std::to_string(i);
    e.date = "2024-03-15";
    e.kind = EventKind::Deadline;
    e.recurrence = Recurrence::Monthly;
    s.events.push_back(std::move(e));
  }
  for (int i = 0; i < 300; ++i) {
    Resolution r;
    r.id = "res-1700000000000-" + std::to_string(i);
    r.period = static_cast<Period>(i % 3);
    r.start = "2024-01-01";
    r.title = "Read twenty pages";
    r.target = 20;
    // Counts run from 0 to 20 and so never pass the target of 20: i = 20 gives 20, i = 21 gives 0.
    r.count = static_cast<std::uint32_t>(i % 21);
    s.resolutions.push_back(std::move(r));
  }
  s.originals["\\\\?\\DISPLAY#1"] = "C:\\Users\\me\\AppData\\Local\\Vistane\\originals\\1.jpg";
  s.original_paths["\\\\?\\DISPLAY#1"] = "C:\\Windows\\Web\\Wallpaper\\img0.jpg";
  s.resolutions_turned = {{"week", "2024-01-07"}, {"month", "2024-01-01"}};
  return s;
}

void BM_ParseStoreText(benchmark::State& state) {
  // The text is made once, before the loop, so only parsing is timed.
  const std::string text = store_to_text(heavy_store());
  for (auto _ : state) {
    auto s = parse_store_text(text);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseStoreText)->Unit(benchmark::kMillisecond);

void BM_WriteStoreText(benchmark::State& state) {
  const Store store = heavy_store();
  // Kept outside the loop because the text dies with each iteration. The Store does not change, so
  // the last length holds for every iteration.
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = store_to_text(store);
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteStoreText)->Unit(benchmark::kMillisecond);

// The process id keeps two runs at the same time apart. Within one process each call gives the
// same folder, so a benchmark that removes it at its end relies on the next one calling this
// again.
std::filesystem::path bench_dir() {
  auto dir =
      std::filesystem::temp_directory_path() / ("vt-store-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// The whole save: text, temporary file, flush, rename, folder flush.
void BM_SaveStoreFile(benchmark::State& state) {
  const Store store = heavy_store();
  const auto dir = bench_dir();
  // The target is the same path each time, so from the second iteration on the save replaces an
  // existing file.
  for (auto _ : state) {
    auto s = save_store_file(dir / "store.json", store);
    if (!s) state.SkipWithError(s.error().message().c_str());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveStoreFile)->Unit(benchmark::kMillisecond);

void BM_LoadStoreFile(benchmark::State& state) {
  const auto dir = bench_dir();
  // An error set before the loop makes it run zero times, and the folder is still removed below.
  if (!save_store_file(dir / "store.json", heavy_store())) state.SkipWithError("save failed");
  for (auto _ : state) {
    Store s = load_store_file(dir / "store.json");
    benchmark::DoNotOptimize(s);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadStoreFile)->Unit(benchmark::kMillisecond);

// Times writing and parsing together, in memory only, with four monitor entries left at their
// defaults.
void BM_SettingsRoundTrip(benchmark::State& state) {
  Settings settings;
  for (int i = 0; i < 4; ++i) settings.monitors["\\\\?\\DISPLAY#" + std::to_string(i)] = {};
  for (auto _ : state) {
    auto back = parse_settings_text(settings_to_text(settings));
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_SettingsRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt
