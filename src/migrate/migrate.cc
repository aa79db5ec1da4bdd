/*
 * Takes over from an old install: finds it in the registry, copies its data folder, points the
 * screen saver to the new program and removes the old entries, shortcuts and files. Migration::run
 * fixes the order; find_install sets the program folder that later steps use, and a guard on that
 * folder is worked out before anything is started or deleted. Each step adds report lines, which a
 * real run also appends to a log. A dry run goes through the same steps and reports them without
 * changing anything. The old data folder stays as a backup.
 */
#include "migrate/migrate.h"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/unicode.h"
#include "desktop/registry_values.h"
#include "model/json_value.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOldName = "VistaneClassic";
// Has to stay in lower case: shortcut_names_old_program looks for it in text it has already
// lowered.
constexpr std::string_view kOldExe = "vistaneclassic.exe";
constexpr std::string_view kOldSaver = "VistaneClassic.scr";
constexpr std::string_view kOldUninstaller = "uninstall.exe";
constexpr std::string_view kResources = "resources";
constexpr std::string_view kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VistaneClassic";
constexpr std::string_view kOwnKey = "Software\\VistaneClassic";
constexpr std::string_view kSaverKey = "Control Panel\\Desktop";
constexpr std::string_view kSaverValue = "SCRNSAVE.EXE";
constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view kVerbKey =
    "Software\\Classes\\DesktopBackground\\Shell\\VistaneClassicNext";

// Takes off every quote at either end, paired or not, so a text of nothing but quotes becomes
// empty.
std::string_view trim_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

// White space, then double quotes, off both ends.
std::string_view trim_path_text(std::string_view s) { return trim_quotes(trim_white_space(s)); }

std::string error_text(const std::error_code& ec) { return ec.message(); }

// An error counts as "no", just as a missing path does; is_file below works the same way.
bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Anything at all at the path, a broken link included.
bool anything_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// An empty file gives an empty string, not nullopt: inserting nothing sets the fail bit of the
// output stream only, and that is not looked at.
std::optional<std::string> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

// The path with links and ".." resolved as far as it exists.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  // When the links cannot be resolved, the path is still made absolute and its "." and ".." parts
  // are folded by text alone.
  if (ec) r = fs::absolute(p, ec).lexically_normal();
  return r;
}

// `outer` is `inner` or one of the folders above it.
bool is_or_holds(const fs::path& outer, const fs::path& inner) {
  const fs::path o = resolved(outer);
  const fs::path i = resolved(inner);
  auto oi = o.begin();
  auto ii = i.begin();
  // Compares whole path parts, not characters: "/apps/old" holds "/apps/old/data" but not
  // "/apps/older".
  for (; oi != o.end(); ++oi, ++ii) {
    if (oi->empty()) continue;  // the empty part after a trailing "/"
    if (ii == i.end() || *oi != *ii) return false;
  }
  return true;
}

// Serves a single run, since run() moves the report lines out. It keeps references to the context
// and the system, so both must outlive it.
class Migration {
 public:
  Migration(const MigrateContext& c, MigrateSystem& s, bool dry_run)
      : c_(c), s_(s), dry_(dry_run) {}

  std::vector<std::string> run();

 private:
  // The class builds its registry paths here, so a reg_root moves all its reads, writes and
  // deletes below another key: with "Test", kOwnKey becomes "Test\Software\VistaneClassic".
  std::string key(std::string_view k) const {
    return c_.reg_root.empty() ? std::string(k) : fmt::format("{}\\{}", c_.reg_root, k);
  }
  std::optional<std::string> reg(std::string_view k, std::string_view name) {
    return registry_get_value(s_.registry, key(k), name);
  }
  // Marks the line as a dry run when it is one. add() leaves the mark out and is meant for lines
  // that only a real run can reach.
  void report(std::string line) { push_migrate_line(lines_, dry_, std::move(line)); }
  void add(std::string line) { lines_.push_back(std::move(line)); }

  bool find_install();
  std::optional<fs::path> folder_not_to_touch() const;
  void quit_old_program();
  void copy_data_folder();
  void start_settings_afresh();
  void hand_over_screen_saver();
  void remove_registry_entries();
  void remove_reporting(const fs::path& path, std::string done);
  void remove_start_menu_folder();
  void remove_desktop_shortcut();
  // False when old files are left behind.
  bool remove_program_folder();
  void write_log();

