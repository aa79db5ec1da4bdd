// Fetching the release feed over HTTPS: certificate and host checks always on, no redirect
// followed, bounded in time and in size. Each failure names the step it happened in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vt {

// The product's download host, which serves the feed, and its web site's host.
inline constexpr std::string_view kDownloadHost = "download.vistane.app";
inline constexpr std::string_view kProductSiteHost = "vistane.app";
inline constexpr std::string_view kFeedPath = "/releases/latest.json";
// The agent text: the product word, '/', the version.
inline constexpr std::string_view kUpdateAgent = "Vistane/0.3.0";
// A feed of more bytes is refused.
inline constexpr std::size_t kFeedSizeLimit = 65536;

struct FetchTimeouts {
  // Name look-up, connection and TLS handshake together.
  long connect_ms = 10000;
  // The longest time without a received byte once connected.
  long read_s = 15;
  // The whole exchange: resolve, connect and send (10 s each) and receive (15 s).
  long total_ms = 45000;
};

// Where the feed comes from. The program's is the built-in one; tests point it elsewhere.
struct FeedEndpoint {
  std::string host{kDownloadHost};  // may name a port after a ':'
  std::string path{kFeedPath};
  // The certificate authorities to trust; empty: the system's.
  std::filesystem::path ca_file{};
  // Off: never through a proxy, whatever the environment says.
  bool use_proxy = true;
  FetchTimeouts timeouts{};
};

// "https://{host}{path}".
std::string feed_address(const FeedEndpoint& endpoint);

// "{step} failed ({code})" with the transfer library's result code.
std::string win_http_error_text(std::string_view step, long code);

// The feed's bytes after a 200 answer. Errors: "{step} failed ({code})" for the steps
// "WinHttpOpen", "request", "connect", "send", "response", "status" and "read"; "HTTP {status}"
// for any other status (a redirect included); "feed too large" past kFeedSizeLimit bytes.
Result<std::string> fetch_feed(const FeedEndpoint& endpoint);

}  // namespace vt
