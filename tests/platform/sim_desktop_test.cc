/*
 * Checks the simulated desktop from both of its sides: the Windows-like calls a program makes on
 * it, and the files in which it keeps its state and its journal of calls. Most tests make a few
 * calls and then look at the stored state, or change the state first and see how the calls answer.
 * Failures can be written into the state as well, which lets a test make one chosen call or
 * registry value fail. Apart from the folder test, they work in the fixture's fresh folder.
 */
#include "platform/sim_desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "base/utf16.h"
#include "sim_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using testdata::SimFixture;

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened reads
// as empty text.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class SimDesktopTest : public SimFixture {};

TEST(SimDesktopFolderTest, TheVariableWinsOverTheLocalFolder) {
  const char* old = std::getenv("VT_SIM_DESKTOP");
  // Copied at once, because the pointer from getenv may no longer be valid after the setenv calls
  // below.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("VT_SIM_DESKTOP", "/elsewhere/desk", 1);
  EXPECT_EQ(sim_desktop_folder("/local/Vistane"), fs::path("/elsewhere/desk"));
  ::setenv("VT_SIM_DESKTOP", "", 1);
  // A variable that is set but empty counts as not set, so the folder falls back to the one under
  // the local folder.
  EXPECT_EQ(sim_desktop_folder("/local/Vistane"), fs::path("/local/Vistane/sim-desktop"));
  ::unsetenv("VT_SIM_DESKTOP");
  EXPECT_EQ(sim_desktop_folder("/local/Vistane"), fs::path("/local/Vistane/sim-desktop"));
  // When there was no value before, the unsetenv above has already restored that.
  if (saved) ::setenv("VT_SIM_DESKTOP", saved->c_str(), 1);
}

TEST_F(SimDesktopTest, FirstUseWritesOneFullHdMonitorAPersonCanRead) {
  // Building the object writes nothing; the state file appears with the first call.
  EXPECT_FALSE(fs::exists(sim().state_file()));
  auto object = sim().CoCreateInstance();
  ASSERT_TRUE(object);
  const auto file = nlohmann::json::parse(read_file(sim().state_file()));
  ASSERT_EQ(file.at("monitors").size(), 1u);
  const auto& m = file.at("monitors")[0];
  EXPECT_EQ(m.at("rect"),
            nlohmann::json::parse(R"({"left":0,"top":0,"right":1920,"bottom":1080})"));
  EXPECT_EQ(m.at("work"),
            nlohmann::json::parse(R"({"left":0,"top":0,"right":1920,"bottom":1040})"));
  EXPECT_TRUE(m.at("primary").get<bool>());
  EXPECT_TRUE(m.at("wallpaper").is_null());
  EXPECT_EQ(file.at("position"), 4);
  EXPECT_EQ(file.at("screen_saver").at("timeout"), 600);

  auto path = (*object)->GetMonitorDevicePathAt(0);
  ASSERT_TRUE(path && path->has_value());
  EXPECT_EQ(from_utf16(**path), m.at("device_path").get<std::string>());
  // Only index 0 exists, so 1 is the first index out of range.
  EXPECT_EQ((*object)->GetMonitorDevicePathAt(1).error().code, kEInvalidArg);
}

TEST_F(SimDesktopTest, EveryPartOfTheStateReadsBackAsItWasWritten) {
  // This round trip goes through text alone and never touches the state file. The values are
  // picked from the edges: negative coordinates, a monitor without a device path, text outside
  // ASCII, an empty value name and the largest 32-bit number.
  SimState s = default_sim_state();
  SimMonitor second;
  second.device_name = "\\\\.\\DISPLAY2";
  second.rect = Rect{-1280, -200, 0, 824};
  second.work = Rect{-1280, -200, 0, 784};
  // The bytes are the UTF-8 form of a curly apostrophe. The literal is split because B is a
  // hexadecimal digit and would otherwise be read as part of the last escape.
  second.wallpaper =
      "/p/O\xE2\x80\x99"
      "Brien.png";
  s.monitors.push_back(second);
  s.position = 2;
  s.screen_saver_active = true;
  s.screen_saver_timeout = 1800;
  s.transcode = true;
  s.registry.push_back(SimRegKey{"Software\\Vistane",
                                 {{"Text", RegValue(u"t\u00e9xt")},
                                  {"Count", RegValue(std::uint32_t{4294967295u})},
                                  {"", RegValue(RegOtherValue{"00ff"})}}});
  s.failures["GetWallpaper"].per_target["\\\\?\\X"] = 0x80070005;
  s.failures["SetPosition"].all = kEFail;
  s.registry_write_failures.push_back({"Software\\Locked", std::nullopt});
  s.registry_write_failures.push_back({"Software\\Half", std::string("Icon")});

  const std::string text = sim_state_text(s);
  auto back = parse_sim_state(text);
  ASSERT_TRUE(back) << back.error().full();
  // Equal text shows that whatever was written out was also read back, without comparing the
  // members one by one.
  EXPECT_EQ(sim_state_text(*back), text);
  EXPECT_FALSE(back->monitors[1].device_path.has_value());
  EXPECT_EQ(std::get<std::uint32_t>(back->registry[0].values[1].second), 4294967295u);
}

