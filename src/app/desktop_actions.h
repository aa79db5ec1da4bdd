// The two things the worker does to the desktop, behind one small interface so that the
// worker runs over fakes in tests and over the apply pipeline in the program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "apply/apply_result.h"
#include "base/error.h"
#include "content/random.h"
#include "model/settings.h"
#include "model/store.h"
#include "render/text/font_context.h"

namespace vt {

class DesktopActions {
 public:
  virtual ~DesktopActions() = default;
  // One wallpaper change on the copies: step 0 next, 1 previous, 2 the same item. The Store
  // copy carries the rotation results, also after a failure.
  virtual Result<ApplyResult> apply(std::uint8_t step, const Settings& settings, Store& store,
                                    const FontContext& fonts, RandomState& random) = 0;
  // Puts the user's own wallpapers back and sets paused in the copy; the number of monitors.
  virtual Result<std::size_t> restore(Store& store) = 0;
};

// The desktop of this build.
DesktopActions& program_desktop_actions();

}  // namespace vt
