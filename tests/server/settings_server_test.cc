/*
 * Runs real settings servers on the loopback address and checks how they are opened, reached and
 * stopped. The fixture gives each test an empty data folder and sets the environment that the
 * server reads. A test usually builds a host from short timings, calls open, then takes the port
 * and token from the slot and tries them with a ping. The later tests replace the browser, log or
 * thread callbacks to watch or hold up a certain moment.
 */
#include "server/settings_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "http_test_client.h"
#include "model/folders.h"

namespace vt {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Gives an empty string if the file cannot be opened. Binary mode keeps the bytes as they are for
// exact comparison.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sends the token in a header and gives the HTTP status, or 0 if there was no answer at all, which
// is how a stopped server is recognised.
int ping(std::uint16_t port, std::string_view token) {
  auto r = testing::exchange(port, testing::request_text("GET", "/api/ping",
                                                         {"Host: 127.0.0.1:" + std::to_string(port),
                                                          "X-Token: " + std::string(token)}));
  return r ? r->status : 0;
}

ApiRouter ping_router() {
  return [](std::string_view, std::string_view, const Json&) { return ok_reply(); };
}

template <class Pred>
bool wait_until(Pred pred, std::chrono::milliseconds limit = 3s) {
  // The steady clock keeps the limit true even if the system time is changed during the wait.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Each test has its own data folder and no browser.
class SettingsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the test and emptied first, so files of an earlier run cannot
    // satisfy a check. The environment belongs to the whole process: a test that changes it relies
    // on this function to set it again for the next one. Port 0 lets the system choose, so no
    // fixed port needs to be free.
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "settings_server" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::setenv("VT_DATA_DIR", dir_.c_str(), 1);
    ::unsetenv("VISTANE_DATA_DIR");
    ::setenv("VT_NO_BROWSER", "", 1);
    ::setenv("VT_SETTINGS_PORT", "0", 1);
  }
  fs::path url_file() const { return local_dir() / "settings-url.txt"; }

  // Short waits keep the tests fast. The log callback keeps the pointer and this, so the list must
  // be declared before the host and outlive it.
  SettingsServerOptions quick(std::vector<std::string>* log = nullptr) {
    SettingsServerOptions o;
    o.timings.receive_wait = 50ms;
    o.timings.read_timeout = 500ms;
    if (log)
      o.log = [log, this](std::string_view m) {
        std::lock_guard lock(mu_);
        log->emplace_back(m);
      };
    return o;
  }

  fs::path dir_;
  // Guards the log lists, which the server's thread may write while a test reads them.
  std::mutex mu_;
};

TEST(SettingsPort, ReadsDigitsWithOneOptionalPlus) {
  struct Case {
    std::optional<std::string_view> text;
    std::uint16_t want;
  };
  // The whole text must be a number that fits 16 bits, else the port is 8100. 65536 falls back
  // too: cut to 16 bits it would become 0, which is a valid value of its own.
  const Case cases[] = {
      {std::nullopt, 8100}, {"", 8100},
      {"+8200", 8200},      {"8200", 8200},
      {" 8200", 8100},      {"8200 ", 8100},
      {"65535", 65535},     {"65536", 8100},
      {"-1", 8100},         {"+", 8100},
      {"++1", 8100},        {"0", 0},
      {"08200", 8200},      {"99999999999", 8100},
      {"82x0", 8100},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_settings_port(c.text), c.want) << *c.text;
}

TEST_F(SettingsServerTest, WritesTheAddressForItsOwnerOnly) {
  SettingsServerHost host(quick());
  host.open("?res=week&add=1", ping_router());
  const SettingsServerSlot slot = host.slot();
  ASSERT_TRUE(slot.token);
  EXPECT_NE(slot.port, 0);  // port 0 asked the system, and the real port is kept
  EXPECT_EQ(slot.token->size(), 32u);
  EXPECT_EQ(slot.token->find_first_not_of("0123456789abcdef"), std::string::npos);

  // The query stands before the # and the token after it. Browsers do not send the part after # to
  // a server.
  EXPECT_EQ(read_file(url_file()),
            fmt::format("http://127.0.0.1:{}/?res=week&add=1#{}", slot.port, *slot.token));
  struct stat st {};
  ASSERT_EQ(::stat(url_file().c_str(), &st), 0);
  // The mask leaves the permission bits: 0600 is read and write for the owner and nothing for
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ping(slot.port, *slot.token), 200);

  // Opening again while it runs reuses the server and its token.
  host.open("", ping_router());
  // The file is written again for each opening: the port and token are the same, but the query of
  // the first opening is gone.
  EXPECT_EQ(read_file(url_file()), fmt::format("http://127.0.0.1:{}/#{}", slot.port, *slot.token));
}