TEST_F(SimDesktopTest, AStateThatDoesNotReadFailsEveryCallNamingTheFileAndStaysAsItIs) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"{\"monitors\": [", "not valid JSON"},
      {"[]", "one object"},
      {R"({"monitors": 3})", "monitors must be a list"},
      {R"({"monitors": [{"rect": {"left": 0, "top": 0, "right": 10}}]})",
       "monitors[0].rect.bottom is missing"},
      {R"({"position": "4"})", "position must be a whole number"},
      {R"({"monitor": []})", "monitor is not a known member"},
      {R"({"failures": {"SetWallpapers": "0x1"}})", "failures.SetWallpapers is not a call"},
      {R"({"failures": {"SetWallpaper": "80004005"}})", "failures.SetWallpaper must be a code"},
      {R"({"registry": {"K": {"V": {"type": "qword", "data": 1}}}})", "must be \"string\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The file is written directly here, before any call could have made its folder.
    fs::create_directories(sim().folder());
    std::ofstream(sim().state_file(), std::ios::trunc) << c.text;

    auto object = sim().CoCreateInstance();
    ASSERT_FALSE(object);
    // The object's calls report an HRESULT, here the one that wraps ERROR_INVALID_DATA; the
    // registry calls below give the plain error code instead.
    EXPECT_EQ(object.error().code, 0x8007000Du);
    EXPECT_NE(object.error().detail.find(sim().state_file().string()), std::string::npos)
        << object.error().detail;
    EXPECT_NE(object.error().detail.find(c.says), std::string::npos) << object.error().detail;

    auto write = sim().RegSetKeyValueW(u"Software\\Vistane", u"V", RegValue(u"x"));
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error().code, kErrorInvalidData);
    EXPECT_FALSE(sim().SetScreenSaveActive(true));
    // The failed calls must neither put a default state in its place nor change a byte of the
    // text.
    EXPECT_EQ(read_file(sim().state_file()), c.text);
  }
}

TEST_F(SimDesktopTest, RegistryNamesIgnoreAsciiCaseAndKeepTheirFirstSpelling) {
  ASSERT_TRUE(sim().RegSetKeyValueW(u"Software\\Vistane", u"Mode", RegValue(u"a")));
  // Finds the key and value made above despite the other case, and replaces a string by a number:
  // a value's type may change when it is written again.
  ASSERT_TRUE(sim().RegSetKeyValueW(u"SOFTWARE\\vistane", u"MODE", RegValue(std::uint32_t{7})));
  // The upper and lower case forms of this letter stay two separate values, which together with
  // Mode makes the three counted below.
  ASSERT_TRUE(sim().RegSetKeyValueW(u"software\\vistane", u"\u00c4", RegValue(u"upper")));
  ASSERT_TRUE(sim().RegSetKeyValueW(u"software\\vistane", u"\u00e4", RegValue(u"lower")));

  auto mode = sim().RegGetValueW(u"software\\VISTANE", u"mode", kRrfRtRegDword, 2048);
  ASSERT_TRUE(mode);
  EXPECT_EQ(std::get<std::uint32_t>(*mode), 7u);
  const SimState s = state();
  ASSERT_EQ(s.registry.size(), 1u);
  EXPECT_EQ(s.registry[0].path, "Software\\Vistane");
  ASSERT_EQ(s.registry[0].values.size(), 3u);  // letters outside ASCII keep their case
  EXPECT_EQ(s.registry[0].values[0].first, "Mode");
}

