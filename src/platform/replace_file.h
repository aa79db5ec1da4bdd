// Writing a whole file through a temporary file beside it and a rename, so a reader sees the
// old text or the new, never a part. The temporary file is made afresh (never through a link
// planted at its name).
#pragma once

#include <filesystem>
#include <string_view>

#include "base/error.h"

namespace vt {

// "<file>.tmp" is written, flushed and renamed over the file.
Status replace_file(const std::filesystem::path& file, std::string_view text);

}  // namespace vt
