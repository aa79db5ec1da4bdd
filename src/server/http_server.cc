/*
 * Runs a poll loop on one I/O thread over a wake descriptor, the listener, connections still
 * sending their heads and answered connections being drained. A finished head moves into the
 * `ready` queue, `receive` hands it to a caller, and that caller's own thread reads the body and
 * sends the answer. The socket then goes back through `release` and `to_linger` to the I/O thread,
 * which drains and closes it. The queue, the hand-back list, the connection count and the stop and
 * failure marks are shared under one mutex. `shutdown` must join the thread before the rest is
 * torn down.
 */
#include "server/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "base/ascii.h"

namespace vt {

namespace http = boost::beast::http;
using SteadyClock = std::chrono::steady_clock;
using RequestParser = http::request_parser<http::string_body>;

namespace {

constexpr std::string_view kJsonType = "application/json; charset=utf-8";
// How long a closed connection is read and thrown away, so that the client sees the answer
// rather than a reset from unread bytes.
constexpr std::chrono::milliseconds kLingerTime{1'000};
// A second bound beside the time: a client that sends fast is cut off after 8,388,608 discarded
// bytes, even within its second.
constexpr std::size_t kLingerBytes = 8 * 1024 * 1024;
// After the system ran out of descriptors, the listener rests this long.
constexpr std::chrono::milliseconds kAcceptPause{100};

void close_fd(int fd) {
  if (fd >= 0) ::close(fd);
}

// Rounds up, so that 0.4 ms left becomes a wait of 1 ms. Rounding down would give 0 and make the
// callers spin until the deadline. A deadline already passed gives 0, which polls without waiting.
int poll_timeout_ms(SteadyClock::time_point deadline) {
  const auto left = deadline - SteadyClock::now();
  if (left <= SteadyClock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Waits for `events` on a non-blocking socket until the deadline.
bool wait_for(int fd, short events, SteadyClock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, poll_timeout_ms(deadline));
    // A signal restarts the wait with the time that is left, not with the full time.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // Also true when poll reports an error or a hang-up; the caller's next send or recv then gives
    // the actual reason.
    return true;
  }
}

// Sends everything or fails, picking up after partial writes. The deadline is looked at when the
// socket's buffer is full, so a client that keeps reading is not cut off in the middle.
Status send_all(int fd, std::string_view bytes, SteadyClock::time_point deadline) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE,
    // which ends the process by default; with it the call fails with EPIPE.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd, POLLOUT, deadline)) return fail("write timed out");
      continue;
    }
    return fail(errno_text(errno));
  }
  return {};
}

std::string http_date() {
  // HTTP dates use these English names whatever the locale, indexed by tm_wday (0 is Sunday) and
  // tm_mon (0 is January). Time 0 gives weekday 4, month 0 and year 70 + 1900: "Thu, 01 Jan 1970
  // 00:00:00 GMT".
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDays[t.tm_wday], t.tm_mday,
                     kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}

boost::beast::string_view bsv(std::string_view s) { return {s.data(), s.size()}; }

std::string error_json(std::string_view message) {
  // Only the layer's own fixed messages come here, so no escaping is needed.
  return fmt::format("{{\"error\":\"{}\"}}", message);
}

}  // namespace

// Builds the message with Beast and serializes it into one string, so that both the I/O thread and
// `respond` can send it as plain bytes.
std::string http_answer_bytes(unsigned status, std::string_view content_type,
                              std::string_view body) {
  // 11 is Beast's way of writing HTTP version 1.1.
  http::response<http::string_body> res{static_cast<http::status>(status), 11};
  res.set(http::field::content_type, bsv(content_type));
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("Referrer-Policy", "no-referrer");
  // Compares just the start, because a charset parameter may follow the type.
  if (content_type.starts_with("text/html")) {
    res.set("Content-Security-Policy",
            "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
            "script-src 'self'; connect-src 'self'");
  }
  res.set(http::field::server, "Vistane");
  res.set(http::field::date, http_date());
  res.body() = std::string(body);
  res.keep_alive(false);
  // Sets Content-Length from the body, so it must come after the body is assigned.
  res.prepare_payload();

  http::response_serializer<http::string_body> sr{res};
  std::string out;
  out.reserve(body.size() + 512);
  boost::beast::error_code ec;
  while (!sr.is_done()) {
    std::size_t n = 0;
    // The serializer lends its pending buffers piece by piece. They are copied out and counted,
    // and `consume` must then be told that count, or the same bytes would come again.
    sr.next(ec, [&](boost::beast::error_code&, const auto& buffers) {
      for (const auto b : boost::beast::buffers_range_ref(buffers)) {
        out.append(static_cast<const char*>(b.data()), b.size());
        n += b.size();
      }
    });
    if (ec) break;  // a string body cannot fail
    sr.consume(n);
  }
  return out;
}

