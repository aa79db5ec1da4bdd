// The hidden window of the running application and its messages: one thread owns the window
// and runs its procedure; any thread may post to it or send to it and wait for the reply. The
// message numbers are the Windows ones, so the procedure reads like its Windows counterpart.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vt {

// Message numbers.
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_SETTINGCHANGE = 0x001A;
inline constexpr std::uint32_t WM_COPYDATA = 0x004A;
inline constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_POWERBROADCAST = 0x0218;
inline constexpr std::uint32_t WM_WTSSESSION_CHANGE = 0x02B1;
inline constexpr std::uint32_t WM_HOTKEY = 0x0312;
inline constexpr std::uint32_t WM_APP = 0x8000;
// register_window_message hands out numbers from here on.
inline constexpr std::uint32_t kFirstRegisteredMessage = 0xC000;

// The wParam values of the system notifications the running application looks at.
inline constexpr std::uintptr_t SPI_SETWORKAREA = 47;
inline constexpr std::uintptr_t PBT_APMRESUMESUSPEND = 7;
inline constexpr std::uintptr_t PBT_APMRESUMEAUTOMATIC = 18;
inline constexpr std::uintptr_t WTS_SESSION_UNLOCK = 8;

// What WM_COPYDATA carries: a tag and the bytes (none stands for a null data pointer).
struct CopyData {
  std::uintptr_t tag = 0;
  std::optional<std::vector<std::uint8_t>> bytes;
};

struct Message {
  std::uint32_t message = WM_NULL;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  // WM_COPYDATA: the record lParam points at on Windows.
  std::shared_ptr<const CopyData> copy_data;
  // WM_SETTINGCHANGE: the text lParam may point at.
  std::shared_ptr<const std::string> text;
};

inline Message make_message(std::uint32_t message, std::uintptr_t wparam = 0,
                            std::intptr_t lparam = 0) {
  Message m;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  return m;
}

class MessageWindow;
// Called with the window it belongs to, like a Windows window procedure with its handle.
using WindowProc = std::function<std::intptr_t(MessageWindow&, const Message&)>;

// The same name always gives the same number, counting up from 0xC000 within the process.
std::uint32_t register_window_message(std::string_view name);

// One window with its message queue. Made on the thread that will run its loop; that thread
// alone calls the procedure. Sent messages are served before posted ones; a timer's WM_TIMER
// is made only when nothing else waits, and a timer never has more than one pending.
class MessageWindow {
 public:
  explicit MessageWindow(WindowProc proc);
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;
  // Only once no other thread uses the window (the running application never destroys it).
  ~MessageWindow();

  // From any thread; false once the loop has ended.
  bool post(Message message);
  // Calls the procedure on the window's thread and gives its result; none when the reply did
  // not come within the time-out or the loop has ended. From the window's own thread the
  // procedure is called directly.
  std::optional<std::intptr_t> send(Message message, std::chrono::milliseconds timeout);
  // A system notification: served like a sent message, nobody waits for the result.
  void notify(Message message);

  // WM_TIMER with wParam = id every interval (the first after one interval); setting an id
  // again restarts it.
  void set_timer(std::uintptr_t id, std::chrono::milliseconds interval);
  void kill_timer(std::uintptr_t id);

  // Ends the loop: once no posted message waits any more, the loop returns the code.
  void post_quit_message(int code);

  // The message loop: serves sent messages and dispatches posted ones and timer ticks until a
  // quit, then gives its code. On the window's thread only.
  int run_message_loop();

  // Calls the procedure for every sent or posted message already waiting; used by tests that
  // drive the window without a loop. On the window's thread only.
  void pump_waiting();

 private:
  struct SentCall;
  struct Timer {
    std::chrono::milliseconds interval;
    std::chrono::steady_clock::time_point due;
  };

  // Takes the next message to dispatch, serving sent ones on the way; false at the quit.
  bool get_message(Message& out, bool wait);
  void serve_sent(std::unique_lock<std::mutex>& lock);
  // No more messages are taken; senders still waiting get no reply.
  void end_queue();

  WindowProc proc_;
  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<SentCall>> sent_;
  std::deque<Message> posted_;
  std::map<std::uintptr_t, Timer> timers_;
  bool quit_ = false;
  int quit_code_ = 0;
  bool ended_ = false;
};

}  // namespace vt
