#include "app/settings_page.h"

#include <fmt/format.h>

#include "model/app_log.h"

namespace vt {

// The settings server is not part of this build yet: the request is only logged.
void open_settings_page(std::string_view query) {
  append_log(fmt::format("settings page{}{}: not available in this build", query.empty() ? "" : " ",
                         query));
}

}  // namespace vt
