#include "model/data_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../base/exit_race.h"
#include "file_bytes.h"
#include "model/settings_json.h"
#include "model/store_json.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1700000000;  // the fixed clock, in Unix seconds

void put(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(VT_TEST_OUTPUT_DIR) / "data_files" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    hooks_.clock = &clock_;
    hooks_.log = [this](std::string_view line) { log_.emplace_back(line); };
  }

  fs::path store_file() const { return dir_ / "store.json"; }
  fs::path bad_file(std::int64_t at = kNow) const {
    return dir_ / ("store.bad-" + std::to_string(at));
  }

  static Store sample_store() {
    Store s;
    Quote q;
    q.id = "mine-0123456789ab";
    q.text = "Keep *going*";
    s.quotes.push_back(q);
    s.favourites = {"q1"};
    s.cursor = 1;
    return s;
  }

  fs::path dir_;
  FixedClock clock_{kNow * 1000};
  DataFileHooks hooks_;
  std::vector<std::string> log_;
};

TEST_F(DataFilesTest, PathsOfTheTemporaryAndSetAsideFiles) {
  EXPECT_EQ(data_temp_path("/d/store.json"), fs::path("/d/store.json.tmp"));
  EXPECT_EQ(data_set_aside_path("/d/settings.json", 1700000000),
            fs::path("/d/settings.bad-1700000000"));
  EXPECT_EQ(data_set_aside_path("/d/store.json", 0), fs::path("/d/store.bad-0"));
}

// What a load does with each kind of content: the record, the log line, and the files left.
TEST_F(DataFilesTest, LoadTable) {
  const std::string valid = store_to_text(sample_store());
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string bytes;
    bool readable;       // the record in the file comes back
    std::string reason;  // the error text of a corrupt file; empty when not set aside
  };
  const std::vector<Case> cases = {
      {"empty", "", false, "EOF while parsing a value at line 1 column 0"},
      {"blanks", " \t\r\n  ", false, "EOF while parsing a value at line 2 column 2"},
      {"utf16", "\xFF\xFE{\0}\0", false, "invalid utf-8 sequence of 1 bytes from index 0"},
      {"cut sequence", "{\"quotes\": [], \"x\": \"\xE2\x82", false,
       "incomplete utf-8 byte sequence from index 21"},
      {"bad byte after bom", bom + "{\"x\": \"\xC0\xAF\"}", false,
       "invalid utf-8 sequence of 1 bytes from index 10"},
      {"trailing characters", "{}\n x", false, "trailing characters at line 2 column 2"},
      {"second value", "{} {}", false, "trailing characters at line 1 column 4"},
      {"not a store", "[1]", false,
       "invalid type: integer `1`, expected a sequence at line 1 column 2"},
      {"one bom", bom + valid, true, ""},
      {"two boms", bom + bom + valid, true, ""},
      {"crlf after", valid + "\r\n", true, ""},
      {"bom then blank", bom + " " + bom + "{}", false, "expected value at line 1 column 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    log_.clear();
    put(store_file(), c.bytes);
    const Store got = load_store_file(store_file(), hooks_);
    if (c.readable) {
      EXPECT_EQ(got, sample_store());
      EXPECT_TRUE(log_.empty());
      EXPECT_EQ(names_in(dir_), std::vector<std::string>{"store.json"});
      continue;
    }
    EXPECT_EQ(got, empty_store());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0], fmt::format("{} was corrupt ({}); moved to {}", store_file().string(),
                                   c.reason, bad_file().string()));
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"store.bad-1700000000"});
    EXPECT_EQ(testdata::file_bytes(bad_file()), c.bytes);
  }
}

TEST_F(DataFilesTest, MissingFileGivesTheDefaultsSilentlyAndWritesNothing) {
  EXPECT_EQ(load_store_file(dir_ / "none" / "store.json", hooks_), empty_store());
  EXPECT_EQ(load_settings_file(dir_ / "settings.json", hooks_), default_settings());
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(names_in(dir_).empty());

  // The first save makes the folder and the file.
  const fs::path nested = dir_ / "a" / "b" / "settings.json";
  Settings s;
  s.accent = "#000000";
  ASSERT_TRUE(save_settings_file(nested, s, hooks_));
  EXPECT_EQ(testdata::file_bytes(nested), settings_to_text(s));
  EXPECT_EQ(load_settings_file(nested, hooks_), s);
  EXPECT_EQ(names_in(nested.parent_path()), std::vector<std::string>{"settings.json"});
}

