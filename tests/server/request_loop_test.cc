/*
 * Drives the request loop over real connections and compares three things: the answer's status and
 * headers, what the stub route was handed, and whether the loop is still running. The recorder's
 * call count is the proof that a refused request never got as far as the route. Each test starts
 * its own loop, and declares the recorder first because the loop's thread calls into it until the
 * fixture is destroyed. The last test depends on real time, so its durations are chosen in
 * relation to one another.
 */
#include "server/request_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "http_test_client.h"
#include "loop_fixture.h"
#include "model/json_value.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
using testing::exchange;
using testing::LoopFixture;
using testing::RawReply;
using testing::RecordingRouter;
using testing::request_text;

// A body without an error gives a marker text holding that body, so the failed comparison shows
// what really came.
std::string error_of(const RawReply& r) {
  auto v = json_value_from_text(r.body);
  if (!v || !v->is_object() || !v->contains("error")) return "<no error body: " + r.body + ">";
  return (*v)["error"].get<std::string>();
}

// Every answer starts with its type and the three fixed headers, carries the page's
// content policy exactly when it is a document, and closes the connection.
void expect_fixed_headers(const RawReply& r, const std::string& what) {
  // The positions below are read without further checks. Inside this helper a failed assertion
  // leaves only the helper, and the calling test goes on.
  ASSERT_GE(r.headers.size(), 4u) << what;
  EXPECT_EQ(r.headers[0].first, "Content-Type") << what;
  EXPECT_EQ(r.headers[1], std::make_pair(std::string("Cache-Control"), std::string("no-store")))
      << what;
  EXPECT_EQ(r.headers[2],
            std::make_pair(std::string("X-Content-Type-Options"), std::string("nosniff")))
      << what;
  EXPECT_EQ(r.headers[3],
            std::make_pair(std::string("Referrer-Policy"), std::string("no-referrer")))
      << what;
  const bool html = r.headers[0].second.starts_with("text/html");
  if (html) {
    ASSERT_GE(r.headers.size(), 5u);
    EXPECT_EQ(r.headers[4].first, "Content-Security-Policy") << what;
    EXPECT_EQ(r.headers[4].second,
              "default-src 'self'; img-src 'self' data: blob:; style-src 'self' "
              "'unsafe-inline'; script-src 'self'; connect-src 'self'");
  } else {
    EXPECT_FALSE(r.header("Content-Security-Policy")) << what;
  }
  EXPECT_EQ(r.header("Connection").value_or(""), "close") << what;
  // The body was read until the connection closed, so this catches both a cut body and surplus
  // bytes.
  EXPECT_EQ(r.header("Content-Length").value_or(""), std::to_string(r.body.size())) << what;
}