  const MigrateContext& c_;
  MigrateSystem& s_;
  const bool dry_;
  std::vector<std::string> lines_;
  fs::path old_program_;
  std::optional<fs::path> guarded_;  // the folder that keeps the old program folder untouched
  // This initialiser and the next read c_, so c_ must stay declared above them.
  fs::path old_data_ = c_.appdata / kOldName;
  fs::path new_data_ = c_.appdata / "Vistane";
};

bool Migration::find_install() {
  // One of the two values is enough to count as an install.
  if (!reg(kUninstallKey, "DisplayName") && !reg(kUninstallKey, "UninstallString")) {
    report(fmt::format("no {} install found: nothing to do", kOldName));
    return false;
  }
  const auto location = reg(kUninstallKey, "InstallLocation");
  // A view into the string held by `location`, which therefore has to live until the path is
  // built. A missing value, or one of only quotes and spaces, leads to the default folder under
  // c_.programs.
  const std::string_view trimmed = location ? trim_path_text(*location) : std::string_view();
  old_program_ = trimmed.empty() ? c_.programs / kOldName : fs::path(std::string(trimmed));
  report(fmt::format("{} found in {}", kOldName, old_program_.string()));
  return true;
}

// The registry names the old program folder; it is trusted only while it is none of the
// folders this program or the user's data live in, nor a folder above one of them.
std::optional<fs::path> Migration::folder_not_to_touch() const {
  std::vector<fs::path> guarded = {c_.program_dir, new_data_,   old_data_,
                                   c_.appdata,     c_.programs, c_.desktop};
  guarded.insert(guarded.end(), s_.protected_folders.begin(), s_.protected_folders.end());
  for (const auto& g : guarded) {
    // The test goes one way only. An old program folder inside a guarded one is fine, as the
    // default below c_.programs is; c_.programs itself, or a folder above it, is not.
    if (!g.empty() && is_or_holds(old_program_, g)) return g;
  }
  return std::nullopt;
}

void Migration::quit_old_program() {
  const fs::path exe = old_program_ / kOldExe;
  // A guarded folder is left alone completely, so no program is started from it either.
  if (guarded_ || !is_file(exe)) return;
  if (dry_) {
    report(fmt::format("quit {}", exe.string()));
    return;
  }
  auto child = s_.processes.start_hidden(exe.string(), {"--quit"});
  if (!child) {
    add(fmt::format("could not start the old app to quit it: {}", child.error().full()));
    return;
  }
  // Waits before the data is copied and the files are deleted, as a program that is still running
  // can hold them open.
  if (s_.wait_for_quit) s_.wait_for_quit();
  add("asked the old app to quit, waited 3 s");
}

void Migration::copy_data_folder() {
  // Data already in the new place always wins, so the user's current settings are not overwritten
  // by old ones.
  if (anything_at(new_data_)) {
    report(fmt::format("kept {} as it is: not copied over (E-09)", new_data_.string()));
    return;
  }
  if (!is_folder(old_data_)) {
    report(fmt::format("no old data folder at {}", old_data_.string()));
    return;
  }
  if (dry_) {
    report(fmt::format("copy {} to {}", old_data_.string(), new_data_.string()));
    return;
  }
  // The copy grows under this working name and is renamed when complete, so new_data_ never holds
  // half a copy. Remains of an interrupted run are cleared first.
  const fs::path work = c_.appdata / "Vistane.migrating";
  std::error_code ec;
  fs::remove_all(work, ec);
  Status copied = copy_dir_recursive(old_data_, work);
  if (copied) {
    fs::rename(work, new_data_, ec);
    if (ec) copied = fail(error_text(ec));
  }
  if (!copied) {
    fs::remove_all(work, ec);
    add(fmt::format("could not copy the data folder: {}", copied.error().full()));
    return;
  }
  add(fmt::format("copied {} to {}", old_data_.string(), new_data_.string()));
  start_settings_afresh();
}

// The copied settings start like a first start, so the new program sets itself up again.
void Migration::start_settings_afresh() {
  const fs::path path = new_data_ / "settings.json";
  const auto text = read_bytes(path);
  if (!text) return;
  auto tree = json_value_from_text(*text);
  if (!tree) {
    add(fmt::format("settings left as they are: {}", tree.error().display()));
    return;
  }
  // Only an object can take the key. The rest of the tree is written back with its values
  // unchanged.
  if (!tree->is_object()) return;
  (*tree)["first_run_done"] = false;
  JsonPrettyWriter w;
  json_write(w, *tree);
  // Written beside and renamed over, so a failure never leaves half a settings file.
  if (auto written = write_file_atomically(path, w.text()); !written) {
    add(fmt::format("settings left as they are: {}", written.error().full()));
    return;
  }
  add("settings set to start like a first start");
}

