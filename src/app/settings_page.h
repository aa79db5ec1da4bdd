// Opening the settings page of the running application.
#pragma once

#include <string_view>

namespace vt {

// The query (such as "?res=week") goes into the page's address; empty for the plain page.
void open_settings_page(std::string_view query);

}  // namespace vt