TEST(RequestLoop, ChecksEveryRequestInOrder) {
  RecordingRouter router;
  LoopFixture loop(router.router());
  const std::string p = std::to_string(loop.port());
  const std::string host = loop.host();
  const std::string token = loop.token();
  // One character is cut from the end of the header, leaving a token of 31 instead of 32.
  const std::string short_token = token.substr(0, token.size() - 1);

  struct Case {
    std::string name;
    std::string method;
    std::string target;
    std::vector<std::string> headers;
    int status;
    std::string error;         // the error text, or empty for a success
    std::string content_type;  // checked when not empty
    bool routed;
  };
  const std::string json = "application/json; charset=utf-8";
  // In these cases the host is checked for assets and API paths alike, while an asset needs no
  // token and is served whatever the method. The foreign origin begins with the server's own, so a
  // mere prefix comparison would let it through. The wrong token has the right length, so its
  // content must be compared too. The 400 for "/api/" comes from the stub and thus shows that the
  // request was routed.
  const std::vector<Case> cases = {
      {"upper-case host",
       "GET",
       "/api/ping",
       {"Host: LOCALHOST:" + p, token},
       403,
       "bad host",
       json,
       false},
      {"host without port",
       "GET",
       "/api/ping",
       {"Host: 127.0.0.1", token},
       403,
       "bad host",
       json,
       false},
      {"IPv6 host", "GET", "/api/ping", {"Host: [::1]:" + p, token}, 403, "bad host", json, false},
      {"no host", "GET", "/api/ping", {token}, 403, "bad host", json, false},
      {"asset without host", "GET", "/app.css", {}, 403, "bad host", json, false},
      {"asset with a bad host",
       "GET",
       "/app.css",
       {"Host: localhost"},
       403,
       "bad host",
       json,
       false},
      {"first host header counts",
       "GET",
       "/api/ping",
       {"Host: evil:" + p, host, token},
       403,
       "bad host",
       json,
       false},
      {"asset without token", "GET", "/app.css", {host}, 200, "", "text/css; charset=utf-8", false},
      {"localhost host", "GET", "/api/ping", {"Host: localhost:" + p, token}, 200, "", json, true},
      {"no token", "GET", "/api/ping", {host}, 401, "bad token", json, false},
      {"short token", "GET", "/api/ping", {host, short_token}, 401, "bad token", json, false},
      {"long token", "GET", "/api/ping", {host, token + "0"}, 401, "bad token", json, false},
      {"wrong token",
       "GET",
       "/api/ping",
       {host, "X-Token: " + std::string(32, 'f')},
       401,
       "bad token",
       json,
       false},
      {"token header in any case",
       "GET",
       "/api/ping",
       {host, "x-TOKEN: " + std::string(testing::kTestToken)},
       200,
       "",
       json,
       true},
      {"origin null",
       "POST",
       "/api/ping",
       {host, token, "Origin: null"},
       403,
       "bad origin",
       json,
       false},
      {"origin of another site",
       "POST",
       "/api/ping",
       {host, token, "Origin: http://127.0.0.1:" + p + ".evil"},
       403,
       "bad origin",
       json,
       false},
      {"own origin",
       "POST",
       "/api/ping",
       {host, token, "Origin: http://localhost:" + p},
       200,
       "",
       json,
       true},
      {"no origin", "POST", "/api/ping", {host, token}, 200, "", json, true},
      {"/api alone is an asset path", "GET", "/api", {host, token}, 404, "not found", json, false},
      {"/api/ is routed", "GET", "/api/", {host, token}, 400, "unknown endpoint /api/", json, true},
      {"document with a query",
       "GET",
       "/index.html?x=1",
       {host},
       200,
       "",
       "text/html; charset=utf-8",
       false},
      {"root document", "POST", "/", {host}, 200, "", "text/html; charset=utf-8", false},
      {"asset paths are exact", "GET", "/INDEX.HTML", {host}, 404, "not found", json, false},
      {"unknown page", "GET", "/settings.html", {host}, 404, "not found", json, false},
      {"no decoding of asset paths", "GET", "/app%2Ecss", {host}, 404, "not found", json, false},
      {"icon", "GET", "/icon.png", {host}, 200, "", "image/png", false},
      {"sign", "DELETE", "/mark.svg", {host}, 200, "", "image/svg+xml", false},
      {"error with its causes",
       "POST",
       "/api/fail",
       {host, token},
       400,
       "save failed: disk full",
       json,
       true},
      {"picture reply", "GET", "/api/png", {host, token}, 200, "", "image/png", true},
  };

  // A running total over all rows: a routed row raises it by one and a refused one leaves it, so a
  // request that slips through fails at its own row.
  std::size_t routed = 0;
  for (const Case& c : cases) {
    // The server closes after each answer, so every row needs a new connection.
    auto reply = exchange(loop.port(), request_text(c.method, c.target, c.headers));
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(reply->status, c.status) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(error_of(*reply), c.error) << c.name;
    }
    if (!c.content_type.empty()) {
      EXPECT_EQ(reply->headers[0].second, c.content_type) << c.name;
    }
    expect_fixed_headers(*reply, c.name);
    if (c.routed) ++routed;
    // The stub records before it replies, so by the time the answer is here the count is up to
    // date.
    EXPECT_EQ(router.calls().size(), routed) << c.name;
  }
  auto png = exchange(loop.port(), request_text("GET", "/api/png", {host, token}));
  EXPECT_EQ(png->body, std::string("\x01\x02\x03", 3));
  auto ping = exchange(loop.port(), request_text("GET", "/api/ping", {host, token}));
  EXPECT_EQ(ping->body, R"({"ok":true})");
}

