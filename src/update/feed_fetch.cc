#include "update/feed_fetch.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fmt/format.h>

#include <memory>

namespace vt {

namespace {

constexpr long kReadBufferBytes = 8192;

// libcurl is opened on the first fetch rather than linked: it and the thirty libraries it
// needs (TLS, Kerberos, LDAP, SSH, ...) took about 12 ms of every process's start, and most
// processes (a render, a wallpaper step, the screen saver) never fetch anything.
struct CurlApi {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
};

template <class F>
bool resolve(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(library, name));
  return out != nullptr;
}

// The library's functions, or nullptr when it cannot be opened; curl_global_init has run.
const CurlApi* curl_api() {
  static const CurlApi* const api = []() -> const CurlApi* {
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static CurlApi loaded;
    if (!resolve(library, "curl_global_init", loaded.global_init) ||
        !resolve(library, "curl_easy_init", loaded.easy_init) ||
        !resolve(library, "curl_easy_setopt", loaded.easy_setopt) ||
        !resolve(library, "curl_easy_perform", loaded.easy_perform) ||
        !resolve(library, "curl_easy_getinfo", loaded.easy_getinfo) ||
        !resolve(library, "curl_easy_cleanup", loaded.easy_cleanup)) {
      return nullptr;
    }
    if (loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &loaded;
  }();
  return api;
}

// What the callbacks learn while the transfer runs; it decides which step a failure belongs to.
struct Transfer {
  const CurlApi* api = nullptr;
  CURL* curl = nullptr;
  std::string body;
  long status = 0;
  bool connected = false;
  bool headers_done = false;
  bool status_refused = false;
  bool too_large = false;
};

// The end of a header block: a final status other than 200 stops the transfer before any of
// its body is read, as a redirect is never followed.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  const std::string_view line(data, n);
  if (line != "\r\n" && line != "\n") return n;
  long code = 0;
  if (t.api->easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return n;
  if (code >= 100 && code < 200) return n;  // an interim answer; the final one follows
  t.headers_done = true;
  t.status = code;
  if (code != 200) {
    t.status_refused = true;
    return 0;
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t.body.size() + n > kFeedSizeLimit) {
    t.too_large = true;
    return 0;
  }
  t.body.append(data, n);
  return n;
}

// Told once the connection and its TLS handshake are done, just before the request goes out.
int on_connected(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->connected = true;
  return CURL_PREREQFUNC_OK;
}

// The step a failed transfer stopped in, from its code and how far it got.
std::string_view failed_step(const Transfer& t, CURLcode code) {
  switch (code) {
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
      return "WinHttpOpen";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "request";
    // The handshake and the certificate checks come with the request's sending.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SEND_ERROR:
      return t.headers_done ? "read" : "send";
    default:
      break;
  }
  if (!t.connected) return "connect";
  return t.headers_done ? "read" : "response";
}

struct CurlDeleter {
  const CurlApi* api;
  void operator()(CURL* c) const { api->easy_cleanup(c); }
};

}  // namespace

std::string feed_address(const FeedEndpoint& endpoint) {
  return fmt::format("https://{}{}", endpoint.host, endpoint.path);
}

std::string win_http_error_text(std::string_view step, long code) {
  return fmt::format("{} failed ({})", step, code);
}

Result<std::string> fetch_feed(const FeedEndpoint& endpoint) {
  const CurlApi* api = curl_api();
  if (api == nullptr) return fail(win_http_error_text("WinHttpOpen", CURLE_FAILED_INIT));
  std::unique_ptr<CURL, CurlDeleter> handle(api->easy_init(), CurlDeleter{api});
  if (!handle) return fail(win_http_error_text("WinHttpOpen", CURLE_FAILED_INIT));
  CURL* curl = handle.get();
  Transfer t;
  t.api = api;
  t.curl = curl;

  const std::string address = feed_address(endpoint);
  const std::string ca_file = endpoint.ca_file.string();
  const auto set = [&](CURLoption option, auto value) {
    return api->easy_setopt(curl, option, value);
  };
  // Session: agent, proxies, time-outs; a failure here is the opening step's. Signals stay
  // allowed, so the library keeps a peer that hangs up from raising SIGPIPE in the program.
  for (CURLcode c : {
           set(CURLOPT_USERAGENT, kUpdateAgent.data()),
           set(CURLOPT_CONNECTTIMEOUT_MS, endpoint.timeouts.connect_ms),
           set(CURLOPT_LOW_SPEED_LIMIT, 1L),
           set(CURLOPT_LOW_SPEED_TIME, endpoint.timeouts.read_s),
           set(CURLOPT_TIMEOUT_MS, endpoint.timeouts.total_ms),
           set(CURLOPT_BUFFERSIZE, kReadBufferBytes),
       }) {
    if (c != CURLE_OK) return fail(win_http_error_text("WinHttpOpen", c));
  }
  if (!endpoint.use_proxy) {
    if (CURLcode c = set(CURLOPT_PROXY, ""); c != CURLE_OK)
      return fail(win_http_error_text("WinHttpOpen", c));
  }
  // The request: HTTPS only, checked certificate and host name, no redirect.
  for (CURLcode c : {
           set(CURLOPT_URL, address.c_str()),
           set(CURLOPT_PROTOCOLS_STR, "https"),
           set(CURLOPT_REDIR_PROTOCOLS_STR, "https"),
           set(CURLOPT_FOLLOWLOCATION, 0L),
           set(CURLOPT_SSL_VERIFYPEER, 1L),
           set(CURLOPT_SSL_VERIFYHOST, 2L),
           set(CURLOPT_HTTPGET, 1L),
           set(CURLOPT_HEADERFUNCTION, on_header),
           set(CURLOPT_HEADERDATA, &t),
           set(CURLOPT_WRITEFUNCTION, on_body),
           set(CURLOPT_WRITEDATA, &t),
           set(CURLOPT_PREREQFUNCTION, on_connected),
           set(CURLOPT_PREREQDATA, &t),
       }) {
    if (c != CURLE_OK) return fail(win_http_error_text("request", c));
  }
  if (!ca_file.empty()) {
    // Only the given authorities: the system's folder of certificates is not consulted.
    for (CURLcode c : {set(CURLOPT_CAINFO, ca_file.c_str()),
                       set(CURLOPT_CAPATH, static_cast<const char*>(nullptr))}) {
      if (c != CURLE_OK) return fail(win_http_error_text("request", c));
    }
  }

  const CURLcode code = api->easy_perform(curl);
  if (t.status_refused) return failf("HTTP {}", t.status);
  if (t.too_large) return fail("feed too large");
  if (code != CURLE_OK) return fail(win_http_error_text(failed_step(t, code), code));
  long status = 0;
  if (CURLcode c = api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status); c != CURLE_OK)
    return fail(win_http_error_text("status", c));
  if (status != 200) return failf("HTTP {}", status);
  return std::move(t.body);
}

}  // namespace vt
