// The settings server's start on demand: its token and port, the process-wide slot that
// names the running server, opening the page in a browser (or writing its address to
// "settings-url.txt"), and the server thread's own end.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/error.h"
#include "server/request_loop.h"

namespace vt {

// The running server's port (the real one, also when the system chose it) and its token;
// no token while no server runs.
struct SettingsServerSlot {
  std::uint16_t port = 0;
  std::optional<std::string> token;
};

inline constexpr std::uint16_t kDefaultSettingsPort = 8100;

// VT_SETTINGS_PORT's rule: digits with at most one leading '+', 0 to 65535; anything else,
// and no value, gives 8100.
std::uint16_t parse_settings_port(std::optional<std::string_view> text);
std::uint16_t settings_port_from_env();

// 16 bytes from the system's random source as 32 lower-case hexadecimal digits.
Result<std::string> make_settings_token();

// "http://127.0.0.1:{port}/{query}#{token}": the token travels in the fragment.
std::string settings_page_address(std::uint16_t port, std::string_view query,
                                  std::string_view token);

// Writes the address, without a line end, to the file (readable by its owner only),
// replacing an earlier one; creates the folder.
Status write_settings_url_file(const std::filesystem::path& file, std::string_view address);

// What the browser is given for the address. Every local user can read a process's command
// line here, so the address with its token goes into "settings-open.html" in `folder` (readable
// by its owner only), which sends the browser on, and the browser gets that file's address.
// The address itself when the file cannot be written.
std::string browser_target(const std::filesystem::path& folder, const std::string& address);

struct SettingsServerOptions {
  SettingsServerTimings timings;
  // Opens what `browser_target` gives in a browser; none: the desktop's browser.
  std::function<void(const std::string& address)> open_browser;
  // Starts the server thread; none: a std::thread. A test may make it fail.
  std::function<Result<std::thread>(std::function<void()> body)> start_thread;
  // None: append_log.
  std::function<void(std::string_view)> log;
};

// One settings server at a time: the slot, the running flag and the server thread.
class SettingsServerHost {
 public:
  explicit SettingsServerHost(SettingsServerOptions options = {});
  ~SettingsServerHost();
  SettingsServerHost(const SettingsServerHost&) = delete;
  SettingsServerHost& operator=(const SettingsServerHost&) = delete;

  // Makes sure a server runs (starting one that routes through `route`), then opens the page
  // with the query: under VT_NO_BROWSER (set at all) by writing "settings-url.txt" in the
  // local folder, else in the browser. Failures are logged or ignored.
  void open(std::string_view query, const ApiRouter& route);

  SettingsServerSlot slot() const;
  bool running() const { return running_.load(); }
  // Ends a running server now and waits for its thread.
  void stop();

 private:
  struct Run;
  bool start(const ApiRouter& route);
  void run_server(std::shared_ptr<Run> run, ApiRouter route);
  void log(std::string_view message) const;
  void deliver(const std::string& address) const;

  SettingsServerOptions options_;
  std::atomic<bool> running_{false};
  mutable std::mutex slot_mu_;  // the slot's lock; also guards run_ and thread_
  SettingsServerSlot slot_;
  std::shared_ptr<Run> run_;
  std::thread thread_;
};

// The process's one host; never destroyed, since its thread may outlive main.
SettingsServerHost& settings_server_host();

}  // namespace vt
