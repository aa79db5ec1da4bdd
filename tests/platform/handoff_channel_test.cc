/*
 * Runs a HandoffServer and send_handoff against each other over a Unix socket in a temporary
 * folder. A sent frame reaches the Received object through its callback, and the callback's return
 * value travels back as the sender's reply; no value at all means that nobody answered. Each test
 * starts its own server, and resets it before removing the folder. The cases cover size limits,
 * stale sockets, long paths, silent peers and other users.
 */
#include "platform/handoff_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vt {
namespace {

using namespace std::chrono_literals;

// The process id keeps runs at the same time apart. Each call also empties the folder, so call it
// once per test unless the content may go.
std::filesystem::path temp_folder(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("vt-handoff-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Must outlive the server, because the callback keeps a pointer to it; the tests declare it first,
// so it is destroyed last. The mutex is needed since the callback runs while the test's thread
// waits inside send_handoff.
struct Received {
  std::mutex mutex;
  std::vector<CopyData> frames;
  HandoffServer::Deliver deliver() {
    return [this](const CopyData& data) {
      std::lock_guard lock(mutex);
      frames.push_back(data);
      // A frame with another tag is still stored, but answered with 0.
      return data.tag == kHandoffTag ? kHandoffReply : 0;
    };
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return frames.size();
  }
};

TEST(HandoffChannel, OneFrameThereAndTheReplyBack) {
  const auto dir = temp_folder("roundtrip");
  Received got;
  auto server = HandoffServer::start(dir / "VistaneTray", got.deliver());
  ASSERT_TRUE(server.has_value()) << server.error().full();
  struct stat st {};
  ASSERT_EQ(::stat((dir / "VistaneTray").c_str(), &st), 0);
  // The mask leaves only the permission bits: the socket may be read and written by its owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The explicit length keeps the final NUL: six characters and the NUL make 7 bytes, which must
  // arrive unchanged.
  const auto text = bytes_of(std::string("--next\0", 7));
  EXPECT_EQ(send_handoff(dir / "VistaneTray", kHandoffTag, text, 3s), kHandoffReply);
  // An answer of 0 is still an answer, not the nullopt of a failed send.
  EXPECT_EQ(send_handoff(dir / "VistaneTray", 1234, text, 3s), 0);
  ASSERT_EQ(got.count(), 2u);
  EXPECT_EQ(got.frames[0].tag, kHandoffTag);
  EXPECT_EQ(got.frames[0].bytes, text);
  // The most a frame may carry still goes through; one byte more is not sent.
  const std::vector<std::uint8_t> big(kHandoffMaxBytes, 'x');
  EXPECT_EQ(send_handoff(dir / "VistaneTray", kHandoffTag, big, 3s), kHandoffReply);
  const std::vector<std::uint8_t> too_big(kHandoffMaxBytes + 1, 'x');
  EXPECT_EQ(send_handoff(dir / "VistaneTray", kHandoffTag, too_big, 3s), std::nullopt);
  server->reset();
  // Ending the server also removes its socket file.
  EXPECT_FALSE(std::filesystem::exists(dir / "VistaneTray"));
  std::filesystem::remove_all(dir);
}

TEST(HandoffChannel, NoSocketOrNobodyListeningIsNoAnswerAtOnce) {
  const auto dir = temp_folder("absent");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(send_handoff(dir / "missing", kHandoffTag, bytes_of("x"), 3s), std::nullopt);
  // A socket file left behind by a process that ended: refused.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = (dir / "stale").string();
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // Binding creates the file, and closing the descriptor without listening leaves it there with
  // nobody behind it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
  EXPECT_EQ(send_handoff(dir / "stale", kHandoffTag, bytes_of("x"), 3s), std::nullopt);
  // Both sends were allowed 3 s, so staying under 500 ms shows that they failed at once instead of
  // waiting out their limits.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  // A new server replaces the stale socket.
  Received got;
  auto server = HandoffServer::start(dir / "stale", got.deliver());
  ASSERT_TRUE(server.has_value()) << server.error().full();
  EXPECT_EQ(send_handoff(dir / "stale", kHandoffTag, bytes_of("x"), 3s), kHandoffReply);
  server->reset();
  std::filesystem::remove_all(dir);
}

TEST(HandoffChannel, APathLongerThanASocketAddressStillWorks) {
  auto dir = temp_folder("long");
  // Four names of 40 characters with their separators add 164 characters, more than the 108 bytes
  // that Linux gives sun_path.
  for (int i = 0; i < 4; ++i) dir /= std::string(40, static_cast<char>('a' + i));
  std::filesystem::create_directories(dir);
  const auto path = dir / "VistaneTray-dev-0123456789abcdef";
  ASSERT_GT(path.string().size(), sizeof(sockaddr_un::sun_path));
  Received got;
  auto server = HandoffServer::start(path, got.deliver());
  ASSERT_TRUE(server.has_value()) << server.error().full();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(send_handoff(path, kHandoffTag, bytes_of("--prev"), 3s), kHandoffReply);
  server->reset();
  // The loop moved dir down to the deepest folder, so the top one is found again by its name; the
  // call recreates it empty before it is removed.
  std::filesystem::remove_all(temp_folder("long"));
}

TEST(HandoffChannel, APeerThatSendsNothingDoesNotHoldTheChannel) {
  const auto dir = temp_folder("silent");
  Received got;
  auto server = HandoffServer::start(dir / "s", got.deliver());
  ASSERT_TRUE(server.has_value());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = (dir / "s").string();
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  // Half a header, then silence: the next sender is still answered after the read time-out.
  ASSERT_EQ(::send(fd, "abc", 3, 0), 3);
  // The limit has to be longer than the read time-out, since this sender may have to wait until
  // the silent peer is given up.
  EXPECT_EQ(send_handoff(dir / "s", kHandoffTag, bytes_of("x"), kHandoffReadTimeout + 2s),
            kHandoffReply);
  ::close(fd);
  // Only the complete frame was delivered; the three stray bytes never became one.
  EXPECT_EQ(got.count(), 1u);
  server->reset();
  std::filesystem::remove_all(dir);
}

TEST(HandoffChannel, AProcessOfAnotherUserIsNotServed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as nobody";
  const auto dir = temp_folder("nobody");
  Received got;
  auto server = HandoffServer::start(dir / "s", got.deliver());
  ASSERT_TRUE(server.has_value());
  // Opened wide so that only the peer check stands between the other user and the window.
  ::chmod(dir.c_str(), 0777);
  ::chmod((dir / "s").c_str(), 0777);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Exit code 2
    // means the switch failed, 1 that a reply came, 0 that none did. _exit keeps the child from
    // running the test program's own clean-up.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const auto reply = send_handoff(dir / "s", kHandoffTag, bytes_of("--quit"), 2s);
    ::_exit(reply.has_value() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got a reply";
  // The server and this count live in the parent, so a frame delivered without a reply would be
  // noticed as well.
  EXPECT_EQ(got.count(), 0u);
  server->reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vt
