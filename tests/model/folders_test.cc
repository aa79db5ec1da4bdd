/*
 * Checks where the program finds its data, local and resources folders and its own path under
 * chosen environments. FoldersTest clears the variables that steer those rules, lets each test set
 * its own, and restores them at the end; its scratch folder holds what a test plants on disk. The
 * environment belongs to the whole process, so these tests must not run at the same time in one
 * process. The last test starts a copy of this program, which the initialiser of kReportsExePath
 * ends before a test can run.
 */
#include "model/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; the last test copies the list for its child
// process.
extern char** environ;

namespace vt {
namespace {

namespace fs = std::filesystem;

// A copy of this test program started with this variable set only writes what exe_path_text
// finds into the file it names, and ends (see ExePathTextReplacesBytesThatAreNotText).
constexpr const char* kReportExePathVar = "VT_TEST_REPORT_EXE_PATH";
// Only the side effect of the initialiser counts. It runs during static initialisation, so
// exe_path_text must not rely on objects that other source files initialise at run time.
[[maybe_unused]] const bool kReportsExePath = [] {
  const char* out = std::getenv(kReportExePathVar);
  if (out == nullptr) return false;
  // The temporary stream closes at the end of this statement, so the path is on disk before _Exit,
  // which flushes no streams.
  std::ofstream(out, std::ios::binary) << exe_path_text();
  std::_Exit(0);
}();

// Each variable the folder rules read has to be listed here, or the caller's own environment would
// change the results.
const char* const kVars[] = {"VISTANE_DATA_DIR", "VT_DATA_DIR",   "APPDATA", "LOCALAPPDATA",
                             "XDG_CONFIG_HOME",  "XDG_DATA_HOME", "HOME",    "TMPDIR",
                             "XDG_RUNTIME_DIR",  "VT_RESOURCES"};

// Clears the variables of the folder rules for each test and puts them back afterwards.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) {
      // The value is copied before unsetenv, which may invalidate the pointer. A variable that is
      // set but empty is saved too; an unset one gets no entry.
      if (const char* old = std::getenv(v)) saved_[v] = old;
      ::unsetenv(v);
    }
    scratch_ = fs::path(VT_TEST_OUTPUT_DIR) / "folders" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Removes what an earlier run left, since planted links and files would make the create calls
    // fail or change the outcome.
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    // Clearing first removes variables that a test set but that were unset before it; restoring
    // alone would leave them behind.
    for (const char* v : kVars) ::unsetenv(v);
    for (const auto& [k, v] : saved_) ::setenv(k.c_str(), v.c_str(), 1);
  }
  // Replaces the whole environment of the folder rules instead of adding to it, so nothing carries
  // over from one case to the next.
  static void set(const std::map<std::string, std::string>& vars) {
    for (const char* v : kVars) ::unsetenv(v);
    for (const auto& [k, v] : vars) ::setenv(k.c_str(), v.c_str(), 1);
  }

  std::map<std::string, std::string> saved_;
  fs::path scratch_;
};

TEST_F(FoldersTest, JoinPath) {
  // Compares the native text because path equality works by elements and would accept a doubled
  // separator.
  EXPECT_EQ(join_path("a", "b").native(), "a/b");
  EXPECT_EQ(join_path("a/", "b").native(), "a/b");
  EXPECT_EQ(join_path("a\\", "b").native(), "a\\b");
  EXPECT_EQ(join_path("", "b").native(), "b");
}

