#include "render/image/image_decode.h"

#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "render/image/parallel_bands.h"

// clang-format off
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <webp/decode.h>

namespace vt {
namespace {

// ---- JPEG -------------------------------------------------------------------------------------
// libjpeg reports errors by longjmp, so the functions that call it own no C++ objects with
// destructors: the reader state is plain data in JpegReader, and the pixels are allocated
// between the header and the scanlines.

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_on_error(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (a truncated file, extra bytes) are not failures: the picture is still usable.
void jpeg_quiet(j_common_ptr, int) {}

struct JpegReader {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  bool created = false;
  bool cmyk = false;
  JpegReader() = default;
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// Reads from the bytes, or from the open file when one is given (only as far as the header).
bool jpeg_read_header_of(JpegReader& r, const std::uint8_t* data, std::size_t size,
                         std::FILE* file = nullptr) {
  r.cinfo.err = jpeg_std_error(&r.err.mgr);
  r.err.mgr.error_exit = jpeg_on_error;
  r.err.mgr.emit_message = jpeg_quiet;
  if (setjmp(r.err.jump)) return false;
  jpeg_create_decompress(&r.cinfo);
  r.created = true;
  if (file != nullptr) {
    jpeg_stdio_src(&r.cinfo, file);
  } else {
    jpeg_mem_src(&r.cinfo, data, static_cast<unsigned long>(size));
  }
  jpeg_read_header(&r.cinfo, TRUE);
  return true;
}

bool jpeg_set_output(JpegReader& r, int denominator) {
  if (setjmp(r.err.jump)) return false;
  r.cinfo.scale_num = 1;
  r.cinfo.scale_denom = static_cast<unsigned>(denominator);
  r.cmyk = r.cinfo.jpeg_color_space == JCS_CMYK || r.cinfo.jpeg_color_space == JCS_YCCK;
  r.cinfo.out_color_space = r.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_calc_output_dimensions(&r.cinfo);
  return true;
}

// Decodes the rows [span.first, span.first + span.count) into pixels.
bool jpeg_read_pixels(JpegReader& r, std::uint8_t* pixels, std::size_t stride, RowSpan span) {
  if (setjmp(r.err.jump)) return false;
  jpeg_start_decompress(&r.cinfo);
  if (span.first > 0) jpeg_skip_scanlines(&r.cinfo, span.first);
  const std::uint32_t end = span.first + span.count;
  while (r.cinfo.output_scanline < end) {
    JSAMPROW rows[4];
    int n = 0;
    for (; n < 4 && r.cinfo.output_scanline + n < end; ++n) {
      rows[n] = pixels + (r.cinfo.output_scanline + n - span.first) * stride;
    }
    jpeg_read_scanlines(&r.cinfo, rows, static_cast<JDIMENSION>(n));
  }
  // Stopped early, the decoder is simply destroyed; finishing would ask for the rows left.
  if (end == r.cinfo.output_height) jpeg_finish_decompress(&r.cinfo);
  return true;
}

// The rows the caller asked for, kept inside a picture of the given size.
RowSpan rows_to_keep(const DecodeOptions& options, std::uint32_t width, std::uint32_t height) {
  if (!options.rows) return {0, height};
  const RowSpan asked = options.rows(width, height);
  const std::uint32_t first = std::min(asked.first, height);
  return {first, std::min(asked.count, height - first)};
}

// Keeps the rows of the span only (formats decoded whole).
void keep_rows(RgbaImage& image, RowSpan span) {
  if (span.first == 0 && span.count == image.height) return;
  const std::size_t stride = image.stride();
  std::memmove(image.pixels.data(), image.pixels.data() + span.first * stride, span.count * stride);
  image.pixels.resize(span.count * stride);
  image.height = span.count;
}

// CMYK as Adobe writes it (stored inverted): each colour is its ink times the black ink.
void cmyk_to_rgba(std::uint8_t* p, std::size_t pixel_count, bool inverted) {
  for (std::size_t i = 0; i < pixel_count; ++i, p += 4) {
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    p[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
    p[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    p[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    p[3] = 255;
  }
}

// Where the rows of a baseline JPEG are split among threads. Huffman decoding cannot start in
// the middle of the data, so a thread decoding the rows [a, b) first skips the rows above a,
// which costs about half their full decoding (the transform and colour conversion are skipped,
// the entropy decoding is not). Bands further down are therefore made shorter, so all threads
// take about as long: with cost(a, b) = a / 2 + (b - a), the smallest even cost whose bands
// reach the end within `threads`. Starts are whole iMCU rows (`step`), never split by a skip.
std::vector<std::uint32_t> jpeg_band_starts(std::uint32_t first, std::uint32_t end,
                                            std::uint32_t step, std::size_t threads) {
  auto plan = [&](double cost) {
    std::vector<std::uint32_t> starts{first};
    double at = first;
    while (at < end && starts.size() <= threads) {
      at += std::max(cost - at / 2, static_cast<double>(step));
      const auto next = static_cast<std::uint32_t>(std::min<double>(at, end)) / step * step;
      if (next <= starts.back()) continue;
      if (next >= end) break;
      starts.push_back(next);
    }
    return starts;
  };
  double lo = 0, hi = first / 2.0 + (end - first);
  for (int i = 0; i < 20; ++i) {
    const double mid = (lo + hi) / 2;
    (plan(mid).size() <= threads ? hi : lo) = mid;
  }
  return plan(hi);
}

// Below this many rows a band's set-up and skip cost more than its thread saves.
constexpr std::uint32_t kJpegBandMinRows = 256;

// Where the restart intervals of a baseline JPEG begin. A restart marker resets the decoder's
// state, so the data after one, behind the file's own headers, is a JPEG of its own: that of the
// rows below. A thread can start there instead of skipping every row above its band.
struct RestartIndex {
  std::size_t height_at = 0;              // the frame header's height field
  std::size_t data_at = 0;                // the first byte of the entropy-coded data
  std::vector<std::size_t> markers;       // each marker's 0xFF, in order
  std::uint32_t mcu_rows = 0;             // MCU rows of the image
  std::uint32_t mcus_per_row = 0;
  std::uint32_t interval = 0;             // MCUs per restart interval

  bool usable() const { return interval > 0 && !markers.empty(); }
  // The interval that starts the MCU row, or -1 when none does.
  long long interval_at_row(std::uint32_t row) const {
    const std::uint64_t mcu = std::uint64_t{row} * mcus_per_row;
    return mcu % interval == 0 ? static_cast<long long>(mcu / interval) : -1;
  }
};

RestartIndex index_restarts(std::span<const std::uint8_t> bytes, const jpeg_decompress_struct& c) {
  RestartIndex index;
  if (c.progressive_mode || c.restart_interval == 0 || c.num_components < 1) return index;
  const std::size_t n = bytes.size();
  std::size_t i = 2;  // after SOI
  bool framed = false;
  while (i + 4 <= n) {
    if (bytes[i] != 0xFF) return {};
    const std::uint8_t m = bytes[i + 1];
    if (m == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    const std::size_t length = std::size_t{bytes[i + 2]} << 8 | bytes[i + 3];
    if (length < 2 || i + 2 + length > n) return {};
    if (m == 0xC0 || m == 0xC1) {
      index.height_at = i + 5;
      framed = true;
    } else if ((m >= 0xC2 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)) {
      return {};  // not a baseline frame
    }
    if (m == 0xDA) {
      index.data_at = i + 2 + length;
      break;
    }
    i += 2 + length;
  }
  if (!framed || index.data_at == 0) return {};
  const std::uint32_t mcu_w = static_cast<std::uint32_t>(c.max_h_samp_factor) * DCTSIZE;
  const std::uint32_t mcu_h = static_cast<std::uint32_t>(c.max_v_samp_factor) * DCTSIZE;
  index.mcus_per_row = (c.image_width + mcu_w - 1) / mcu_w;
  index.mcu_rows = (c.image_height + mcu_h - 1) / mcu_h;
  index.interval = c.restart_interval;
  const std::uint64_t total = std::uint64_t{index.mcus_per_row} * index.mcu_rows;
  const std::uint64_t expected = (total + index.interval - 1) / index.interval - 1;
  // In entropy-coded data 0xFF is followed by a stuffed 0 or a restart marker; anything else
  // ends the scan.
  for (std::size_t k = index.data_at; k + 1 < n; ++k) {
    const void* ff = std::memchr(bytes.data() + k, 0xFF, n - 1 - k);
    if (ff == nullptr) break;
    k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - bytes.data());
    const std::uint8_t m = bytes[k + 1];
    if (m >= 0xD0 && m <= 0xD7) {
      if ((m - 0xD0) != static_cast<int>(index.markers.size() % 8)) return {};
      index.markers.push_back(k);
      ++k;
    } else if (m == 0x00 || m == 0xFF) {
      ++k;
    } else {
      break;
    }
  }
  if (index.markers.size() != expected) return {};
  return index;
}

// The JPEG of the MCU rows [row, end_row) and a little more: the headers with the height cut
// to what lies below `row`, then the data from the restart interval that begins the row, its
// markers numbered again from 0, to one interval past end_row (the decoder reads a few bytes
// ahead) and an end marker. The rows past the data decode as grey and are never kept.
std::vector<std::uint8_t> jpeg_from_row(std::span<const std::uint8_t> bytes,
                                        const RestartIndex& index, std::uint32_t row,
                                        std::uint32_t end_row, std::uint32_t mcu_height,
                                        std::uint32_t image_height) {
  const auto first = static_cast<std::size_t>(index.interval_at_row(row));
  const std::size_t from = index.markers[first - 1] + 2;
  const std::uint64_t last_mcu = std::uint64_t{std::min(end_row, index.mcu_rows)} *
                                     index.mcus_per_row -
                                 1;
  const std::size_t after = static_cast<std::size_t>(last_mcu / index.interval) + 1;
  const std::size_t to = after < index.markers.size() ? index.markers[after] : bytes.size();
  std::vector<std::uint8_t> out;
  out.reserve(index.data_at + (to - from) + 2);
  out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(index.data_at));
  const std::uint32_t rows = image_height - row * mcu_height;
  out[index.height_at] = static_cast<std::uint8_t>(rows >> 8);
  out[index.height_at + 1] = static_cast<std::uint8_t>(rows);
  const std::size_t shift = from - index.data_at;
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
             bytes.begin() + static_cast<std::ptrdiff_t>(to));
  for (std::size_t k = first; k < index.markers.size() && index.markers[k] + 1 < to; ++k) {
    out[index.markers[k] - shift + 1] = static_cast<std::uint8_t>(0xD0 + (k - first) % 8);
  }
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

Result<RgbaImage> decode_jpeg(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
  JpegReader r;
  if (!jpeg_read_header_of(r, bytes.data(), bytes.size())) return failf("jpeg: {}", r.err.message);
  const std::uint32_t w = r.cinfo.image_width, h = r.cinfo.image_height;
  if (auto ok = check_image_size(w, h); !ok) return fail(ok.error().context("jpeg"));
  const int denominator = jpeg_scale_denominator(w, h, options.min_width, options.min_height);
  if (!jpeg_set_output(r, denominator)) return failf("jpeg: {}", r.err.message);
  const RowSpan span = rows_to_keep(options, r.cinfo.output_width, r.cinfo.output_height);
  if (span.count == 0) return RgbaImage(r.cinfo.output_width, 0);
  const std::uint32_t end = span.first + span.count;
  // A progressive file is decoded whole before its first row comes out, so it is never split.
  std::vector<std::uint32_t> starts{span.first};
  // Past eight bands the last ones would be mostly skipping.
  const std::size_t workers = image_worker_count();
  const std::size_t threads =
      std::min<std::size_t>(workers - std::min(options.spare_cpus, workers - 1), 8);
  const auto step = static_cast<std::uint32_t>(
      std::max(1, r.cinfo.max_v_samp_factor * r.cinfo.min_DCT_scaled_size));
  RestartIndex restarts;
  if (!r.cinfo.progressive_mode && threads > 1 && span.count >= 2 * kJpegBandMinRows) {
    restarts = index_restarts(bytes, r.cinfo);
    if (restarts.usable()) {
      // Bands start near where they are needed, so they share the rows evenly.
      for (std::size_t b = 1; b < threads; ++b) {
        const auto at = static_cast<std::uint32_t>(span.first + std::uint64_t{span.count} * b /
                                                   threads / step * step);
        if (at > starts.back() && at < end) starts.push_back(at);
      }
    } else {
      starts = jpeg_band_starts(span.first, end, std::max(step, 16u), threads);
    }
  }
  // Every row is decoded into it. Decoded in bands, each thread faults in the pages of its own
  // rows; one decoder alone would fault them in one at a time (a 32 MB photo took 25 ms of page
  // faults on its own), so for it the picture is cleared in parallel bands first.
  RgbaImage image = starts.size() == 1 ? RgbaImage(r.cinfo.output_width, span.count)
                                       : RgbaImage::uninitialised(r.cinfo.output_width, span.count);
  const std::size_t stride = image.stride();
  if (starts.size() == 1) {
    if (!jpeg_read_pixels(r, image.pixels.data(), stride, span)) {
      return failf("jpeg: {}", r.err.message);
    }
  } else {
    // Each band has a decoder of its own over the same bytes.
    std::vector<std::string> errors(starts.size());
    const std::uint32_t mcu_height = static_cast<std::uint32_t>(r.cinfo.max_v_samp_factor) * DCTSIZE;
    run_bands(starts.size(), [&](std::size_t b) {
      const std::uint32_t from = starts[b];
      const std::uint32_t to = b + 1 < starts.size() ? starts[b + 1] : end;
      // With restart markers the band starts an MCU row above its first (whose pixels need the
      // chroma of the row above) at the interval that begins there; without, at the top.
      std::uint32_t row = 0;
      std::vector<std::uint8_t> part;
      std::span<const std::uint8_t> source = bytes;
      if (restarts.usable() && from / step >= 2) {
        row = from / step - 1;
        while (row > 0 && restarts.interval_at_row(row) < 0) --row;
        if (row > 0) {
          const std::uint32_t end_row = (to + step - 1) / step + 1;
          part = jpeg_from_row(bytes, restarts, row, end_row, mcu_height, r.cinfo.image_height);
          source = part;
        }
      }
      const std::uint32_t skipped = row * step;
      JpegReader band;
      if (!jpeg_read_header_of(band, source.data(), source.size()) ||
          !jpeg_set_output(band, denominator) ||
          !jpeg_read_pixels(band, image.pixels.data() + (from - span.first) * stride, stride,
                            {from - skipped, to - from})) {
        errors[b] = band.err.message;
      }
    });
    for (const std::string& error : errors) {
      if (!error.empty()) return failf("jpeg: {}", error);
    }
  }
  if (r.cmyk) {
    cmyk_to_rgba(image.pixels.data(), std::size_t{image.width} * image.height,
                 r.cinfo.saw_Adobe_marker);
  }
  return image;
}

// ---- PNG --------------------------------------------------------------------------------------

Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    return failf("png: {}", png.message);
  }
  if (auto ok = check_image_size(png.width, png.height); !ok) {
    png_image_free(&png);
    return fail(ok.error().context("png"));
  }
  png.format = PNG_FORMAT_RGBA;  // 8-bit sRGB, straight alpha
  RgbaImage image(png.width, png.height);
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(),
                             static_cast<png_int_32>(image.stride()), nullptr)) {
    std::string message = png.message;
    png_image_free(&png);
    return failf("png: {}", message);
  }
  premultiply_rgba(image.pixels.data(), std::size_t{image.width} * image.height);
  keep_rows(image, rows_to_keep(options, image.width, image.height));
  return image;
}

// ---- WebP -------------------------------------------------------------------------------------

std::string_view webp_status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "bad bitstream";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported feature (an animated file?)";
    case VP8_STATUS_SUSPENDED:
      return "suspended";
    case VP8_STATUS_USER_ABORT:
      return "aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "file is truncated";
    case VP8_STATUS_OK:
      break;
  }
  return "unknown error";
}