TEST(RequestLoop, HandsTheRouteItsPathQueryAndBody) {
  RecordingRouter router;
  LoopFixture loop(router.router());
  const std::vector<std::string> hdr = {loop.host(), loop.token()};

  // The query must arrive still encoded, with %5C not turned into a backslash.
  ASSERT_TRUE(exchange(loop.port(), request_text("POST", "/api/x?monitor=%5C%5C.%5CDISPLAY1&w=320",
                                                 hdr, R"({"id": "q1", "on": false})")));
  // A body that is not JSON is no reason to refuse; the route gets null, just as it does without a
  // body.
  ASSERT_TRUE(exchange(loop.port(), request_text("POST", "/api/y", hdr, "not json at all")));
  // A bare question mark is dropped from the path and leaves an empty query.
  ASSERT_TRUE(exchange(loop.port(), request_text("GET", "/api/z?", hdr)));
  // A chunked body, sent only once the server has given its interim answer.
  {
    // exchange sends everything in one go, but here the sending has to pause between head and
    // body, so the steps are done by hand.
    const int fd = testing::connect_local(loop.port());
    ASSERT_GE(fd, 0);
    testing::send_text(fd, "POST /api/chunked HTTP/1.1\r\n" + loop.host() + "\r\n" + loop.token() +
                               "\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n");
    const timeval limit{5, 0};  // a server that never answers fails the test, not hangs it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Read byte by byte to stop right at the blank line; a larger read could swallow the start of
    // the final answer.
    std::string interim;
    char c;
    while (!interim.ends_with("\r\n\r\n") && ::recv(fd, &c, 1, 0) == 1) interim += c;
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    // The sizes count the bytes of each piece: "[1, 2" is 5 and ", 3]" is 4. The cut falls inside
    // the JSON, so the pieces must be joined before parsing.
    testing::send_text(fd, "5\r\n[1, 2\r\n4\r\n, 3]\r\n0\r\n\r\n");
    // The interim answer has been taken already, so this text begins with the final status line.
    auto reply = testing::parse_reply(testing::read_until_closed(fd, 5s));
    ::close(fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400);  // the stub's unknown endpoint: the request was routed
  }

  // The requests ran one after another, so the calls are in the order sent.
  const auto calls = router.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].path, "/api/x");
  EXPECT_EQ(calls[0].query, "monitor=%5C%5C.%5CDISPLAY1&w=320");
  EXPECT_EQ(calls[0].body, Json({{"id", "q1"}, {"on", false}}));
  EXPECT_TRUE(calls[1].body.is_null());
  EXPECT_EQ(calls[2].path, "/api/z");
  EXPECT_EQ(calls[2].query, "");
  EXPECT_TRUE(calls[2].body.is_null());
  EXPECT_EQ(calls[3].body, Json::array({1, 2, 3}));
}

