/*
 * Starts a loopback server when the page is opened, hands the browser an address carrying a fresh
 * token, and cleans up when the server ends. open() claims running_, start() binds the listener
 * and publishes port and token in the slot, and run_server() serves until the idle stop or stop().
 * The slot's lock guards the token, the current run and its thread, while the atomic flag decides
 * which caller may start a server. On the way down the token goes first, then the listener, then
 * the flag, and openers rely on that order.
 */
#include "server/settings_server.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "base/atomic_file.h"
#include "model/app_log.h"
#include "model/folders.h"
#include "platform/processes.h"
#include "server/http_server.h"

namespace vt {

namespace {

// An opener that finds a server starting or stopping waits this long for it.
constexpr std::chrono::milliseconds kOpenWait{2'000};
constexpr std::chrono::milliseconds kOpenPoll{10};

// Fills the whole span or fails. Both loops go on after a short count and retry when a signal
// interrupts the call.
Status fill_random(std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == out.size()) return {};
  // Saved now because open and read may overwrite errno, and the error reported is that of the
  // first call.
  const int getrandom_err = errno;
  // Where the call itself is missing, the kernel's device gives the same bytes.
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failf("getrandom: {}", errno_text(getrandom_err));
  // The device fills the span again from its first byte, over anything already received.
  got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != out.size()) return failf("getrandom: {}", errno_text(getrandom_err));
  return {};
}

}  // namespace

std::uint16_t parse_settings_port(std::optional<std::string_view> text) {
  if (!text) return kDefaultSettingsPort;
  std::string_view digits = *text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // Five digits reach at most 99999, so the sum below cannot overflow. Leading zeros count too:
  // "+8100" gives 8100, while "008100" has six digits and falls back to the default, as "70000"
  // does for its value.
  if (digits.empty() || digits.size() > 5) return kDefaultSettingsPort;
  unsigned value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return kDefaultSettingsPort;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value > 65535 ? kDefaultSettingsPort : static_cast<std::uint16_t>(value);
}

std::uint16_t settings_port_from_env() {
  const char* value = std::getenv("VT_SETTINGS_PORT");
  return parse_settings_port(value ? std::optional<std::string_view>(value) : std::nullopt);
}

Result<std::string> make_settings_token() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto s = fill_random(bytes); !s) return std::unexpected(s.error());
  return to_lower_hex(bytes);
}

std::string settings_page_address(std::uint16_t port, std::string_view query,
                                  std::string_view token) {
  // Browsers keep the part after '#' out of the request. The query is inserted as it stands, so it
  // must bring its own '?'.
  return fmt::format("http://127.0.0.1:{}/{}#{}", port, query, token);
}

Status write_settings_url_file(const std::filesystem::path& file, std::string_view address) {
  // The file holds the live token: readable by its owner only, never written through a link.
  AtomicWriteOptions options;
  options.mode = 0600;
  options.sync = false;
  return write_file_atomically(file, address, options);
}

namespace {

// For a text inside a double-quoted script string.
std::string escaped_for_script(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string_view("&<>\"'\\").find(c) != std::string_view::npos) {
      out += fmt::format("\\u{:04x}", u);
    } else {
      out += c;
    }
  }
  return out;
}

// For a text inside a double-quoted attribute.
std::string escaped_for_attribute(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Encodes byte by byte: a space becomes %20 and a UTF-8 "é" becomes %C3%A9. The unsigned cast
// matters, since isalnum is undefined for negative values.
std::string file_address(const std::filesystem::path& file) {
  std::string out = "file://";
  for (const char c : file.string()) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || std::string_view("/-._~").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += fmt::format("%{:02X}", u);
    }
  }
  return out;
}

}  // namespace

std::string browser_target(const std::filesystem::path& folder, const std::string& address) {
  // The script's replace leaves no history entry for this page, and the refresh serves a browser
  // with scripts off. Each needs its own escaping: {0} is the script form, {1} the attribute form.
  const std::string page = fmt::format(
      "<!DOCTYPE html><meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">"
      "<meta http-equiv=\"refresh\" content=\"0;url={1}\"><title>Vistane</title>"
      "<script>location.replace(\"{0}\")</script>\n",
      escaped_for_script(address), escaped_for_attribute(address));
  const std::filesystem::path file = folder / "settings-open.html";
  AtomicWriteOptions options;
  options.mode = 0600;
  options.sync = false;
  if (!write_file_atomically(file, page, options)) return address;
  return file_address(file);
}

// --- The host

struct SettingsServerHost::Run {
  std::unique_ptr<HttpServer> server;
  std::uint16_t port = 0;
  std::string token;
  // Touched by open() on the caller's thread while the loop reads it on the server thread.
  IdleClock idle;
};

SettingsServerHost::SettingsServerHost(SettingsServerOptions options)
    : options_(std::move(options)) {}

// The server thread uses this object, and destroying a joinable std::thread would end the process,
// so the thread is joined first.
SettingsServerHost::~SettingsServerHost() { stop(); }

void SettingsServerHost::log(std::string_view message) const {
  if (options_.log) {
    options_.log(message);
  } else {
    append_log(message);
  }
}

SettingsServerSlot SettingsServerHost::slot() const {
  std::lock_guard lock(slot_mu_);
  return slot_;
}

void SettingsServerHost::stop() {
  std::shared_ptr<Run> run;
  std::thread thread;
  {
    // Run and thread are taken out under the lock, but the join happens after it is released:
    // run_server needs the same lock to forget the token, and joining while holding it would
    // deadlock. A second stop finds no thread left to join.
    std::lock_guard lock(slot_mu_);
    run = run_;
    thread = std::move(thread_);
  }
  if (run) run->server->shutdown();
  if (thread.joinable()) thread.join();
}