Result<RgbaImage> decode_webp(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return fail("webp: library version mismatch");
  if (auto status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
      status != VP8_STATUS_OK) {
    return failf("webp: {}", webp_status_text(status));
  }
  if (config.input.has_animation) return fail("webp: animated files are not supported");
  const auto w = static_cast<std::uint32_t>(config.input.width);
  const auto h = static_cast<std::uint32_t>(config.input.height);
  if (auto ok = check_image_size(w, h); !ok) return fail(ok.error().context("webp"));
  RgbaImage image(w, h);
  // Straight RGBA, premultiplied below with the same rounding as the other formats.
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.pixels.data();
  config.output.u.RGBA.stride = static_cast<int>(image.stride());
  config.output.u.RGBA.size = image.pixels.size();
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return failf("webp: {}", webp_status_text(status));
  premultiply_rgba(image.pixels.data(), std::size_t{w} * h);
  keep_rows(image, rows_to_keep(options, w, h));
  return image;
}

}  // namespace

Result<ImageFormat> image_format_from_path(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  const std::string_view e = ext.empty() ? std::string_view() : std::string_view(ext).substr(1);
  if (ascii_iequals(e, "jpg") || ascii_iequals(e, "jpeg")) return ImageFormat::Jpeg;
  if (ascii_iequals(e, "png")) return ImageFormat::Png;
  if (ascii_iequals(e, "webp")) return ImageFormat::Webp;
  return failf("unknown image format: {}", path.filename().string());
}

