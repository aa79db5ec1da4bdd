// A temporary data folder for the running-application tests, and a shared state on it.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "model/data_files.h"
#include "model/folders.h"
#include "../model/file_bytes.h"

namespace vt::testdata {

// Points the data folder at a fresh temporary folder for the life of the test.
class TempDataDir {
 public:
  TempDataDir() {
    // The running test's name goes into the folder name, and googletest gives null here outside a
    // test, so an object of this class has to be made inside a test or its fixture.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("vt-app-" + std::to_string(::getpid()) + "-" + info->name());
    // Clears what an aborted run with the same process id and test name left behind, so the folder
    // starts empty.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("VISTANE_DATA_DIR", dir_.c_str(), 1);
    ::unsetenv("VT_DATA_DIR");
  }
  ~TempDataDir() {
    ::unsetenv("VISTANE_DATA_DIR");
    std::filesystem::remove_all(dir_);
  }
  const std::filesystem::path& dir() const { return dir_; }
  // Reads the file afresh at each call, so it shows what has been logged up to that moment.
  std::string log() const { return file_bytes(local_dir() / "app.log"); }

 private:
  std::filesystem::path dir_;
};

// `at` is in seconds; the clocks and the last change count milliseconds.
inline HistoryItem history_item(std::string quote, std::int64_t at = 0) {
  HistoryItem item;
  item.quote = std::move(quote);
  item.at = at;
  return item;
}

inline Quote own_quote(std::string id, std::string text = "") {
  Quote q;
  q.id = std::move(id);
  q.text = std::move(text);
  return q;
}

// The sender is taken by value: a caller that still needs its own, as the handoff tests do, passes
// a copy.
inline std::shared_ptr<AppState> make_state(WorkerSender sender, Store store = {},
                                            Settings settings = {}) {
  return std::make_shared<AppState>(load_font_database("/nonexistent"), std::move(settings),
                                    std::move(store), std::move(sender), CivilDate(), 0);
}

}  // namespace vt::testdata
