// "--apply" and "--restore" run in the launching process, once: each loads the data files,
// works on its own copies, saves the store and prints one result line on standard output.
#pragma once

#include <cstdint>

#include "apply/apply_result.h"
#include "base/error.h"

namespace vt {

// One wallpaper change on this process's desktop; prints "applied to {} monitor(s) in {} ms".
// The store is saved after a failed change too (when the change altered it), so the originals
// recorded before the failure are kept; the change's own error is then returned unchanged.
Result<ApplyResult> apply_once(std::uint8_t direction);

// Puts the user's own wallpapers back, saves the store (paused) and prints
// "restored the original wallpaper on {} monitor(s)".
Status restore_command();

}  // namespace vt
