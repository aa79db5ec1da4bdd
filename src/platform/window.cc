/*
 * Runs a window's procedure on its owner thread, fed by a sent queue, a posted queue and a timer
 * map that share one mutex and one condition variable. Other threads queue work and wake the
 * owner; get_message picks the next item in the order sent, posted, quit, timers. A send from
 * another thread waits on its own SentCall, which finish answers or abandons. Once end_queue has
 * run, no further message is queued.
 */
#include "platform/window.h"

#include <string>
#include <unordered_map>

namespace vt {

std::uint32_t register_window_message(std::string_view name) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::uint32_t> numbers;
  std::lock_guard lock(mutex);
  auto [it, added] = numbers.try_emplace(std::string(name), 0);
  // The size already counts the new entry, hence the minus one: the first name gets 0xC000, the
  // second 0xC001.
  if (added) it->second = kFirstRegisteredMessage + static_cast<std::uint32_t>(numbers.size() - 1);
  return it->second;
}

// One sent message and its reply slot, with a lock of its own: a sender that got its reply or
// gave up never touches the window again.
struct MessageWindow::SentCall {
  Message message;
  std::mutex mutex;
  std::condition_variable replied;
  bool done = false;
  bool abandoned = false;
  std::intptr_t result = 0;

  void finish(std::optional<std::intptr_t> value) {
    {
      std::lock_guard lock(mutex);
      if (value) {
        done = true;
        result = *value;
      } else {
        abandoned = true;
      }
    }
    replied.notify_all();
  }
};

MessageWindow::MessageWindow(WindowProc proc)
    : proc_(std::move(proc)), owner_(std::this_thread::get_id()) {}

MessageWindow::~MessageWindow() { end_queue(); }

void MessageWindow::end_queue() {
  std::deque<std::shared_ptr<SentCall>> pending;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    // Taken in the same lock hold that sets ended_, so no sender can queue a call after the swap
    // and be missed.
    pending.swap(sent_);
  }
  for (auto& call : pending) call->finish(std::nullopt);
}

bool MessageWindow::post(Message message) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    posted_.push_back(std::move(message));
  }
  wake_.notify_one();
  return true;
}

std::optional<std::intptr_t> MessageWindow::send(Message message,
                                                 std::chrono::milliseconds timeout) {
  // Queuing here would block the owner on a reply that only it can give.
  if (std::this_thread::get_id() == owner_) return proc_(*this, message);
  auto call = std::make_shared<SentCall>();
  call->message = std::move(message);
  {
    std::lock_guard lock(mutex_);
    if (ended_) return std::nullopt;
    sent_.push_back(call);
  }
  wake_.notify_one();
  std::unique_lock lock(call->mutex);
  // A time-out does not withdraw the message: the queue shares the call, so the procedure may
  // still run it later and finish still has a live object to write to.
  call->replied.wait_for(lock, timeout, [&] { return call->done || call->abandoned; });
  if (!call->done) return std::nullopt;
  return call->result;
}

void MessageWindow::notify(Message message) {
  auto call = std::make_shared<SentCall>();
  call->message = std::move(message);
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    sent_.push_back(std::move(call));
  }
  wake_.notify_one();
}

void MessageWindow::set_timer(std::uintptr_t id, std::chrono::milliseconds interval) {
  {
    std::lock_guard lock(mutex_);
    timers_[id] = Timer{interval, std::chrono::steady_clock::now() + interval};
  }
  wake_.notify_one();
}

void MessageWindow::kill_timer(std::uintptr_t id) {
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

void MessageWindow::post_quit_message(int code) {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    quit_code_ = code;
  }
  wake_.notify_one();
}

void MessageWindow::serve_sent(std::unique_lock<std::mutex>& lock) {
  while (!sent_.empty()) {
    auto call = sent_.front();
    sent_.pop_front();
    // The procedure may call post or set_timer, which lock mutex_ themselves, so it must run
    // unlocked; the loop then tests sent_ again for calls added meanwhile.
    lock.unlock();
    call->finish(proc_(*this, call->message));
    lock.lock();
  }
}

bool MessageWindow::get_message(Message& out, bool wait) {
  std::unique_lock lock(mutex_);
  for (;;) {
    serve_sent(lock);
    if (!posted_.empty()) {
      out = std::move(posted_.front());
      posted_.pop_front();
      return true;
    }
    // Tested after posted_, so messages waiting at the quit are still dispatched, but before the
    // timers, so a due tick does not delay the end.
    if (quit_) return false;
    // A due timer makes one WM_TIMER and is due again one interval from now, however long it
    // waited: ticks never pile up.
    const auto now = std::chrono::steady_clock::now();
    auto next_due = std::chrono::steady_clock::time_point::max();
    for (auto& [id, timer] : timers_) {
      if (timer.due <= now) {
        // With a 100 ms interval, a tick due at 200 but taken at 350 is next due at 450.
        timer.due = now + timer.interval;
        out = make_message(WM_TIMER, id);
        return true;
      }
      if (timer.due < next_due) next_due = timer.due;
    }
    if (!wait) return false;
    if (next_due == std::chrono::steady_clock::time_point::max()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, next_due);
    }
  }
}

int MessageWindow::run_message_loop() {
  Message message;
  while (get_message(message, true)) proc_(*this, message);
  end_queue();
  std::lock_guard lock(mutex_);
  return quit_code_;
}

// Ticks already due are dispatched too; a pending quit stops the pump and stays set.
void MessageWindow::pump_waiting() {
  Message message;
  while (get_message(message, false)) proc_(*this, message);
}

}  // namespace vt