int jpeg_scale_denominator(std::uint32_t width, std::uint32_t height, std::uint32_t min_width,
                           std::uint32_t min_height) {
  if (min_width == 0 || min_height == 0) return 1;
  for (int d : {8, 4, 2}) {
    // libjpeg rounds a scaled size up.
    const std::uint64_t sw = (std::uint64_t{width} + d - 1) / d;
    const std::uint64_t sh = (std::uint64_t{height} + d - 1) / d;
    if (sw >= min_width && sh >= min_height) return d;
  }
  return 1;
}

Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes, ImageFormat format,
                               const DecodeOptions& options) {
  switch (format) {
    case ImageFormat::Jpeg:
      return decode_jpeg(bytes, options);
    case ImageFormat::Png:
      return decode_png(bytes, options);
    case ImageFormat::Webp:
      return decode_webp(bytes, options);
  }
  return fail("unknown image format");
}

Result<ImageSize> read_image_size(const std::filesystem::path& path) {
  auto format = image_format_from_path(path);
  if (!format) return std::unexpected(format.error());
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return fail(Error(errno_text(errno)).context(fmt::format("open {}", path.string())));
  Result<ImageSize> size = fail("unknown image format");
  switch (*format) {
    case ImageFormat::Jpeg: {
      JpegReader r;
      if (jpeg_read_header_of(r, nullptr, 0, file)) {
        size = ImageSize{r.cinfo.image_width, r.cinfo.image_height};
      } else {
        size = failf("jpeg: {}", r.err.message);
      }
      break;
    }
    case ImageFormat::Png: {
      png_image png;
      std::memset(&png, 0, sizeof png);
      png.version = PNG_IMAGE_VERSION;
      if (png_image_begin_read_from_stdio(&png, file)) {
        size = ImageSize{png.width, png.height};
      } else {
        size = failf("png: {}", png.message);
      }
      png_image_free(&png);
      break;
    }
    case ImageFormat::Webp: {
      // The canvas size sits in the first chunk headers.
      std::uint8_t head[4096];
      const std::size_t n = std::fread(head, 1, sizeof head, file);
      WebPBitstreamFeatures features;
      if (auto status = WebPGetFeatures(head, n, &features); status == VP8_STATUS_OK) {
        size = ImageSize{static_cast<std::uint32_t>(features.width),
                         static_cast<std::uint32_t>(features.height)};
      } else {
        size = failf("webp: {}", webp_status_text(status));
      }
      break;
    }
  }
  std::fclose(file);
  return size;
}

Result<RgbaImage> decode_image_file(const std::filesystem::path& path,
                                    const DecodeOptions& options) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return fail(Error(errno_text(errno)).context(fmt::format("open {}", path.string())));
  PixelBytes bytes;
  auto format = image_format_from_path(path);
  if (format) {
    // Read straight into a buffer of the file's size (one byte more, to see the end at once).
    struct stat st {};
    const std::size_t expected = ::fstat(::fileno(file), &st) == 0 && st.st_size > 0
                                     ? static_cast<std::size_t>(st.st_size)
                                     : 0;
    bytes.resize(expected + 1);
    std::size_t got = 0, n = 0;
    while ((n = std::fread(bytes.data() + got, 1, bytes.size() - got, file)) > 0) {
      got += n;
      if (got == bytes.size()) bytes.resize(bytes.size() * 2);
    }
    bytes.resize(got);
    if (std::ferror(file)) {
      const int err = errno;
      std::fclose(file);
      return fail(Error(errno_text(err)).context(fmt::format("read {}", path.string())));
    }
  }
  std::fclose(file);
  if (!format) return std::unexpected(format.error());
  return decode_image(bytes, *format, options);
}

}  // namespace vt