// Runs before the old files are deleted, so the setting is moved to the new saver while the old
// one still exists.
void Migration::hand_over_screen_saver() {
  const auto value = reg(kSaverKey, kSaverValue);
  if (!value) return;
  const std::string old_saver = (old_program_ / kOldSaver).string();
  const std::string_view trimmed = trim_path_text(*value);
  const auto cut = trimmed.find_last_of("\\/");
  const std::string_view name = cut == std::string_view::npos ? trimmed : trimmed.substr(cut + 1);
  // The value may hold the full path, its short form, or a path in some other folder that ends in
  // the old saver's file name. Someone else's saver matches none of these and is kept.
  const bool ours = same_path(*value, old_saver) ||
                    (s_.short_path && same_path(*value, s_.short_path(old_saver))) ||
                    ascii_iequals(name, "vistaneclassic.scr");
  if (!ours) return;
  const std::string& now = s_.new_saver_value;
  if (dry_) {
    report(fmt::format("screen saver now {}", now));
  } else if (registry_set_string(s_.registry, key(kSaverKey), kSaverValue, now)) {
    add(fmt::format("screen saver now {}", now));
  } else {
    add("could not change the screen saver");
  }
}

void Migration::remove_registry_entries() {
  if (reg(kRunKey, kOldName)) {
    if (!dry_) registry_delete_value(s_.registry, key(kRunKey), kOldName);
    report("removed the old start-with-Windows entry");
  }
  const std::string command = fmt::format("{}\\command", kVerbKey);
  // Either value shows that the entry is there; the whole tree is then deleted, the "command" key
  // with it.
  if (reg(command, "") || reg(kVerbKey, "MUIVerb")) {
    if (!dry_) registry_delete_tree(s_.registry, key(kVerbKey));
    report("removed the old right-click entry");
  }
}

// Removes a folder with what is in it, or one file; `done` is the line of success.
void Migration::remove_reporting(const fs::path& path, std::string done) {
  if (dry_) {
    report(std::move(done));
    return;
  }
  std::error_code ec;
  // A path that is already gone is no error here and counts as removed.
  fs::remove_all(path, ec);
  if (ec) {
    add(fmt::format("could not remove {}: {}", path.string(), error_text(ec)));
  } else {
    add(std::move(done));
  }
}

void Migration::remove_start_menu_folder() {
  const fs::path folder =
      c_.appdata / "Microsoft" / "Windows" / "Start Menu" / "Programs" / kOldName;
  if (!is_folder(folder)) return;
  remove_reporting(folder, fmt::format("removed the Start menu folder {}", folder.string()));
}

void Migration::remove_desktop_shortcut() {
  const fs::path shortcut = c_.desktop / "Next wallpaper.lnk";
  const auto bytes = read_bytes(shortcut);
  // The name alone is not enough: a shortcut the user made under the same name is kept unless its
  // bytes mention the old program.
  if (!bytes || !shortcut_names_old_program(*bytes)) return;
  remove_reporting(shortcut, "removed the old desktop shortcut");
}

// The result decides in run() whether the uninstall entry may go. A folder that is already gone
// counts as removed.
bool Migration::remove_program_folder() {
  if (!is_folder(old_program_)) return true;
  if (guarded_) {
    report(fmt::format("left {} as it is: it is or holds {}", old_program_.string(),
                       guarded_->string()));
    return false;
  }
  if (dry_) {
    report(fmt::format("removed {}", old_program_.string()));
    return true;
  }
  constexpr std::array<std::string_view, 3> kFiles = {kOldExe, kOldSaver, kOldUninstaller};
  bool holds_old_file = false;
  // Looked up before the first deletion, because afterwards the files would be missing and the
  // folder would no longer be recognised.
  for (auto f : kFiles) holds_old_file = holds_old_file || anything_at(old_program_ / f);
  std::error_code ec;
  // A "resources" folder alone does not make a folder the old program's.
  if (holds_old_file) fs::remove_all(old_program_ / kResources, ec);
  // Only files with known names are deleted, so whatever else the user put in the folder survives.
  // The error codes are not read; the loop below looks at what is still there.
  for (auto f : kFiles) fs::remove(old_program_ / f, ec);
  fs::remove(old_program_, ec);  // only when it is empty now

  std::string kept;
  for (auto name : {kOldExe, kOldSaver, kOldUninstaller, kResources}) {
    if (!anything_at(old_program_ / name)) continue;
    if (!kept.empty()) kept += ", ";
    kept += name;
  }
  if (!holds_old_file && !kept.empty()) {
    add(fmt::format("left {} as it is: none of the old program's files are in it",
                    old_program_.string()));
    return false;
  }
  // A file that resisted deletion is named in the report, for example "could not remove
  // uninstall.exe".
  if (!kept.empty()) {
    add(fmt::format("could not remove {}", kept));
    return false;
  }
  if (anything_at(old_program_)) {
    add(fmt::format("removed the old program; {} kept: other files are in it",
                    old_program_.string()));
  } else {
    add(fmt::format("removed {}", old_program_.string()));
  }
  return true;
}

