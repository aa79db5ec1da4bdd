#include "app/desktop_actions.h"

namespace vt {
namespace {

// The apply pipeline is not part of this build yet: every change reports that, so the status
// and the log say why the wallpaper stays.
class UnavailableDesktop final : public DesktopActions {
 public:
  Result<ApplyResult> apply(std::uint8_t, const Settings&, Store&, const FontContext&,
                            RandomState&) override {
    return fail("setting the wallpaper is not available in this build");
  }
  Result<std::size_t> restore(Store&) override {
    return fail("restoring the wallpaper is not available in this build");
  }
};

}  // namespace

DesktopActions& program_desktop_actions() {
  static auto* desktop = new UnavailableDesktop;
  return *desktop;
}

}  // namespace vt
