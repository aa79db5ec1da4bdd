/*
 * Fetches the update feed from a local TLS server and checks the body or the exact error text.
 * Each case starts its own server with a prepared answer or with silence, and the server's request
 * count shows how far the client went. The last test needs no server and checks the built-in
 * address and the form of error texts.
 */
#include "update/feed_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "update_fixture.h"

namespace vt::test {
namespace {

using Mode = TlsTestServer::Mode;

class FeedFetchTest : public UpdateTest {};

TEST_F(FeedFetchTest, AnswersOfTheServer) {
  const std::string feed = R"({"version": "0.4.0", "url": "https://vistane.app/get"})";
  struct Case {
    std::string name;
    std::string answer;
    std::string body_or_error;  // the body on success, else the error
    bool ok;
  };
  // The limit is 65536 bytes inclusive, so one byte more is refused. The chunked answer declares
  // no length: chunks of hex 10000 (65536) and 1 byte make 65537, so the bytes must be counted as
  // they arrive. Following the redirect would lead to port 1 and give a different error from "HTTP
  // 301".
  const Case cases[] = {
      {"good feed", http_answer(200, "OK", feed), feed, true},
      {"65536 bytes", http_answer(200, "OK", std::string(65536, ' ')), std::string(65536, ' '),
       true},
      {"65537 bytes", http_answer(200, "OK", std::string(65537, ' ')), "feed too large", false},
      {"chunked past the limit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n" + std::string(65536, 'x') +
           "\r\n1\r\nx\r\n0\r\n\r\n",
       "feed too large", false},
      {"redirect not followed",
       http_answer(301, "Moved Permanently", "", "Location: https://127.0.0.1:1/\r\n"), "HTTP 301",
       false},
      // The status decides before the body is read, however large it is.
      {"404 with a large body", http_answer(404, "Not Found", std::string(300000, 'n')), "HTTP 404",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case starts the request count at zero.
    TlsTestServer server(test_pki().server, Mode::Answer, c.answer);
    auto got = fetch_feed(endpoint(server.host()));
    ASSERT_EQ(got.has_value(), c.ok) << (got ? "" : got.error().full());
    if (c.ok) {
      EXPECT_EQ(*got, c.body_or_error);
    } else {
      EXPECT_EQ(got.error().full(), c.body_or_error);
    }
    // Exactly one request shows that the client neither tried again nor came back after an error.
    EXPECT_EQ(server.requests(), 1);
  }
}

TEST_F(FeedFetchTest, CertificateRefusedBeforeTheRequest) {
  // One from an authority the client does not trust, one from the trusted authority for
  // another host name.
  for (const TestCertificate* cert : {&test_pki().foreign_server, &test_pki().other_name_server}) {
    TlsTestServer server(*cert, Mode::Answer, http_answer(200, "OK", R"({"version": "9.9.9"})"));
    auto got = fetch_feed(endpoint(server.host()));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().full(), "send failed (60)");
    // The server counts a request only after the handshake and a complete head, so zero means that
    // the client gave up before sending one.
    EXPECT_EQ(server.requests(), 0);
  }
}

TEST_F(FeedFetchTest, SilentServerTimesOutAndNothingListeningFailsToConnect) {
  {
    // Takes the request and then says nothing, so only the client's own time limit can end the
    // call. The block ends this server before the next part.
    TlsTestServer server(test_pki().server, Mode::Silent);
    const auto start = std::chrono::steady_clock::now();
    auto got = fetch_feed(endpoint(server.host()));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().full(), "response failed (28)");
    EXPECT_LT(took, std::chrono::seconds(8));
  }
  // Nothing listens on this port, so the failure comes at the connect step, before TLS.
  auto refused = fetch_feed(endpoint("127.0.0.1:" + std::to_string(closed_loopback_port())));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().full(), "connect failed (7)");
}

TEST(FeedAddress, BuiltInFeedIsHttpsOnTheDownloadHost) {
  EXPECT_EQ(feed_address(FeedEndpoint{}), "https://download.vistane.app/releases/latest.json");
  EXPECT_EQ(win_http_error_text("read", 56), "read failed (56)");
}

}  // namespace
}  // namespace vt::test