TEST_F(SimDesktopTest, ReadsAreRestrictedByTypeAndJudgeSizesInUtf16Bytes) {
  // One such character is a surrogate pair in UTF-16: two units, or four bytes.
  const std::u16string emoji = u"\U0001F600";
  std::u16string emoji_511, emoji_512;
  for (int i = 0; i < 511; ++i) emoji_511 += emoji;
  emoji_512 = emoji_511 + emoji;
  struct Case {
    const char* what;
    RegValue value;
    std::uint32_t flags;
    std::uint32_t expect;  // kErrorSuccess or the error
  };
  // Each read allows 2048 bytes, and the closing NUL counts. 511 pairs and one unit are 1023
  // units, with the NUL 1024 units or 2048 bytes, which just fits; 512 pairs need 2050. Counting
  // in UTF-8 would go wrong: 1024 letters and a NUL would take only 1025 bytes and pass.
  const Case cases[] = {
      {"1023 units and the NUL fill 2048 bytes", RegValue(std::u16string(1023, u'a')), kRrfRtRegSz,
       kErrorSuccess},
      {"1024 units need 2050 bytes", RegValue(std::u16string(1024, u'a')), kRrfRtRegSz,
       kErrorMoreData},
      {"511 pairs and one unit", RegValue(emoji_511 + u"a"), kRrfRtRegSz, kErrorSuccess},
      {"512 pairs are 1024 units", RegValue(emoji_512), kRrfRtRegSz, kErrorMoreData},
      {"a double word", RegValue(std::uint32_t{1}), kRrfRtRegSz | kRrfRtRegDword, kErrorSuccess},
      {"a double word where only strings may come", RegValue(std::uint32_t{1}), kRrfRtRegSz,
       kErrorUnsupportedType},
      {"another type", RegValue(RegOtherValue{"00"}), kRrfRtRegSz | kRrfRtRegDword,
       kErrorUnsupportedType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim().RegSetKeyValueW(u"Software\\Sizes", u"v", c.value));
    auto r = sim().RegGetValueW(u"Software\\Sizes", u"v", c.flags, 2048);
    // Folds success and failure into one code, so that a single comparison serves every case.
    EXPECT_EQ(r ? kErrorSuccess : r.error().code, c.expect);
    if (r) {
      EXPECT_EQ(*r, c.value);
    }
  }
  // A missing value and a missing key give the same code, so a caller cannot tell them apart by
  // it.
  EXPECT_EQ(sim().RegGetValueW(u"Software\\Sizes", u"w", kRrfRtRegSz, 2048).error().code,
            kErrorFileNotFound);
  EXPECT_EQ(sim().RegGetValueW(u"Software\\None", u"v", kRrfRtRegSz, 2048).error().code,
            kErrorFileNotFound);
}

TEST_F(SimDesktopTest, DeleteTreeTakesTheKeyAndWhatIsBelowItOnly) {
  // VerbX starts with the same letters as Verb but is its sibling, so a plain prefix comparison
  // would wrongly delete it too. Shell is the parent and has to stay as well.
  for (const char16_t* key : {u"Shell\\Verb", u"Shell\\Verb\\command", u"Shell\\VerbX", u"Shell"})
    ASSERT_TRUE(sim().RegSetKeyValueW(key, u"", RegValue(u"x")));
  ASSERT_TRUE(sim().RegDeleteTreeW(u"shell\\VERB"));
  std::vector<std::string> left;
  for (const auto& k : state().registry) left.push_back(k.path);
  // The keys that are left keep the order in which they were made.
  EXPECT_EQ(left, (std::vector<std::string>{"Shell\\VerbX", "Shell"}));
  EXPECT_EQ(sim().RegDeleteTreeW(u"Shell\\Verb").error().code, kErrorFileNotFound);

  // The empty name stands for the key's default value, which the loop above wrote. Once deleted,
  // it is reported as not found.
  ASSERT_TRUE(sim().RegDeleteKeyValueW(u"SHELL", u""));
  EXPECT_EQ(sim().RegDeleteKeyValueW(u"Shell", u"").error().code, kErrorFileNotFound);
  EXPECT_EQ(sim().RegDeleteKeyValueW(u"Nowhere", u"v").error().code, kErrorFileNotFound);
}

