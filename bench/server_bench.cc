// libs: vt_server
// The settings server's cost per request: a whole "/api/ping" over the loopback (connect,
// checks, route, answer, close), as the page's 20-second ping pays it.
#include <benchmark/benchmark.h>

#include <thread>

#include "../tests/server/http_test_client.h"
#include "server/http_server.h"
#include "server/request_loop.h"

namespace vt {
namespace {

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

void BM_PingRoundTrip(benchmark::State& state) {
  auto server = std::move(*HttpServer::bind("127.0.0.1", 0));
  const std::uint16_t port = server->port();
  IdleClock idle;
  SettingsServerTimings timings;
  timings.receive_wait = std::chrono::milliseconds(50);
  ApiRouter route = [](std::string_view, std::string_view, const Json&) { return ok_reply(); };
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
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  server->shutdown();
  loop.join();
}
BENCHMARK(BM_PingRoundTrip)->UseRealTime();

}  // namespace
}  // namespace vt
