// The user's screen-saver values over the simulated desktop: what is recorded, written and put
// back, and when Windows is left alone.
#include "screensaver/saver_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/utf16.h"
#include "desktop/registry_values.h"
#include "platform/sim_desktop.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOurs = "C:\\Apps\\Vistane\\vistane.exe";

// The wait is in minutes, so the default of 5 stands for 300 seconds in the registry.
Settings saver_settings(bool on, std::uint32_t wait = 5) {
  Settings s;
  s.screensaver = on;
  s.screensaver_wait = wait;
  return s;
}

// Gives each test its own simulated desktop in a folder named after the test. The simulation's
// state lives in that folder, so deleting it in the middle of a test starts again from an
// untouched desktop.
class SaverConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The same path as in the initialiser of sim_, which has already run by now; the two must stay
    // alike, or the cleanup would miss the simulation's files.
    folder_ = fs::path(VT_TEST_OUTPUT_DIR) / "screensaver" / info->name();
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The user's own values before the program touches them; absent texts are left out.
  void user_values(std::optional<std::string> exe, std::optional<std::string> active,
                   std::optional<std::string> timeout, std::uint32_t session_timeout = 900) {
    ASSERT_TRUE(sim_.update_state([&](SimState& s) {
      // Adds a whole new key instead of changing one that exists, so call this once for each fresh
      // state. The session time-out is separate from the registry text: it is the value the
      // running system uses, and it exists even when the text does not.
      SimRegKey key{std::string(kSaverKey), {}};
      if (exe) key.values.emplace_back("SCRNSAVE.EXE", RegValue(to_utf16(*exe)));
      if (active) key.values.emplace_back("ScreenSaveActive", RegValue(to_utf16(*active)));
      if (timeout) key.values.emplace_back("ScreenSaveTimeOut", RegValue(to_utf16(*timeout)));
      s.registry.push_back(std::move(key));
      s.screen_saver_timeout = session_timeout;
    }));
  }
  // Empty when the value does not exist, which differs from a value with empty text.
  std::optional<std::string> value(std::string_view name) {
    return registry_get_value(sim_, kSaverKey, name);
  }
  SimState state() { return sim_.read_state().value(); }
  // How many calls of that name the journal holds.
  int journal_count(std::string_view call) {
    // Looks for the quoted name with its closing quote, so a longer call name with the same start
    // does not count. A journal that does not exist yet gives 0.
    std::ifstream in(sim_.journal_file());
    int n = 0;
    for (std::string line; std::getline(in, line);)
      n += line.find(fmt::format("\"call\":\"{}\"", call)) != std::string::npos;
    return n;
  }

  fs::path folder_;
  // Built before SetUp runs, while folder_ is still empty, so the path is put together here from
  // the running test's name.
  SimDesktop sim_{fs::path(VT_TEST_OUTPUT_DIR) / "screensaver" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  // The simulated desktop fills both roles that the system asks for, so sim_ has to be declared
  // before this member.
  RegistryScreenSaverSystem system_{sim_, sim_};
  // The user's values as they were before the saver was switched on; empty while there is nothing
  // to put back.
  std::optional<ScreenSaverOriginal> record_;
};

TEST_F(SaverConfig, WaitingTimeInSeconds) {
  // Pairs of minutes and the resulting seconds. The wait is held between 1 and 30 minutes: 0
  // becomes 1 * 60 = 60, while 45 and the largest 32-bit number both become 30 * 60 = 1800.
  const std::pair<std::uint32_t, std::string> cases[] = {
      {45, "1800"}, {0, "60"}, {5, "300"}, {30, "1800"}, {4294967295u, "1800"}};
  for (const auto& [wait, seconds] : cases) {
    // Only the record starts afresh; the registry still holds what the case before wrote.
    record_.reset();
    auto changed = sync_screen_saver(system_, record_, saver_settings(false),
                                     saver_settings(true, wait), kOurs);
    ASSERT_TRUE(changed) << changed.error().full();
    // The returned flag tells whether Windows was changed, which is a separate matter from
    // success.
    EXPECT_TRUE(*changed);
    EXPECT_EQ(value("ScreenSaveTimeOut"), seconds) << wait;
    // The registry text alone is not enough: the running session must have been given the same
    // time-out.
    EXPECT_EQ(std::to_string(state().screen_saver_timeout), seconds) << wait;
  }
}

