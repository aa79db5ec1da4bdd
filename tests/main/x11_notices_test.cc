// What the running application hears from the desktop on a real X server: a new screen size
// through RandR is drawn for at that size, a new work area is drawn again, the program's own
// root properties start no redraw, and a wake from sleep on a logind of the test's own redraws.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "../platform/fake_logind.h"
#include "render/image/image_decode.h"

// Xlib last, but before the fixture, which takes Status away again: its macros (Status, None,
// Bool) would rename our own words, and RandR's header needs Status.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#undef Status
#include "x11_app.h"
// clang-format on

namespace {

using namespace std::chrono_literals;

struct Size {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

class X11Notices : public vt::testing::X11AppTest {
 protected:
  void SetUp() override { start_display("1024x768x24"); }

  // The size of the picture the program set for the screen's one monitor, read from the
  // per-monitor paths it keeps on the root window.
  std::optional<Size> screen_picture_size() {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, DefaultRootWindow(display_),
                       XInternAtom(display_, "_VISTANE_WALLPAPERS", False), 0, 1 << 20, False,
                       AnyPropertyType, &type, &format, &items, &after, &data);
    if (data == nullptr) return std::nullopt;
    const auto json =
        nlohmann::json::parse(std::string(reinterpret_cast<char*>(data), items), nullptr, false);
    XFree(data);
    if (!json.is_object() || !json.contains("screen")) return std::nullopt;
    const auto picture = vt::decode_image_file(json["screen"].get<std::string>());
    if (!picture) return std::nullopt;
    return Size{picture->width, picture->height};
  }

  // What a monitor's new resolution does: a mode of that size on the screen's one output,
  // then the screen cut down to it.
  void change_resolution(int width, int height) {
    const Window root = DefaultRootWindow(display_);
    XRRScreenResources* resources = XRRGetScreenResources(display_, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->ncrtc, 1);
    ASSERT_GE(resources->noutput, 1);
    std::string name = fmt::format("{}x{}", width, height);
    XRRModeInfo info{};
    info.width = static_cast<unsigned>(width);
    info.height = static_cast<unsigned>(height);
    info.hTotal = info.width;
    info.vTotal = info.height;
    info.dotClock = 60ul * info.width * info.height;
    info.name = name.data();
    info.nameLength = static_cast<unsigned>(name.size());
    const RRMode mode = XRRCreateMode(display_, root, &info);
    XRRAddOutputMode(display_, resources->outputs[0], mode);
    EXPECT_EQ(XRRSetCrtcConfig(display_, resources, resources->crtcs[0], CurrentTime, 0, 0, mode,
                               RR_Rotate_0, &resources->outputs[0], 1),
              0);
    XRRSetScreenSize(display_, root, width, height, width / 4, height / 4);
    XRRFreeScreenResources(resources);
    XSync(display_, False);
  }

  void set_work_area(long width, long height) {
    const long area[4] = {0, 0, width, height};
    XChangeProperty(display_, DefaultRootWindow(display_),
                    XInternAtom(display_, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area), 4);
    XSync(display_, False);
  }

  // The number of redraws once no more come for longer than a Refresh takes: the worker waits
  // 1.5 s for more before it draws.
  std::size_t settled_changes() {
    std::size_t last = changes();
    const auto end = std::chrono::steady_clock::now() + 20s;
    auto quiet_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(50ms);
      const std::size_t now = changes();
      if (now != last) {
        last = now;
        quiet_since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - quiet_since > 2500ms) {
        break;
      }
    }
    return last;
  }
};

TEST_F(X11Notices, ANewResolutionIsDrawnForAndANewWorkAreaIsDrawnAgain) {
  const pid_t app = start({VT_VISTANE_EXE, "--hidden"});
  ASSERT_TRUE(wait_until([&] { return changes() >= 1; })) << log();
  EXPECT_EQ(screen_picture_size(), (Size{1024, 768}));
  // The program's own pictures and root pixmap change root properties: no redraw follows them.
  EXPECT_EQ(settled_changes(), 1u) << log();

  change_resolution(800, 600);
  EXPECT_TRUE(wait_until([&] { return screen_picture_size() == Size{800, 600}; })) << log();
  const std::size_t after_resolution = settled_changes();
  EXPECT_GE(after_resolution, 2u);

  set_work_area(800, 560);
  EXPECT_TRUE(wait_until([&] { return changes() > after_resolution; })) << log();
  EXPECT_EQ(settled_changes(), after_resolution + 1) << log();

  quit(app);
}

TEST_F(X11Notices, AWakeFromSleepRedrawsAndTheSessionLookedUpIsThisProcesss) {
  if (!vt::testing::dbus_daemon_installed()) GTEST_SKIP() << "dbus-daemon is not installed";
  vt::testing::TestSystemBus bus;
  ASSERT_FALSE(bus.address().empty());
  vt::testing::FakeLogind logind(bus.address());
  ASSERT_TRUE(logind.ok());
  env_ = {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(), "XDG_SESSION_ID="};

  const pid_t app = start({VT_VISTANE_EXE, "--hidden"});
  const std::string watched = std::string("logind: resume and unlock of session ") +
                              vt::testing::FakeLogind::kPidSession + " are watched";
  ASSERT_TRUE(wait_until([&] { return changes() >= 1 && log().contains(watched); })) << log();
  EXPECT_EQ(logind.asked_pids(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(app)});
  const std::size_t before = settled_changes();

  // Going to sleep draws nothing; the wake does.
  logind.prepare_for_sleep(true);
  logind.prepare_for_sleep(false);
  EXPECT_TRUE(wait_until([&] { return changes() > before; })) << log();
  EXPECT_EQ(settled_changes(), before + 1) << log();

  quit(app);
}

}  // namespace