TEST(RequestLoop, RefusesBodiesOverTheLimitWithoutRouting) {
  RecordingRouter router;
  LoopFixture loop(router.router());
  const std::vector<std::string> hdr = {loop.host(), loop.token()};

  // Exactly the limit still arrives whole.
  const std::string at_limit = "\"" + std::string(kMaxRequestBody - 2, 'a') + "\"";
  auto whole = exchange(loop.port(), request_text("POST", "/api/import", hdr, at_limit));
  ASSERT_TRUE(whole);
  ASSERT_EQ(router.calls().size(), 1u);
  EXPECT_EQ(router.calls()[0].body.get<std::string>().size(), kMaxRequestBody - 2);

  // 5 x 1024 x 1024 = 5242880 bytes, which request_text also announces in Content-Length.
  const std::string over = std::string(5 * 1024 * 1024, ' ');
  auto announced = exchange(loop.port(), request_text("POST", "/api/import", hdr, over));
  ASSERT_TRUE(announced);
  EXPECT_EQ(announced->status, 413);
  EXPECT_EQ(error_of(*announced), "request body too large");
  expect_fixed_headers(*announced, "413");

  // Without a length the chunks themselves give it away.
  std::string chunks = "POST /api/import HTTP/1.1\r\n" + loop.host() + "\r\n" + loop.token() +
                       "\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Chunk sizes are hexadecimal: 100000 is 1048576 bytes, and five such chunks make the same
  // 5242880 bytes as above.
  for (int i = 0; i < 5; ++i) chunks += "100000\r\n" + std::string(0x100000, 'b') + "\r\n";
  chunks += "0\r\n\r\n";
  auto streamed = exchange(loop.port(), chunks);
  ASSERT_TRUE(streamed);
  EXPECT_EQ(streamed->status, 413);
  // Still the one call from the body at the limit; neither refused request added another.
  EXPECT_EQ(router.calls().size(), 1u);
}

TEST(RequestLoop, OnlyRoutedRequestsKeepTheServerAlive) {
  // Stopping is judged with a short idle limit, staying alive with a longer one, so that a
  // busy machine only makes the test slower, never wrong.
  SettingsServerTimings quick = LoopFixture::fast_timings();
  // Several times the fixture's 50 ms receive wait, so the loop wakes up often enough to notice
  // the limit.
  quick.idle_limit = 300ms;
  SettingsServerTimings patient = LoopFixture::fast_timings();
  patient.idle_limit = 1s;

  // Repeats one request with 60 ms pauses, far below either idle limit, and gives up early once
  // the loop has ended. The answers are ignored, since only the loop's survival is judged.
  auto run_for = [](LoopFixture& loop, const std::string& request, auto duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end && !loop.ended()) {
      exchange(loop.port(), request, 1s);
      std::this_thread::sleep_for(60ms);
    }
  };
  {
    RecordingRouter router;
    LoopFixture loop(router.router(), quick);
    const std::string asset = request_text("GET", "/app.js", {loop.host()});
    // Has no token, so it is answered with 401 before the route is reached.
    const std::string rejected = request_text("GET", "/api/ping", {loop.host()});
    run_for(loop, asset, 400ms);
    run_for(loop, rejected, 400ms);
    EXPECT_TRUE(loop.ended());
    // Compares the whole log, so a second line would fail as well.
    EXPECT_EQ(loop.log(), std::vector<std::string>{"settings server idle, stopped"});
  }
  {
    RecordingRouter router;
    LoopFixture loop(router.router(), patient);
    // Two and a half times the idle limit: without the pings counting as activity the loop would
    // have ended long before.
    run_for(loop, request_text("GET", "/api/ping", {loop.host(), loop.token()}), 2500ms);
    EXPECT_FALSE(loop.ended());
  }
  {
    // A request that runs longer than the idle limit counts from its end, not its start.
    LoopFixture loop(
        [](std::string_view, std::string_view, const Json&) {
          // Longer than the 1 s limit, so the limit runs out while the route is still busy.
          std::this_thread::sleep_for(1500ms);
          return ok_reply();
        },
        patient);
    exchange(loop.port(), request_text("GET", "/api/doctor", {loop.host(), loop.token()}));
    // Now about 1.7 s have passed since the request began but only 0.2 s since it ended. Counted
    // from the start, the loop would already have stopped.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(loop.ended());
  }
  {
    // A wait that took longer than the long-wait mark (the computer slept) starts afresh.
    SettingsServerTimings slept = patient;
    // Below the 50 ms receive wait, so even an ordinary wait without a request counts as a long
    // one and restarts the idle time.
    slept.long_wait = 10ms;
    RecordingRouter router;
    LoopFixture loop(router.router(), slept);
    // No request is sent for 2.5 s against a limit of 1 s, so only the fresh starts can keep the
    // loop running.
    std::this_thread::sleep_for(2500ms);
    EXPECT_FALSE(loop.ended());
  }
}

}  // namespace
}  // namespace vt
