/*
 * Drives ClassicWallpaperSystem over a simulated desktop and checks what it makes of monitors,
 * wallpapers and positions. Tests arrange monitors and per-call failures with change(), then
 * compare the results, error texts or journal. An operation creates its own desktop object, so a
 * failure planted between two operations also takes effect on a system that is already in use.
 * Monitors that cannot be read are left out of the list, which is an error only once none remain.
 */
#include "desktop/wallpaper_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../platform/sim_fixture.h"

namespace vt {
namespace {

using testdata::SimFixture;

// A path of nullopt makes a monitor without a device path, which is listed with an empty id.
// Rectangles are given as left, top, right, bottom.
SimMonitor monitor(std::optional<std::string> path, Rect rect, Rect work, bool primary = false) {
  SimMonitor m;
  m.device_path = std::move(path);
  m.rect = rect;
  m.work = work;
  m.primary = primary;
  return m;
}

class WallpaperSystemTest : public SimFixture {
 protected:
  ClassicWallpaperSystem system() { return ClassicWallpaperSystem(platform()); }
};

TEST_F(WallpaperSystemTest, ListsTheMonitorsItCanReadWithTheirWorkAreas) {
  change([](SimState& s) {
    s.monitors = {
        monitor("\\\\?\\A", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true),
        monitor("\\\\?\\SKIPPED", {1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}),
        monitor(std::nullopt, {-1080, -400, 0, 1520}, {-1080, -360, 0, 1520}),
        monitor("\\\\?\\OFF", {0, 0, 0, 0}, {0, 0, 0, 0}),
        monitor("\\\\?\\NO-RECT", {3840, 0, 5760, 1080}, {3840, 0, 5760, 1080}),
        monitor("\\\\?\\NO-INFO", {5760, 0, 7680, 1200}, {5760, 30, 7680, 1200}),
    };
    // This failure is addressed by position, so "1" hits the second monitor; the two below are
    // addressed by device path.
    s.failures["GetMonitorDevicePathAt"].per_target["1"] = kEFail;
    s.failures["GetMonitorRECT"].per_target["\\\\?\\NO-RECT"] = kEFail;
    s.failures["GetMonitorInfoW"].per_target["\\\\?\\NO-INFO"] = kEFail;
  });
  auto monitors = system().list_monitors();
  ASSERT_TRUE(monitors) << monitors.error().full();
  // Three of the six remain: the failed path, the empty rectangle and the failed rectangle drop
  // out. The index counts listed monitors, so the third of the state gets 1. Work areas are
  // relative to the monitor's own corner: top -360 on a monitor starting at -400 gives 40, and the
  // height is 1520 + 360 = 1880. Where the information call fails, the whole monitor serves as
  // work area and the 30 pixels at the top are not taken off.
  const std::vector<DesktopMonitor> expected = {
      {"\\\\?\\A", 0, 0, 0, 1920, 1080, 0, 0, 1920, 1040, true},
      {"", 1, -1080, -400, 1080, 1920, 0, 40, 1080, 1880, false},
      {"\\\\?\\NO-INFO", 2, 5760, 0, 1920, 1200, 0, 0, 1920, 1200, false},
  };
  EXPECT_EQ(*monitors, expected);
}

TEST_F(WallpaperSystemTest, WithoutMonitorInformationTheMonitorAtTheOriginIsPrimary) {
  change([](SimState& s) {
    s.monitors = {monitor("\\\\?\\LEFT", {-1280, 0, 0, 1024}, {-1280, 0, 0, 1000}, true),
                  monitor("\\\\?\\MAIN", {0, 0, 2560, 1440}, {0, 0, 2560, 1400})};
    // With this call failing, the primary flag set on LEFT cannot be learned, so the monitor whose
    // corner is at 0,0 is taken instead.
    s.failures["MonitorFromRect"].all = kEFail;
  });
  auto monitors = system().list_monitors();
  ASSERT_TRUE(monitors);
  ASSERT_EQ(monitors->size(), 2u);
  EXPECT_FALSE((*monitors)[0].primary);
  EXPECT_TRUE((*monitors)[1].primary);
  // The work area falls back to the full height of 1440, not the 1400 of the state.
  EXPECT_EQ((*monitors)[1].work_height, 1440);
  EXPECT_EQ((*monitors)[0].work_width, 1280);
}

TEST_F(WallpaperSystemTest, FailuresCarryTheCallAndItsCode) {
  struct Case {
    const char* call;
    std::uint32_t code;
    const char* message;
  };
  // A failing count ends the listing under its own name and code. A failing path or rectangle only
  // drops the monitor concerned, so when it hits all of them the result is the error for an empty
  // list.
  const Case cases[] = {
      {"CoCreateInstance", kClassNotRegistered, "IVistaneClassic unavailable (0x80040154)"},
      {"GetMonitorDevicePathCount", kEFail, "GetMonitorDevicePathCount failed (0x80004005)"},
      {"GetMonitorDevicePathAt", kEFail, "no active monitor found"},
      {"GetMonitorRECT", kEFail, "no active monitor found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    change([&](SimState& s) {
      // Failures are kept by call name, so those of the case before would otherwise stay active.
      s.failures.clear();
      s.failures[c.call].all = c.code;
    });
    auto monitors = system().list_monitors();
    ASSERT_FALSE(monitors);
    EXPECT_EQ(monitors.error().full(), c.message);
  }
  change([](SimState& s) { s.failures.clear(); });
  change([](SimState& s) { s.monitors.clear(); });
  EXPECT_EQ(system().list_monitors().error().full(), "no active monitor found");
}

TEST_F(WallpaperSystemTest, WallpapersAndPositionGoThroughTheDesktop) {
  auto sys = system();
  const std::string id = sys.list_monitors()->at(0).id;
  EXPECT_EQ(sys.get_monitor_wallpaper(id), "");  // no picture is not an error
  // The name holds a typographic apostrophe and an emoji that takes a surrogate pair in UTF-16, so
  // a lossy conversion in either direction would change the path.
  const std::string pic = picture(
      "O\xE2\x80\x99"
      "Brien \xF0\x9F\x98\x80.png");
  ASSERT_TRUE(sys.set_monitor_wallpaper(id, pic));
  EXPECT_EQ(sys.get_monitor_wallpaper(id), pic);
  // Also compared with the state itself, since a wrong conversion on writing could be undone by
  // the same one on reading.
  EXPECT_EQ(state().monitors[0].wallpaper, pic);

  EXPECT_EQ(sys.get_wallpaper_position(), kPositionFill);
  ASSERT_TRUE(sys.set_wallpaper_position(kPositionCenter));
  EXPECT_EQ(sys.get_wallpaper_position(), kPositionCenter);

  // Three of these operations report the call and its code in hexadecimal. Reading the position
  // has no error to give and answers nullopt.
  change([&](SimState& s) {
    s.failures["GetWallpaper"].all = 0x80070005;
    s.failures["SetWallpaper"].all = kEFail;
    s.failures["GetPosition"].all = kEFail;
    s.failures["SetPosition"].all = kEInvalidArg;
  });
  EXPECT_EQ(sys.get_monitor_wallpaper(id).error().full(), "GetWallpaper failed (0x80070005)");
  EXPECT_EQ(sys.set_monitor_wallpaper(id, pic).error().full(), "SetWallpaper failed (0x80004005)");
  EXPECT_EQ(sys.get_wallpaper_position(), std::nullopt);
  EXPECT_EQ(sys.set_wallpaper_position(kPositionFill).error().full(),
            "SetPosition failed (0x80070057)");
  change([](SimState& s) { s.failures["CoCreateInstance"].all = kEFail; });
  EXPECT_EQ(sys.get_wallpaper_position(), std::nullopt);
}

TEST_F(WallpaperSystemTest, EachOperationMakesItsOwnObject) {
  auto sys = system();
  const std::string id = sys.list_monitors()->at(0).id;
  // Drops the calls of list_monitors, so that the list below holds just the two operations.
  forget_calls();
  (void)sys.get_monitor_wallpaper(id);
  (void)sys.get_wallpaper_position();
  EXPECT_EQ(call_names(), (std::vector<std::string>{"CoCreateInstance", "GetWallpaper",
                                                    "CoCreateInstance", "GetPosition"}));
}

TEST_F(WallpaperSystemTest, AHandEditedStateThatDoesNotParseIsOneClearErrorAndIsKept) {
  ASSERT_TRUE(system().list_monitors());
  // The value missing after "rect" is on the third line of this text, which is where the message
  // has to point.
  const std::string broken = "{\n  \"monitors\": [\n    {\"rect\": }\n  ]\n}\n";
  std::ofstream(sim().state_file(), std::ios::trunc) << broken;
  auto sys = system();
  auto monitors = sys.list_monitors();
  ASSERT_FALSE(monitors);
  const std::string message = monitors.error().full();
  // The unreadable state shows up as a failure to create the desktop object, with the file and the
  // parser's message added to the code.
  EXPECT_TRUE(message.starts_with("IVistaneClassic unavailable (0x8007000D): " +
                                  sim().state_file().string() + ": not valid JSON: "))
      << message;
  EXPECT_NE(message.find("line 3"), std::string::npos) << message;
  // Both writes have to refuse as well; saving from an empty state would replace the user's text,
  // which the last check compares byte for byte.
  EXPECT_FALSE(sys.set_monitor_wallpaper("x", picture("a.png")));
  EXPECT_FALSE(sys.set_wallpaper_position(kPositionFill));
  std::ifstream in(sim().state_file());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken);
}

}  // namespace
}  // namespace vt
