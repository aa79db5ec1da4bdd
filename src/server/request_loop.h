// The settings server's request loop: one request at a time in arrival order, each checked in
// a fixed order (host, asset, token, origin, body size) before it is routed, and the loop's
// own stop after a spell without API traffic.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "model/json_reader.h"
#include "server/api_reply.h"
#include "server/http_server.h"

namespace vt {

struct SettingsServerTimings {
  // The loop stops once more than this has passed since the last routed request.
  std::chrono::milliseconds idle_limit{120'000};
  // The longest wait for the next request, so the idle test runs at least this often.
  std::chrono::milliseconds receive_wait{5'000};
  // A wait that took longer than this (the computer slept) starts the idle time afresh.
  std::chrono::milliseconds long_wait{30'000};
  // How long one connection may take to send its head, and again its body.
  std::chrono::milliseconds read_timeout{10'000};
};

// The largest request body that is read and routed.
inline constexpr std::size_t kMaxRequestBody = 4 * 1024 * 1024;

// Picks the handler of one API request: the path before the first '?', the query after it,
// and the body (JSON null when absent or not JSON).
using ApiRouter =
    std::function<ApiReply(std::string_view path, std::string_view query, const Json& body)>;

// When the last routed request was, on the monotonic clock; read and set from any thread.
class IdleClock {
 public:
  IdleClock() { touch(); }
  void touch();
  std::chrono::steady_clock::duration elapsed() const;

 private:
  std::atomic<std::int64_t> since_{0};
};

// Answers with the headers every reply carries; a client that went away is ignored.
void send_reply(HttpRequest& request, unsigned status, std::string_view content_type,
                std::string_view body);
// `send_reply` with the JSON body {"error": message}.
void send_error_reply(HttpRequest& request, unsigned status, std::string_view message);

struct RequestLoopHooks {
  // Asked once the idle time is up, and may keep the loop going (an opening of the page has
  // just refreshed the idle clock). None: stop.
  std::function<bool()> may_stop;
  // None: append_log.
  std::function<void(std::string_view)> log;
};

// Runs until the idle stop or until the server can no longer receive.
void serve_settings_requests(HttpServer& server, const ApiRouter& route, std::uint16_t port,
                             std::string_view token, const SettingsServerTimings& timings,
                             IdleClock& idle, const RequestLoopHooks& hooks = {});

// Equal length and equal bytes, every byte compared whatever the first difference.
bool tokens_equal(std::string_view given, std::string_view token);

}  // namespace vt
