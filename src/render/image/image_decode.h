// Decoding JPEG, PNG and WebP files into premultiplied RGBA8. The format is taken from the file
// name's extension, never sniffed from the bytes, so a file is read as what its name says.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "base/error.h"
#include "render/image/rgba_image.h"

namespace vt {

enum class ImageFormat : std::uint8_t { Jpeg, Png, Webp };

// "jpg"/"jpeg", "png" and "webp", ASCII case ignored; anything else is the error
// "unknown image format: {file name}".
Result<ImageFormat> image_format_from_path(const std::filesystem::path& path);

// Rows of a picture: [first, first + count).
struct RowSpan {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

struct DecodeOptions {
  // The smallest size the caller will use. A JPEG whose size is at least twice this in both
  // directions is decoded at 1/2, 1/4 or 1/8 by libjpeg's DCT scaling, never below it.
  // 0 (the default) decodes at full size. The other eighths libjpeg-turbo offers are left alone:
  // they take its plain C transform and upsampling, and a 3264 x 2448 photo decoded at 5/8 took
  // 40 ms against 27 ms at full size.
  std::uint32_t min_width = 0;
  std::uint32_t min_height = 0;
  // When set, called once with the decoded size (after any DCT scaling) for the rows the caller
  // will use; the picture returned holds only those (kept inside the picture). A JPEG decodes
  // only them: the rows above are skipped without their transform, those below are never read.
  std::function<RowSpan(std::uint32_t width, std::uint32_t height)> rows;
  // CPUs to leave to other work of the process while a JPEG decodes in bands: a decode that runs
  // beside the caller's own work would otherwise share a CPU with it, and that band, which
  // all the others wait for, would take twice as long.
  std::size_t spare_cpus = 0;
};

// The DCT scale denominator (1, 2, 4 or 8) for a width x height JPEG: the largest whose decoded
// size (rounded up) still covers min_width x min_height.
int jpeg_scale_denominator(std::uint32_t width, std::uint32_t height, std::uint32_t min_width,
                           std::uint32_t min_height);

// Decodes encoded bytes. Errors name the format ("jpeg: ...", "png: ...", "webp: ...") with the
// library's message, or the size limits of check_image_size.
Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes, ImageFormat format,
                               const DecodeOptions& options = {});

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// The pixel size from the file's header alone, read as its extension says; the pixels are never
// decoded, so this costs a few kilobytes of reading whatever the picture's size. Errors as for
// decode_image_file.
Result<ImageSize> read_image_size(const std::filesystem::path& path);

// Reads the file and decodes it by its extension. A file that cannot be read is the error
// "open {path}" caused by the system's error.
Result<RgbaImage> decode_image_file(const std::filesystem::path& path,
                                    const DecodeOptions& options = {});

}  // namespace vt
