// A small HTTPS server for the update tests: certificate authorities made for the test run, one
// server certificate for 127.0.0.1 signed by one of them, and a listener on 127.0.0.1 that
// answers every request with fixed bytes, or never answers. It stops when destroyed and, at the
// latest, after its lifetime.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace vt::test {

// A key and certificate pair; a CA's is self-signed, a server's is signed by a CA.
class TestCertificate {
 public:
  // A certificate authority of its own, named `name`.
  static TestCertificate authority(const std::string& name);
  // A server certificate for the names of `san` (a subjectAltName value), signed by this
  // authority.
  TestCertificate issue_server(const std::string& san = "IP:127.0.0.1,DNS:localhost") const;
  // The certificate as a PEM file (for the client's list of authorities).
  void write_pem(const std::filesystem::path& file) const;

  TestCertificate(TestCertificate&&) noexcept;
  TestCertificate& operator=(TestCertificate&&) noexcept;
  ~TestCertificate();

  struct Parts;
  const Parts& parts() const { return *parts_; }

 private:
  explicit TestCertificate(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

class TlsTestServer {
 public:
  enum class Mode {
    Answer,  // after the request's head, the fixed bytes, then the connection is closed
    Silent,  // after the handshake and the request, nothing until the server stops
  };

  TlsTestServer(const TestCertificate& server_cert, Mode mode, std::string answer = {},
                std::chrono::seconds lifetime = std::chrono::seconds(30));
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  // "127.0.0.1:{port}".
  std::string host() const;
  int port() const { return port_; }
  // Requests whose head was read.
  int requests() const { return requests_.load(); }

 private:
  void serve();
  void serve_one(int client);

  struct Context;
  std::unique_ptr<Context> ctx_;
  Mode mode_;
  std::string answer_;
  std::chrono::steady_clock::time_point deadline_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// A 127.0.0.1 port where nothing listens (bound and closed again).
int closed_loopback_port();

// "HTTP/1.1 {status} {reason}" with Content-Length, any extra header lines, and the body.
std::string http_answer(int status, std::string_view reason, std::string_view body,
                        std::string_view extra_headers = {});

}  // namespace vt::test
