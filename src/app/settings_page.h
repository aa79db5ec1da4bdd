// Opening the settings page of the running application.
#pragma once

#include <string_view>

#include "server/app_access.h"

namespace vt {

struct AppState;

// What the settings server reaches of the shared state.
AppAccess app_access(AppState& state);

// Starts the settings server when none runs and opens the page; the query (such as
// "?res=week") goes into its address. Nothing before the shared state exists.
void open_settings_page(std::string_view query);

}  // namespace vt