TEST_F(DataFilesTest, SecondLoadOfABrokenFileIsSilent) {
  put(store_file(), "{");
  EXPECT_EQ(load_store_file(store_file(), hooks_), empty_store());
  EXPECT_EQ(load_store_file(store_file(), hooks_), empty_store());
  EXPECT_EQ(log_.size(), 1u);
}

TEST_F(DataFilesTest, CorruptSettingsAreSetAsideUnderTheirOwnName) {
  const fs::path file = dir_ / "settings.json";
  put(file, R"({"accent": "#1", "accent": "#2"})");
  EXPECT_EQ(load_settings_file(file, hooks_), default_settings());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("(duplicate field `accent` at line 1 column "), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "settings.bad-1700000000"));
}

TEST_F(DataFilesTest, FolderInTheFilesPlaceCannotBeReadAndIsKeptBySaves) {
  fs::create_directories(store_file() / "inside");
  EXPECT_EQ(load_store_file(store_file(), hooks_), empty_store());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], store_file().string() + " cannot be read (" + errno_text(EISDIR) + ")");
  EXPECT_TRUE(fs::is_directory(store_file() / "inside"));

  // The save does not replace what the load could not read: it moves it aside first.
  clock_.advance_ms(5000);
  ASSERT_TRUE(save_store_file(store_file(), sample_store(), hooks_));
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[1],
            fmt::format("{} could not be read when it was loaded; moved to {} before saving",
                        store_file().string(), bad_file(kNow + 5).string()));
  EXPECT_TRUE(fs::is_directory(bad_file(kNow + 5) / "inside"));
  EXPECT_EQ(testdata::file_bytes(store_file()), store_to_text(sample_store()));

  // Only once: the next save replaces the file it wrote.
  ASSERT_TRUE(save_store_file(store_file(), empty_store(), hooks_));
  EXPECT_EQ(log_.size(), 2u);
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"store.bad-1700000005", "store.json"}));
}

// What cannot be a data file is not read at all: a device that never ends and a file beyond
// any real store would take all memory. It is unreadable, left in place and kept by the save.
TEST_F(DataFilesTest, DevicesAndHugeFilesAreUnreadableNotLoaded) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string why;
  };
  const Case cases[] = {
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "not a regular file"},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"over 64 MiB",
       [](const fs::path& p) {
         put(p, "{}");
         fs::resize_file(p, (std::uintmax_t{64} << 20) + 1);  // sparse: costs no disk
       },
       "larger than 67108864 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    log_.clear();
    c.make(store_file());
    const fs::file_status before = fs::symlink_status(store_file());
    EXPECT_EQ(load_store_file(store_file(), hooks_), empty_store());
    EXPECT_EQ(log_,
              std::vector<std::string>{store_file().string() + " cannot be read (" + c.why + ")"});
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"store.json"});
    EXPECT_EQ(fs::symlink_status(store_file()).type(), before.type());
    // The next save moves it aside whole before it writes.
    ASSERT_TRUE(save_store_file(store_file(), sample_store(), hooks_));
    EXPECT_EQ(fs::symlink_status(bad_file()).type(), before.type());
    EXPECT_EQ(load_store_file(store_file(), hooks_), sample_store());
  }
  EXPECT_EQ(fs::file_size(bad_file()), (std::uintmax_t{64} << 20) + 1);
  fs::remove_all(dir_);
}

// A link planted at the temporary path is removed, not written through.
TEST_F(DataFilesTest, LinkAtTheTemporaryPathLeavesItsTargetAlone) {
  const fs::path other = dir_ / "other.txt";
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    fs::remove(data_temp_path(store_file()));
    put(other, "someone else's text");
    if (hard) {
      fs::create_hard_link(other, data_temp_path(store_file()));
    } else {
      fs::create_symlink(other, data_temp_path(store_file()));
    }
    ASSERT_TRUE(save_store_file(store_file(), sample_store(), hooks_));
    EXPECT_EQ(testdata::file_bytes(other), "someone else's text");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(store_file())));
    EXPECT_EQ(testdata::file_bytes(store_file()), store_to_text(sample_store()));
    EXPECT_EQ(fs::hard_link_count(store_file()), 1u);
  }
}