TEST_F(SaverConfig, ForeignSaverOnThenOffPutsTheUserValuesBack) {
  // The missing time-out text and the session's 900 seconds differ on purpose, so that the restore
  // shows how it treats each of them.
  user_values("C:\\Windows\\system32\\Mystify.scr", "0", std::nullopt, 900);
  ASSERT_TRUE(
      sync_screen_saver(system_, record_, saver_settings(false), saver_settings(true, 10), kOurs)
          .value());
  // The record holds the user's program, flag and time-out text, then the value written as ours,
  // then the session's time-out. The absent text stays absent instead of becoming an empty string,
  // which is what lets the restore delete the value.
  EXPECT_EQ(record_, (ScreenSaverOriginal{"C:\\Windows\\system32\\Mystify.scr", "0", std::nullopt,
                                          std::string(kOurs), 900}));
  EXPECT_EQ(value("SCRNSAVE.EXE"), kOurs);
  EXPECT_EQ(value("ScreenSaveActive"), "1");
  EXPECT_EQ(value("ScreenSaveTimeOut"), "600");
  EXPECT_TRUE(state().screen_saver_active);

  // A change of the waiting time alone keeps the first record.
  ASSERT_TRUE(
      sync_screen_saver(system_, record_, saver_settings(true, 10), saver_settings(true, 20), kOurs)
          .value());
  // Recording again at this point would store our own program as the user's saver, and the
  // original would be lost.
  EXPECT_EQ(record_->exe, "C:\\Windows\\system32\\Mystify.scr");
  // Equal settings on both sides succeed with false: there is nothing to write.
  EXPECT_FALSE(
      sync_screen_saver(system_, record_, saver_settings(true, 20), saver_settings(true, 20), kOurs)
          .value());

  ASSERT_TRUE(
      sync_screen_saver(system_, record_, saver_settings(true, 20), saver_settings(false), kOurs)
          .value());
  // The record goes once the values are back, so the next switch-on records the user's values
  // anew.
  EXPECT_FALSE(record_.has_value());
  EXPECT_EQ(value("SCRNSAVE.EXE"), "C:\\Windows\\system32\\Mystify.scr");
  EXPECT_EQ(value("ScreenSaveActive"), "0");
  EXPECT_FALSE(value("ScreenSaveTimeOut").has_value());  // it was not there before
  // No recorded time-out: the system gets the one it had when the record was made.
  EXPECT_FALSE(state().screen_saver_active);
  EXPECT_EQ(state().screen_saver_timeout, 900u);
}

TEST_F(SaverConfig, RecordedTimeOutTextWinsOverTheSessionValue) {
  // Text is usable with blanks and a plus sign around the number, giving 420. Words and negative
  // numbers are not, so the 900 seconds recorded from the session take over.
  const std::pair<std::string, std::uint32_t> cases[] = {
      {" +420 ", 420}, {"abc", 900}, {"-5", 900}};
  for (const auto& [text, seconds] : cases) {
    // No value of ours is in this record, and the restore still goes ahead. The flag text counts
    // as on despite its blanks.
    record_ = ScreenSaverOriginal{"x.scr", " 1 ", text, std::nullopt, 900};
    ASSERT_TRUE(restore_screen_saver(system_, record_).value());
    EXPECT_EQ(state().screen_saver_timeout, seconds) << text;
    EXPECT_TRUE(state().screen_saver_active);
  }
}