// --- The shared core: the listener, the I/O thread and the queue of heads.

struct HttpRequest::Impl {
  // Keeps the core alive for as long as a request exists, so a caller may still hold one after the
  // HttpServer is gone.
  std::shared_ptr<HttpServer::Core> core;
  // Owned here until it is exchanged for -1; from then on the destructor leaves the connection
  // alone.
  int fd = -1;
  SteadyClock::time_point deadline;
  std::string buffer;  // bytes received and not yet parsed
  // Bytes the parser has already consumed from the head; those still waiting are in `buffer`.
  std::size_t head_bytes = 0;
  // Reads the head on the I/O thread and is kept, because `read_body` goes on with the same parser
  // state.
  std::unique_ptr<RequestParser> parser;
  std::string method;
  std::string target;
  std::vector<HttpHeader> headers;
  // Set by the first `read_body`, even if that read is refused or breaks off.
  bool body_taken = false;

  ~Impl();
  // Parses what is buffered; true once the head is complete. A parse failure gives the
  // status to answer with (0: close without an answer).
  std::expected<bool, unsigned> parse_head(std::size_t header_limit);
};

struct HttpServer::Core : std::enable_shared_from_this<HttpServer::Core> {
  HttpLimits limits;
  // Set by `bind` before the thread starts and closed by `shutdown` after the join, so the I/O
  // thread uses it without the lock.
  int listen_fd = -1;
  int wake_fd = -1;
  std::uint16_t port = 0;
  std::thread io;

  // Guards the members from `ready` down to `failed`. It is not recursive, so no request may be
  // destroyed while it is held: its destructor calls `release`, which locks it again.
  std::mutex mu;
  std::condition_variable ready_cv;
  std::deque<std::unique_ptr<HttpRequest::Impl>> ready;
  std::vector<int> to_linger;  // answered connections handed back by their requests
  // Counts a connection from accept until just before its close, including those in callers' hands
  // and those lingering. Each way of closing must lower it exactly once, or places are lost for
  // good.
  std::size_t open_connections = 0;
  bool stopping = false;
  // Set by the I/O thread as it gives up. Requests already queued can still be received.
  std::optional<Error> failed;

  // Holds a bare descriptor without a destructor: whoever removes an entry must close it and lower
  // the count, as `drop_lingering` does.
  struct Lingering {
    int fd;
    SteadyClock::time_point deadline;
    std::size_t drained = 0;
  };

  // Also cleans up when `bind` fails halfway; descriptors not yet opened are still -1 and are
  // skipped.
  ~Core() {
    close_fd(listen_fd);
    close_fd(wake_fd);
  }

  void wake() {
    const std::uint64_t one = 1;
    // The result may be ignored: if the write would block, the eventfd's counter is already above
    // zero and poll wakes anyway.
    [[maybe_unused]] const ssize_t n = ::write(wake_fd, &one, sizeof one);
  }

  // A connection is done with: closed at once, or read out first after an answer.
  void release(int fd, bool linger) {
    {
      std::lock_guard lock(mu);
      // Once stopping, the I/O thread no longer picks up the list, so the descriptor is closed
      // right here instead.
      if (linger && !stopping) {
        to_linger.push_back(fd);
        // The thread may be asleep in poll on a set that lacks this descriptor; the wake makes it
        // build a new one.
        wake();
        return;
      }
      --open_connections;
    }
    close_fd(fd);
  }

  void run();
  void accept_all(std::vector<std::unique_ptr<HttpRequest::Impl>>& reading,
                  SteadyClock::time_point& paused_until);
  void answer_and_linger(int fd, unsigned status, std::vector<Lingering>& lingering);
};

HttpRequest::Impl::~Impl() {
  // A request dropped without an answer gives its place back and closes without lingering.
  if (fd >= 0 && core) core->release(fd, false);
}

