// The monitors a screen-saver run covers, as the display reports them, in the order of the
// trailing number of their device names (DISPLAY2 before DISPLAY10).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "desktop/desktop_monitor.h"
#include "model/settings.h"
#include "platform/saver_display.h"

namespace vt {

// The number formed by the device name's trailing decimal digits; none without digits or when
// it does not fit 32 bits (such names sort last).
std::optional<std::uint32_t> device_sort_key(std::u16string_view device_name);

// Every monitor with a positive size, sorted (stably) by that key and indexed in that order;
// one monitor "screen" the size of the screen when none is left.
std::vector<DesktopMonitor> saver_monitors(SaverDisplay& display);

// The history-item slot a monitor shows: the number of managed monitors before it when it is
// managed, else 0 (an unmanaged monitor shows the first slot's content).
std::uint64_t saver_slot(std::span<const DesktopMonitor> monitors, std::size_t position,
                         const Settings& settings);

}  // namespace vt
