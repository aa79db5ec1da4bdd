// A small HTTP/1.1 server for the loopback address: one listening socket, one I/O thread that
// accepts connections and reads their request heads side by side (so a slow or broken client
// never holds up the others), and a queue of complete heads that one caller takes in arrival
// order. Every connection carries one request and is closed after its answer. Parsing and
// writing of the wire format are Boost.Beast's.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vt {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpLimits {
  // The request line and the headers together.
  std::size_t header_limit = 64 * 1024;
  // How long one connection may take to send its head, and again its body; also the bound on
  // writing an answer.
  std::chrono::milliseconds read_timeout{10'000};
  // Connections held at once (being read, queued, or closing); more wait in the system's queue.
  std::size_t max_connections = 64;
};

// What one body read gave.
struct HttpBody {
  std::string bytes;
  // The announced or sent length is over the limit; `bytes` is empty then.
  bool too_large = false;
  // A read that ended early (time-out, the client went away, a broken chunk).
  bool incomplete = false;
};

class HttpServer;

// One received request. Answer it once with `respond`; dropping it unanswered closes the
// connection.
class HttpRequest {
 public:
  HttpRequest(HttpRequest&&) noexcept;
  HttpRequest& operator=(HttpRequest&&) noexcept;
  ~HttpRequest();

  std::string_view method() const;
  std::string_view target() const;
  // In the order they arrived, names as sent.
  const std::vector<HttpHeader>& headers() const;
  // The first header of that name, compared without regard to ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;

  // Reads the body, at most `limit` bytes; first sends "100 Continue" when the client waits
  // for it. A second call gives an empty body.
  HttpBody read_body(std::size_t limit);

  // Sends the answer: the content type, then the headers every answer of this server carries,
  // its own date, name, length and "Connection: close". A client that went away is no error
  // of ours: the failure is given back for whoever cares and the connection is closed.
  Status respond(unsigned status, std::string_view content_type, std::string_view body);

  struct Impl;

 private:
  friend class HttpServer;
  explicit HttpRequest(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class HttpServer {
 public:
  // Binds and listens on an IPv4 address (SO_REUSEADDR, never SO_REUSEPORT); port 0 lets the
  // system choose. The error names the address and the system's reason.
  static Result<std::unique_ptr<HttpServer>> bind(std::string_view address, std::uint16_t port,
                                                  HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The port really listened on.
  std::uint16_t port() const;

  // The next complete request head, waiting up to `timeout`; none when nothing came. An error
  // when the server can no longer receive (its socket failed, or it was shut down).
  Result<std::optional<HttpRequest>> receive(std::chrono::milliseconds timeout);

  // Stops listening and drops every queued request; a waiting `receive` returns its error.
  void shutdown();

  struct Core;

 private:
  explicit HttpServer(std::shared_ptr<Core> core);
  std::shared_ptr<Core> core_;
};

// The whole answer as it goes on the wire (exposed for tests of the header order).
std::string http_answer_bytes(unsigned status, std::string_view content_type,
                              std::string_view body);

}  // namespace vt
