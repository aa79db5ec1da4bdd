// Moving an install made under the former name ("VistaneClassic") over to this one: the old
// program is asked to quit, its data folder is copied to the new name, the screen saver is
// handed over, the old system entries and program files are removed, and the old data folder
// stays as a backup. Every step reports what it did as a line; nothing stops the run.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace vt {

struct MigrateContext {
  std::filesystem::path appdata;      // the roaming application-data folder
  std::filesystem::path programs;     // the per-user programs folder
  std::filesystem::path desktop;      // the user's desktop folder
  std::filesystem::path program_dir;  // the folder of the current program
  std::string reg_root;               // every key lives under it when not empty
};

// What the migration reaches outside its folders.
struct MigrateSystem {
  Registry& registry;
  ProcessLauncher& processes;
  const Clock& clock;
  // The pause after asking the old program to quit.
  std::function<void()> wait_for_quit;
  // The short form of a path (the path itself where there is none).
  std::function<std::string(std::string_view)> short_path;
  // What "SCRNSAVE.EXE" gets when it named the old screen saver.
  std::string new_saver_value;
  // Folders besides the context's own that the old program folder must neither be nor hold
  // for the migration to start or delete anything in it (the running program's folder, the
  // data folder in use, the home folder).
  std::vector<std::filesystem::path> protected_folders;
};

// The report, in step order; in a dry run nothing is changed and every line says "dry run: ".
std::vector<std::string> migrate_old_install(const MigrateContext& context, MigrateSystem& system,
                                             bool dry_run);

// Appends the line, after "dry run: " in a dry run.
void push_migrate_line(std::vector<std::string>& report, bool dry_run, std::string line);

// Copies a folder tree: folders that are not links recurse, everything else (links included) is
// copied as a file. The first error ends the copy; what was copied stays.
Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& target);

// Both texts name one path once trimmed of white space and double quotes, with "/" read as "\"
// and letters compared after full Unicode lower-casing.
bool same_path(std::string_view a, std::string_view b);

// Whether the bytes of a shortcut name the old program, as single bytes or as UTF-16LE, ASCII
// letters compared without case.
bool shortcut_names_old_program(std::string_view bytes);

}  // namespace vt