TEST_F(SimDesktopTest, InjectedFailuresHitOnlyTheirTarget) {
  const std::string pic = picture("a.png");
  change([](SimState& s) {
    // Keyed by the device path of a monitor other than the one used below, so that SetWallpaper
    // must still succeed there.
    s.failures["SetWallpaper"].per_target["\\\\?\\OTHER"] = 0x80070005;
    s.failures["GetPosition"].all = kEFail;
    // With a value name only that value refuses writes; with nullopt, as in the next line, each
    // value directly in the key does, but not those in keys below it.
    s.registry_write_failures.push_back({"Software\\Verb", std::string("icon")});
    s.registry_write_failures.push_back({"Software\\Locked", std::nullopt});
  });
  auto object = sim().CoCreateInstance();
  ASSERT_TRUE(object);
  const std::u16string id = (*object)->GetMonitorDevicePathAt(0)->value();
  EXPECT_TRUE((*object)->SetWallpaper(id, to_utf16(pic)));
  EXPECT_EQ((*object)->GetPosition().error().code, kEFail);
  EXPECT_TRUE(sim().RegSetKeyValueW(u"Software\\Verb", u"MUIVerb", RegValue(u"x")));
  // The names in a failure entry match without regard to ASCII case, as registry names do: "icon"
  // stops a write to "Icon".
  EXPECT_EQ(sim().RegSetKeyValueW(u"software\\verb", u"Icon", RegValue(u"x")).error().code,
            kErrorAccessDenied);
  EXPECT_FALSE(sim().RegSetKeyValueW(u"Software\\Locked", u"any", RegValue(u"x")));
  EXPECT_TRUE(sim().RegSetKeyValueW(u"Software\\Locked\\Below", u"any", RegValue(u"x")));
}

TEST_F(SimDesktopTest, SetWallpaperNeedsAPictureThatExistsAndTheEmptyPathClearsIt) {
  const std::string pic = picture("a.png");
  auto object = sim().CoCreateInstance();
  ASSERT_TRUE(object);
  const std::u16string id = (*object)->GetMonitorDevicePathAt(0)->value();
  ASSERT_TRUE((*object)->SetWallpaper(id, to_utf16(pic)));
  EXPECT_EQ(state().monitors[0].wallpaper, pic);
  // This code is the HRESULT that wraps ERROR_FILE_NOT_FOUND.
  EXPECT_EQ((*object)->SetWallpaper(id, u"/no/such.png").error().code, 0x80070002u);
  EXPECT_EQ((*object)->SetWallpaper(u"\\\\?\\NOT-A-MONITOR", to_utf16(pic)).error().code,
            kEInvalidArg);
  // Neither failed call may disturb the wallpaper that was set before.
  EXPECT_EQ(state().monitors[0].wallpaper, pic);
  ASSERT_TRUE((*object)->SetWallpaper(id, u""));
  EXPECT_FALSE(state().monitors[0].wallpaper.has_value());
  EXPECT_EQ((*object)->SetPosition(6).error().code, kEInvalidArg);
}

