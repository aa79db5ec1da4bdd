#include "render/image/png_encode.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "render/image/parallel_bands.h"

// The PNG container is written here; the rows are filtered by us and deflated by ISA-L's igzip
// in parallel bands. Each band is a raw deflate segment ended by a sync flush (the last by the
// stream's end) and primed with the 32 KiB before it, so the segments join into one valid zlib
// stream, as a multi-threaded gzip does. igzip's level 2 compressed a filtered 4K picture four
// times faster than zlib's level 1, into 3 % fewer bytes. libdeflate would compress a single
// stream fast too, but it cannot end a segment without marking it final, so it cannot be split
// this way. zlib is kept for the checksums.

namespace vt {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr int kLevel = 2;                    // igzip: as fast as its level 1 here, smaller
constexpr std::size_t kChunk = 128 * 1024;   // rows filtered at a time, then deflated
constexpr std::uint32_t kBandMinRows = 16;   // below this a band costs more than it saves
constexpr std::size_t kWindow = 32768;       // deflate's window: the dictionary of a band
constexpr std::size_t kMaxChunk = 1u << 30;  // PNG chunks hold at most 2^31 - 1 bytes

void put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// `crc` is the chunk's CRC when the caller computed it already (over type and data).
Status write_chunk(const PngSink& sink, const char type[4], const std::uint8_t* data,
                   std::size_t size, std::optional<uLong> crc_known = std::nullopt) {
  std::array<std::uint8_t, 8> head;
  put32(head.data(), static_cast<std::uint32_t>(size));
  std::memcpy(head.data() + 4, type, 4);
  uLong crc = 0;
  if (crc_known) {
    crc = *crc_known;
  } else {
    crc = crc32(0, head.data() + 4, 4);
    if (size > 0) crc = crc32_z(crc, data, size);
  }
  std::array<std::uint8_t, 4> tail;
  put32(tail.data(), static_cast<std::uint32_t>(crc));
  if (auto ok = sink(head); !ok) return ok;
  if (size > 0) {
    if (auto ok = sink({data, size}); !ok) return ok;
  }
  return sink(tail);
}

// PNG stores straight alpha; opaque rows (every finished picture) are used as they are.
const std::uint8_t* straight_row(const std::uint8_t* src, std::uint32_t width, std::uint8_t* buf) {
  std::uint32_t x = 0;
  while (x < width && src[x * 4 + 3] == 255) ++x;
  if (x == width) return src;
  std::memcpy(buf, src, std::size_t{width} * 4);
  for (; x < width; ++x) {
    std::uint8_t* p = buf + std::size_t{x} * 4;
    const unsigned a = p[3];
    if (a == 255) continue;
    if (a == 0) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c)
      p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
  }
  return buf;
}

