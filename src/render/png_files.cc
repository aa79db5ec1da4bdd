/*
 * Encodes a finished picture as PNG, either into a file or, scaled down, into memory. save_png
 * checks the pixels, opens a temporary file, streams the encoder's output through BufferedFile and
 * commits only when all of it is written. encode_preview_png makes the same check, then resizes if
 * the preview is narrower than the picture.
 */
#include "render/png_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/atomic_file.h"
#include "render/image/image_resize.h"
#include "render/image/png_encode.h"

namespace vt {
namespace {

constexpr std::size_t kWriteBuffer = 8192;

// Must run before a view is made, since the view gets only a pointer and the two sides. 1920 x
// 1080 needs exactly 8,294,400 bytes; size_t keeps the product from wrapping at 32 bits.
Status check_pixels(const RenderedImage& image) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    return failf("picture of {}x{} has {} bytes", image.width, image.height, image.pixels.size());
  }
  return {};
}

// Writes to a descriptor (not its own) through a buffer of 8192 bytes; pieces that size or
// larger (the compressed bands) go to the file directly, not in thousands of small writes.
class BufferedFile {
 public:
  explicit BufferedFile(int fd) : fd_(fd) { buffer_.reserve(kWriteBuffer); }
  // Two copies would each hold the same waiting bytes and write them twice.
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  Status write(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= kWriteBuffer) {
      // Waiting bytes go out first, or a large piece would overtake the small ones before it.
      if (auto s = flush(); !s) return s;
      return write_all(bytes);
    }
    // With 8000 bytes waiting, a piece of 500 fills the last 192, is flushed and leaves 308. A
    // full buffer is emptied at once, so n is at least 1.
    while (!bytes.empty()) {
      const std::size_t n = std::min(bytes.size(), kWriteBuffer - buffer_.size());
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      bytes = bytes.subspan(n);
      if (buffer_.size() == kWriteBuffer) {
        if (auto s = flush(); !s) return s;
      }
    }
    return {};
  }

  // There is no flush on destruction, so the owner must call this after the last write.
  Status flush() {
    if (auto s = write_all(buffer_); !s) return s;
    buffer_.clear();
    return {};
  }

 private:
  Status write_all(std::span<const std::uint8_t> bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // One call may take only part of the bytes, so the loop goes on from done; an interrupted
      // call is repeated.
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errno_text(errno));
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  int fd_;
  std::vector<std::uint8_t> buffer_;
};

Status write_png_file(const RenderedImage& image, int fd) {
  BufferedFile file(fd);
  const RgbaView view = view_of_packed(image.pixels.data(), image.width, image.height);
  if (auto s = encode_png(view, [&](std::span<const std::uint8_t> b) { return file.write(b); });
      !s) {
    return s;
  }
  return file.flush();
}

}  // namespace

// The extension is replaced, not extended: "a.png" and "a.jpg" both give "a.png.tmp", in the
// target's directory.
std::filesystem::path png_temporary_path(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  tmp.replace_extension("png.tmp");
  return tmp;
}

Status save_png(const RenderedImage& image, const std::filesystem::path& target) {
  if (auto s = check_pixels(image); !s) return s;
  // The picture is made again at the next change, so its save skips the flush to the disk.
  auto out = AtomicFile::open(target, {.temp = png_temporary_path(target), .sync = false});
  if (!out) return std::unexpected(std::move(out.error()));
  // A failed write returns before the commit.
  if (auto s = write_png_file(image, out->fd()); !s) return s;
  return out->commit();
}

// Never enlarges. 480 from 1920 x 1080 gives 480 x 270, and fractions are cut off. A wanted width
// of 0 counts as 1, and a height below 1 becomes 1. The test for width 0 also guards the division.
PreviewSize preview_size(std::uint32_t width, std::uint32_t height, std::uint32_t wanted_width) {
  if (wanted_width >= width || width == 0) return {width, height};
  wanted_width = std::max<std::uint32_t>(wanted_width, 1);
  const float h =
      static_cast<float>(wanted_width) * static_cast<float>(height) / static_cast<float>(width);
  return {wanted_width, std::max<std::uint32_t>(1, static_cast<std::uint32_t>(h))};
}

Result<std::vector<std::uint8_t>> encode_preview_png(const RenderedImage& image,
                                                     std::uint32_t wanted_width) {
  if (auto s = check_pixels(image); !s) return std::unexpected(s.error());
  const RgbaView view = view_of_packed(image.pixels.data(), image.width, image.height);
  const PreviewSize size = preview_size(image.width, image.height, wanted_width);
  // An equal width means preview_size kept both sides, so the picture is encoded without
  // resampling.
  if (size.width == image.width) return encode_png(view);
  auto small = resize_image(view, size.width, size.height, ResizeFilter::Triangle);
  if (!small) return std::unexpected(small.error());
  return encode_png(view_of(*small));
}

}  // namespace vt