// Feeds the buffer to the parser until the head is complete, more bytes are needed or an error
// shows. Bytes past the head stay in `buffer`, where `read_body` finds the start of the body.
std::expected<bool, unsigned> HttpRequest::Impl::parse_head(std::size_t header_limit) {
  while (!buffer.empty()) {
    boost::beast::error_code ec;
    const std::size_t used = parser->put(boost::asio::buffer(buffer), ec);
    buffer.erase(0, used);
    head_bytes += used;
    if (ec == http::error::need_more) break;
    if (ec == http::error::header_limit) return std::unexpected(431u);
    if (ec) return std::unexpected(400u);
    if (parser->is_header_done()) {
      const auto& msg = parser->get();
      method = std::string(msg.method_string());
      target = std::string(msg.target());
      for (const auto& f : msg)
        headers.push_back({std::string(f.name_string()), std::string(f.value())});
      return true;
    }
    // No progress and no error: leave the loop rather than turn forever on the same bytes.
    if (used == 0) break;
  }
  // Counts parsed and waiting bytes together. With the default limit of 65,536, 60,000 parsed and
  // 6,000 waiting make 66,000, which is refused with 431.
  if (head_bytes + buffer.size() > header_limit) return std::unexpected(431u);
  return false;
}

// Answers a head that could not be parsed. The caller has already taken `fd` out of its request,
// and the connection stays counted until the lingering entry is dropped.
void HttpServer::Core::answer_and_linger(int fd, unsigned status,
                                         std::vector<Lingering>& lingering) {
  const std::string_view message = status == 431 ? "request header too large" : "bad request";
  const std::string bytes = http_answer_bytes(status, kJsonType, error_json(message));
  // One try without waiting: the answer is small and the socket's buffer is empty.
  [[maybe_unused]] const ssize_t n =
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(fd, SHUT_WR);
  lingering.push_back({fd, SteadyClock::now() + kLingerTime});
}

// Takes waiting connections until none is left, the limit is reached or accept fails. Runs on the
// I/O thread, which owns `reading`.
void HttpServer::Core::accept_all(std::vector<std::unique_ptr<HttpRequest::Impl>>& reading,
                                  SteadyClock::time_point& paused_until) {
  for (;;) {
    {
      std::lock_guard lock(mu);
      // Checking here and counting further down under separate locks still keeps the limit,
      // because other threads can only lower the count.
      if (open_connections >= limits.max_connections) return;
    }
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      // Nothing to take, or trouble with one connection: go back to poll, which reports the
      // listener again if more are waiting.
      if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNABORTED ||
          err == EPROTO || err == EPERM)
        return;
      // The connection stays in the system's queue, so poll would report the listener again at
      // once; without the pause the loop would spin until a descriptor is free.
      if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM) {
        paused_until = SteadyClock::now() + kAcceptPause;
        return;
      }
      // Other errors are taken as the end of the listener: `run` sees the mark at its next turn
      // and stops, and waiting receivers are woken.
      std::lock_guard lock(mu);
      failed = Error(fmt::format("accept: {}", errno_text(err)));
      ready_cv.notify_all();
      return;
    }
    auto c = std::make_unique<HttpRequest::Impl>();
    c->core = shared_from_this();
    c->fd = fd;
    // One deadline for the whole head. It is not renewed as bytes arrive, so a client sending a
    // byte at a time cannot hold its place for longer.
    c->deadline = SteadyClock::now() + limits.read_timeout;
    c->parser = std::make_unique<RequestParser>();
    c->parser->header_limit(static_cast<std::uint32_t>(limits.header_limit));
    // Judged when the body is read. (An empty limit would compare as smaller than any length.)
    c->parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    {
      std::lock_guard lock(mu);
      ++open_connections;
    }
    reading.push_back(std::move(c));
  }
}

