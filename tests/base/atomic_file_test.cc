/*
 * Drives the atomic file writer against a real folder and compares the bytes, file types and modes
 * left on disk. The tests put something in the way first, at the target or at the temporary path
 * beside it, which is the target's name plus ".tmp". They then write, either in one call or
 * through open, write and commit, and check both the target and the things that must stay
 * untouched. Each test works in its own folder, emptied at the start.
 */
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../model/file_bytes.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "atomic_file" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void put(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  fs::path dir_;
};

// Uses lstat, so a symbolic link is reported as a link and not as what it points to. A missing
// path gives 0, which also fails the S_ISREG checks.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Whatever was planted at the temporary path, the write lands in the file alone: the other file
// is byte for byte what it was, and the file is a plain file holding the new bytes.
TEST_F(AtomicFileTest, PlantedThingsAtTheTemporaryPathAreNeverWrittenThrough) {
  const fs::path file = dir_ / "out.json";
  const fs::path temp = dir_ / "out.json.tmp";
  const fs::path victim = dir_ / "victim";
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  // Each entry catches a different way of reusing the temporary path. Writing through a link would
  // change its target, opening a fifo without a reader could block, and overwriting the 5000-byte
  // file without truncating would leave a tail after the 9 new bytes.
  const Case cases[] = {
      {"symbolic link", [&] { fs::create_symlink(victim, temp); }},
      {"dangling link", [&] { fs::create_symlink(dir_ / "nowhere", temp); }},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", temp); }},
      {"hard link", [&] { fs::create_hard_link(victim, temp); }},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0); }},
      {"left-over file", [&] { put(temp, std::string(5000, 'x')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a link removes the link itself, not its target. The victim is written before
    // planting because a hard link needs an existing file.
    fs::remove(file);
    fs::remove(temp);
    put(victim, "the user's other file");
    c.plant();
    ASSERT_TRUE(write_file_atomically(file, "new bytes"));
    EXPECT_EQ(testdata::file_bytes(victim), "the user's other file");
    EXPECT_TRUE(S_ISREG(mode_of(file)));
    EXPECT_EQ(testdata::file_bytes(file), "new bytes");
    // symlink_status does not follow links, so a dangling link left behind would still be noticed
    // here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  }
}

TEST_F(AtomicFileTest, LinkAtTheFileIsReplacedAndItsTargetKept) {
  const fs::path file = dir_ / "desktop.json";
  put(dir_ / "target", "kept");
  fs::create_symlink(dir_ / "target", file);
  ASSERT_TRUE(write_file_atomically(file, "{}"));
  EXPECT_TRUE(S_ISREG(mode_of(file)));
  EXPECT_EQ(testdata::file_bytes(file), "{}");
  EXPECT_EQ(testdata::file_bytes(dir_ / "target"), "kept");
}

TEST_F(AtomicFileTest, PrivateModeHoldsAlsoOverALeftOverTemporaryFile) {
  const fs::path file = dir_ / "deep" / "settings-url.txt";
  fs::create_directories(file.parent_path());
  // The suffix is added to a copy of the path, giving "settings-url.txt.tmp" and leaving the
  // target's path alone. This file gets mode 0666 before the write, so the test would fail if its
  // looser mode carried over.
  put(fs::path(file) += ".tmp", "stale");
  ::chmod((fs::path(file) += ".tmp").c_str(), 0666);
  ASSERT_TRUE(write_file_atomically(file, "http://127.0.0.1:1/", {.mode = 0600}));
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(mode_of(file) & 0777, 0600u);

  // A new file in a new folder.
  const fs::path fresh = dir_ / "new" / "folder" / "url.txt";
  ASSERT_TRUE(write_file_atomically(fresh, "x", {.mode = 0600}));
  EXPECT_EQ(mode_of(fresh) & 0777, 0600u);
}

TEST_F(AtomicFileTest, FailuresLeaveTheFileAndSayTheSystemsText) {
  const fs::path file = dir_ / "store.json";
  const fs::path temp = dir_ / "store.json.tmp";
  put(file, "old");
  // The round that keeps the temporary file comes last, so its leftover does not disturb the other
  // round; it is removed after the loop.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    auto out = AtomicFile::open(file, {.keep_failed_temp = keep});
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write("new"));
    // The callback refuses the commit, and its message must come back unchanged.
    auto s = out->commit([] { return Status(fail("not now")); });
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "not now");
    { auto gone = std::move(*out); }
    EXPECT_EQ(testdata::file_bytes(file), "old");
    // Checked only after the writer has been moved into the inner scope and destroyed, so the
    // result includes what its destructor does.
    EXPECT_EQ(fs::exists(temp), keep);
    if (keep) {
      EXPECT_EQ(testdata::file_bytes(temp), "new");
    }
  }
  fs::remove(temp);

  // A folder at the temporary path is not removed: the write fails.
  fs::create_directories(temp / "inside");
  // The folder at the temporary path is not empty, so its content shows whether anything was
  // deleted. The error must carry the system's text for EISDIR.
  auto s = write_file_atomically(file, "new");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), errno_text(EISDIR));
  EXPECT_TRUE(fs::exists(temp / "inside"));
  EXPECT_EQ(testdata::file_bytes(file), "old");
}

}  // namespace
}  // namespace vt