// Eight or sixteen bytes widened to 16-bit lanes (GCC and Clang vector extensions: SSE2 or AVX2
// on x86-64, NEON on ARM), so the filters run many bytes at a time; their inputs are raw rows
// only, never earlier outputs, so nothing serialises the lanes.
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Lanes = std::int16_t __attribute__((vector_size(16)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Lanes16 = std::int16_t __attribute__((vector_size(32)));

// The vector helpers are always inlined, also in unoptimised builds: a 32-byte vector passed in a
// call between the AVX2 build of filter_row and helpers built without AVX would be passed in
// two different ways. Inlined, no such call exists, so the compiler's note on that ABI change
// is beside the point (it is given where the AVX2 copy is made, at the file's end, so it stays
// off for the rest of the file).
#pragma GCC diagnostic ignored "-Wpsabi"

[[gnu::always_inline]] inline Lanes load8(const std::uint8_t* p) {
  Bytes8 b;
  std::memcpy(&b, p, 8);
  return __builtin_convertvector(b, Lanes);
}

[[gnu::always_inline]] inline void store8(std::uint8_t* p, Lanes v) {
  const Bytes8 b = __builtin_convertvector(v, Bytes8);  // keeps the low byte: arithmetic mod 256
  std::memcpy(p, &b, 8);
}

[[gnu::always_inline]] inline Lanes16 load16(const std::uint8_t* p) {
  Bytes16 b;
  std::memcpy(&b, p, 16);
  return __builtin_convertvector(b, Lanes16);
}

[[gnu::always_inline]] inline void store16(std::uint8_t* p, Lanes16 v) {
  const Bytes16 b = __builtin_convertvector(v, Bytes16);
  std::memcpy(p, &b, 16);
}

[[gnu::always_inline]] inline Lanes vabs(Lanes v) { return v < 0 ? -v : v; }
[[gnu::always_inline]] inline Lanes16 vabs(Lanes16 v) { return v < 0 ? -v : v; }

[[gnu::always_inline]] inline Lanes paeth(Lanes a, Lanes b, Lanes c) {
  const Lanes pa = vabs(b - c), pb = vabs(a - c), pc = vabs(a + b - c - c);
  const Lanes bc = pb <= pc ? b : c;
  const Lanes pbc = pb <= pc ? pb : pc;
  return pa <= pbc ? a : bc;
}

[[gnu::always_inline]] inline Lanes16 paeth(Lanes16 a, Lanes16 b, Lanes16 c) {
  const Lanes16 pa = vabs(b - c), pb = vabs(a - c), pc = vabs(a + b - c - c);
  const Lanes16 bc = pb <= pc ? b : c;
  const Lanes16 pbc = pb <= pc ? pb : pc;
  return pa <= pbc ? a : bc;
}

inline int paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// |r| of a residual taken as a signed byte, the usual measure of how well a filter predicts.
inline Lanes residual_cost(Lanes r) {
  const Lanes wrapped = ((r + 128) & 255) - 128;
  return vabs(wrapped);
}

// The usual minimum-sum-of-absolute-residuals choice, judged on every fourth 8-byte block: the
// residuals depend only on the raw rows, so a sample judges the row almost as well at a quarter
// of the cost.
int choose_filter(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t len) {
  std::array<long, 5> cost{};
  std::array<Lanes, 5> acc{};
  int pending = 0;
  for (std::size_t i = 8; i + 8 <= len; i += 32) {
    const Lanes x = load8(cur + i), a = load8(cur + i - 4), b = load8(prev + i),
                c = load8(prev + i - 4);
    acc[0] += residual_cost(x);
    acc[1] += residual_cost(x - a);
    acc[2] += residual_cost(x - b);
    acc[3] += residual_cost(x - ((a + b) >> 1));
    acc[4] += residual_cost(x - paeth(a, b, c));
    if (++pending == 250) {  // 16-bit lanes hold 250 * 128
      for (int f = 0; f < 5; ++f) {
        for (int l = 0; l < 8; ++l) cost[f] += acc[f][l];
        acc[f] = Lanes{};
      }
      pending = 0;
    }
  }
  for (int f = 0; f < 5; ++f) {
    for (int l = 0; l < 8; ++l) cost[f] += acc[f][l];
  }
  return static_cast<int>(std::min_element(cost.begin(), cost.end()) - cost.begin());
}

// Sixteen bytes at a time, then eight, then one; built for AVX2 as well, taken where the CPU has
// it (the filters were as much of the encoding's time as the compression).
__attribute__((target_clones("avx2", "default"))) void filter_row(int type, const std::uint8_t* cur,
                                                                  const std::uint8_t* prev,
                                                                  std::size_t len,
                                                                  std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(type);
  ++out;
  // The first pixel has no left neighbour (taken as 0).
  for (std::size_t i = 0; i < 4; ++i) {
    const int x = cur[i], b = prev[i];
    const int pred = type == 0 || type == 1 ? 0 : type == 2 ? b : type == 3 ? b >> 1 : b;
    out[i] = static_cast<std::uint8_t>(x - pred);
  }
  std::size_t i = 4;
  switch (type) {
    case 0:
      std::memcpy(out + 4, cur + 4, len - 4);
      return;
    case 1:
      for (; i + 16 <= len; i += 16) store16(out + i, load16(cur + i) - load16(cur + i - 4));
      for (; i + 8 <= len; i += 8) store8(out + i, load8(cur + i) - load8(cur + i - 4));
      break;
    case 2:
      for (; i + 16 <= len; i += 16) store16(out + i, load16(cur + i) - load16(prev + i));
      for (; i + 8 <= len; i += 8) store8(out + i, load8(cur + i) - load8(prev + i));
      break;
    case 3:
      for (; i + 16 <= len; i += 16) {
        store16(out + i, load16(cur + i) - ((load16(cur + i - 4) + load16(prev + i)) >> 1));
      }
      for (; i + 8 <= len; i += 8) {
        store8(out + i, load8(cur + i) - ((load8(cur + i - 4) + load8(prev + i)) >> 1));
      }
      break;
    default:
      for (; i + 16 <= len; i += 16) {
        store16(out + i, load16(cur + i) -
                             paeth(load16(cur + i - 4), load16(prev + i), load16(prev + i - 4)));
      }
      for (; i + 8 <= len; i += 8) {
        store8(out + i,
               load8(cur + i) - paeth(load8(cur + i - 4), load8(prev + i), load8(prev + i - 4)));
      }
      break;
  }
  for (; i < len; ++i) {  // the last bytes of a row that is not a multiple of 8 long
    const int x = cur[i], a = cur[i - 4], b = prev[i], c = prev[i - 4];
    const int pred = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) >> 1 : paeth(a, b, c);
    out[i] = static_cast<std::uint8_t>(x - pred);
  }
}

struct Band {
  std::uint32_t y0 = 0, y1 = 0;
  PixelBytes deflated;      // this band's part of the zlib stream
  std::vector<uLong> crcs;  // the CRC of each IDAT chunk cut from it
  uLong adler = 1;          // Adler-32 of the band's filtered bytes
  bool failed = false;
};

// Rows for filtering: a row of zeros (above the first) and two scratch rows for rows with
// transparency; they alternate so the previous row stays intact.
struct FilterRows {
  std::vector<std::uint8_t> zeros, buf_a, buf_b;

  void fit(std::size_t len) {
    if (zeros.size() == len) return;
    zeros.assign(len, 0);
    buf_a.resize(len);
    buf_b.resize(len);
  }
};

// Filters rows [from, y1) into `out` (row_len bytes each).
void filter_rows(const RgbaView& image, std::uint32_t from, std::uint32_t y1, std::uint8_t* out,
                 FilterRows& rows) {
  const std::size_t len = std::size_t{image.width} * 4;
  rows.fit(len);
  auto scratch_for = [&](const std::uint8_t* prev) {
    return prev == rows.buf_a.data() ? rows.buf_b.data() : rows.buf_a.data();
  };
  const std::uint8_t* prev =
      from == 0 ? rows.zeros.data()
                : straight_row(image.row(from - 1), image.width, rows.buf_a.data());
  for (std::uint32_t y = from; y < y1; ++y, out += len + 1) {
    const std::uint8_t* cur = straight_row(image.row(y), image.width, scratch_for(prev));
    filter_row(choose_filter(cur, prev, len), cur, prev, len, out);
    prev = cur;
  }
}

// A compressor and a buffer of filtered rows for each thread, kept for its next bands: the
// compressor's state and hash table are some hundreds of kilobytes, worth faulting in once.
struct Compressor {
  isal_zstream stream{};
  PixelBytes level_buf = PixelBytes(ISAL_DEF_LVL2_DEFAULT);
  PixelBytes rows;
  FilterRows scratch;
};

Compressor& thread_compressor() {
  thread_local std::unique_ptr<Compressor> compressor;
  if (!compressor) compressor = std::make_unique<Compressor>();
  return *compressor;
}

// Deflates everything given, growing `out` (of which `produced` bytes are used) as needed. A
// sync flush is done once `flush` is asked and the input is gone, the stream's end once
// end_of_stream is.
bool deflate_input(isal_zstream& z, PixelBytes& out, std::size_t& produced) {
  // A call that neither takes input nor gives output, twice in a row, means a stuck stream.
  for (int stalled = 0; stalled < 2;) {
    if (out.size() - produced < 4096) out.resize(std::max<std::size_t>(out.size() * 2, 65536));
    z.next_out = out.data() + produced;
    z.avail_out =
        static_cast<std::uint32_t>(std::min<std::size_t>(out.size() - produced, 1u << 30));
    const std::uint32_t in_before = z.avail_in, out_before = z.avail_out;
    if (isal_deflate(&z) != COMP_OK) return false;
    produced += out_before - z.avail_out;
    if (z.avail_in == 0 && z.avail_out > 0) {
      const bool done = z.end_of_stream
                            ? z.internal_state.state == ZSTATE_END
                            : z.flush == NO_FLUSH || z.internal_state.state == ZSTATE_NEW_HDR;
      if (done) return true;
    }
    stalled = z.avail_in == in_before && z.avail_out == out_before ? stalled + 1 : 0;
  }
  return false;
}

// Filters and compresses one band. The band also filters the rows just before it (as many as
// deflate's window holds) to prime its compressor with them, so it needs nothing from the
// other bands and each thread works on memory of its own. Rows are filtered a chunk at a time
// into the thread's buffer, so they are compressed while still in the cache.
void encode_band(const RgbaView& image, Band& band, bool first, bool last) {
  const std::size_t row_len = std::size_t{image.width} * 4 + 1;
  const std::uint32_t lead =
      first ? 0
            : std::min<std::uint32_t>(
                  band.y0, static_cast<std::uint32_t>((kWindow + row_len - 1) / row_len));
  const std::uint32_t chunk_rows =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kChunk / row_len));
  Compressor& c = thread_compressor();
  if (c.rows.size() < std::size_t{std::max(chunk_rows, lead)} * row_len) {
    c.rows = PixelBytes(std::size_t{std::max(chunk_rows, lead)} * row_len);
  }
  isal_zstream& z = c.stream;
  isal_deflate_init(&z);
  z.level = kLevel;
  z.level_buf = c.level_buf.data();
  z.level_buf_size = static_cast<std::uint32_t>(c.level_buf.size());
  if (lead > 0) {
    filter_rows(image, band.y0 - lead, band.y0, c.rows.data(), c.scratch);
    const std::size_t dict = std::min(kWindow, std::size_t{lead} * row_len);
    const std::size_t dict_at = std::size_t{lead} * row_len - dict;
    if (isal_deflate_set_dict(&z, c.rows.data() + dict_at, static_cast<std::uint32_t>(dict)) !=
        COMP_OK) {
      band.failed = true;
      return;
    }
  }
  PixelBytes& out = band.deflated;
  // Photos deflate to about a third of their filtered bytes.
  out = PixelBytes(std::size_t{band.y1 - band.y0} * row_len / 2 + 65536);
  std::size_t produced = 0;
  if (first) out[0] = 0x78, out[1] = 0x01, produced = 2;  // zlib header: 32 KiB window, fastest
  uLong adler = 1;
  for (std::uint32_t y = band.y0; y < band.y1; y += chunk_rows) {
    const std::uint32_t end = std::min(band.y1, y + chunk_rows);
    const std::size_t size = std::size_t{end - y} * row_len;
    filter_rows(image, y, end, c.rows.data(), c.scratch);
    adler = adler32_z(adler, c.rows.data(), size);
    z.next_in = c.rows.data();
    z.avail_in = static_cast<std::uint32_t>(size);
    const bool final_chunk = end == band.y1;
    z.end_of_stream = final_chunk && last ? 1 : 0;
    z.flush = final_chunk && !last ? SYNC_FLUSH : NO_FLUSH;
    if (!deflate_input(z, out, produced)) {
      band.failed = true;
      return;
    }
  }
  band.adler = adler;
  out.resize(produced);
  const uLong type_crc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
  for (std::size_t at = 0; at < out.size(); at += kMaxChunk) {
    band.crcs.push_back(crc32_z(type_crc, out.data() + at, std::min(kMaxChunk, out.size() - at)));
  }
}

}  // namespace

