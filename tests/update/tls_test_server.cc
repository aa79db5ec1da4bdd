/*
 * Makes short-lived certificates and runs a small TLS server for the update tests. An authority
 * signs itself and then issues server certificates, whose key and certificate the server loads.
 * The constructor listens on a loopback port and starts one thread, which takes clients one at a
 * time, reads a request head and either sends the fixed answer or stays silent. The destructor or
 * the lifetime ends that loop.
 */
#include "tls_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace vt::test {

// Owns both OpenSSL objects. The free functions accept null, so a certificate left half built by a
// failed check is still released.
struct TestCertificate::Parts {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  ~Parts() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("openssl: ") + what);
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  // The extension texts "hash" and "keyid" are worked out from the subject and issuer given here.
  X509V3_set_ctx(&v3, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
  check(ext != nullptr, value);
  // The certificate takes a copy of the extension, so this one must still be freed. -1 appends it
  // at the end.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

std::unique_ptr<TestCertificate::Parts> make_certificate(const std::string& cn, X509* issuer,
                                                         EVP_PKEY* issuer_key, bool ca,
                                                         const std::string& san = {}) {
  // Shared by all calls, so every certificate made in this process has its own serial number.
  static std::atomic<long> serial{1};
  auto p = std::make_unique<TestCertificate::Parts>();
  p->key = EVP_EC_gen("P-256");
  check(p->key != nullptr, "key");
  p->cert = X509_new();
  X509* x = p->cert;
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
  // Valid from an hour ago until a day from now, so a certificate made just now is already valid.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_set_pubkey(x, p->key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  // Without an issuer the certificate names and signs itself, which is how an authority is made.
  if (!issuer) issuer = x;
  if (!issuer_key) issuer_key = p->key;
  // Comes after the subject is filled in: a self-signed certificate copies its own name here and
  // would otherwise copy an empty one.
  X509_set_issuer_name(x, X509_get_subject_name(issuer));
  // Needs the public key set above. The authority's identifier is also what "keyid:always" below
  // looks up when it issues a server certificate.
  add_extension(x, issuer, NID_subject_key_identifier, "hash");
  if (ca) {
    add_extension(x, issuer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(x, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(x, issuer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(x, issuer, NID_key_usage, "critical,digitalSignature");
    add_extension(x, issuer, NID_ext_key_usage, "serverAuth");
    add_extension(x, issuer, NID_subject_alt_name, san.c_str());
    add_extension(x, issuer, NID_authority_key_identifier, "keyid:always");
  }
  // Signing comes last, since the signature covers all the fields and extensions. The call returns
  // the signature's size, hence the test for more than zero.
  check(X509_sign(x, issuer_key, EVP_sha256()) > 0, "sign");
  return p;
}

}  // namespace

TestCertificate::TestCertificate(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// Defined here and not in the header, because destroying the unique_ptr needs the full definition
// of Parts.
TestCertificate::TestCertificate(TestCertificate&&) noexcept = default;
TestCertificate& TestCertificate::operator=(TestCertificate&&) noexcept = default;
TestCertificate::~TestCertificate() = default;

TestCertificate TestCertificate::authority(const std::string& name) {
  return TestCertificate(make_certificate(name, nullptr, nullptr, true));
}

// The common name is fixed; the hosts go into san, written in OpenSSL's form for alternative
// names. The result has its own key and does not depend on this object afterwards.
TestCertificate TestCertificate::issue_server(const std::string& san) const {
  return TestCertificate(make_certificate("test server", parts_->cert, parts_->key, false, san));
}

// Writes the certificate only, never the private key. The file is closed before the result is
// checked, so a failed write does not leave it open.
void TestCertificate::write_pem(const std::filesystem::path& file) const {
  FILE* f = std::fopen(file.c_str(), "w");
  check(f != nullptr, "open pem");
  const int ok = PEM_write_X509(f, parts_->cert);
  std::fclose(f);
  check(ok == 1, "write pem");
}

struct TlsTestServer::Context {
  SSL_CTX* ssl = nullptr;
  ~Context() { SSL_CTX_free(ssl); }
};

TlsTestServer::TlsTestServer(const TestCertificate& server_cert, Mode mode, std::string answer,
                             std::chrono::seconds lifetime)
    : ctx_(std::make_unique<Context>()),
      mode_(mode),
      answer_(std::move(answer)),
      deadline_(std::chrono::steady_clock::now() + lifetime) {
  // A client that hangs up mid-handshake must not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  ctx_->ssl = SSL_CTX_new(TLS_server_method());
  check(ctx_->ssl != nullptr, "ctx");
  // The context takes its own references, so server_cert may be destroyed while the server runs.
  check(SSL_CTX_use_certificate(ctx_->ssl, server_cert.parts().cert) == 1, "use cert");
  check(SSL_CTX_use_PrivateKey(ctx_->ssl, server_cert.parts().key) == 1, "use key");

  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  check(listener_ >= 0, "socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
  addr.sin_port = 0;
  check(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "bind");
  // Listening starts before the thread does, so a client may connect as soon as the constructor
  // returns and waits in the queue.
  check(::listen(listener_, 8) == 0, "listen");
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because the thread uses the context, the listener and the deadline.
  thread_ = std::thread([this] { serve(); });
}

TlsTestServer::~TlsTestServer() {
  // The order matters: the thread must see the flag and end before the listener it polls is
  // closed.
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

std::string TlsTestServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

static bool past(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::steady_clock::now() >= deadline;
}

void TlsTestServer::serve() {
  while (!stop_ && !past(deadline_)) {
    pollfd p{listener_, POLLIN, 0};
    // Wakes every 50 ms, so that a stop or the deadline is noticed even if no client comes.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    serve_one(client);
    ::close(client);
  }
}

void TlsTestServer::serve_one(int client) {
  timeval tv{2, 0};  // a client that stalls cannot hold the server
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  SSL* ssl = SSL_new(ctx_->ssl);
  SSL_set_fd(ssl, client);
  // A client that refuses the certificate fails here, so its connection is not counted as a
  // request.
  if (SSL_accept(ssl) == 1) {
    std::string head;
    char buf[4096];
    // Reads up to the blank line that ends the head. The size limit ends the loop for a client
    // that never sends one.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) break;
      head.append(buf, static_cast<std::size_t>(n));
    }
    if (head.find("\r\n\r\n") != std::string::npos) {
      ++requests_;
      if (mode_ == Mode::Answer) {
        std::size_t sent = 0;
        while (sent < answer_.size()) {
          // Sends at most 16384 bytes at a time, the most that one TLS record holds.
          const int n =
              SSL_write(ssl, answer_.data() + sent,
                        static_cast<int>(std::min<std::size_t>(answer_.size() - sent, 16384)));
          // A client may hang up early, for instance on an answer it finds too large; the rest is
          // then dropped.
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
      } else {
        // Silent mode keeps the connection open without a byte until the server is stopped or its
        // lifetime ends.
        while (!stop_ && !past(deadline_))
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  // OpenSSL keeps errors per thread, and this thread goes on to the next client, whose calls
  // should not meet old ones.
  ERR_clear_error();
}

// Lets the system choose a port, notes its number and closes the socket without ever listening, so
// a connection to it is refused.
int closed_loopback_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(s);
  return ntohs(addr.sin_port);
}

std::string http_answer(int status, std::string_view reason, std::string_view body,
                        std::string_view extra_headers) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Connection: close\r\n";
  // Inserted as it stands, so each extra header must bring its own \r\n, as in "Location: x\r\n".
  // The next line then adds the blank line that ends the head.
  out += extra_headers;
  out += "\r\n";
  out += body;
  return out;
}

}  // namespace vt::test
