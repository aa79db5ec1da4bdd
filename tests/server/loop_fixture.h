// A request loop on its own thread over a server on a free port, with a recording stub in
// place of the API routes.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "server/request_loop.h"

namespace vt::testing {

// Runs the real request loop in the background while the test thread talks to it over a socket.
// The constructor binds before it starts the thread, so the port is known at once; the destructor
// stops the server and joins. Log lines and recorded calls cross threads under a mutex, and the
// end flag is atomic. A router made by RecordingRouter points back to its recorder, so the
// recorder must be declared before the fixture and outlive it.
inline constexpr std::string_view kTestToken = "0123456789abcdef0123456789abcdef";

struct RoutedCall {
  std::string path;
  std::string query;
  Json body;
};

class LoopFixture {
 public:
  explicit LoopFixture(ApiRouter route, SettingsServerTimings timings = fast_timings())
      : route_(std::move(route)) {
    HttpLimits limits;
    limits.read_timeout = timings.read_timeout;
    // Port 0 lets the system pick a free port, which port() then reports.
    server_ = std::move(*HttpServer::bind("127.0.0.1", 0, limits));
    port_ = server_->port();
    RequestLoopHooks hooks;
    hooks.log = [this](std::string_view m) {
      std::lock_guard lock(mu_);
      log_.emplace_back(m);
    };
    // timings and hooks are copied because the constructor's locals are gone while the thread
    // still runs.
    thread_ = std::thread([this, timings, hooks] {
      serve_settings_requests(*server_, route_, port_, kTestToken, timings, idle_, hooks);
      // Set only once the loop has returned.
      ended_ = true;
    });
  }
  ~LoopFixture() {
    // The stop must come before the join, which waits for the loop to return; the members it uses
    // are destroyed after that.
    server_->shutdown();
    thread_.join();
  }

  static SettingsServerTimings fast_timings() {
    SettingsServerTimings t;
    t.receive_wait = std::chrono::milliseconds(50);
    t.read_timeout = std::chrono::milliseconds(500);
    return t;
  }

  std::uint16_t port() const { return port_; }
  bool ended() const { return ended_; }
  std::vector<std::string> log() {
    std::lock_guard lock(mu_);
    return log_;
  }
  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port_); }
  std::string token() const { return "X-Token: " + std::string(kTestToken); }

 private:
  ApiRouter route_;
  std::unique_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
  IdleClock idle_;
  std::atomic<bool> ended_{false};
  std::mutex mu_;
  std::vector<std::string> log_;
  std::thread thread_;
};

// Answers "/api/ping" ok, "/api/png" with three bytes, "/api/fail" with an error and its
// cause, anything else as an unknown endpoint; records every call.
class RecordingRouter {
 public:
  ApiRouter router() {
    return [this](std::string_view path, std::string_view query, const Json& body) {
      {
        std::lock_guard lock(mu_);
        // The path and query are views, so the record keeps its own strings.
        calls_.push_back({std::string(path), std::string(query), body});
      }
      if (path == "/api/ping") return ok_reply();
      if (path == "/api/png") return ApiReply::of_png({1, 2, 3});
      // The context goes in front of the cause: "save failed: disk full".
      if (path == "/api/fail") return ApiReply::of_error(Error("disk full").context("save failed"));
      return ApiReply::of_error(Error("unknown endpoint " + std::string(path)));
    };
  }
  std::vector<RoutedCall> calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  std::mutex mu_;
  std::vector<RoutedCall> calls_;
};

}  // namespace vt::testing