TEST_F(SaverConfig, ValuesNamingOurOwnSaverRecordOnlyWhetherItWasOn) {
  // The saver is recognised by its file name, whatever the quotes, leading blanks, letter case,
  // slashes or folder; vistaneclassic.SCR counts as well.
  const std::string cases[] = {"\"c:\\apps\\vistane\\VISTANE.EXE\"", "  C:\\Apps\\Vistane.scr",
                               "D:/old/vistaneclassic.SCR"};
  for (const auto& exe : cases) {
    // Clears the registry between cases, since user_values would otherwise add a second key of the
    // same name.
    fs::remove_all(folder_);
    record_.reset();
    user_values(exe, "1", "120");
    ASSERT_TRUE(
        sync_screen_saver(system_, record_, saver_settings(false), saver_settings(true), kOurs)
            .value());
    // The program and both time-outs are left out: recording them as the user's would make a later
    // restore bring our own saver back.
    EXPECT_EQ(record_, (ScreenSaverOriginal{std::nullopt, "1", std::nullopt, std::string(kOurs),
                                            std::nullopt}))
        << exe;
  }
  // Off: nothing of the user's to write back but the active flag.
  ASSERT_TRUE(restore_screen_saver(system_, record_).value());
  // With no program of the user's recorded, the restore deletes the value that the switch-on
  // wrote.
  EXPECT_FALSE(value("SCRNSAVE.EXE").has_value());
  EXPECT_EQ(value("ScreenSaveActive"), "1");
  EXPECT_FALSE(value("ScreenSaveTimeOut").has_value());
}

TEST_F(SaverConfig, OffAfterTheUserPickedAnotherSaverLeavesWindowsAlone) {
  user_values("C:\\Windows\\system32\\Bubbles.scr", "1", "300");
  ASSERT_TRUE(
      sync_screen_saver(system_, record_, saver_settings(false), saver_settings(true), kOurs)
          .value());
  // Stands for a choice made in Windows after ours was written, so the registry no longer holds
  // the recorded value of ours.
  ASSERT_TRUE(registry_set_string(sim_, kSaverKey, "SCRNSAVE.EXE", "C:\\Other\\Ribbons.scr"));
  // Counts are taken here because the switch-on and the line above have already left entries.
  // Comparing them later shows that no call was made at all, which equal values alone would not
  // prove.
  const int writes = journal_count("RegSetKeyValueW");
  const int deletes = journal_count("RegDeleteKeyValueW");
  const int flags = journal_count("SPI_SETSCREENSAVEACTIVE");

  EXPECT_FALSE(
      sync_screen_saver(system_, record_, saver_settings(true), saver_settings(false), kOurs)
          .value());
  // The record is dropped although nothing was restored: the newer choice replaces the values it
  // held, and keeping it could bring Bubbles.scr back later.
  EXPECT_FALSE(record_.has_value());
  EXPECT_EQ(journal_count("RegSetKeyValueW"), writes);
  EXPECT_EQ(journal_count("RegDeleteKeyValueW"), deletes);
  EXPECT_EQ(journal_count("SPI_SETSCREENSAVEACTIVE"), flags);
  EXPECT_EQ(value("SCRNSAVE.EXE"), "C:\\Other\\Ribbons.scr");
}

TEST_F(SaverConfig, PolicyValuesRefuseEveryChange) {
  const std::string_view names[] = {"SCRNSAVE.EXE", "ScreenSaveActive", "ScreenSaveTimeOut",
                                    "ScreenSaverIsSecure"};
  for (std::string_view name : names) {
    // Leaves one policy name at a time in the registry, so the reason must name exactly that one.
    fs::remove_all(folder_);
    // The text is empty because the mere presence of the value locks the saver, whatever it says.
    ASSERT_TRUE(registry_set_string(sim_, kSaverPolicyKey, name, ""));
    const std::string reason = fmt::format("Group Policy sets {}", name);
    EXPECT_EQ(saver_policy_reason(sim_), reason);
    // The lock is reported ahead of on or off, even though a record is said to exist.
    EXPECT_EQ(describe_screen_saver(system_, true), fmt::format("locked by policy ({})", reason));

    // The previous round ends with a record in place; switching on has to start without one to
    // show that a refusal makes none.
    record_.reset();
    auto on =
        sync_screen_saver(system_, record_, saver_settings(false), saver_settings(true), kOurs);
    ASSERT_FALSE(on);
    EXPECT_EQ(on.error().full(), "The screen saver is managed on this PC: " + reason);
    EXPECT_FALSE(record_.has_value());
    // The refusal comes before the first write, so no value of ours is left behind.
    EXPECT_FALSE(value("SCRNSAVE.EXE").has_value());

    // Switching off is refused too, and the record must survive that, as it is the only copy of
    // the user's values.
    record_ = ScreenSaverOriginal{"x.scr", "1", "60", std::string(kOurs), 60};
    const auto kept = record_;
    auto off =
        sync_screen_saver(system_, record_, saver_settings(true), saver_settings(false), kOurs);
    ASSERT_FALSE(off);
    EXPECT_EQ(off.error().full(), "The screen saver is managed on this PC: " + reason);
    EXPECT_EQ(record_, kept);
  }
}

