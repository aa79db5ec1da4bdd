/*
 * Runs a table of argument lists through parse_saver_command_line and compares the screen-saver
 * mode, together with its parent handle, or the absence of a mode.
 */
#include "screensaver/saver_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

TEST(SaverCommandLine, ModesFromTheArguments) {
  // Modes other than preview carry the parent 0, which is also what a preview gets when its handle
  // is absent or unusable.
  const SaverMode show{SaverModeKind::Show, 0};
  const SaverMode configure{SaverModeKind::Configure, 0};
  auto preview = [](std::int64_t parent) { return SaverMode{SaverModeKind::Preview, parent}; };
  struct Case {
    std::vector<std::string> args;
    // No value means that the arguments ask for no saver mode, as with --render or an unknown
    // switch.
    std::optional<SaverMode> mode;
  };
  // A handle must be a whole number that fits 64 bits: blanks around it and a sign are accepted,
  // while 12ab and the twenty-digit number both give 0 and still count as a preview.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"C:\\Apps\\vistane.exe"}, std::nullopt},
      {{"C:\\Apps\\vistane.exe", "--render", "a.png"}, std::nullopt},
      {{"C:\\Apps\\vistane.exe", "/s"}, show},
      {{"C:\\Apps\\vistane.exe", "/S"}, show},
      {{"C:\\Apps\\vistane.exe", "-s"}, show},
      {{"C:\\Apps\\vistane.exe", " /s "}, show},
      {{"C:\\Apps\\vistane.exe", "/c"}, configure},
      {{"C:\\Apps\\vistane.exe", "/c:1234"}, configure},
      {{"C:\\Apps\\vistane.exe", "/p", "1234"}, preview(1234)},
      {{"C:\\Apps\\vistane.exe", "/p:1234"}, preview(1234)},
      {{"C:\\Apps\\vistane.exe", "/P", " -77 "}, preview(-77)},
      {{"C:\\Apps\\vistane.exe", "/p", "+12"}, preview(12)},
      // A colon takes the handle from the same argument, even an empty one.
      {{"C:\\Apps\\vistane.exe", "/p:", "1234"}, preview(0)},
      {{"C:\\Apps\\vistane.exe", "/p"}, preview(0)},
      {{"C:\\Apps\\vistane.exe", "/p", "12ab"}, preview(0)},
      {{"C:\\Apps\\vistane.exe", "/p", "99999999999999999999"}, preview(0)},
      // The saver file alone configures; a word that is no switch keeps that.
      {{"C:\\Apps\\Vistane.scr"}, configure},
      {{"\"C:\\Apps\\Vistane.SCR\""}, configure},
      {{"C:\\Apps\\Vistane.scr", "--settings"}, configure},
      {{"C:\\Apps\\vistane.exe", "--settings"}, std::nullopt},
      {{"C:\\Apps\\vistane.exe", "/x"}, std::nullopt},
      {{"C:\\Apps\\vistane.exe", "/sx"}, std::nullopt},
      {{"C:\\Apps\\Vistane.scr", "/s"}, show},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets around each argument keep blanks and empty arguments visible in a failure message.
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(parse_saver_command_line(c.args), c.mode) << shown;
  }
}

}  // namespace
}  // namespace vt
