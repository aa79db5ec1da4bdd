#include "model/app_log.h"

#include "model/folders.h"

namespace vt {
void append_log(std::string_view message, const Clock& clock) {
  append_log_to(join_path(local_dir(), "app.log"), message, clock);
}
void append_log_to(const std::filesystem::path&, std::string_view, const Clock&) {}
}  // namespace vt
