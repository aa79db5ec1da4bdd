/*
 * A queue between threads: senders and the one receiver share a state object, and its mutex guards
 * the queue, the sender count and the receiver flag. Each connected sender counts itself in and
 * out. When the count reaches 0 the receiver still gets what is queued, and only then none.
 */
#include "app/worker_channel.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace vt {

int merge_priority(WorkerCommand command) {
  // There is no default label, so compilers that check switches over enums can point out a command
  // added later.
  switch (command) {
    case WorkerCommand::Refresh:
      return 1;
    case WorkerCommand::Restore:
      return 3;
    case WorkerCommand::Quit:
      return 4;
    case WorkerCommand::Next:
    case WorkerCommand::Prev:
    case WorkerCommand::Apply:
      break;
  }
  return 2;
}

struct WorkerChannelState {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<WorkerCommand> queue;
  int senders = 0;
  bool receiver_alive = true;
};

WorkerSender::WorkerSender(std::shared_ptr<WorkerChannelState> state) : state_(std::move(state)) {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

WorkerSender::WorkerSender(const WorkerSender& other) : state_(other.state_) {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

WorkerSender& WorkerSender::operator=(const WorkerSender& other) {
  // The temporary counts itself in, and the move assignment then releases the old channel and
  // takes over that count.
  if (this != &other) *this = WorkerSender(other);
  return *this;
}

WorkerSender& WorkerSender::operator=(WorkerSender&& other) noexcept {
  if (this != &other) {
    release();
    // The count moves along with the pointer; the source is left null and will not count itself
    // out.
    state_ = std::move(other.state_);
  }
  return *this;
}

WorkerSender::~WorkerSender() { release(); }

void WorkerSender::release() {
  if (!state_) return;
  bool last = false;
  {
    std::lock_guard lock(state_->mutex);
    last = --state_->senders == 0;
  }
  // Wakes a receiver blocked in recv so that it sees the end. state_ is reset only afterwards, as
  // it keeps the condition variable alive.
  if (last) state_->arrived.notify_all();
  state_.reset();
}

bool WorkerSender::send(WorkerCommand command) const {
  if (!state_) return false;
  {
    std::lock_guard lock(state_->mutex);
    // Checked under the same lock as the push, so nothing is queued after the receiver has cleared
    // the queue.
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(command);
  }
  state_->arrived.notify_one();
  return true;
}

WorkerReceiver::WorkerReceiver(std::shared_ptr<WorkerChannelState> state)
    : state_(std::move(state)) {}

WorkerReceiver::~WorkerReceiver() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->receiver_alive = false;
  // Commands still waiting are lost, although send returned true for them.
  state_->queue.clear();
}

namespace {

// The caller must hold the mutex.
std::optional<WorkerCommand> take_front(WorkerChannelState& s) {
  if (s.queue.empty()) return std::nullopt;
  const WorkerCommand command = s.queue.front();
  s.queue.pop_front();
  return command;
}

}  // namespace

std::optional<WorkerCommand> WorkerReceiver::recv() {
  std::unique_lock lock(state_->mutex);
  state_->arrived.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
  return take_front(*state_);
}

std::optional<WorkerCommand> WorkerReceiver::recv_until(TimePoint deadline) {
  std::unique_lock lock(state_->mutex);
  state_->arrived.wait_until(lock, deadline,
                             [&] { return !state_->queue.empty() || state_->senders == 0; });
  // The result of the wait is not needed: an empty queue means timeout or end. A command already
  // queued is returned even when the deadline has passed.
  return take_front(*state_);
}

std::optional<WorkerCommand> WorkerReceiver::try_recv() {
  std::lock_guard lock(state_->mutex);
  return take_front(*state_);
}

std::pair<WorkerSender, WorkerReceiver> make_worker_channel() {
  auto state = std::make_shared<WorkerChannelState>();
  // The sender counts itself here, so the first recv waits instead of taking a count of 0 for the
  // end.
  return {WorkerSender(state), WorkerReceiver(state)};
}

}  // namespace vt