TEST_F(SimDesktopTest, TheJournalHoldsEachCallWithItsArgumentsAndResult) {
  const std::string pic = picture("a.png");
  auto object = sim().CoCreateInstance();
  ASSERT_TRUE(object);
  const std::u16string id = (*object)->GetMonitorDevicePathAt(0)->value();
  (void)(*object)->SetWallpaper(id, to_utf16(pic));
  (void)(*object)->SetWallpaper(id, u"/no/such.png");
  (void)sim().RegGetValueW(u"Software\\X", u"v", kRrfRtRegSz, 2048);
  (void)sim().MonitorFromRect(Rect{5000, 5000, 5100, 5100}, kMonitorDefaultToNull);
  (void)sim().SetScreenSaveTimeout(300);

  const auto lines = calls();
  // Two calls come from setting up, creating the object and asking for the device path, and five
  // from the block above. Failed calls are counted too.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].at("call"), "CoCreateInstance");
  // What a call gives back is kept under "value", apart from its "result".
  EXPECT_EQ(lines[1].at("value"), from_utf16(id));
  EXPECT_EQ(lines[2].at("call"), "SetWallpaper");
  EXPECT_EQ(lines[2].at("args"), nlohmann::json::array({from_utf16(id), pic}));
  // The result is stored in the form its call uses: an HRESULT as hexadecimal text, a registry
  // code as a plain number, and false where no monitor was found.
  EXPECT_EQ(lines[2].at("result"), "0x00000000");
  EXPECT_EQ(lines[3].at("result"), "0x80070002");
  EXPECT_EQ(lines[4].at("call"), "RegGetValueW");
  EXPECT_EQ(lines[4].at("result"), 2);
  EXPECT_EQ(lines[5].at("result"), false);
  EXPECT_EQ(lines[6].at("call"), "SPI_SETSCREENSAVETIMEOUT");
  EXPECT_EQ(lines[6].at("args"), nlohmann::json::array({300}));
}

TEST_F(SimDesktopTest, MonitorInformationFollowsTheMonitorsAndTheirFailures) {
  change([](SimState& s) {
    SimMonitor left;
    left.device_path = "\\\\?\\LEFT";
    left.device_name = "\\\\.\\DISPLAY2";
    left.rect = Rect{-1280, 0, 0, 1024};
    left.work = Rect{-1280, 0, 0, 1000};
    s.monitors.push_back(left);
    // The failure is tied to a device path although the call takes a handle, so the handle must
    // first lead back to its monitor.
    s.failures["GetMonitorInfoW"].per_target["\\\\?\\LEFT"] = kEFail;
  });
  // The monitor meeting most of the rectangle.
  const MonitorHandle h = sim().MonitorFromRect(Rect{-100, 0, 1900, 1080}, kMonitorDefaultToNull);
  // Of the rectangle's 2000 columns, 100 lie on the left monitor and 1900 on the first, so the
  // first is chosen although the rectangle begins on the other.
  ASSERT_NE(h, 0u);
  auto info = sim().GetMonitorInfoW(h);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->work, (Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(info->flags, kMonitorInfoPrimary);
  EXPECT_EQ(info->device, u"\\\\.\\DISPLAY1");

  const MonitorHandle left = sim().MonitorFromRect(Rect{-1280, 0, 0, 1024}, kMonitorDefaultToNull);
  // Finding the left monitor still works; only asking for its information fails.
  EXPECT_NE(left, 0u);
  EXPECT_FALSE(sim().GetMonitorInfoW(left));
  // Both monitors end above row 2000, and with this flag a rectangle that meets none gives 0
  // instead of a nearby monitor.
  EXPECT_EQ(sim().MonitorFromRect(Rect{0, 2000, 10, 2010}, kMonitorDefaultToNull), 0u);
  EXPECT_FALSE(sim().GetMonitorInfoW(99));
}

TEST_F(SimDesktopTest, ScreenSaverValuesAreKeptInTheState) {
  // Compared with false because EXPECT_FALSE would look at whether the call worked, not at the
  // value it gave.
  EXPECT_EQ(sim().GetScreenSaveActive(), false);
  EXPECT_EQ(sim().GetScreenSaveTimeout(), 600u);
  ASSERT_TRUE(sim().SetScreenSaveActive(true));
  ASSERT_TRUE(sim().SetScreenSaveTimeout(1800));
  const auto file = nlohmann::json::parse(read_file(sim().state_file()));
  EXPECT_EQ(file.at("screen_saver"), nlohmann::json::parse(R"({"active":true,"timeout":1800})"));

  change([](SimState& s) {
    // Reading and writing a setting fail under separate names, so the timeout cannot be read here
    // while the active flag still can.
    s.failures["SPI_GETSCREENSAVETIMEOUT"].all = kEFail;
    s.failures["SPI_SETSCREENSAVEACTIVE"].all = kEFail;
  });
  EXPECT_FALSE(sim().GetScreenSaveTimeout());
  EXPECT_FALSE(sim().SetScreenSaveActive(false));
  // The refused write left the stored value at true.
  EXPECT_EQ(sim().GetScreenSaveActive(), true);
}

}  // namespace
}  // namespace vt