TEST_F(DataFilesTest, PassingReadFailureDoesNotCostTheUsersStore) {
  // Root reads files whatever their mode, so the case runs in a child as another user.
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
  }
  const pid_t child = as_root ? ::fork() : 0;
  ASSERT_GE(child, 0);
  if (child > 0) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "see the child's output";
    return;
  }
  if (as_root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);

  const std::string users = store_to_text(sample_store());
  put(store_file(), users);
  fs::permissions(store_file(), fs::perms::none);
  EXPECT_EQ(load_store_file(store_file(), hooks_), empty_store());
  EXPECT_EQ(log_, std::vector<std::string>{store_file().string() + " cannot be read (" +
                                           errno_text(EACCES) + ")"});
  EXPECT_EQ(testdata::file_bytes(store_file()), "");  // still unreadable, still there
  // The failure passes; the user saves something from the defaults.
  fs::permissions(store_file(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(save_store_file(store_file(), empty_store(), hooks_));
  EXPECT_EQ(testdata::file_bytes(bad_file()), users);
  EXPECT_EQ(testdata::file_bytes(store_file()), store_to_text(empty_store()));
  if (as_root) ::_exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(DataFilesTest, FailedSetAsideIsLoggedAsSuchAndTheFileIsKept) {
  const std::string broken = "{\"quotes\": [";
  put(store_file(), broken);
  // A non-empty folder of the set-aside name makes the rename fail.
  fs::create_directories(bad_file() / "x");
  EXPECT_EQ(load_store_file(store_file(), hooks_), empty_store());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], fmt::format("{} was corrupt (EOF while parsing a list at line 1 column 12); "
                                 "could not be moved to {} ({})",
                                 store_file().string(), bad_file().string(), errno_text(EISDIR)));
  EXPECT_EQ(testdata::file_bytes(store_file()), broken);

  // Found broken again at the next load, and a save in the meantime never replaces it.
  EXPECT_EQ(load_store_file(store_file(), hooks_), empty_store());
  EXPECT_EQ(log_.size(), 2u);
  auto saved = save_store_file(store_file(), sample_store(), hooks_);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().message().find("could not be moved aside"), std::string::npos);
  EXPECT_EQ(testdata::file_bytes(store_file()), broken);
  EXPECT_EQ(testdata::file_bytes(data_temp_path(store_file())), store_to_text(sample_store()));

  // A second later the name is free, and the save goes through, saying why the file went.
  clock_.advance_ms(1000);
  ASSERT_TRUE(save_store_file(store_file(), sample_store(), hooks_));
  EXPECT_EQ(testdata::file_bytes(bad_file(kNow + 1)), broken);
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_EQ(log_[2], fmt::format("{} was corrupt when it was loaded; moved to {} before saving",
                                 store_file().string(), bad_file(kNow + 1).string()));
  EXPECT_EQ(load_store_file(store_file(), hooks_), sample_store());
}

TEST_F(DataFilesTest, FailedSavesLeaveTheDataFileAlone) {
  // The rename fails: a folder stands in the file's place (no load saw it).
  fs::create_directories(store_file() / "x");
  auto s = save_store_file(store_file(), sample_store(), hooks_);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), errno_text(EISDIR));
  EXPECT_EQ(testdata::file_bytes(data_temp_path(store_file())), store_to_text(sample_store()));
  EXPECT_TRUE(fs::is_directory(store_file() / "x"));

  // The folder cannot be made: a file is in its way.
  put(dir_ / "file", "x");
  EXPECT_FALSE(save_store_file(dir_ / "file" / "store.json", sample_store(), hooks_));
  EXPECT_TRUE(log_.empty());
}

TEST_F(DataFilesTest, LeftOverTemporaryFileIsEmptiedAndReused) {
  put(data_temp_path(store_file()), std::string(100000, 'x'));
  ASSERT_TRUE(save_store_file(store_file(), sample_store(), hooks_));
  EXPECT_EQ(testdata::file_bytes(store_file()), store_to_text(sample_store()));
  EXPECT_FALSE(fs::exists(data_temp_path(store_file())));
}

TEST_F(DataFilesTest, ConcurrentSavesOfOnePathNeverMixTheirTexts) {
  std::vector<std::string> texts;
  std::vector<Store> stores;
  for (int t = 0; t < 6; ++t) {
    Store s = sample_store();
    s.favourites.assign(2000 + 500 * t, "id-" + std::to_string(t));
    texts.push_back(store_to_text(s));
    stores.push_back(std::move(s));
  }
  // Another process saving the same file at the same time (forked before the threads start,
  // so that it inherits no lock that one of them holds).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DataFileHooks quiet;
    quiet.log = [](std::string_view) {};
    int bad = 0;
    for (int i = 0; i < 30; ++i) bad += save_store_file(store_file(), stores[i % 6], quiet) ? 0 : 1;
    ::_exit(bad);
  }
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        if (!save_store_file(store_file(), stores[t], hooks_)) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_NE(std::find(texts.begin(), texts.end(), testdata::file_bytes(store_file())), texts.end());
}

