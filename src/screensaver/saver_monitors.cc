/*
 * Lists the monitors a saver run covers and decides which history slot each one shows.
 * saver_monitors turns the display's reports into monitor records, sorts them by the number in the
 * device name and then numbers them. saver_slot counts along that same order, so it must be given
 * the list as saver_monitors returned it.
 */
#include "screensaver/saver_monitors.h"

#include <algorithm>
#include <limits>

#include "base/utf16.h"

namespace vt {
namespace {

// A monitor without a profile counts as managed; just a profile that says otherwise excludes it.
bool is_managed(const DesktopMonitor& monitor, const Settings& settings) {
  const auto profile = settings.monitors.find(monitor.id);
  return profile == settings.monitors.end() || profile->second.managed;
}

std::int32_t at_least_one(std::int32_t n) { return std::max(n, 1); }

}  // namespace

// Walks back over the trailing digits, then reads them forward: "DISPLAY10" gives 10.
std::optional<std::uint32_t> device_sort_key(std::u16string_view device_name) {
  std::size_t start = device_name.size();
  while (start > 0 && device_name[start - 1] >= u'0' && device_name[start - 1] <= u'9') --start;
  if (start == device_name.size()) return std::nullopt;
  std::uint64_t key = 0;
  for (std::size_t i = start; i < device_name.size(); ++i) {
    key = key * 10 + static_cast<std::uint64_t>(device_name[i] - u'0');
    // Checked after every digit, so the 64-bit key stays small enough that the next multiplication
    // by ten cannot overflow.
    if (key > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(key);
}

std::vector<DesktopMonitor> saver_monitors(SaverDisplay& display) {
  struct Found {
    DesktopMonitor monitor;
    std::optional<std::uint32_t> key;
  };
  std::vector<Found> found;
  for (MonitorHandle handle : display.EnumDisplayMonitors()) {
    const auto info = display.GetMonitorInfoW(handle);
    if (!info) continue;
    // Widened before subtracting, as the distance between two 32-bit edges may not fit 32 bits.
    const std::int64_t width = std::int64_t{info->monitor.right} - info->monitor.left;
    const std::int64_t height = std::int64_t{info->monitor.bottom} - info->monitor.top;
    if (width < 1 || height < 1 || width > std::numeric_limits<std::int32_t>::max() ||
        height > std::numeric_limits<std::int32_t>::max())
      continue;
    DesktopMonitor m;
    const auto interface_name = display.EnumDisplayDevicesW(info->device);
    // This id is the key for looking up the monitor's profile in the settings. The device name
    // steps in when the interface name is missing or empty.
    m.id = from_utf16(interface_name && !interface_name->empty() ? *interface_name : info->device);
    m.left = info->monitor.left;
    m.top = info->monitor.top;
    m.width = static_cast<std::int32_t>(width);
    m.height = static_cast<std::int32_t>(height);
    // The work area is kept relative to the monitor: a left edge of 1920 and a work area starting
    // at 1960 give 40.
    m.work_x = info->work.left - info->monitor.left;
    m.work_y = info->work.top - info->monitor.top;
    m.work_width = std::max(info->work.right - info->work.left, 0);
    m.work_height = std::max(info->work.bottom - info->work.top, 0);
    m.primary = (info->flags & kMonitorInfoPrimary) != 0;
    found.push_back(Found{std::move(m), device_sort_key(info->device)});
  }
  // Monitors without a key go last, and those with equal keys keep the order in which they were
  // reported.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.key && b.key) return *a.key < *b.key;
    return a.key.has_value() && !b.key.has_value();
  });

  std::vector<DesktopMonitor> monitors;
  for (auto& f : found) {
    // Numbered after sorting, so the index matches the position in the returned list.
    f.monitor.index = monitors.size();
    monitors.push_back(std::move(f.monitor));
  }
  if (monitors.empty()) {
    DesktopMonitor screen;
    screen.id = "screen";
    screen.width = at_least_one(display.GetSystemMetrics(kSmCxScreen));
    screen.height = at_least_one(display.GetSystemMetrics(kSmCyScreen));
    screen.work_width = screen.width;
    screen.work_height = screen.height;
    screen.primary = true;
    monitors.push_back(std::move(screen));
  }
  return monitors;
}

std::uint64_t saver_slot(std::span<const DesktopMonitor> monitors, std::size_t position,
                         const Settings& settings) {
  if (!is_managed(monitors[position], settings)) return 0;
  // With a managed, an unmanaged and another managed monitor the slots are 0, 0 and 1.
  return static_cast<std::uint64_t>(
      std::count_if(monitors.begin(), monitors.begin() + static_cast<std::ptrdiff_t>(position),
                    [&](const DesktopMonitor& m) { return is_managed(m, settings); }));
}

}  // namespace vt