Status encode_png(const RgbaView& image, const PngSink& sink) {
  if (image.width == 0 || image.height == 0 || image.data == nullptr) {
    return fail("png: the image is empty");
  }
  if (auto ok = check_image_size(image.width, image.height); !ok) {
    return fail(ok.error().context("png"));
  }
  const std::size_t row_len = std::size_t{image.width} * 4 + 1;
  // More bands than threads, so a thread that is held up by other work delays less of the picture.
  const std::size_t wanted = image_worker_count() * 3;
  const std::size_t band_count =
      std::clamp<std::size_t>(image.height / kBandMinRows, 1, std::max<std::size_t>(wanted, 1));
  std::vector<Band> bands(band_count);
  for (std::size_t i = 0; i < band_count; ++i) {
    bands[i].y0 = static_cast<std::uint32_t>(image.height * i / band_count);
    bands[i].y1 = static_cast<std::uint32_t>(image.height * (i + 1) / band_count);
  }
  if (auto ok = sink(kSignature); !ok) return ok;
  std::array<std::uint8_t, 13> ihdr{};
  put32(ihdr.data(), image.width);
  put32(ihdr.data() + 4, image.height);
  ihdr[8] = 8;  // bits per channel
  ihdr[9] = 6;  // RGBA
  if (auto ok = write_chunk(sink, "IHDR", ihdr.data(), ihdr.size()); !ok) return ok;

  // Bands are written in order as soon as they and those before them are done, by whichever
  // thread finishes the next one, so the writing overlaps the compressing of later bands.
  std::mutex mu;
  std::vector<bool> done(band_count, false);
  std::size_t next = 0;
  bool writing = false;
  Status written;
  auto write_band = [&](Band& band) -> Status {
    if (band.failed) return fail("png: compression failed");
    for (std::size_t at = 0, k = 0; at < band.deflated.size(); at += kMaxChunk, ++k) {
      const std::size_t n = std::min(kMaxChunk, band.deflated.size() - at);
      if (auto ok = write_chunk(sink, "IDAT", band.deflated.data() + at, n, band.crcs[k]); !ok) {
        return ok;
      }
    }
    band.deflated = {};
    return {};
  };
  auto publish = [&](std::size_t i) {
    std::unique_lock lock(mu);
    done[i] = true;
    if (writing) return;  // the thread that is writing takes this band too
    writing = true;
    while (written && next < band_count && done[next]) {
      Band& band = bands[next++];
      lock.unlock();
      Status ok = write_band(band);
      lock.lock();
      if (!ok) written = std::move(ok);
    }
    writing = false;
  };
  run_bands(band_count, [&](std::size_t i) {
    encode_band(image, bands[i], i == 0, i + 1 == band_count);
    publish(i);
  });
  if (!written) return written;

  uLong adler = bands[0].adler;
  for (std::size_t i = 1; i < band_count; ++i) {
    adler = adler32_combine(adler, bands[i].adler,
                            static_cast<z_off_t>(std::size_t{bands[i].y1 - bands[i].y0} * row_len));
  }
  std::array<std::uint8_t, 4> trailer;
  put32(trailer.data(), static_cast<std::uint32_t>(adler));
  if (auto ok = write_chunk(sink, "IDAT", trailer.data(), trailer.size()); !ok) return ok;
  return write_chunk(sink, "IEND", nullptr, 0);
}

Result<std::vector<std::uint8_t>> encode_png(const RgbaView& image) {
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t{image.width} * image.height * 2 + 1024);  // about half the raw size
  auto ok = encode_png(image, [&](std::span<const std::uint8_t> bytes) -> Status {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return {};
  });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

}  // namespace vt