TEST_F(FoldersTest, DataAndLocalFoldersFollowTheEnvironment) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> vars;
    std::string data;
    std::string local;
  };
  // The overrides come first, then the APPDATA pair, then the XDG folders, then HOME. An empty
  // override or XDG value is passed over, but an empty APPDATA counts as set and gives the
  // relative "Vistane". The two folders are resolved separately: with only APPDATA unset, data
  // comes from HOME while local stays under LOCALAPPDATA.
  const Case cases[] = {
      {"first override wins",
       {{"VISTANE_DATA_DIR", "/v"}, {"VT_DATA_DIR", "/t"}, {"APPDATA", "/r"}},
       "/v",
       "/v/local"},
      {"empty first override is skipped",
       {{"VISTANE_DATA_DIR", ""}, {"VT_DATA_DIR", "/f"}},
       "/f",
       "/f/local"},
      {"override ending in a separator", {{"VT_DATA_DIR", "/f/"}}, "/f/", "/f/local"},
      {"override ending in a backslash", {{"VT_DATA_DIR", "C:\\d\\"}}, "C:\\d\\", "C:\\d\\local"},
      {"used as it stands", {{"VT_DATA_DIR", " rel "}}, " rel ", " rel /local"},
      {"APPDATA and LOCALAPPDATA",
       {{"APPDATA", "/r"}, {"LOCALAPPDATA", "/l"}, {"HOME", "/h"}},
       "/r/Vistane",
       "/l/Vistane"},
      {"empty APPDATA gives a relative folder",
       {{"APPDATA", ""}, {"LOCALAPPDATA", ""}},
       "Vistane",
       "Vistane"},
      {"XDG folders stand in",
       {{"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}},
       "/c/Vistane",
       "/d/Vistane"},
      {"home folders stand in", {{"HOME", "/h"}}, "/h/.config/Vistane", "/h/.local/share/Vistane"},
      {"relative or empty XDG values are ignored",
       {{"XDG_CONFIG_HOME", "rel"}, {"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
       "/h/.config/Vistane",
       "/h/.local/share/Vistane"},
      {"unset APPDATA only",
       {{"LOCALAPPDATA", "/l"}, {"HOME", "/h"}},
       "/h/.config/Vistane",
       "/l/Vistane"},
  };
  for (const auto& c : cases) {
    set(c.vars);
    EXPECT_EQ(data_dir().native(), c.data) << c.what;
    EXPECT_EQ(local_dir().native(), c.local) << c.what;
    EXPECT_EQ(settings_path(), join_path(c.data, "settings.json")) << c.what;
    EXPECT_EQ(store_path(), join_path(c.data, "store.json")) << c.what;
    EXPECT_EQ(renders_dir(), join_path(c.local, "renders")) << c.what;
  }
  set({{"VISTANE_DATA_DIR", ""}, {"VT_DATA_DIR", ""}});
  EXPECT_EQ(data_dir_override(), std::nullopt);
}

TEST_F(FoldersTest, WithoutHomeThePrivateTemporaryFolderStandsIn) {
  set({{"TMPDIR", scratch_.native()}});
  // The user id is part of the name: for user 1000 the folder is vistane-1000 below TMPDIR.
  const fs::path expected = scratch_ / ("vistane-" + std::to_string(::getuid()));
  EXPECT_EQ(data_dir(), join_path(expected, "Vistane"));
  EXPECT_EQ(local_dir(), join_path(expected, "Vistane"));
  struct stat st;
  // The folder calls above must come first, as they create this folder. lstat does not follow
  // links, so a link in its place would fail the S_ISDIR check.
  ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // LOCALAPPDATA still counts when only APPDATA is missing.
  set({{"TMPDIR", scratch_.native()}, {"LOCALAPPDATA", "/l"}});
  EXPECT_EQ(local_dir().native(), "/l/Vistane");
}

TEST_F(FoldersTest, APlantedTemporaryFolderIsNotUsed) {
  using folders_detail::private_temp_dir_in;
  const fs::path name = "vistane-" + std::to_string(::getuid());
  // A link planted under the expected name.
  fs::create_directories(scratch_ / "a" / "target");
  // The link leads to a real folder, so a check that followed links would accept it.
  fs::create_directory_symlink(scratch_ / "a" / "target", scratch_ / "a" / name);
  // A folder that others may enter.
  fs::create_directories(scratch_ / "b" / name);
  ::chmod((scratch_ / "b" / name).c_str(), 0755);
  // A file in the way.
  fs::create_directories(scratch_ / "c");
  std::ofstream(scratch_ / "c" / name) << "x";
  const std::vector<std::string> planted = {(scratch_ / "a").native(), (scratch_ / "b").native(),
                                            (scratch_ / "c").native()};
  // An empty path means that no base could be used; each of the three is refused for a reason of
  // its own.
  EXPECT_EQ(private_temp_dir_in(planted), fs::path());
  // The next base serves instead.
  std::vector<std::string> with_free = planted;
  with_free.push_back((scratch_ / "d").native());
  fs::create_directories(scratch_ / "d");
  EXPECT_EQ(private_temp_dir_in(with_free), scratch_ / "d" / name);

  // Whatever the bases hold, the data and local folders never become relative paths.
  set({{"TMPDIR", (scratch_ / "a").native()}});
  // Which folder stands in is left open here, because it depends on the machine; it must only be
  // absolute and not the planted one.
  EXPECT_TRUE(data_dir().is_absolute()) << data_dir();
  EXPECT_TRUE(local_dir().is_absolute()) << local_dir();
  EXPECT_NE(data_dir(), join_path(scratch_ / "a" / name, "Vistane"));
}

TEST_F(FoldersTest, ResourcesFolderRules) {
  using folders_detail::resources_dir_from;
  const fs::path exe_dir = scratch_ / "bin";
  // No file of this name is created: the rules need only the folder that the path lies in.
  const std::string exe = (exe_dir / "vistane").native();
  fs::create_directories(exe_dir / "resources");
  // Rule 1: VT_RESOURCES as it stands, even empty or missing.
  EXPECT_EQ(resources_dir_from(std::string(""), exe, "/src").native(), "");
  EXPECT_EQ(resources_dir_from(std::string("/nowhere"), exe, "/src").native(), "/nowhere");
  // Rule 3: no "fonts" folder beside the program, a file named "fonts", or no program path.
  EXPECT_EQ(resources_dir_from(std::nullopt, exe, "/src").native(), "/src/resources");
  std::ofstream(exe_dir / "resources" / "fonts") << "x";
  EXPECT_EQ(resources_dir_from(std::nullopt, exe, "/src").native(), "/src/resources");
  EXPECT_EQ(resources_dir_from(std::nullopt, "", "/src").native(), "/src/resources");
  // Rule 2: a "fonts" folder, also through a link.
  fs::remove(exe_dir / "resources" / "fonts");
  fs::create_directories(scratch_ / "real-fonts");
  fs::create_directory_symlink(scratch_ / "real-fonts", exe_dir / "resources" / "fonts");
  // The link could take the name "fonts" only after the plain file was removed. The result names
  // the resources folder itself, not the link's target.
  EXPECT_EQ(resources_dir_from(std::nullopt, exe, "/src"), join_path(exe_dir, "resources"));

  set({{"VT_RESOURCES", "/r"}});
  EXPECT_EQ(resources_dir().native(), "/r");
  EXPECT_EQ(photos_dir().native(), "/r/photos");
}

TEST_F(FoldersTest, ExePathText) {
  const std::string exe = exe_path_text();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(fs::path(exe), fs::canonical("/proc/self/exe"));
}

// Started from a folder whose name is not valid UTF-8, the program's path comes back as text,
// the bad byte replaced by U+FFFD.
TEST_F(FoldersTest, ExePathTextReplacesBytesThatAreNotText) {
  // The byte 0xFF never occurs in valid UTF-8. The scratch path is made canonical because the
  // program's reported path has its links resolved.
  const fs::path folder = fs::canonical(scratch_) / "bad-\xFF-name";
  fs::create_directories(folder);
  const fs::path copy = folder / "model_tests";
  std::error_code ec;
  // A symbolic link would not do, since /proc/self/exe would lead back to the original file. Hard
  // links cannot cross file systems, hence the copy when this fails.
  fs::create_hard_link(fs::canonical("/proc/self/exe"), copy, ec);
  if (ec) fs::copy_file(fs::canonical("/proc/self/exe"), copy);
  const fs::path out = scratch_ / "reported.txt";

  std::string report_var = std::string(kReportExePathVar) + "=" + out.string();
  // The list holds bare pointers, so report_var must stay alive and unchanged until the child has
  // started. It is built before fork, which leaves the child nothing to allocate.
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(report_var.data());
  envp.push_back(nullptr);
  std::string arg0 = copy.string();
  char* argv[] = {arg0.data(), nullptr};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // execve returns only on failure. _exit then ends the child without running the parent's exit
  // handlers or going on with the tests.
  if (child == 0) {
    ::execve(arg0.c_str(), argv, envp.data());
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Exit code 0 comes from the _Exit in the initialiser; 127 would mean that the copy could not be
  // started.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(out, std::ios::binary);
  const std::string reported((std::istreambuf_iterator<char>(in)), {});
  // The single byte FF has become the three bytes EF BF BD, which is U+FFFD in UTF-8. EXPECT lets
  // the cleanup below run even on a mismatch.
  EXPECT_EQ(reported, fs::canonical(scratch_).string() + "/bad-\xEF\xBF\xBD-name/model_tests");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vt
