// Broken, oversized and stalled requests: each is answered or dropped, the server keeps
// answering good requests in between, and its memory does not grow with their number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <string>

#include "http_test_client.h"
#include "loop_fixture.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using testing::connect_local;
using testing::exchange;
using testing::request_text;
using testing::send_text;

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Sends the bytes, says that nothing more comes, and reads what comes back.
std::optional<testing::RawReply> send_and_close(std::uint16_t port, std::string_view bytes) {
  const int fd = connect_local(port);
  if (fd < 0) return std::nullopt;
  send_text(fd, bytes);
  ::shutdown(fd, SHUT_WR);
  std::string text = testing::read_until_closed(fd, 2s);
  ::close(fd);
  return testing::parse_reply(std::move(text));
}

TEST(HostileInput, TwoThousandBadRequestsLeaveTheServerServing) {
  testing::RecordingRouter router;
  SettingsServerTimings t = testing::LoopFixture::fast_timings();
  t.read_timeout = 100ms;
  testing::LoopFixture loop(router.router(), t);
  const std::string host = loop.host();
  const std::string token = loop.token();
  const std::string good = request_text("GET", "/api/ping", {host, token});
  const std::string api_head = "POST /api/x HTTP/1.1\r\n" + host + "\r\n" + token + "\r\n";

  const std::vector<std::string> broken = {
      "GET /api/pi",  // request line cut short
      "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\nX-Big: " + std::string(100 * 1024, 'x') +
          "\r\n\r\n",                                                   // 100 KiB of headers
      std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),  // a TLS hello
      "GET / HTTP/1.1\r\nno colon here\r\n\r\n",
      "GET  HTTP/1.1\r\n\r\n",
      "GET / HTTP/9.9\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nabcde",
      api_head + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",    // bad chunk size
      api_head + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n",  // huge chunk
      api_head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcdef\r\n0\r\n\r\n",  // chunk overrun
      api_head + "Content-Length: 99999999999999999999\r\n\r\n",
      std::string(70 * 1024, 'G'),  // a request line with no end
      "\r\n\r\n\r\n",
  };
  // Stalled senders: a head that stops half way, and a body that stops half way.
  const std::vector<std::string> stalled = {
      "GET /index.html HTTP/1.1\r\nHo",
      api_head + "Content-Length: 100\r\n\r\n{\"id\": ",
  };

  std::deque<int> held;  // stalled connections, closed a few at a time
  int good_answers = 0;
  long rss_after_warmup = 0;
  constexpr int kRequests = 2000;
  for (int i = 0; i < kRequests; ++i) {
    if (i == 200) rss_after_warmup = resident_kib();
    if (i % 10 == 9) {
      auto r = exchange(loop.port(), good);
      ASSERT_TRUE(r) << "request " << i;
      EXPECT_EQ(r->status, 200) << "request " << i;
      good_answers += r->status == 200;
      continue;
    }
    if (i % 50 == 7) {
      const int fd = connect_local(loop.port());
      ASSERT_GE(fd, 0);
      send_text(fd, stalled[(i / 50) % stalled.size()]);
      held.push_back(fd);
      if (held.size() > 8) {
        ::close(held.front());
        held.pop_front();
      }
      continue;
    }
    // Each broken request is answered with an error status or closed; never a success.
    auto r = send_and_close(loop.port(), broken[i % broken.size()]);
    if (r) {
      EXPECT_GE(r->status, 400) << "request " << i << " kind " << i % broken.size();
    }
  }
  for (int fd : held) ::close(fd);

  EXPECT_EQ(good_answers, kRequests / 10);
  auto last = exchange(loop.port(), good);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->status, 200);
  EXPECT_FALSE(loop.ended());
  // Flat: 1,800 bad requests later the process holds at most a few MiB more than after 200.
  // (The address sanitizer keeps freed memory aside on purpose, so it is not measured there.)
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(resident_kib() - rss_after_warmup, 8 * 1024);
#else
  (void)rss_after_warmup;
#endif
}

}  // namespace
}  // namespace vt