// The caller must already have turned running_ from false to true. Each failure path clears it
// again, so a later opening can try anew.
bool SettingsServerHost::start(const ApiRouter& route) {
  auto token = make_settings_token();
  if (!token) {
    log(fmt::format("settings server failed: {:#}", token.error()));
    running_.store(false);
    return false;
  }
  HttpLimits limits;
  limits.read_timeout = options_.timings.read_timeout;
  auto server = HttpServer::bind("127.0.0.1", settings_port_from_env(), limits);
  // If the wanted port cannot be bound, port 0 lets the system choose a free one, which is why the
  // real port is read back below.
  if (!server) server = HttpServer::bind("127.0.0.1", 0, limits);
  if (!server) {
    log(fmt::format("settings server failed: {:#}", server.error()));
    running_.store(false);
    return false;
  }
  auto run = std::make_shared<Run>();
  run->server = std::move(*server);
  run->port = run->server->port();
  run->token = *token;

  std::thread finished;
  {
    std::lock_guard lock(slot_mu_);
    slot_.port = run->port;
    slot_.token = run->token;
    run_ = run;
    finished = std::move(thread_);  // the last server's thread, done or about to be
  }
  // The old thread clears running_ as its last step, so this wait is short. Without the join,
  // assigning to a still joinable thread_ would end the process.
  if (finished.joinable()) finished.join();

  // Run and router are captured by value, since the thread outlives this call and the caller's
  // route may not.
  auto body = [this, run, route] { run_server(run, route); };
  // std::thread reports failure by throwing; it is turned into a Result here so both ways of
  // starting share one failure path.
  Result<std::thread> thread = [&]() -> Result<std::thread> {
    if (options_.start_thread) return options_.start_thread(body);
    try {
      return std::thread(body);
    } catch (const std::system_error& e) {
      return fail(e.what());
    }
  }();
  if (!thread) {
    log(fmt::format("settings server failed: {:#}", thread.error()));
    {
      // The token is withdrawn before the listener closes and the flag clears, the same order as
      // in run_server.
      std::lock_guard lock(slot_mu_);
      slot_.token.reset();
      run_.reset();
    }
    run->server->shutdown();
    running_.store(false);
    return false;
  }
  std::lock_guard lock(slot_mu_);
  thread_ = std::move(*thread);
  return true;
}

void SettingsServerHost::run_server(std::shared_ptr<Run> run, ApiRouter route) {
  // The token goes under the slot's lock, and only when the idle time is still up there: an
  // opening that read the token first has refreshed the clock, so its page finds the server.
  auto forget = [this, &run](bool only_when_idle) {
    std::lock_guard lock(slot_mu_);
    if (only_when_idle && run->idle.elapsed() <= options_.timings.idle_limit) return false;
    // The slot is cleared only while it still names this run. After an idle stop the second call
    // finds run_ empty and changes nothing.
    if (run_ == run) {
      slot_.token.reset();
      run_.reset();
    }
    return true;
  };
  RequestLoopHooks hooks;
  hooks.may_stop = [&] { return forget(true); };
  hooks.log = [this](std::string_view m) { log(m); };
  // The loop keeps only a view of the token, so it gets the run's own copy, which outlives the
  // reset of the slot's.
  serve_settings_requests(*run->server, route, run->port, run->token, options_.timings, run->idle,
                          hooks);
  // The token is forgotten before the listener closes, and the flag cleared last, so an
  // opening never finds a token whose server is gone, nor a new server without its token.
  forget(false);
  run->server->shutdown();
  running_.store(false);
}

void SettingsServerHost::deliver(const std::string& address) const {
  if (std::getenv("VT_NO_BROWSER") != nullptr) {
    (void)write_settings_url_file(join_path(local_dir(), "settings-url.txt"), address);
    return;
  }
  const std::string target = browser_target(local_dir(), address);
  if (options_.open_browser) {
    options_.open_browser(target);
  } else {
    (void)open_in_browser(target);
  }
}

void SettingsServerHost::open(std::string_view query, const ApiRouter& route) {
  // The exchange lets just one of several simultaneous callers start a server; the others go on to
  // wait for its token.
  if (!running_.exchange(true) && !start(route)) return;
  const auto give_up = std::chrono::steady_clock::now() + kOpenWait;
  bool restarted = false;
  std::unique_lock lock(slot_mu_);
  // A set flag without a token is a server being started or being stopped: wait for the one
  // to finish, and after the other start a new server once.
  while (!slot_.token) {
    // Released while waiting, because start() needs the lock to publish a token and run_server
    // needs it to withdraw one.
    lock.unlock();
    // No token and a cleared flag mean that the earlier server has finished stopping. One new
    // start is tried; if its token is gone as well, the opening is dropped.
    if (!running_.load()) {
      if (restarted) return;
      restarted = true;
      if (!running_.exchange(true) && !start(route)) return;
    } else if (std::chrono::steady_clock::now() >= give_up) {
      return;
    } else {
      std::this_thread::sleep_for(kOpenPoll);
    }
    lock.lock();
  }
  // Still under the lock that the idle stop takes: either this touch comes first and the loop
  // carries on, or the token was already gone and the wait above dealt with it.
  if (run_) run_->idle.touch();
  deliver(settings_page_address(slot_.port, query, *slot_.token));
}

SettingsServerHost& settings_server_host() {
  static SettingsServerHost* host = new SettingsServerHost();
  return *host;
}

}  // namespace vt