// Each turn takes over handed-back connections, builds the poll set, waits until the nearest
// deadline, then serves reading connections, lingering ones and the listener in that order. It
// ends on `stopping` or `failed`.
void HttpServer::Core::run() {
  std::vector<std::unique_ptr<HttpRequest::Impl>> reading;
  std::vector<Lingering> lingering;
  SteadyClock::time_point paused_until{};
  std::vector<pollfd> fds;
  char chunk[16 * 1024];

  auto drop_lingering = [&](std::size_t i) {
    // Copied out first, because the erase invalidates the entry.
    const int fd = lingering[i].fd;
    lingering.erase(lingering.begin() + static_cast<std::ptrdiff_t>(i));
    {
      std::lock_guard lock(mu);
      --open_connections;
    }
    close_fd(fd);
  };

  for (;;) {
    const auto now = SteadyClock::now();
    bool listen_now = now >= paused_until;
    {
      std::lock_guard lock(mu);
      if (stopping || failed) break;
      listen_now = listen_now && open_connections < limits.max_connections;
      // The linger time starts when this thread takes the connection over.
      for (int fd : to_linger) lingering.push_back({fd, now + kLingerTime});
      to_linger.clear();
    }

    SteadyClock::time_point next = SteadyClock::time_point::max();
    if (!listen_now && paused_until > now) next = paused_until;
    // The order is fixed: entry 0 is the wake descriptor, 1 the listener, then `reading`, then
    // `lingering`. The loops below find their entries by these positions.
    fds.clear();
    fds.push_back({wake_fd, POLLIN, 0});
    // poll skips a negative descriptor, so a resting listener keeps its position without being
    // reported.
    fds.push_back({listen_now ? listen_fd : -1, POLLIN, 0});
    for (const auto& c : reading) {
      fds.push_back({c->fd, POLLIN, 0});
      next = std::min(next, c->deadline);
    }
    for (const auto& l : lingering) {
      fds.push_back({l.fd, POLLIN, 0});
      next = std::min(next, l.deadline);
    }
    int timeout = -1;
    if (next != SteadyClock::time_point::max()) timeout = poll_timeout_ms(next);
    // A connection closed without lingering lowers the count but does not wake this thread, so
    // with no deadline to wait for, the loop looks every 50 ms for a free place.
    if (!listen_now && next == SteadyClock::time_point::max()) timeout = 50;  // full: look again
    const int n = ::poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) {
      std::lock_guard lock(mu);
      failed = Error(fmt::format("poll: {}", errno_text(errno)));
      ready_cv.notify_all();
      break;
    }

    if (fds[0].revents & POLLIN) {
      // Reading sets the counter back to zero; left unread, it would make every later poll return
      // at once.
      std::uint64_t count;
      [[maybe_unused]] const ssize_t r = ::read(wake_fd, &count, sizeof count);
    }
    if (fds[1].revents & (POLLERR | POLLNVAL)) {
      std::lock_guard lock(mu);
      failed = Error("the listening socket failed");
      ready_cv.notify_all();
      break;
    }
    // Taken before the loops, because a rejected head appends to `lingering` and that new entry
    // has no poll result in this turn.
    const std::size_t reading_count = reading.size();
    const std::size_t lingering_count = lingering.size();

    // Reading heads; walk backwards so that removal keeps the poll entries in step.
    const auto after = SteadyClock::now();
    // With three connections, removing number 1 moves number 2 down, which is already handled,
    // while number 0 keeps its place.
    for (std::size_t i = reading_count; i-- > 0;) {
      auto& c = reading[i];
      const short ev = fds[2 + i].revents;
      bool drop = false;
      unsigned reject = 0;
      bool done = false;
      if (ev & (POLLIN | POLLHUP | POLLERR)) {
        // One read of at most 16 KiB per turn, so a client that sends a lot does not keep the
        // others waiting.
        const ssize_t got = ::recv(c->fd, chunk, sizeof chunk, 0);
        if (got > 0) {
          c->buffer.append(chunk, static_cast<std::size_t>(got));
          auto head = c->parse_head(limits.header_limit);
          if (!head) {
            reject = head.error();
          } else {
            done = *head;
          }
        } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          drop = true;  // the client went away before its head was complete
        }
      }
      // A head completed in this very turn still counts, even if its deadline has just passed.
      if (!done && !reject && !drop && after >= c->deadline) drop = true;
      if (!done && !reject && !drop) continue;

      // Moved out before the erase, after which `c` no longer refers to this connection.
      std::unique_ptr<HttpRequest::Impl> conn = std::move(c);
      reading.erase(reading.begin() + static_cast<std::ptrdiff_t>(i));
      if (done) {
        conn->deadline = SteadyClock::now() + limits.read_timeout;
        std::lock_guard lock(mu);
        ready.push_back(std::move(conn));
        ready_cv.notify_one();
      } else if (reject) {
        // Taken from the request so that its destructor neither closes the descriptor nor lowers
        // the count; the lingering entry now answers for both.
        const int fd = std::exchange(conn->fd, -1);
        answer_and_linger(fd, reject, lingering);
      }
      // A dropped connection closes as `conn` goes.
    }

    for (std::size_t i = lingering_count; i-- > 0;) {
      auto& l = lingering[i];
      const short ev = fds[2 + reading_count + i].revents;
      bool done = after >= l.deadline;
      if (ev & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t got = ::recv(l.fd, chunk, sizeof chunk, 0);
        if (got > 0) {
          l.drained += static_cast<std::size_t>(got);
          done = done || l.drained > kLingerBytes;
        } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          done = true;
        }
      }
      if (done) drop_lingering(i);
    }

    // New connections come last, as they have no poll entry yet; they are first read in the next
    // turn.
    if (fds[1].revents & POLLIN) accept_all(reading, paused_until);
  }

  // Stopping: everything still open goes now.
  reading.clear();
  while (!lingering.empty()) drop_lingering(lingering.size() - 1);
}

