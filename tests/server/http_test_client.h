// A raw HTTP client for the server tests: sends exactly the bytes given and reads the answer
// until the server closes the connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"

namespace vt::testing {

// Gives a test control over each byte of a request and a plain view of what came back. exchange
// chains the steps: connect, send, read, parse. The lower functions can be called one by one when
// a test must act between them. The end of the connection marks the end of the body, so
// Content-Length is kept as a header and not used for cutting. Header lines stay in arrival order,
// repeats included.
struct RawReply {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool had_continue = false;

  // Ignores case in the name, and the first of several equal headers wins.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [n, v] : headers)
      if (ascii_iequals(n, name)) return v;
    return std::nullopt;
  }
};

// A connected socket to 127.0.0.1:port, or -1.
inline int connect_local(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a closed
// peer into a false return instead of a SIGPIPE that would end the test program.
inline bool send_text(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Everything the server sends until it closes, or until the time is up.
inline std::string read_until_closed(int fd, std::chrono::milliseconds limit) {
  std::string out;
  const auto end = std::chrono::steady_clock::now() + limit;
  char buf[16384];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // The end time is fixed once, so a server that trickles bytes cannot stretch the limit.
    // Whatever arrived before a timeout or error is still returned.
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

inline std::optional<RawReply> parse_reply(std::string text) {
  RawReply r;
  constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  if (text.starts_with(kContinue)) {
    r.had_continue = true;
    text.erase(0, kContinue.size());
  }
  const std::size_t head_end = text.find("\r\n\r\n");
  // An answer cut off before the blank line gives no reply at all.
  if (head_end == std::string::npos || !text.starts_with("HTTP/1.1 ")) return std::nullopt;
  // "HTTP/1.1 " is nine characters long, so "HTTP/1.1 404 Not Found" yields 404.
  r.status = std::stoi(text.substr(9, 3));
  std::size_t pos = text.find("\r\n") + 2;
  while (pos < head_end) {
    const std::size_t eol = text.find("\r\n", pos);
    const std::string line = text.substr(pos, eol - pos);
    const std::size_t colon = line.find(':');
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    r.headers.emplace_back(line.substr(0, colon), value);
    // After the last header this is head_end + 2, which ends the loop.
    pos = eol + 2;
  }
  r.body = text.substr(head_end + 4);
  return r;
}

// Sends the bytes and reads the whole answer.
inline std::optional<RawReply> exchange(std::uint16_t port, std::string_view request,
                                        std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const int fd = connect_local(port);
  if (fd < 0) return std::nullopt;
  // A failed send is not final: the server may refuse a request before taking all of it, and that
  // answer is still wanted.
  send_text(fd, request);
  std::string text = read_until_closed(fd, limit);
  ::close(fd);
  return parse_reply(std::move(text));
}

// A request with the given headers (each "Name: value"), a Content-Length when there is a body.
inline std::string request_text(std::string_view method, std::string_view target,
                                const std::vector<std::string>& headers,
                                std::string_view body = {}) {
  std::string out = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
  for (const auto& h : headers) out += h + "\r\n";
  if (!body.empty()) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "\r\n";
  out += body;
  return out;
}

}  // namespace vt::testing
