/*
 * Serves the settings page and its API on the calling thread: the loop takes one request at a time
 * and handle_request answers at the first check that fails. Page assets are sent before a token is
 * asked for, while API paths must pass every check before the router sees them. Routed requests
 * restart the shared IdleClock; page loads and refused requests do not. The loop tests that clock
 * before each wait, and the caller may touch it from another thread to keep the server alive.
 */
#include "server/request_loop.h"

#include <fmt/format.h>

#include <string>

#include "model/app_log.h"
#include "model/json_value.h"
#include "server/page_assets.h"

namespace vt {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::string_view kJsonType = "application/json; charset=utf-8";

// A plain integer lets the time sit in one atomic, and the steady clock is not moved when the wall
// clock is set.
std::int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
      .count();
}

bool is_one_of(std::string_view value, const std::string& a, const std::string& b) {
  return value == a || value == b;
}

// Holds references and a view, so the router, the token's text and the idle clock must outlive the
// loop.
struct LoopContext {
  const ApiRouter& route;
  std::string_view token;
  IdleClock& idle;
  std::string hosts[2];
  std::string origins[2];
};

void handle_request(HttpRequest& request, const LoopContext& cx) {
  // The port is part of the compared text, so with port 8100 a bare "localhost" is refused, as is
  // a missing header. A page that reaches this port under another host name sends that name here
  // and gets 403.
  const auto host = request.header("Host");
  if (!host || !is_one_of(*host, cx.hosts[0], cx.hosts[1])) {
    send_error_reply(request, 403, "bad host");
    return;
  }
  const std::string_view target = request.target();
  // "/api/preview?w=320" splits into "/api/preview" and "w=320"; without a '?' the path is the
  // whole target.
  const std::size_t mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  const std::string_view query =
      mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);

  // Assets need no token because the page must load before its script can read the one in the
  // address fragment, which browsers do not send.
  if (!path.starts_with("/api/")) {
    if (const PageAsset* asset = find_page_asset(path)) {
      send_reply(request, 200, asset->content_type, asset->bytes);
    } else {
      send_error_reply(request, 404, "not found");
    }
    return;
  }
  const auto given = request.header("X-Token");
  if (!given || !tokens_equal(*given, cx.token)) {
    send_error_reply(request, 401, "bad token");
    return;
  }
  // A request without this header passes, since browsers leave it out of plain same-origin GETs;
  // one that is present must match.
  if (const auto origin = request.header("Origin");
      origin && !is_one_of(*origin, cx.origins[0], cx.origins[1])) {
    send_error_reply(request, 403, "bad origin");
    return;
  }
  // A larger body is refused whole: cut short it would reach the handler as no body at all.
  HttpBody body = request.read_body(kMaxRequestBody);
  if (body.too_large) {
    send_error_reply(request, 413, "request body too large");
    return;
  }
  Json value;
  if (!body.bytes.empty()) {
    if (auto parsed = json_value_from_text(body.bytes)) value = std::move(*parsed);
  }

  const ApiReply reply = cx.route(path, query, value);
  // Touched after the handler returns, so the time a slow handler took does not count as idle.
  cx.idle.touch();
  switch (reply.kind) {
    case ApiReply::Kind::kJson:
      send_reply(request, 200, kJsonType, json_value_to_text(reply.json));
      break;
    case ApiReply::Kind::kPng:
      send_reply(
          request, 200, "image/png",
          std::string_view(reinterpret_cast<const char*>(reply.png.data()), reply.png.size()));
      break;
    case ApiReply::Kind::kError:
      send_error_reply(request, 400, reply.error.full());
      break;
  }
}

}  // namespace

void IdleClock::touch() { since_.store(steady_now_ns(), std::memory_order_relaxed); }

SteadyClock::duration IdleClock::elapsed() const {
  return std::chrono::nanoseconds(steady_now_ns() - since_.load(std::memory_order_relaxed));
}

bool tokens_equal(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char diff = 0;
  // Equal bytes XOR to 0, so one difference leaves a bit set in diff for good. There is no early
  // exit, so the time taken does not tell where the first difference lies.
  for (std::size_t i = 0; i < token.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

void send_reply(HttpRequest& request, unsigned status, std::string_view content_type,
                std::string_view body) {
  // The browser may have gone away; there is nobody left to tell.
  (void)request.respond(status, content_type, body);
}

void send_error_reply(HttpRequest& request, unsigned status, std::string_view message) {
  send_reply(request, status, kJsonType, json_value_to_text(Json{{"error", message}}));
}

void serve_settings_requests(HttpServer& server, const ApiRouter& route, std::uint16_t port,
                             std::string_view token, const SettingsServerTimings& timings,
                             IdleClock& idle, const RequestLoopHooks& hooks) {
  LoopContext cx{
      route,
      token,
      idle,
      {fmt::format("127.0.0.1:{}", port), fmt::format("localhost:{}", port)},
      {fmt::format("http://127.0.0.1:{}", port), fmt::format("http://localhost:{}", port)}};
  idle.touch();
  for (;;) {
    // may_stop is asked only once the time is up, because asking may already withdraw the token.
    // With the default timings an unused server stops roughly 120 to 125 seconds after the last
    // routed request.
    if (idle.elapsed() > timings.idle_limit && (!hooks.may_stop || hooks.may_stop())) {
      if (hooks.log) {
        hooks.log("settings server idle, stopped");
      } else {
        append_log("settings server idle, stopped");
      }
      return;
    }
    const auto before = SteadyClock::now();
    auto next = server.receive(timings.receive_wait);
    if (SteadyClock::now() - before > timings.long_wait) idle.touch();
    // An empty outer result means the server can no longer receive. This way out does not ask
    // may_stop, so the caller must do its own clean-up after the loop.
    if (!next) return;
    // Nothing arrived within the wait: go round again for the idle test.
    if (!*next) continue;
    handle_request(**next, cx);
  }
}

}  // namespace vt