// --- HttpRequest

HttpRequest::HttpRequest(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete. A moved-from request has no Impl and its methods must
// not be called; assigning over a request closes the connection it held if still unanswered.
HttpRequest::HttpRequest(HttpRequest&&) noexcept = default;
HttpRequest& HttpRequest::operator=(HttpRequest&&) noexcept = default;
HttpRequest::~HttpRequest() = default;

// This view and those below point into the Impl, so they survive a move of the request but not its
// end.
std::string_view HttpRequest::method() const { return impl_->method; }
std::string_view HttpRequest::target() const { return impl_->target; }
const std::vector<HttpHeader>& HttpRequest::headers() const { return impl_->headers; }

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& h : impl_->headers)
    if (ascii_iequals(h.name, name)) return std::string_view(h.value);
  return std::nullopt;
}

// Runs on the caller's thread and blocks it for at most about `read_timeout` while waiting for
// bytes. The steps go from the announced length, through "100 Continue", to parsing what came with
// the head and then what the socket gives.
HttpBody HttpRequest::read_body(std::size_t limit) {
  HttpBody out;
  Impl& c = *impl_;
  if (c.body_taken || c.fd < 0) return out;
  c.body_taken = true;
  RequestParser& parser = *c.parser;
  // Refused before a byte of the body is read or asked for. A length equal to the limit passes.
  if (const auto length = parser.content_length(); length && *length > limit) {
    out.too_large = true;
    return out;
  }
  const auto deadline = SteadyClock::now() + c.core->limits.read_timeout;
  // A request without a body is already done after its head, so nothing is awaited.
  if (!parser.is_done()) {
    // Replaces the open limit set at accept; it catches chunked bodies, which announce no length.
    parser.body_limit(static_cast<std::uint64_t>(limit));
    // Lets one `put` go on through as much of the buffer as it can instead of stopping after each
    // element.
    parser.eager(true);
    if (const auto expect = header("Expect");
        expect && ascii_lower(*expect).find("100-continue") != std::string::npos) {
      if (!send_all(c.fd, "HTTP/1.1 100 Continue\r\n\r\n", deadline)) out.incomplete = true;
    }
  }
  char chunk[16 * 1024];
  while (!parser.is_done() && !out.incomplete) {
    // Bytes that arrived along with the head are used up before the socket is waited on; otherwise
    // a client that has sent everything would be waited for in vain.
    if (!c.buffer.empty()) {
      boost::beast::error_code ec;
      const std::size_t used = parser.put(boost::asio::buffer(c.buffer), ec);
      c.buffer.erase(0, used);
      if (ec == http::error::body_limit) {
        out.too_large = true;
        return out;
      }
      if (ec && ec != http::error::need_more) {
        out.incomplete = true;
        break;
      }
      // Goes on parsing while there is progress; when more is needed, falls through to the wait.
      if (!ec && used > 0) continue;
    }
    if (!wait_for(c.fd, POLLIN, deadline)) {
      out.incomplete = true;
      break;
    }
    const ssize_t got = ::recv(c.fd, chunk, sizeof chunk, 0);
    if (got > 0) {
      c.buffer.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      out.incomplete = true;
    }
  }
  // After a broken read this holds the part that was parsed, with `incomplete` set.
  out.bytes = std::move(parser.get().body());
  return out;
}