// Creates new_data_ when it is missing, so it must come after copy_data_folder, which copies only
// when nothing is there. All lines of a run share one time stamp, and a log that cannot be opened
// is passed over.
void Migration::write_log() {
  std::error_code ec;
  fs::create_directories(new_data_, ec);
  std::ofstream log(new_data_ / "migrate.log", std::ios::app | std::ios::binary);
  if (!log) return;
  const LocalDateTime t = s_.clock.local_now();
  const std::string stamp = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.year, t.month,
                                        t.day, t.hour, t.minute, t.second);
  for (const auto& line : lines_) log << stamp << ' ' << line << '\n';
}

std::vector<std::string> Migration::run() {
  // Without an old install the run ends here, before the log, so no folder is created.
  if (!find_install()) return std::move(lines_);
  guarded_ = folder_not_to_touch();
  quit_old_program();
  copy_data_folder();
  hand_over_screen_saver();
  remove_registry_entries();
  remove_start_menu_folder();
  remove_desktop_shortcut();
  if (!remove_program_folder()) {
    report("kept the old uninstall entry: old files are left");
  } else {
    if (!dry_) {
      // Deleted last, and only when the old files are gone: find_install recognises the install by
      // this key, so a later run can still find what was left behind.
      registry_delete_tree(s_.registry, key(kUninstallKey));
      registry_delete_tree(s_.registry, key(kOwnKey));
    }
    report("removed the old uninstall entry");
  }
  report(fmt::format("kept {} as a backup", old_data_.string()));
  if (!dry_) write_log();
  return std::move(lines_);
}

}  // namespace

std::vector<std::string> migrate_old_install(const MigrateContext& context, MigrateSystem& system,
                                             bool dry_run) {
  return Migration(context, system, dry_run).run();
}

void push_migrate_line(std::vector<std::string>& report, bool dry_run, std::string line) {
  report.push_back(dry_run ? fmt::format("dry run: {}", line) : std::move(line));
}

// Stops at the first error and leaves what was copied so far; clearing that up is the caller's
// task. A file that already exists in the target is an error, not overwritten.
Status copy_dir_recursive(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(error_text(ec));
  fs::directory_iterator it(source, ec);
  if (ec) return fail(error_text(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(error_text(ec));
    const fs::path to = target / it->path().filename();
    // Looks at a link itself and not at its target, so a link to a folder is not walked into and
    // cannot lead the copy round in circles.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return fail(error_text(ec));
    if (fs::is_directory(st)) {
      if (auto copied = copy_dir_recursive(it->path(), to); !copied) return copied;
    } else {
      fs::copy_file(it->path(), to, ec);
      if (ec) return fail(fmt::format("{}: {}", it->path().string(), error_text(ec)));
    }
  }
  // A failed increment makes the iterator equal to the end, which stops the loop; this check is
  // what catches that error.
  if (ec) return fail(error_text(ec));
  return {};
}

// Compares text only and does not touch the disk: "C:/Old/A.scr" in quotes equals c:\old\a.scr,
// but a short path and its long form differ.
bool same_path(std::string_view a, std::string_view b) {
  auto normal = [](std::string_view s) {
    std::string t(trim_path_text(s));
    for (char& ch : t) {
      if (ch == '/') ch = '\\';
    }
    return to_lower(t);
  };
  return normal(a) == normal(b);
}

bool shortcut_names_old_program(std::string_view bytes) {
  const std::string lower = ascii_lower(bytes);
  if (lower.find(kOldExe) != std::string::npos) return true;
  // Shortcut files can hold text as UTF-16 too, where each of these letters is followed by a zero
  // byte, so the name is searched for in that form as well.
  std::string wide;
  for (char ch : kOldExe) {
    wide += ch;
    wide += '\0';
  }
  return lower.find(wide) != std::string::npos;
}

}  // namespace vt
