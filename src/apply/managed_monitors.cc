/*
 * Looks up each monitor's profile by id to select the managed monitors and to list their template
 * overrides. Both functions keep the input order, so entry i of the overrides belongs to managed
 * monitor i.
 */
#include "apply/managed_monitors.h"

namespace vt {
namespace {

// Null without a profile; otherwise a pointer into the settings, valid while they stay unchanged.
const MonitorProfile* profile_of(const Settings& settings, const DesktopMonitor& monitor) {
  auto it = settings.monitors.find(monitor.id);
  return it == settings.monitors.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<DesktopMonitor> managed_monitors(std::span<const DesktopMonitor> monitors,
                                             const Settings& settings) {
  std::vector<DesktopMonitor> out;
  for (const DesktopMonitor& m : monitors) {
    const MonitorProfile* profile = profile_of(settings, m);
    if (profile == nullptr || profile->managed) out.push_back(m);
  }
  return out;
}

TemplateOverrides monitor_template_overrides(std::span<const DesktopMonitor> managed,
                                             const Settings& settings) {
  TemplateOverrides out;
  out.reserve(managed.size());
  for (const DesktopMonitor& m : managed) {
    const MonitorProfile* profile = profile_of(settings, m);
    out.push_back(profile == nullptr ? std::nullopt : profile->template_);
  }
  return out;
}

}  // namespace vt
