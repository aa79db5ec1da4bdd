/*
 * Checks how log lines reach a file: their form, the turnover to "app.log.1" above the size limit,
 * behaviour on failure, and writes from several threads. Each test works in its own folder under a
 * clock fixed at one local time, so the expected text can be compared byte for byte. Tests pass an
 * explicit path to append_log_to, except one that lets append_log find the folder through the
 * environment. Results are read back from the files on disk.
 */
#include "model/app_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "file_bytes.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

class AppLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "app_log" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run left but does not recreate the folder: a test that places files
    // there first must create it, while the others rely on the append to do so.
    fs::remove_all(dir_);
  }
  fs::path dir_;
  FixedClock clock_ = FixedClock::at_local(2024, 3, 5, 7, 8, 9);
};

TEST_F(AppLogTest, LineFormAndFolderCreation) {
  const fs::path file = dir_ / "deep" / "local" / "app.log";
  append_log_to(file, "hello", clock_);
  // An empty message still leaves the space after the time, and a newline inside a message is
  // written unchanged.
  append_log_to(file, "", clock_);
  append_log_to(file, "two\nlines", clock_);
  EXPECT_EQ(testdata::file_bytes(file),
            "2024-03-05 07:08:09 hello\n"
            "2024-03-05 07:08:09 \n"
            "2024-03-05 07:08:09 two\nlines\n");
}

TEST_F(AppLogTest, SizeLimitBoundary) {
  fs::create_directories(dir_);
  const fs::path file = dir_ / "app.log";
  const fs::path older = dir_ / "app.log.1";
  const std::string line = "2024-03-05 07:08:09 next\n";

  // Exactly the limit: kept, and the line is appended.
  std::ofstream(file, std::ios::binary) << std::string(1'000'000, 'x');
  append_log_to(file, "next", clock_);
  // The limit applies to the size before the append: 1,000,000 bytes plus the 25 of this line end
  // at 1,000,025 without a move.
  EXPECT_EQ(fs::file_size(file), 1'000'000u + line.size());
  EXPECT_FALSE(fs::exists(older));

  // One byte over: moved aside, replacing an older file, and the line starts a new log.
  std::ofstream(older, std::ios::binary) << "old";
  std::ofstream(file, std::ios::binary) << std::string(1'000'001, 'y');
  append_log_to(file, "next", clock_);
  EXPECT_EQ(testdata::file_bytes(file), line);
  EXPECT_EQ(fs::file_size(older), 1'000'001u);
}

// "app.log.1" is only ever replaced by the move itself: a move that fails keeps it, and a reader
// never finds it missing while the log turns over.
TEST_F(AppLogTest, TurningOverNeverLosesTheOlderLog) {
  fs::create_directories(dir_);
  const fs::path file = dir_ / "app.log";
  const fs::path older = dir_ / "app.log.1";
  const auto oversize = [&] {
    // The temporary stream closes at the end of this statement, so the one byte is on file before
    // resize_file extends it past the limit.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "z";
    fs::resize_file(file, kLogLimitBytes + 1);
  };

  // A folder holding a file stands at "app.log.1": the move fails, both stay, the log grows.
  fs::create_directories(older);
  std::ofstream(older / "kept") << "kept";
  oversize();
  append_log_to(file, "next", clock_);
  EXPECT_EQ(testdata::file_bytes(older / "kept"), "kept");
  EXPECT_EQ(fs::file_size(file),
            kLogLimitBytes + 1 + std::string("2024-03-05 07:08:09 next\n").size());
  fs::remove_all(older);

  // The older file must exist before the reader starts, or its absence would be counted as a loss.
  std::ofstream(older, std::ios::binary) << "old";
  std::atomic<bool> done{false};
  std::atomic<int> missing{0};
  std::thread reader([&] {
    while (!done) {
      if (::access(older.c_str(), F_OK) != 0) ++missing;
    }
  });
  for (int i = 0; i < 300; ++i) {
    oversize();
    append_log_to(file, "next", clock_);
  }
  done = true;
  reader.join();
  EXPECT_EQ(missing.load(), 0);
  EXPECT_EQ(fs::file_size(older), kLogLimitBytes + 1);
}

TEST_F(AppLogTest, FailuresAreIgnored) {
  // A file where the folder should be: nothing is written and nothing fails.
  fs::create_directories(dir_);
  std::ofstream(dir_ / "local") << "in the way";
  append_log_to(dir_ / "local" / "app.log", "lost", clock_);
  EXPECT_EQ(testdata::file_bytes(dir_ / "local"), "in the way");
}

TEST_F(AppLogTest, WritesIntoTheLocalFolder) {
  const char* old = std::getenv("VT_DATA_DIR");
  // Copied because setenv may invalidate the pointer from getenv; afterwards "old" serves only to
  // tell unset from empty.
  const std::string saved = old ? old : "";
  ::setenv("VT_DATA_DIR", dir_.c_str(), 1);
  ::unsetenv("VISTANE_DATA_DIR");
  append_log("via the folder rules", clock_);
  if (old) {
    ::setenv("VT_DATA_DIR", saved.c_str(), 1);
  } else {
    ::unsetenv("VT_DATA_DIR");
  }
  EXPECT_EQ(testdata::file_bytes(dir_ / "local" / "app.log"),
            "2024-03-05 07:08:09 via the folder rules\n");
}

TEST_F(AppLogTest, LinesFromThreadsStayWhole) {
  const fs::path file = dir_ / "app.log";
  // 1,600 lines of 330 bytes make 528,000, below the limit, so no turnover removes lines from the
  // count. The check below also reads the thread number as a single digit, so at most ten threads
  // fit.
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string message = "thread " + std::to_string(t) + " " + std::string(300, 'a' + t);
      for (int i = 0; i < kLines; ++i) append_log_to(file, message, clock_);
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream in(testdata::file_bytes(file));
  const std::string prefix = "2024-03-05 07:08:09 thread ";
  int count = 0;
  for (std::string l; std::getline(in, l); ++count) {
    // After the prefix come one digit, one space and 300 letters, hence 302. Torn or mixed lines
    // break this length or the letter check, and stopping here keeps the indexing below in range.
    ASSERT_EQ(l.size(), prefix.size() + 302) << l.substr(0, 60);
    ASSERT_EQ(l.substr(0, prefix.size()), prefix);
    const int t = l[prefix.size()] - '0';
    EXPECT_EQ(l.substr(prefix.size() + 1), " " + std::string(300, 'a' + t));
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace vt
