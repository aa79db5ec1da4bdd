// libs: vt_server
// The settings server's cost per request: a whole "/api/ping" over the loopback (connect,
// checks, route, answer, close), as the page's 20-second ping pays it; and one state reply
// with a long history and three monitors, as the page's 8-second poll pays it.
#include <benchmark/benchmark.h>

#include <thread>

#include "../tests/server/http_test_client.h"
#include "model/json_value.h"
#include "model/settings_json.h"
#include "server/http_server.h"
#include "server/request_loop.h"
#include "server/state_reply.h"

namespace vt {
namespace {

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

void BM_PingRoundTrip(benchmark::State& state) {
  // Port 0 lets the system pick a free port, so the real number is read back for the Host header,
  // the loop and the client.
  auto server = std::move(*HttpServer::bind("127.0.0.1", 0));
  const std::uint16_t port = server->port();
  IdleClock idle;
  SettingsServerTimings timings;
  timings.receive_wait = std::chrono::milliseconds(50);
  ApiRouter route = [](std::string_view, std::string_view, const Json&) { return ok_reply(); };
  // The thread borrows the server, route, timings and idle clock by reference, so it must be
  // joined before this function returns and destroys them.
  std::thread loop([&] {
    serve_settings_requests(*server, route, port, kToken, timings, idle,
                            {.may_stop = {}, .log = [](std::string_view) {}});
  });
  const std::string request = testing::request_text(
      "GET", "/api/ping",
      {"Host: 127.0.0.1:" + std::to_string(port), "X-Token: " + std::string(kToken)});
  for (auto _ : state) {
    auto reply = testing::exchange(port, request);
    if (!reply || reply->status != 200) {
      state.SkipWithError("ping failed");
      // A range-for over the state does not stop by itself after SkipWithError. Leaving by break,
      // not return, still reaches the shutdown and join below.
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  // Shutdown comes first because join waits for the loop to end.
  server->shutdown();
  loop.join();
}
// Wall time is measured, as the CPU time of the benchmark's own thread would leave out the work of
// the server thread.
BENCHMARK(BM_PingRoundTrip)->UseRealTime();

void BM_StateReply(benchmark::State& state) {
  Settings settings = default_settings();
  Store store;
  for (int i = 0; i < 40; ++i) {
    Quote q;
    q.id = "mine-" + std::to_string(100000 + i);
    q.text = "Own quote number " + std::to_string(i) + " with a *stressed* word";
    q.origin = "mine";
    store.quotes.push_back(q);
  }
  for (int i = 0; i < 200; ++i) {
    HistoryItem item;
    // Odd entries name an own quote: i = 41 gives 41 % 40 = 1, so "mine-100001". Even entries all
    // share one id.
    item.quote = i % 2 ? "mine-" + std::to_string(100000 + i % 40) : "sicp-people";
    item.photo = "kinney-lake";
    item.at = 1'700'000'000 + i * 3600;
    item.extra_quotes = {"mine-100001", "mine-100002"};
    store.history.push_back(item);
  }
  std::vector<DesktopMonitor> monitors(3);
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    monitors[i].id = "\\\\.\\DISPLAY" + std::to_string(i + 1);
    monitors[i].index = i;
    monitors[i].width = 2560;
    monitors[i].height = 1440;
    monitors[i].primary = i == 0;
  }
  AppAccess app;
  // The lambda returns by value, so each call pays for a copy, as does the Store's below with its
  // 200 history items.
  app.copy_settings = [&] { return settings; };
  app.copy_store = [&] { return store; };
  app.status = [] { return std::string("Applied"); };
  app.list_monitors = [&]() -> Result<std::vector<DesktopMonitor>> { return monitors; };
  for (auto _ : state) {
    std::string text = json_value_to_text(build_state_reply(app));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_StateReply)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
