/*
 * Carries one tagged frame from a later launch to the running one over a Unix-domain socket, and
 * one number back. The server binds, restricts and listens on the socket, then a single acceptor
 * thread serves connections one after another, calling the deliver callback on that thread. The
 * client side is one blocking function that connects, writes the frame and waits for the reply.
 * Both sides share the address, time-out and byte-order helpers, so the frame layout is kept in
 * one place.
 */
#include "platform/handoff_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace vt {
namespace {

// A socket address for a path. A path too long for sun_path is reached through a descriptor of
// its folder ("/proc/self/fd/N/name"), which stays open as long as the address is in use.
class SocketAddress {
 public:
  explicit SocketAddress(const std::filesystem::path& path) {
    std::string text = path.string();
    // The comparison is >= because the closing zero needs a byte as well: with the 108 bytes Linux
    // gives sun_path, a path of 107 characters fits and one of 108 goes through the folder.
    if (text.size() >= sizeof(addr_.sun_path)) {
      const auto folder = path.parent_path();
      // A bare file name has an empty parent path, which stands for the current folder.
      folder_fd_ = ::open(folder.empty() ? "." : folder.c_str(),
                          O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder_fd_ < 0) {
        error_ = fmt::format("open {}: {}", folder.string(), errno_text(errno));
        return;
      }
      text = fmt::format("/proc/self/fd/{}/{}", folder_fd_, path.filename().string());
      if (text.size() >= sizeof(addr_.sun_path)) {
        error_ = fmt::format("socket name too long: {}", path.filename().string());
        return;
      }
    }
    addr_.sun_family = AF_UNIX;
    std::memcpy(addr_.sun_path, text.data(), text.size());
    addr_.sun_path[text.size()] = '\0';
    ok_ = true;
  }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;
  ~SocketAddress() {
    if (folder_fd_ >= 0) ::close(folder_fd_);
  }

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t size() const { return sizeof(addr_); }

 private:
  sockaddr_un addr_{};
  int folder_fd_ = -1;
  bool ok_ = false;
  std::string error_;
};

void set_timeouts(int fd, std::chrono::milliseconds timeout) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  timeval tv{};
  // Splits the time into whole seconds and the rest: 1500 ms becomes tv_sec 1 and tv_usec 500000.
  tv.tv_sec = static_cast<time_t>(us / 1'000'000);
  tv.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// Reads or writes the whole buffer; false on an error, a time-out or the peer's end.
bool read_all(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 means that the peer closed its end before the buffer was full; a time-out arrives as -1.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which ends the
    // process by default; with it, send just fails.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

template <class T>
void put_le(std::uint8_t* out, T value) {
  // Lowest byte first on any host: the 32-bit value 0x0102 is written as 02 01 00 00.
  auto v = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <class T>
T get_le(const std::uint8_t* in) {
  std::uint64_t v = 0;
  // Widened before the shift, since a byte promotes only to int and could not be shifted by up to
  // 56 bits.
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t{in[i]} << (8 * i);
  return static_cast<T>(v);
}

constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kReplyBytes = 8;

}  // namespace

Result<std::unique_ptr<HandoffServer>> HandoffServer::start(const std::filesystem::path& path,
                                                            Deliver deliver) {
  SocketAddress address(path);
  if (!address.ok()) return fail(address.error());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return failf("socket: {}", errno_text(errno));
  std::error_code ec;
  // bind refuses a path that already exists, even when nobody listens on it. A failed removal is
  // not reported here, because bind then fails and gives the reason.
  std::filesystem::remove(path, ec);
  if (::bind(fd, address.get(), address.size()) != 0) {
    // Saved first, as close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return failf("bind {}: {}", path.string(), errno_text(err));
  }
  // Owner only, before anybody can connect; the peer's uid is checked as well.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
    const int err = errno;
    ::close(fd);
    std::filesystem::remove(path, ec);
    return failf("listen {}: {}", path.string(), errno_text(err));
  }
  return std::unique_ptr<HandoffServer>(new HandoffServer(path, fd, std::move(deliver)));
}

HandoffServer::HandoffServer(std::filesystem::path path, int fd, Deliver deliver)
    : path_(std::move(path)), fd_(fd), deliver_(std::move(deliver)) {
  // Started in the body, when all members are initialised, because the loop uses fd_, stopping_
  // and deliver_ at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HandoffServer::~HandoffServer() {
  // The order matters: the flag ends the loop, shutdown wakes a blocked accept, and the descriptor
  // is closed only after the join, so the acceptor can never use a number that has been reused. A
  // callback still running delays the join.
  stopping_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  ::close(fd_);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

void HandoffServer::accept_loop() {
  while (!stopping_) {
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
        // With no descriptor free, accept fails at once while the connection stays queued; the 50
        // ms pause keeps the loop from spinning.
        if (errno == EMFILE || errno == ENFILE) ::poll(nullptr, 0, 50);
        continue;
      }
      return;  // shut down
    }
    serve(connection);
    ::close(connection);
  }
}

void HandoffServer::serve(int connection) {
  ucred peer{};
  socklen_t peer_size = sizeof(peer);
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
      peer.uid != ::geteuid()) {
    return;  // another user's process: no frame is read, no reply written
  }
  // Set before the first read, because a silent peer would otherwise hold the only acceptor thread
  // and every later launch with it.
  set_timeouts(connection, kHandoffReadTimeout);
  std::array<std::uint8_t, kHeaderBytes> header{};
  if (!read_all(connection, header.data(), header.size())) return;
  CopyData data;
  // The tag is not compared here; it goes to the callback, which decides on the reply.
  data.tag = get_le<std::uint64_t>(header.data());
  const auto length = get_le<std::uint32_t>(header.data() + 8);
  // Checked before the buffer is allocated, so a peer cannot make the server reserve more than the
  // limit.
  if (length > kHandoffMaxBytes) return;
  data.bytes.emplace(length);
  if (!read_all(connection, data.bytes->data(), length)) return;
  std::array<std::uint8_t, kReplyBytes> reply{};
  // Passes through a signed 64-bit value so that a negative reply survives: -1 travels as eight FF
  // bytes and is read back as -1.
  put_le(reply.data(), static_cast<std::int64_t>(deliver_(data)));
  write_all(connection, reply.data(), reply.size());
}

// No result does not prove that the frame went undelivered: the receiver may have handled it and
// answered too late.
std::optional<std::intptr_t> send_handoff(const std::filesystem::path& socket_path,
                                          std::uintptr_t tag, std::span<const std::uint8_t> bytes,
                                          std::chrono::milliseconds timeout) {
  if (bytes.size() > kHandoffMaxBytes) return std::nullopt;
  SocketAddress address(socket_path);
  if (!address.ok()) return std::nullopt;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  set_timeouts(fd, timeout);
  std::optional<std::intptr_t> result;
  if (::connect(fd, address.get(), address.size()) == 0) {
    std::vector<std::uint8_t> frame(kHeaderBytes + bytes.size());
    put_le(frame.data(), static_cast<std::uint64_t>(tag));
    put_le(frame.data() + 8, static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), frame.begin() + kHeaderBytes);
    std::array<std::uint8_t, kReplyBytes> reply{};
    if (write_all(fd, frame.data(), frame.size()) &&
        read_all(fd, reply.data(), reply.size())) {
      result = static_cast<std::intptr_t>(get_le<std::int64_t>(reply.data()));
    }
  }
  ::close(fd);
  return result;
}

}  // namespace vt