TEST_F(SaverConfig, WritesThatFailKeepTheRecordUntilTheUserValuesAreBack) {
  // With the user's values to write back, the immediate restore fails too: the record stays
  // (without ours), so a later restore can still bring them back.
  user_values("C:\\Windows\\system32\\Mystify.scr", "1", "240");
  // The failure names the key but no single value, so writes to all three values are refused, both
  // for the switch-on and for the restore that follows it.
  ASSERT_TRUE(sim_.update_state([](SimState& s) {
    s.registry_write_failures.push_back({std::string(kSaverKey), std::nullopt});
  }));
  auto on = sync_screen_saver(system_, record_, saver_settings(false), saver_settings(true), kOurs);
  ASSERT_FALSE(on);
  EXPECT_EQ(on.error().full(), "Windows did not accept the screen saver values");
  // Our value is missing because it never reached the registry. If it were still recorded,
  // Mystify.scr would look like a saver picked afterwards, and the record would be dropped as in
  // the Ribbons case.
  EXPECT_EQ(record_, (ScreenSaverOriginal{"C:\\Windows\\system32\\Mystify.scr", "1", "240",
                                          std::nullopt, 900}));
  EXPECT_EQ(value("SCRNSAVE.EXE"), "C:\\Windows\\system32\\Mystify.scr");
  // Trying again changes nothing while writes fail: the error differs, and the record is kept for
  // another attempt.
  auto off = restore_screen_saver(system_, record_);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().full(),
            "Windows did not accept the screen saver values that were there before");
  EXPECT_TRUE(record_.has_value());

  // With nothing of the user's, the restore only deletes, which always succeeds.
  fs::remove_all(folder_);
  record_.reset();
  user_values(std::nullopt, std::nullopt, std::nullopt, 480);
  // The failure has to be set again, as deleting the folder removed it. The active flag starts as
  // true so that its change to false can be seen below.
  ASSERT_TRUE(sim_.update_state([](SimState& s) {
    s.registry_write_failures.push_back({std::string(kSaverKey), std::nullopt});
    s.screen_saver_active = true;
  }));
  // Still reported as an error: a successful restore does not turn the failed switch-on into a
  // success.
  ASSERT_FALSE(
      sync_screen_saver(system_, record_, saver_settings(false), saver_settings(true), kOurs));
  EXPECT_FALSE(record_.has_value());
  // With no active text recorded, the session's flag goes to off, while the time-out returns to
  // the recorded 480 seconds.
  EXPECT_FALSE(state().screen_saver_active);
  EXPECT_EQ(state().screen_saver_timeout, 480u);
}

TEST_F(SaverConfig, EmptySaverValueIsRefusedBeforeAnythingIsWritten) {
  user_values("C:\\Windows\\system32\\Mystify.scr", "0", "60");
  const int writes = journal_count("RegSetKeyValueW");
  // Blanks alone count as empty, and neither text may leave a record, since nothing was changed
  // that would need restoring.
  for (std::string_view empty : {"", "  "}) {
    auto on =
        sync_screen_saver(system_, record_, saver_settings(false), saver_settings(true), empty);
    ASSERT_FALSE(on);
    EXPECT_FALSE(record_.has_value());
  }
  EXPECT_EQ(journal_count("RegSetKeyValueW"), writes);
  EXPECT_EQ(value("SCRNSAVE.EXE"), "C:\\Windows\\system32\\Mystify.scr");
}

