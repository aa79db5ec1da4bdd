// Resume and unlock from systemd-logind on the system bus, delivered to a window as Windows
// delivers them: PrepareForSleep(false) gives WM_POWERBROADCAST with PBT_APMRESUMEAUTOMATIC, and
// the Unlock signal of this process's session gives WM_WTSSESSION_CHANGE with
// WTS_SESSION_UNLOCK. The bus is the one DBUS_SYSTEM_BUS_ADDRESS names, or the standard one.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace vt {

class MessageWindow;

class LogindNotices {
 public:
  using Log = std::function<void(const std::string&)>;

  // Watches on a thread of its own, which says in one log line what it watches, or why it
  // watches nothing (no system bus, no logind, no session): the program goes on either way.
  LogindNotices(MessageWindow& window, Log log);
  LogindNotices(const LogindNotices&) = delete;
  LogindNotices& operator=(const LogindNotices&) = delete;
  // Stops watching and waits for the thread.
  ~LogindNotices();

  // True once the log line is written, within the limit.
  bool wait_started(std::chrono::milliseconds limit);

 private:
  struct Loop;
  void run();

  MessageWindow& window_;
  Log log_;
  std::shared_ptr<Loop> loop_;
  std::promise<void> started_;
  std::shared_future<void> started_future_;
  std::thread thread_;
};

}  // namespace vt