// Blocks the caller until the answer is handed to the system or the deadline passes. Sent or not,
// the descriptor is given up, so a second call fails with "already answered".
Status HttpRequest::respond(unsigned status, std::string_view content_type, std::string_view body) {
  Impl& c = *impl_;
  if (c.fd < 0) return fail("already answered");
  const auto deadline = SteadyClock::now() + c.core->limits.read_timeout;
  Status sent = send_all(c.fd, http_answer_bytes(status, content_type, body), deadline);
  const int fd = std::exchange(c.fd, -1);
  // Ends our side after a full answer, while the client may still be sending; `release` then has
  // the rest drained. After a failed send the connection is closed at once.
  if (sent) ::shutdown(fd, SHUT_WR);
  c.core->release(fd, sent.has_value());
  return sent;
}

// --- HttpServer

HttpServer::HttpServer(std::shared_ptr<Core> core) : core_(std::move(core)) {}

HttpServer::~HttpServer() { shutdown(); }

std::uint16_t HttpServer::port() const { return core_->port; }

// Each early return destroys the core, which closes whatever has been opened so far.
Result<std::unique_ptr<HttpServer>> HttpServer::bind(std::string_view address, std::uint16_t port,
                                                     HttpLimits limits) {
  const std::string where = fmt::format("{}:{}", address, port);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, std::string(address).c_str(), &addr.sin_addr) != 1)
    return failf("{}: not an IPv4 address", where);

  auto core = std::make_shared<Core>();
  core->limits = limits;
  core->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (core->listen_fd < 0) return failf("socket: {}", errno_text(errno));
  const int on = 1;
  ::setsockopt(core->listen_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(core->listen_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return failf("bind {}: {}", where, errno_text(errno));
  if (::listen(core->listen_fd, 128) != 0) return failf("listen {}: {}", where, errno_text(errno));
  // With port 0 the system has chosen one by now, so the real number is read back.
  socklen_t len = sizeof addr;
  if (::getsockname(core->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return failf("getsockname {}: {}", where, errno_text(errno));
  core->port = ntohs(addr.sin_port);
  core->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (core->wake_fd < 0) return failf("eventfd: {}", errno_text(errno));
  try {
    // A plain pointer is enough: `shutdown` joins the thread before the server lets go of the
    // core.
    core->io = std::thread([c = core.get()] { c->run(); });
  } catch (const std::system_error& e) {
    return failf("thread: {}", e.what());
  }
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(core)));
}

// The order of the checks matters: a shutdown wins over queued requests, and queued requests win
// over a failure, so heads completed before the failure are still handed out.
Result<std::optional<HttpRequest>> HttpServer::receive(std::chrono::milliseconds timeout) {
  std::unique_lock lock(core_->mu);
  const bool woke = core_->ready_cv.wait_for(lock, timeout, [&] {
    return !core_->ready.empty() || core_->stopping || core_->failed.has_value();
  });
  if (core_->stopping) return fail("the server was shut down");
  if (!core_->ready.empty()) {
    auto impl = std::move(core_->ready.front());
    core_->ready.pop_front();
    return std::optional<HttpRequest>(HttpRequest(std::move(impl)));
  }
  if (core_->failed) return fail(*core_->failed);
  (void)woke;
  // A time-out is a success holding no request, which keeps it apart from the errors above.
  return std::optional<HttpRequest>();
}

void HttpServer::shutdown() {
  // Declared outside the lock, because destroying these requests locks the mutex again.
  std::deque<std::unique_ptr<HttpRequest::Impl>> dropped;
  {
    std::lock_guard lock(core_->mu);
    if (core_->stopping) return;
    core_->stopping = true;
    // Also breaks a ring of ownership: the core owns the queue, and each queued request holds the
    // core.
    dropped.swap(core_->ready);
    core_->ready_cv.notify_all();
  }
  // The flag alone would not be noticed by a thread asleep in poll.
  core_->wake();
  if (core_->io.joinable()) core_->io.join();
  ::close(std::exchange(core_->listen_fd, -1));
  std::vector<int> linger;
  {
    // Connections handed back after the thread's last look at the list are left to close here.
    // None can be added now, since `release` checks `stopping`.
    std::lock_guard lock(core_->mu);
    linger.swap(core_->to_linger);
    core_->open_connections -= linger.size();
  }
  for (int fd : linger) close_fd(fd);
  dropped.clear();  // closes their connections
}

}  // namespace vt
