// Which monitors the program draws on, and the template each of them insists on.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "desktop/desktop_monitor.h"
#include "model/enum_types.h"
#include "model/settings.h"

namespace vt {

// One entry per managed monitor slot, in managed order: the profile's template, or none.
using TemplateOverrides = std::vector<std::optional<Template>>;

// In list order, the monitors without a profile and those whose profile is managed.
std::vector<DesktopMonitor> managed_monitors(std::span<const DesktopMonitor> monitors,
                                             const Settings& settings);

// For each managed monitor its profile's template, none without a profile or template. With no
// monitor the list is empty; content choice then still fills one slot.
TemplateOverrides monitor_template_overrides(std::span<const DesktopMonitor> managed,
                                             const Settings& settings);

}  // namespace vt
