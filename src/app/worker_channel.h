// The worker's commands and the channel they travel in: unbounded, first in first out, any
// number of senders, one receiver, and an end that the receiver sees once every sender is gone.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace vt {

enum class WorkerCommand : std::uint8_t {
  Next = 0,     // apply, a new history item
  Prev = 1,     // apply, the item before
  Refresh = 2,  // apply the same item again; nothing while paused
  Apply = 3,    // apply the same item, also while paused
  Restore = 4,  // the user's own wallpapers back
  Quit = 5,     // end the worker
};

// A later command replaces a kept one when its priority is at least the kept one's.
int merge_priority(WorkerCommand command);

struct WorkerChannelState;

class WorkerSender {
 public:
  // A sender of no channel: every send fails.
  WorkerSender() = default;
  explicit WorkerSender(std::shared_ptr<WorkerChannelState> state);
  WorkerSender(const WorkerSender& other);
  WorkerSender& operator=(const WorkerSender& other);
  WorkerSender(WorkerSender&& other) noexcept = default;
  WorkerSender& operator=(WorkerSender&& other) noexcept;
  ~WorkerSender();

  // False when the receiver is gone (the command is dropped).
  bool send(WorkerCommand command) const;

 private:
  void release();
  std::shared_ptr<WorkerChannelState> state_;
};

// What the worker receives from; a fake stands in for the channel in tests that need their own
// sense of time. Every receive gives none once the channel has ended; recv_until and try_recv
// also give none when nothing came in time.
class WorkerInbox {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~WorkerInbox() = default;
  // Waits without a limit.
  virtual std::optional<WorkerCommand> recv() = 0;
  virtual std::optional<WorkerCommand> recv_until(TimePoint deadline) = 0;
  virtual std::optional<WorkerCommand> try_recv() = 0;
  virtual TimePoint now() const { return std::chrono::steady_clock::now(); }
};

class WorkerReceiver final : public WorkerInbox {
 public:
  explicit WorkerReceiver(std::shared_ptr<WorkerChannelState> state);
  WorkerReceiver(WorkerReceiver&&) noexcept = default;
  WorkerReceiver& operator=(WorkerReceiver&&) noexcept = default;
  // Later sends fail.
  ~WorkerReceiver() override;

  std::optional<WorkerCommand> recv() override;
  std::optional<WorkerCommand> recv_until(TimePoint deadline) override;
  std::optional<WorkerCommand> try_recv() override;

 private:
  std::shared_ptr<WorkerChannelState> state_;
};

std::pair<WorkerSender, WorkerReceiver> make_worker_channel();

}  // namespace vt
