/*
 * Replaces a file as a whole: the text goes to a ".tmp" file beside it, is synced and is then
 * renamed over the old one, so a reader finds the old text or the new. When writing or renaming
 * fails, the old file stays as it was.
 */
#include "platform/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/unique_fd.h"

namespace vt {

namespace {

Status write_new(const std::filesystem::path& temp, std::string_view text) {
  // O_EXCL below refuses an existing name, so a leftover from an interrupted run goes first.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return fail(errno_text(errno));
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) return fail(errno_text(errno));
  if (auto s = write_all(fd.get(), text); !s) return s;
  if (::fsync(fd.get()) != 0) return fail(errno_text(errno));
  return {};
}

}  // namespace

Status replace_file(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  if (auto s = write_new(temp, text); !s) {
    ::unlink(temp.c_str());
    return fail(s.error().context(file.string()));
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return failf("{}: {}", file.string(), errno_text(err));
  }
  const auto folder = file.parent_path();
  UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Helps the rename itself last through a power cut; the result is ignored, as the new text is
  // already in place.
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

}  // namespace vt
