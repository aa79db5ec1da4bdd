// "--migrate": the folders and the registry root of the migration, from the test options or
// from this user's real environment, and the run itself.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "main/command_args.h"
#include "migrate/migrate.h"

namespace vt {

struct MigrateRequest {
  MigrateContext context;
  bool dry_run = false;
  bool test_folders = false;  // "--appdata", "--programs" and "--reg-root" were given
};

// Reads the options, or the real install's folders; nothing is changed.
Result<MigrateRequest> migrate_request(Args args);

// Runs the migration; its report lines.
Result<std::vector<std::string>> migrate_command(Args args);

}  // namespace vt
