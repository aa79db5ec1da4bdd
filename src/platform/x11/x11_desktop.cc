/*
 * Lists the monitors of an X11 display, reads and sets each one's picture path, and reports work
 * areas. A set changes the path map in the root window's property under a server grab, composes
 * all the monitors' pictures into one image and uploads it as a pixmap that outlives the
 * connection it was made on. X11Desktop keeps a display name and opens a connection per call,
 * while an X11Wallpaper keeps one connection and the monitor list it first saw.
 */
#include "platform/x11/x11_desktop.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/utf16.h"
#include "platform/x11/gnome_background.h"
#include "platform/x11/root_picture.h"
#include "platform/x11/x11_display.h"
#include "render/image/image_decode.h"

// Xlib last: its macros (Status, None, Bool) would rename our own words.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#undef Status
// clang-format on

namespace vt {
namespace {

using Json = nlohmann::json;
using PathMap = std::map<std::string, std::string>;

constexpr std::int32_t kPositionFill = 4;
// How often a set composes again because another process changed a picture meanwhile.
constexpr int kComposeTries = 3;

std::string atom_name(Display* d, Atom atom) {
  char* text = XGetAtomName(d, atom);
  if (text == nullptr) return {};
  std::string name = text;
  XFree(text);
  return name;
}

// Never empty, since the screen stands in when RandR lists nothing. The order matters:
// MonitorFromRect and GetMonitorInfoW use positions in this list as handles.
std::vector<XMonitor> x_monitors(Display* d) {
  const Window root = DefaultRootWindow(d);
  std::vector<XMonitor> out;
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (XRRQueryExtension(d, &event_base, &error_base) && XRRQueryVersion(d, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* list = XRRGetMonitors(d, root, True, &count);
    for (int i = 0; list != nullptr && i < count; ++i) {
      const XRRMonitorInfo& m = list[i];
      out.push_back(
          {atom_name(d, m.name), Rect{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
    }
    if (list != nullptr) XRRFreeMonitors(list);
  }
  // A server without RandR 1.5 has one monitor, the screen.
  if (out.empty()) {
    const int screen = DefaultScreen(d);
    out.push_back({"screen", Rect{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)}, true});
  }
  // Without a primary monitor named by RandR, the one at the origin is, as on Windows.
  if (std::none_of(out.begin(), out.end(), [](const XMonitor& m) { return m.primary; })) {
    for (XMonitor& m : out) {
      if (m.rect.left == 0 && m.rect.top == 0) {
        m.primary = true;
        break;
      }
    }
  }
  return out;
}

// One property of the root window of the given type and format; none when it is absent or of
// another kind.
std::optional<std::vector<unsigned char>> root_property(Display* d, Atom property, Atom type,
                                                        int format) {
  Atom actual_type = 0;
  int actual_format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length counts 4-byte units, so 1L << 22 allows up to 16 MiB. A property of another type
  // comes back with its real type and no items, which the check below turns into none.
  const int rc = XGetWindowProperty(d, DefaultRootWindow(d), property, 0, 1L << 22, False, type,
                                    &actual_type, &actual_format, &items, &after, &data);
  std::optional<std::vector<unsigned char>> out;
  if (rc == Success && actual_type == type && actual_format == format && data != nullptr) {
    // Xlib hands format-32 items as longs.
    const std::size_t unit = format == 32 ? sizeof(long) : format / 8;
    out.emplace(data, data + items * unit);
  }
  if (data != nullptr) XFree(data);
  return out;
}

std::vector<long> cardinals(Display* d, const char* name, Atom type = XA_CARDINAL) {
  const Atom atom = XInternAtom(d, name, True);
  if (atom == None) return {};
  const auto bytes = root_property(d, atom, type, 32);
  if (!bytes) return {};
  std::vector<long> values(bytes->size() / sizeof(long));
  std::memcpy(values.data(), bytes->data(), values.size() * sizeof(long));
  return values;
}

// The window manager's work area of the current virtual desktop.
std::optional<Rect> net_workarea(Display* d) {
  const std::vector<long> area = cardinals(d, "_NET_WORKAREA");
  const std::vector<long> current = cardinals(d, "_NET_CURRENT_DESKTOP");
  std::size_t desk = current.empty() || current[0] < 0 ? 0 : static_cast<std::size_t>(current[0]);
  // Each desktop has four values: x, y, width, height. Desktop 2 starts at index 8 and needs 12
  // values; with only 4 in the list, desktop 0 is used instead.
  if (area.size() < (desk + 1) * 4) desk = 0;
  if (area.size() < 4) return std::nullopt;
  const long* a = area.data() + desk * 4;
  return Rect{static_cast<std::int32_t>(a[0]), static_cast<std::int32_t>(a[1]),
              static_cast<std::int32_t>(a[0] + a[2]), static_cast<std::int32_t>(a[1] + a[3])};
}

// Widened to 64 bits before subtracting, so that far-apart edges do not overflow. Both sides must
// be positive on their own, because the two negative gaps between diagonal neighbours would
// multiply to a positive area.
std::int64_t overlap_area(const Rect& a, const Rect& b) {
  const std::int64_t w = std::int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
  const std::int64_t h = std::int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

Atom utf8_atom(Display* d) { return XInternAtom(d, "UTF8_STRING", False); }

// An absent property, another type, broken JSON or a value that is not an object all read as an
// empty map. Entries that are not strings are skipped singly, so one odd value does not lose the
// other monitors' paths.
PathMap read_paths(Display* d) {
  PathMap map;
  const auto bytes = root_property(d, XInternAtom(d, kWallpapersProperty, False), utf8_atom(d), 8);
  if (!bytes) return map;
  const Json json = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (!json.is_object()) return map;
  for (const auto& [name, path] : json.items()) {
    if (path.is_string()) map[name] = path.get<std::string>();
  }
  return map;
}

void write_paths(Display* d, const PathMap& map) {
  // By default dump throws on bytes that are not valid UTF-8; replace writes U+FFFD in their
  // place.
  const std::string text = Json(map).dump(-1, ' ', false, Json::error_handler_t::replace);
  XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, kWallpapersProperty, False), utf8_atom(d),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
}

std::optional<Pixmap> pixmap_property(Display* d, const char* name) {
  const std::vector<long> v = cardinals(d, name, XA_PIXMAP);
  if (v.empty() || v[0] == 0) return std::nullopt;
  return static_cast<Pixmap>(v[0]);
}

// A colour channel's place in a visual's pixel.
struct Channel {
  int shift = 0;
  int bits = 0;
};

// Expects the mask to be one unbroken run of bits. A mask of 0xF800 gives shift 11 and 5 bits; an
// empty one gives 0 bits, and place() then shifts any value out to 0.
Channel channel_of(unsigned long mask) {
  Channel c;
  if (mask == 0) return c;
  c.shift = std::countr_zero(mask);
  c.bits = std::popcount(mask);
  return c;
}

// A narrow channel keeps the value's high bits: 200 in 5 bits at shift 11 becomes 200 >> 3 = 25,
// then 25 << 11 = 51200.
unsigned long place(std::uint8_t value, Channel c) {
  const unsigned long v = c.bits >= 8 ? value : value >> (8 - c.bits);
  return v << c.shift;
}

// The picture in the root window's visual, as an XImage over `data`.
std::optional<std::string> fill_image(Display* d, const RgbaImage& picture, std::vector<char>& data,
                                      XImage*& image) {
  const int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
    return "the screen's visual is not true colour";
  }
  // Created without pixels: the final 0 lets Xlib work out the padded row size, from which the
  // buffer is then sized.
  image = XCreateImage(d, visual, static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap, 0,
                       nullptr, picture.width, picture.height, 32, 0);
  if (image == nullptr) return "XCreateImage failed";
  data.resize(static_cast<std::size_t>(image->bytes_per_line) * picture.height);
  // The vector keeps ownership of these bytes. XDestroyImage would free them too, so the caller
  // must set image->data to null first, and keep the vector alive until XPutImage has run.
  image->data = data.data();
  const Channel r = channel_of(visual->red_mask);
  const Channel g = channel_of(visual->green_mask);
  const Channel b = channel_of(visual->blue_mask);
  // Whole words can be stored only when a pixel fills 32 bits and the image has the host's byte
  // order; otherwise XPutPixel does the packing and swapping.
  const bool direct =
      image->bits_per_pixel == 32 &&
      (image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* from = picture.row(y);
    auto* to = reinterpret_cast<std::uint32_t*>(data.data() + y * image->bytes_per_line);
    for (std::uint32_t x = 0; x < picture.width; ++x, from += 4) {
      const unsigned long pixel = place(from[0], r) | place(from[1], g) | place(from[2], b);
      if (direct) {
        to[x] = static_cast<std::uint32_t>(pixel);
      } else {
        XPutPixel(image, static_cast<int>(x), static_cast<int>(y), pixel);
      }
    }
  }
  return std::nullopt;
}

// Makes the root pixmap and publishes it. The connection that made it must then be closed: it
// is kept by the server (RetainPermanent) for the pixmap alone, and the next publisher frees
// it with XKillClient.
std::optional<std::string> publish_root_pixmap(Display* d, XErrorTrap& trap,
                                               const RgbaImage& picture) {
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  std::vector<char> data;
  XImage* image = nullptr;
  if (auto why = fill_image(d, picture, data, image)) {
    if (image != nullptr) {
      image->data = nullptr;
      XDestroyImage(image);
    }
    return why;
  }
  const Pixmap pixmap = XCreatePixmap(d, root, picture.width, picture.height,
                                      static_cast<unsigned>(DefaultDepth(d, screen)));
  GC gc = XCreateGC(d, pixmap, 0, nullptr);
  XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, picture.width, picture.height);
  XFreeGC(d, gc);
  image->data = nullptr;
  XDestroyImage(image);
  // Requests are asynchronous, so only this round trip shows whether the server could make the
  // pixmap. It comes before any property is touched, so a failure here leaves the previous
  // background in place.
  if (auto error = trap.sync_text()) {
    XFreePixmap(d, pixmap);
    return error;
  }

  const Atom xroot = XInternAtom(d, "_XROOTPMAP_ID", False);
  const Atom esetroot = XInternAtom(d, "ESETROOT_PMAP_ID", False);
  // The two names on one pixmap: it is the last publisher's, kept alive only for the desktop.
  const auto old_x = pixmap_property(d, "_XROOTPMAP_ID");
  const auto old_e = pixmap_property(d, "ESETROOT_PMAP_ID");
  // XKillClient also ends an owner that is still connected. Two names that differ, or one alone,
  // do not show this publishing convention, so such a pixmap is left alone.
  if (old_x && old_e && *old_x == *old_e) {
    XKillClient(d, *old_e);
    trap.clear();  // already gone is as good as freed
  }
  // Xlib reads format-32 data as longs even where a long has 64 bits, so the id must be passed
  // from a long.
  const long id = static_cast<long>(pixmap);
  for (const Atom atom : {xroot, esetroot}) {
    XChangeProperty(d, root, atom, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
  }
  XSetWindowBackgroundPixmap(d, root, pixmap);
  XClearWindow(d, root);
  // Set only now, so that after the earlier error returns the connection closes in the default
  // mode and the server frees what it held.
  XSetCloseDownMode(d, RetainPermanent);
  return trap.sync_text();
}

CallError x_failure(std::string why) { return CallError{kEFail, "X11: " + std::move(why)}; }

class X11Wallpaper final : public DesktopWallpaper {
 public:
  X11Wallpaper(XDisplayPtr display, std::string display_name, std::filesystem::path local_dir)
      : display_(std::move(display)),
        display_name_(std::move(display_name)),
        local_dir_(std::move(local_dir)) {}

  CallResult<std::uint32_t> GetMonitorDevicePathCount() override {
    return static_cast<std::uint32_t>(monitors().size());
  }

  CallResult<std::optional<std::u16string>> GetMonitorDevicePathAt(std::uint32_t index) override {
    if (index >= monitors().size()) return call_failed(kEInvalidArg);
    return std::optional<std::u16string>(to_utf16(monitors()[index].name));
  }

  CallResult<Rect> GetMonitorRECT(std::u16string_view monitor_id) override {
    const XMonitor* m = find(monitor_id);
    if (m == nullptr) return std::unexpected(unknown(monitor_id));
    return m->rect;
  }

  // A known monitor without a path gives an empty optional, an unknown one an error. The property
  // is read afresh at each call, so changes by other processes show up.
  CallResult<std::optional<std::u16string>> GetWallpaper(std::u16string_view monitor_id) override {
    if (find(monitor_id) == nullptr) return std::unexpected(unknown(monitor_id));
    const PathMap map = read_paths(display_.get());
    const auto it = map.find(from_utf16(monitor_id));
    if (it == map.end() || it->second.empty()) return std::optional<std::u16string>();
    return std::optional<std::u16string>(to_utf16(it->second));
  }

  CallStatus SetWallpaper(std::u16string_view monitor_id, std::u16string_view path16) override;

  CallResult<std::int32_t> GetPosition() override { return kPositionFill; }

  CallStatus SetPosition(std::int32_t position) override {
    if (position == kPositionFill) return {};
    return call_failed(kEInvalidArg, "X11: this desktop draws its pictures only as Fill");
  }

 private:
  // Queried once and kept for the object's life, so only a new object sees a monitor plugged in
  // later. find() returns pointers into this vector, which hold because it is never refilled.
  const std::vector<XMonitor>& monitors() {
    if (!monitors_) monitors_ = x_monitors(display_.get());
    return *monitors_;
  }

  const XMonitor* find(std::u16string_view id16) {
    const std::string id = from_utf16(id16);
    for (const XMonitor& m : monitors()) {
      if (m.name == id) return &m;
    }
    return nullptr;
  }

  CallError unknown(std::u16string_view id) const {
    return CallError{kEInvalidArg, fmt::format("X11: no monitor named \"{}\" on display {}",
                                               from_utf16(id), display_name_)};
  }

  XDisplayPtr display_;
  std::string display_name_;
  std::filesystem::path local_dir_;
  std::optional<std::vector<XMonitor>> monitors_;
};

// An empty path takes the monitor's picture away. A new file is decoded before its path is
// recorded, so one that does not decode ends the call with nothing shared changed.
CallStatus X11Wallpaper::SetWallpaper(std::u16string_view monitor_id, std::u16string_view path16) {
  if (find(monitor_id) == nullptr) return std::unexpected(unknown(monitor_id));
  const std::string id = from_utf16(monitor_id);
  const std::string path = from_utf16(path16);
  std::optional<RgbaImage> picture;
  if (!path.empty()) {
    auto decoded = decode_image_file(path);
    if (!decoded) return call_failed(kEFail, fmt::format("{:#}", decoded.error()));
    picture = std::move(*decoded);
  }

  // A connection of its own: the server keeps it for the new pixmap once it is closed.
  XDisplayPtr publisher = open_x_display(display_name_);
  if (!publisher)
    return std::unexpected(x_failure("display " + display_name_ + " does not answer"));
  Display* d = publisher.get();
  // Declared after the connection so that it is destroyed first: its destructor still syncs over
  // that connection.
  XErrorTrap trap(d);
  const int screen = DefaultScreen(d);
  const auto width = static_cast<std::uint32_t>(DisplayWidth(d, screen));
  const auto height = static_cast<std::uint32_t>(DisplayHeight(d, screen));

  // The pictures are decoded outside the server grab; when another process changed the
  // pictures meanwhile, they are composed again from what it left.
  XGrabServer(d);
  // Reading, changing and writing under one grab keeps two processes that set different monitors
  // from overwriting each other's entry.
  PathMap map = read_paths(d);
  if (path.empty()) {
    map.erase(id);
  } else {
    map[id] = path;
  }
  write_paths(d, map);
  std::optional<RgbaImage> root;
  // Each round releases the grab, composes from map, grabs again and compares. If another process
  // sets DP-2 during round 1, now differs from map and round 2 composes with the new path. The
  // loop ends with the server grabbed; the error return inside it happens while the server is
  // released.
  for (int attempt = 0; attempt < kComposeTries; ++attempt) {
    XUngrabServer(d);
    // XUngrabServer only queues its request; without the flush other clients could stay blocked
    // during the decoding below.
    XFlush(d);
    // PlacedPicture holds plain pointers to these images. A deque leaves its elements in place
    // when it grows at the end; a vector could move them and leave the pointers dangling.
    std::deque<RgbaImage> others;
    std::vector<PlacedPicture> placed;
    for (const XMonitor& m : monitors()) {
      const auto entry = map.find(m.name);
      if (m.name == id) {
        placed.push_back({m.rect, picture ? &*picture : nullptr});
      } else if (entry != map.end() && !entry->second.empty()) {
        // Another monitor's picture that no longer reads leaves that monitor black.
        auto other = decode_image_file(entry->second);
        placed.push_back({m.rect, other ? &others.emplace_back(std::move(*other)) : nullptr});
      }
    }
    auto composed = compose_root_picture(width, height, placed);
    if (!composed) return call_failed(kEFail, fmt::format("{:#}", composed.error()));
    XGrabServer(d);
    PathMap now = read_paths(d);
    root = std::move(*composed);
    // Compared under the new grab, so no other client can change the property between this test
    // and the publishing.
    if (now == map) break;
    map = std::move(now);
  }
  auto published = publish_root_pixmap(d, trap, *root);
  XUngrabServer(d);
  if (published) return std::unexpected(x_failure(*published));

  if (!is_gnome_session()) return {};
  // With no picture of the program left on any monitor, GNOME gets the user's own settings.
  const bool any_picture =
      std::any_of(monitors().begin(), monitors().end(), [&](const XMonitor& m) {
        // Only listed monitors count: a path kept for an absent one does not stop the restore.
        const auto entry = map.find(m.name);
        return entry != map.end() && !entry->second.empty();
      });
  if (!any_picture) {
    auto restored = restore_gnome_background(local_dir_);
    if (!restored) return call_failed(kEFail, fmt::format("{:#}", restored.error()));
    if (*restored) return {};
  }
  if (auto s = set_gnome_background(local_dir_, *root); !s) {
    return call_failed(kEFail, fmt::format("{:#}", s.error()));
  }
  return {};
}

}  // namespace

// This connection only tests that the display answers, and closes on return. The name from
// DisplayString is kept, so later connections do not depend on DISPLAY again.
std::unique_ptr<X11Desktop> X11Desktop::open(std::filesystem::path local_dir) {
  XDisplayPtr display = open_x_display();
  if (!display) return nullptr;
  return std::unique_ptr<X11Desktop>(
      new X11Desktop(DisplayString(display.get()), std::move(local_dir)));
}

CallResult<std::unique_ptr<DesktopWallpaper>> X11Desktop::CoCreateInstance() {
  XDisplayPtr display = open_x_display(display_name_);
  if (!display) {
    return call_failed(kClassNotRegistered,
                       fmt::format("X11: display {} does not answer", display_name_));
  }
  return std::unique_ptr<DesktopWallpaper>(
      new X11Wallpaper(std::move(display), display_name_, local_dir_));
}

// A handle is the list position plus one, leaving 0 for none. For x 1800 to 2200 across two
// monitors 1920 wide, the shares are 120 and 280 columns, so the second wins with handle 2. On a
// tie the earlier monitor stays.
MonitorHandle X11Desktop::MonitorFromRect(const Rect& rect, std::uint32_t) {
  XDisplayPtr display = open_x_display(display_name_);
  if (!display) return 0;
  const std::vector<XMonitor> monitors = x_monitors(display.get());
  MonitorHandle best = 0;
  std::int64_t best_area = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::int64_t area = overlap_area(rect, monitors[i].rect);
    if (area > best_area) {
      best_area = area;
      best = i + 1;
    }
  }
  return best;
}

// The monitors are queried again, so a handle holds only while the list stays the same; one past
// its end gives none.
std::optional<MonitorInfo> X11Desktop::GetMonitorInfoW(MonitorHandle monitor) {
  XDisplayPtr display = open_x_display(display_name_);
  if (!display || monitor == 0) return std::nullopt;
  const std::vector<XMonitor> monitors = x_monitors(display.get());
  if (monitor > monitors.size()) return std::nullopt;
  const XMonitor& m = monitors[monitor - 1];
  MonitorInfo info;
  info.monitor = m.rect;
  info.work = m.rect;
  // The work area can span several monitors, so it is cut to this one: {0, 27, 3840, 1080} on
  // {1920, 0, 3840, 1080} gives {1920, 27, 3840, 1080}. Without an overlap the cut would be an
  // inverted rectangle, so the whole monitor stays.
  if (const auto area = net_workarea(display.get()); area && overlap_area(*area, m.rect) > 0) {
    info.work = Rect{std::max(area->left, m.rect.left), std::max(area->top, m.rect.top),
                     std::min(area->right, m.rect.right), std::min(area->bottom, m.rect.bottom)};
  }
  info.flags = m.primary ? kMonitorInfoPrimary : 0;
  info.device = to_utf16(m.name);
  return info;
}

// Whole entries of the colon-separated list are compared, ignoring case: "ubuntu:GNOME" and
// "gnome" match, "GNOME-Classic" alone does not.
bool is_gnome_session() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  if (desktops == nullptr) return false;
  std::string_view rest(desktops);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (entry.size() == 5 && std::equal(entry.begin(), entry.end(), "GNOME", [](char a, char b) {
          return (a >= 'a' && a <= 'z' ? a - 32 : a) == b;
        })) {
      return true;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace vt
