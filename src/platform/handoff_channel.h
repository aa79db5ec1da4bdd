// The hand-off channel between two launches of the program: the running application listens on
// a Unix-domain socket in its local folder; a later launch connects, sends one frame with its
// command line and reads the one reply. Only processes of the same user are served.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "base/error.h"
#include "platform/window.h"

namespace vt {

// The two numbers both ends agree on: the tag that marks a hand-off frame as this program's,
// and the reply of a receiver that took it (never 0).
inline constexpr std::uintptr_t kHandoffTag = 0x56495354414E4548;  // "VISTANEH"
inline constexpr std::intptr_t kHandoffReply = 0x4F4B;             // "OK"
// The most bytes one frame may carry.
inline constexpr std::uint32_t kHandoffMaxBytes = 64 * 1024;
// How long a connected peer may take to deliver its frame.
inline constexpr std::chrono::milliseconds kHandoffReadTimeout{1000};

// Frame: the tag (8 bytes), the length (4 bytes), the bytes; reply: 8 bytes. All little-endian.

class HandoffServer {
 public:
  // Gives the reply to write back for one frame of the same user.
  using Deliver = std::function<std::intptr_t(const CopyData&)>;

  // Binds the socket (an old one left at the path is replaced: the caller holds the single
  // instance lock), makes it readable and writable by its owner only and starts the acceptor
  // thread. Paths longer than a socket address holds are bound through their folder.
  static Result<std::unique_ptr<HandoffServer>> start(const std::filesystem::path& socket_path,
                                                      Deliver deliver);

  HandoffServer(const HandoffServer&) = delete;
  HandoffServer& operator=(const HandoffServer&) = delete;
  // Stops accepting, waits for the acceptor and removes the socket.
  ~HandoffServer();

  const std::filesystem::path& path() const { return path_; }

 private:
  HandoffServer(std::filesystem::path path, int fd, Deliver deliver);
  void accept_loop();
  void serve(int connection);

  std::filesystem::path path_;
  int fd_;
  Deliver deliver_;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
};

// Sends one frame and gives the reply; none at once when no socket is there or nobody listens,
// and none when the reply does not come within the time-out.
std::optional<std::intptr_t> send_handoff(const std::filesystem::path& socket_path,
                                          std::uintptr_t tag, std::span<const std::uint8_t> bytes,
                                          std::chrono::milliseconds timeout);

}  // namespace vt