TEST_F(SettingsServerTest, UrlFileReplacesALinkWithoutFollowingIt) {
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim) << "keep";
  // The link can only be made once its folder exists, and the server has not been started here to
  // make it.
  fs::create_directories(url_file().parent_path());
  fs::create_symlink(victim, url_file());
  ASSERT_TRUE(write_settings_url_file(url_file(), "http://127.0.0.1:1/#t"));
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(url_file()));
  EXPECT_EQ(read_file(url_file()), "http://127.0.0.1:1/#t");
}

TEST_F(SettingsServerTest, TakenPortFallsBackToAFreeOne) {
  const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address still has port 0, so the system picks a free one. Listening on it makes it truly
  // taken, and getsockname then tells which it is.
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(blocker, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::uint16_t taken = ntohs(addr.sin_port);
  ::setenv("VT_SETTINGS_PORT", std::to_string(taken).c_str(), 1);

  // The blocker is closed only after the opening, since the server could otherwise get the very
  // port it should fail on.
  SettingsServerHost host(quick());
  host.open("", ping_router());
  const SettingsServerSlot slot = host.slot();
  ::close(blocker);
  ASSERT_TRUE(slot.token);
  EXPECT_NE(slot.port, taken);
  EXPECT_EQ(read_file(url_file()), fmt::format("http://127.0.0.1:{}/#{}", slot.port, *slot.token));
  EXPECT_EQ(ping(slot.port, *slot.token), 200);
}

TEST_F(SettingsServerTest, TwoOpeningsAtOnceStartOneServer) {
  ::unsetenv("VT_NO_BROWSER");
  std::mutex mu;
  std::vector<std::string> opened;
  int starts = 0;
  SettingsServerOptions o = quick();
  o.open_browser = [&](const std::string& address) {
    std::lock_guard lock(mu);
    opened.push_back(address);
  };
  // Stands in for the thread start in order to count it, then starts a real thread so that the
  // server works.
  o.start_thread = [&](std::function<void()> body) -> Result<std::thread> {
    {
      std::lock_guard lock(mu);
      ++starts;
    }
    return std::thread(std::move(body));
  };
  SettingsServerHost host(o);
  // Either opening may come first. The checks on the page therefore stop before the query and go
  // on at the #, as the last writer decides what stands between.
  std::thread a([&] { host.open("", ping_router()); });
  std::thread b([&] { host.open("?res=year", ping_router()); });
  a.join();
  b.join();
  EXPECT_EQ(starts, 1);
  ASSERT_EQ(opened.size(), 2u);
  const std::string token = *host.slot().token;
  // The browser's command line never holds the token: it gets a file that only the user can
  // read, which sends it on to the address.
  const fs::path page = local_dir() / "settings-open.html";
  for (const auto& address : opened) {
    EXPECT_EQ(address, "file://" + page.string()) << address;
    EXPECT_EQ(address.find(token), std::string::npos);
  }
  const std::string text = read_file(page);
  EXPECT_NE(text.find(fmt::format("location.replace(\"http://127.0.0.1:{}/", host.slot().port)),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("#" + token + "\")"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(::stat(page.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(url_file()));  // a browser was asked instead
}

// The address reaches the redirect page as data only, whatever its query holds.
TEST_F(SettingsServerTest, TheRedirectPageEscapesTheAddress) {
  // The space in the folder name shows that the path is percent-encoded in the file address.
  const fs::path folder = local_dir() / "odd folder";
  const std::string target =
      browser_target(folder, R"(http://127.0.0.1:9/?q="</script><b>'&x#t)");
  EXPECT_TRUE(target.starts_with("file:///")) << target;
  EXPECT_TRUE(target.ends_with("/odd%20folder/settings-open.html")) << target;
  const std::string text = read_file(folder / "settings-open.html");
  EXPECT_NE(text.find(R"(location.replace("http://127.0.0.1:9/?q=\u0022\u003c/script\u003e)"
                      R"(\u003cb\u003e\u0027\u0026x#t"))"),
            std::string::npos)
      << text;
  // In the HTML attribute the same characters become entities, so the quote in the query cannot
  // close the attribute.
  EXPECT_NE(text.find(R"(url=http://127.0.0.1:9/?q=&quot;&lt;/script&gt;&lt;b&gt;&#39;&amp;x#t">)"),
            std::string::npos)
      << text;
  // No folder to write in: the address itself.
  EXPECT_EQ(browser_target("/proc/no/such", "http://127.0.0.1:9/#t"), "http://127.0.0.1:9/#t");
}

TEST_F(SettingsServerTest, IdleStopEmptiesTheSlotAndTheNextOpeningMakesANewToken) {
  std::vector<std::string> log;
  SettingsServerOptions o = quick(&log);
  o.timings.idle_limit = 200ms;
  SettingsServerHost host(o);
  host.open("", ping_router());
  const SettingsServerSlot first = host.slot();
  ASSERT_TRUE(first.token);
  // Nothing but the idle limit ends this server: the test sends no request and does not ask it to
  // stop.
  ASSERT_TRUE(wait_until([&] { return !host.running(); }));
  EXPECT_FALSE(host.slot().token);
  EXPECT_EQ(ping(first.port, *first.token), 0);  // nobody listens any more
  {
    std::lock_guard lock(mu_);
    EXPECT_EQ(log, std::vector<std::string>{"settings server idle, stopped"});
  }

  host.open("", ping_router());
  const SettingsServerSlot second = host.slot();
  ASSERT_TRUE(second.token);
  // A fresh token means that an address from the first run does not open the second server.
  EXPECT_NE(*second.token, *first.token);
  EXPECT_EQ(ping(second.port, *second.token), 200);
}

TEST_F(SettingsServerTest, AnOpeningDuringTheIdleStopGetsAWorkingServer) {
  // The log line of the idle stop comes after the token is forgotten and before the listener
  // closes: hold the server there while another opening comes in.
  std::mutex m;
  // These are declared before the host so that they still exist while its thread can call the log
  // callback.
  std::condition_variable cv;
  bool stopping = false;
  SettingsServerOptions o = quick();
  o.timings.idle_limit = 150ms;
  o.log = [&](std::string_view line) {
    if (line != "settings server idle, stopped") return;
    {
      std::lock_guard lock(m);
      stopping = true;
    }
    cv.notify_all();
    // Sleeping inside the callback holds the server's thread between the two steps long enough for
    // the opening below to arrive.
    std::this_thread::sleep_for(150ms);
  };
  SettingsServerHost host(o);
  host.open("", ping_router());
  const std::string old_token = *host.slot().token;
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 3s, [&] { return stopping; }));
  }
  // This is the state in between: still running, yet with no token. An opening that trusted
  // running() alone would reuse a server about to close.
  EXPECT_TRUE(host.running());
  EXPECT_FALSE(host.slot().token);
  host.open("", ping_router());
  const SettingsServerSlot slot = host.slot();
  ASSERT_TRUE(slot.token);
  EXPECT_NE(*slot.token, old_token);
  EXPECT_EQ(read_file(url_file()), fmt::format("http://127.0.0.1:{}/#{}", slot.port, *slot.token));
  EXPECT_EQ(ping(slot.port, *slot.token), 200);
}

TEST_F(SettingsServerTest, AThreadThatCannotStartOpensNoPage) {
  std::vector<std::string> log;
  bool browser = false;
  ::unsetenv("VT_NO_BROWSER");
  SettingsServerOptions o = quick(&log);
  o.open_browser = [&](const std::string&) { browser = true; };
  // Gives an error without running the body, as a system out of threads would.
  o.start_thread = [](std::function<void()>) -> Result<std::thread> {
    return fail("Resource temporarily unavailable");
  };
  SettingsServerHost host(o);
  host.open("", ping_router());
  EXPECT_FALSE(browser);
  EXPECT_FALSE(host.running());
  // The slot must not keep a token for a server that never ran, or the next opening would take it
  // for a live one.
  EXPECT_FALSE(host.slot().token);
  // Read without the lock, because no server thread was started that could still write to the
  // list.
  EXPECT_EQ(log,
            std::vector<std::string>{"settings server failed: Resource temporarily unavailable"});
}

}  // namespace
}  // namespace vt