// The worker may still be saving while the process exits and its statics are destroyed.
TEST_F(DataFilesTest, SaveRunningWhileTheProcessExits) {
  const auto save = [file = store_file()] {
    DataFileHooks quiet;
    quiet.log = [](std::string_view) {};
    (void)save_store_file(file, sample_store(), quiet);
  };
  for (int round = 0; round < 5; ++round) {
    EXPECT_TRUE(testdata::child_exits_cleanly_while_running(save, 2 + round)) << "round " << round;
  }
}

// A saving process killed at any moment leaves "store.json" whole: the old text or the new.
TEST_F(DataFilesTest, KilledSaveLeavesTheOldOrTheNewText) {
  std::array<Store, 2> stores{sample_store(), sample_store()};
  stores[0].favourites.assign(60000, "old-favourite");
  stores[1].hidden.assign(60000, "new-hidden-quote");
  const std::array<std::string, 2> texts{store_to_text(stores[0]), store_to_text(stores[1])};
  ASSERT_TRUE(save_store_file(store_file(), stores[0], hooks_));

  // The spread of kill times covers a whole save, measured here once.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(save_store_file(store_file(), stores[0], hooks_));
  const auto save_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  std::mt19937 rng(12345);
  std::uniform_int_distribution<long> delay(0, std::max<long>(2 * save_us, 200));
  int changed = 0;
  int torn = 0;  // killed between making the temporary file and the rename
  for (int round = 0; round < 200; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DataFileHooks quiet;
      quiet.log = [](std::string_view) {};
      (void)save_store_file(store_file(), stores[1], quiet);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string now = testdata::file_bytes(store_file());
    ASSERT_TRUE(now == texts[0] || now == texts[1])
        << "round " << round << ", " << now.size() << " bytes";
    if (fs::exists(data_temp_path(store_file()))) ++torn;
    // Back to the old text when the child got through.
    if (now == texts[1]) {
      ++changed;
      ASSERT_TRUE(save_store_file(store_file(), stores[0], hooks_));
    }
  }
  // Some children were killed before their rename and some after it.
  RecordProperty("rounds_with_new_text", changed);
  RecordProperty("rounds_killed_mid_save", torn);
  EXPECT_GT(changed, 0);
  EXPECT_GT(torn, 0);
}

TEST(MergeRotationState, KeepsWhatOthersChangedAndTakesTheRotation) {
  auto quote = [](const char* id) {
    Quote q;
    q.id = id;
    return q;
  };
  auto item = [](const char* quote_id, std::int64_t at) {
    HistoryItem h;
    h.quote = quote_id;
    h.at = at;
    return h;
  };
  Store shared;
  shared.quotes.push_back(quote("mine-1"));
  shared.history.push_back(item("old", 1));
  Store worker = shared;  // the worker's copy, taken before it rendered

  // Meanwhile the settings page adds a quote and a hidden id to the shared store.
  shared.quotes.push_back(quote("mine-2"));
  shared.hidden.push_back("q9");
  shared.resolutions_turned["week"] = "2024-01-07";
  // The worker applies: a new item at the front, cursor back to 0, no longer paused.
  worker.history.insert(worker.history.begin(), item("new", 42));
  worker.cursor = 0;
  worker.paused = false;
  worker.originals["m1"] = "/orig/m1.png";
  worker.original_paths["m1"] = "/wall/m1.png";
  worker.original_position = 4;
  worker.last_photo_at = 42;
  shared.cursor = 3;
  shared.paused = true;

  Store expected = shared;
  merge_rotation_state(shared, worker);
  expected.history = worker.history;
  expected.cursor = 0;
  expected.paused = false;
  expected.originals = worker.originals;
  expected.original_paths = worker.original_paths;
  expected.original_position = 4;
  expected.last_photo_at = 42;
  EXPECT_EQ(shared, expected);
  ASSERT_EQ(shared.quotes.size(), 2u);
  EXPECT_EQ(shared.quotes[1].id, "mine-2");
}

}  // namespace
}  // namespace vt