TEST_F(SaverConfig, UndoOfASettingsSave) {
  user_values("C:\\Windows\\system32\\Mystify.scr", "0", "60");
  // A copy from before the save, empty here, in the role of the state that an undo goes back to.
  const auto saved = record_;
  ASSERT_TRUE(
      sync_screen_saver(system_, record_, saver_settings(false), saver_settings(true), kOurs)
          .value());
  // Windows was changed: the step runs back, which restores the user's saver.
  ASSERT_TRUE(apply_saver_settings_change(system_, record_, saved, true, saver_settings(false),
                                          saver_settings(true), kOurs));
  EXPECT_FALSE(record_.has_value());
  EXPECT_EQ(value("SCRNSAVE.EXE"), "C:\\Windows\\system32\\Mystify.scr");
  // Windows was not changed: only the record goes back to its saved copy.
  const ScreenSaverOriginal copy{"a.scr", "1", "60", "b", 60};
  // The copy deliberately disagrees with the registry, so the checks below can tell a copied
  // record from a restore. The two settings are passed in the order of the save, not of the undo.
  ASSERT_TRUE(apply_saver_settings_change(system_, record_, copy, false, saver_settings(false),
                                          saver_settings(true), kOurs));
  EXPECT_EQ(record_, copy);
  EXPECT_EQ(value("SCRNSAVE.EXE"), "C:\\Windows\\system32\\Mystify.scr");
}

TEST_F(SaverConfig, DescriptionLines) {
  struct Case {
    std::optional<std::string> exe, active, timeout;
    bool has_record;
    std::string line;
  };
  // The saver is on only with a record, a program that is not empty and a flag of exactly 1; here
  // a leading blank makes it off, unlike in a restore. Minutes are cut, not rounded: 659 / 60
  // gives 10. Time-outs that are absent or not a number show as 0.
  const Case cases[] = {
      {"C:\\Apps\\vistane.exe", "1", "600", true, "on: C:\\Apps\\vistane.exe, after 10 min"},
      {"C:\\Apps\\vistane.exe", "1", " 659 ", true, "on: C:\\Apps\\vistane.exe, after 10 min"},
      {"C:\\Apps\\vistane.exe", "1", "soon", true, "on: C:\\Apps\\vistane.exe, after 0 min"},
      {"C:\\Apps\\vistane.exe", "1", std::nullopt, true, "on: C:\\Apps\\vistane.exe, after 0 min"},
      {"C:\\Apps\\vistane.exe", "1", "600", false, "off"},
      {"C:\\Apps\\vistane.exe", " 1", "600", true, "off"},
      {"C:\\Apps\\vistane.exe", "0", "600", true, "off"},
      {"", "1", "600", true, "off"},
      {std::nullopt, "1", "600", true, "off"},
  };
  for (const Case& c : cases) {
    // Each line is read from a fresh registry, so values from the case before cannot fill in for
    // absent ones.
    fs::remove_all(folder_);
    user_values(c.exe, c.active, c.timeout);
    EXPECT_EQ(describe_screen_saver(system_, c.has_record), c.line)
        << c.exe.value_or("-") << " " << c.active.value_or("-") << " " << c.timeout.value_or("-");
  }
}

TEST(SaverExeValue, SaverFileBesideTheProgramWhenItIsAPlainFile) {
  const fs::path dir = fs::path(VT_TEST_OUTPUT_DIR) / "screensaver" / "exe-value";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The name has no extension, and the saver file is looked for in the same folder under the fixed
  // name Vistane.scr.
  const std::string program = (dir / "vistane").string();
  EXPECT_EQ(saver_exe_value_for(""), "");
  EXPECT_EQ(saver_exe_value_for(program), program);
  // A folder, a link and a plain file take the same name in turn, each removed before the next;
  // the first two must leave the program's own path as the value.
  fs::create_directory(dir / "Vistane.scr");  // a folder is not the saver
  EXPECT_EQ(saver_exe_value_for(program), program);
  fs::remove(dir / "Vistane.scr");
  fs::create_symlink(program, dir / "Vistane.scr");  // nor is a link
  EXPECT_EQ(saver_exe_value_for(program), program);
  fs::remove(dir / "Vistane.scr");
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // looked for.
  std::ofstream(dir / "Vistane.scr") << "saver";
  EXPECT_EQ(saver_exe_value_for(program), (dir / "Vistane.scr").string());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt
