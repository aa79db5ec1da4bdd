// Writing a file all or nothing: the bytes go to a temporary file beside it, which a rename then
// puts in the file's place, so a reader finds either the old file or the new one, each whole.
//
// The temporary file is never written through a link: a symbolic link, a file with a second
// name, or anything but a plain file found at the temporary path is removed first, and the
// temporary file is opened with O_NOFOLLOW | O_CLOEXEC. The rename then replaces only what
// stands at the file's own path (a link there is replaced, its target is left alone). Every
// writer of a file the program keeps goes through here.
//
// Writers of one path in several processes take turns: the temporary file is locked (flock)
// while it is written, and a lock on a file that another writer has meanwhile renamed away is
// given up and taken again on the new one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "base/error.h"

namespace vt {

struct AtomicWriteOptions {
  // Where the bytes are written first; empty: the file's path followed by ".tmp".
  std::filesystem::path temp{};
  // Permission bits of the new file before the umask; 0600 for a file only the user may read.
  mode_t mode = 0666;
  // The bytes reach the disk before the rename, and the rename before success is returned.
  bool sync = true;
  // A write that fails keeps its temporary file (the next write empties and reuses it);
  // otherwise it is removed.
  bool keep_failed_temp = false;
};

// One write in progress. Made by `open`, filled by `write` (or through `fd()` by a writer of
// its own), finished by `commit`. Dropped without a commit, it closes the temporary file and
// removes it unless `keep_failed_temp` is set; the file itself is never touched.
class AtomicFile {
 public:
  // Creates the file's folder with its missing parents, clears the temporary path of anything
  // that is not a plain file of one name, opens the temporary file (emptied) and locks it.
  // Errors carry the system's text alone.
  static Result<AtomicFile> open(const std::filesystem::path& file,
                                 AtomicWriteOptions options = {});

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // The temporary file's descriptor, for writers that buffer their own output.
  int fd() const { return fd_; }
  const std::filesystem::path& temp_path() const { return options_.temp; }

  Status write(std::string_view bytes);
  Status write(std::span<const std::uint8_t> bytes);

  // Flushes the bytes to the disk (with `sync`), runs `before_rename` (a step that must come
  // after the new bytes are safe and before the old file goes; its failure stops the commit),
  // renames the temporary file over the file and flushes the folder (with `sync`).
  Status commit(const std::function<Status()>& before_rename = {});

 private:
  AtomicFile(std::filesystem::path file, AtomicWriteOptions options, int fd);
  void abandon();

  std::filesystem::path file_;
  AtomicWriteOptions options_;
  int fd_ = -1;
};

// The whole of `bytes` written to `file` through an AtomicFile.
Status write_file_atomically(const std::filesystem::path& file, std::string_view bytes,
                             const AtomicWriteOptions& options = {});

}  // namespace vt
