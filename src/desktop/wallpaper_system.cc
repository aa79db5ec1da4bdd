/*
 * Lists the monitors and reads or sets their wallpapers through the desktop wallpaper object. Each
 * operation opens its own object, makes its call and turns a failure into an error naming the
 * method and its code; reading the position gives none instead. Listing joins two sources, the
 * wallpaper object for ids and rectangles and the monitor information for work areas and the
 * primary flag.
 */
#include "desktop/wallpaper_system.h"

#include <limits>

#include "base/utf16.h"
#include "desktop/transcoded_wallpaper.h"
#include "model/folders.h"

namespace vt {

namespace {

// "{} failed (0x{:08X})", with what the simulated desktop said as its cause.
Error call_error(std::string message, const CallError& error) {
  // Without a detail the message stands alone; otherwise the detail is the error and the message
  // its context.
  if (error.detail.empty()) return Error(std::move(message));
  return Error(error.detail).context(std::move(message));
}

Error failed(std::string_view method, const CallError& error) {
  return call_error(fmt::format("{} failed ({})", method, hresult_text(error.code)), error);
}

// Every operation sets up the apartment (its result does not matter) and makes its own object.
Result<std::unique_ptr<DesktopWallpaper>> open_wallpaper(const DesktopPlatform& platform) {
  (void)platform.wallpaper.CoInitializeEx();
  auto object = platform.wallpaper.CoCreateInstance();
  // A call that succeeds but yields a null object is treated as a general failure, so callers can
  // use the object without a null check.
  if (!object || *object == nullptr) {
    const CallError error = object ? CallError{kEFail, {}} : object.error();
    return fail(call_error(
        fmt::format("IVistaneClassic unavailable ({})", hresult_text(error.code)), error));
  }
  return std::move(*object);
}

std::int32_t size_or_zero(std::int64_t size) {
  // Work area sizes are held between 0 and the largest 32-bit value, so an inverted rectangle
  // gives 0.
  return size < 1 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX));
}

}  // namespace

DesktopPlatform& process_desktop_platform() { return desktop_platform(local_dir()); }

Result<std::vector<DesktopMonitor>> list_monitors(const DesktopPlatform& platform) {
  auto object = open_wallpaper(platform);
  if (!object) return std::unexpected(object.error());
  DesktopWallpaper& wallpaper = **object;
  const auto count = wallpaper.GetMonitorDevicePathCount();
  if (!count) return fail(failed("GetMonitorDevicePathCount", count.error()));

  std::vector<DesktopMonitor> kept;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto path = wallpaper.GetMonitorDevicePathAt(i);
    // A monitor whose path or rectangle cannot be read is skipped, and the rest are still listed.
    if (!path) continue;
    // The id goes back to Windows as Windows gave it, not through its UTF-8 form.
    const std::u16string id16 = path->value_or(u"");
    const auto rect = wallpaper.GetMonitorRECT(id16);
    if (!rect) continue;
    // Widened before subtracting, since edges at -2,000,000,000 and 2,000,000,000 are
    // 4,000,000,000 apart, more than 32 bits hold. Such a monitor is then skipped.
    const std::int64_t width = std::int64_t{rect->right} - rect->left;
    const std::int64_t height = std::int64_t{rect->bottom} - rect->top;
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) continue;

    DesktopMonitor m;
    m.id = from_utf16(id16);
    // Taken before the push, so the first monitor kept has index 0 and skipped ones leave no gap.
    m.index = kept.size();
    m.left = rect->left;
    m.top = rect->top;
    m.width = static_cast<std::int32_t>(width);
    m.height = static_cast<std::int32_t>(height);
    // With this flag a rectangle that touches no monitor gives a null handle rather than the
    // nearest monitor, whose work area would be wrong here.
    const MonitorHandle handle = platform.monitors.MonitorFromRect(*rect, kMonitorDefaultToNull);
    const auto info =
        handle != 0 ? platform.monitors.GetMonitorInfoW(handle) : std::optional<MonitorInfo>();
    if (info) {
      const Rect& work = info->work;
      // Stored relative to the monitor: with its left edge at 1920 and the work area's at 1980,
      // the offset is 60.
      m.work_x = static_cast<std::int32_t>(std::int64_t{work.left} - rect->left);
      m.work_y = static_cast<std::int32_t>(std::int64_t{work.top} - rect->top);
      m.work_width = size_or_zero(std::int64_t{work.right} - work.left);
      m.work_height = size_or_zero(std::int64_t{work.bottom} - work.top);
      m.primary = (info->flags & kMonitorInfoPrimary) != 0;
    } else {
      // Without monitor information the whole monitor counts as work area, with the offsets left
      // at 0, and the one at the desktop origin is taken as primary.
      m.work_width = m.width;
      m.work_height = m.height;
      m.primary = m.left == 0 && m.top == 0;
    }
    kept.push_back(std::move(m));
  }
  // An empty list is an error, so a successful result holds at least one monitor.
  if (kept.empty()) return fail("no active monitor found");
  return kept;
}

Result<std::vector<DesktopMonitor>> ClassicWallpaperSystem::list_monitors() {
  // The `vt::` is needed, as the member of the same name would otherwise hide the free function.
  return vt::list_monitors(platform_);
}

Result<std::string> ClassicWallpaperSystem::get_monitor_wallpaper(std::string_view monitor_id) {
  auto object = open_wallpaper(platform_);
  if (!object) return std::unexpected(object.error());
  const auto path = (*object)->GetWallpaper(to_utf16(monitor_id));
  if (!path) return fail(failed("GetWallpaper", path.error()));
  // A successful call may still carry no path, which becomes the empty text; only a failed call is
  // an error.
  return path->has_value() ? from_utf16(**path) : std::string();
}

Status ClassicWallpaperSystem::set_monitor_wallpaper(std::string_view monitor_id,
                                                     std::string_view path) {
  auto object = open_wallpaper(platform_);
  if (!object) return std::unexpected(object.error());
  if (auto s = (*object)->SetWallpaper(to_utf16(monitor_id), to_utf16(path)); !s)
    return fail(failed("SetWallpaper", s.error()));
  return {};
}

std::optional<std::filesystem::path> ClassicWallpaperSystem::transcoded_wallpaper_path(
    std::uint64_t index) {
  return vt::transcoded_wallpaper_path(index);
}

std::optional<std::int32_t> ClassicWallpaperSystem::get_wallpaper_position() {
  auto object = open_wallpaper(platform_);
  if (!object) return std::nullopt;
  const auto position = (*object)->GetPosition();
  // Failing to open the object and failing to read the position look the same to the caller,
  // without a reason.
  if (!position) return std::nullopt;
  return *position;
}

Status ClassicWallpaperSystem::set_wallpaper_position(std::int32_t position) {
  auto object = open_wallpaper(platform_);
  if (!object) return std::unexpected(object.error());
  if (auto s = (*object)->SetPosition(position); !s) return fail(failed("SetPosition", s.error()));
  return {};
}

}  // namespace vt
