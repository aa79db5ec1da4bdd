/*
 * Exercises the decoder from file name to pixels: choosing a format by extension, picking a JPEG
 * scale, decoding whole pictures or ranges of rows, refusing oversized or broken input, and
 * reading a size without decoding. Inputs are encoded in memory by the fixtures, or forged by two
 * helpers here that put a chosen size into a PNG or JPEG header. Expected pixels come from
 * hand-worked values, from the source picture, from libjpeg run directly, or from a whole decode
 * against which partial ones are compared byte for byte. Failures arrive as error values whose
 * text is checked. The two tests that need files write them to separate folders under
 * VT_TEST_OUTPUT_DIR.
 */
#include "render/image/image_decode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "image_fixtures.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

TEST(ImageFormat, TakenFromTheExtensionOnly) {
  struct Case {
    const char* path;
    // Compared with the enumerator's numeric value, so reordering ImageFormat breaks this table
    // even if the lookup still works.
    int format;  // -1: unknown
  };
  // The last extension of the last path component counts, in either case. A leading dot makes
  // ".png" a bare name with no extension, the dot in "dir.png/x" belongs to the folder, and
  // "j.png.txt" ends in .txt.
  const Case cases[] = {
      {"a.jpg", 0},      {"B.JPEG", 0},     {"c.Jpg", 0},  {"d.png", 1},       {"e.PNG", 1},
      {"f.webp", 2},     {"g.WebP", 2},     {"h.gif", -1}, {"i", -1},          {".png", -1},
      {"dir.png/x", -1}, {"j.png.txt", -1}, {"k.jpe", -1}, {"/x/y/z.jpeg", 0},
  };
  for (const Case& c : cases) {
    auto f = image_format_from_path(c.path);
    if (c.format < 0) {
      ASSERT_FALSE(f) << c.path;
      // The message carries the file name without its folders: "dir.png/x" is reported as "x".
      EXPECT_EQ(f.error().message(),
                fmt::format("unknown image format: {}", fs::path(c.path).filename().string()));
    } else {
      ASSERT_TRUE(f) << c.path;
      EXPECT_EQ(static_cast<int>(*f), c.format) << c.path;
    }
  }
}

TEST(JpegScale, LargestDenominatorThatStillCovers) {
  struct Case {
    std::uint32_t w, h, min_w, min_h;
    int d;
  };
  // Scaled sides round up, and both must reach the target. For 501 x 375, an eighth of 4000 is
  // 500, one short, so the answer is 4 although the height of 375 would fit. For 1001 x 10 a
  // quarter gives 1000, so the width alone forces 2. A target of 0 x 0 means no scaling, not the
  // smallest size.
  const Case cases[] = {
      {3264, 2448, 0, 0, 1},        // no target: full size
      {3264, 2448, 1920, 1080, 1},  // 1632 < 1920: no scaling
      {3840, 2160, 1920, 1080, 2},  // exactly half
      {3841, 2161, 1921, 1081, 2},  // rounded up: 1921 x 1081
      {3840, 2160, 1921, 1080, 1}, {4000, 3000, 500, 375, 8},
      {4000, 3000, 501, 375, 4},   {4000, 3000, 904, 508, 4},
      {4000, 3000, 1001, 10, 2},   {7, 7, 1, 1, 8},  // 1 x 1 after rounding up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jpeg_scale_denominator(c.w, c.h, c.min_w, c.min_h), c.d)
        << c.w << "x" << c.h << " for " << c.min_w << "x" << c.min_h;
  }
}

TEST(DecodeJpeg, FullAndDctScaledSizes) {
  const RgbaImage src = test::photo_like(64, 48);
  const auto bytes = test::make_jpeg(src);
  struct Case {
    std::uint32_t min_w, min_h, w, h;
  };
  // The result is the scaled size, not the requested minimum. Asking for 33 x 24 gives the full 64
  // x 48 because half is 32 wide, and asking for 1 x 1 stops at an eighth, 8 x 6.
  const Case cases[] = {{0, 0, 64, 48},   {33, 24, 64, 48}, {32, 24, 32, 24},
                        {16, 12, 16, 12}, {8, 6, 8, 6},     {1, 1, 8, 6}};
  for (const Case& c : cases) {
    auto img = decode_image(bytes, ImageFormat::Jpeg,
                            {.min_width = c.min_w, .min_height = c.min_h, .rows = {}});
    ASSERT_TRUE(img) << img.error().full();
    EXPECT_EQ(img->width, c.w);
    EXPECT_EQ(img->height, c.h);
    ASSERT_EQ(img->pixels.size(), std::size_t{c.w} * c.h * 4);
    // JPEG carries no alpha, so the decoder has to fill every fourth byte with 255.
    for (std::size_t i = 3; i < img->pixels.size(); i += 4) ASSERT_EQ(img->pixels[i], 255);
  }
  // At full size the colours come back within the JPEG's loss.
  auto img = decode_image(bytes, ImageFormat::Jpeg);
  ASSERT_TRUE(img);
  double err = 0;
  for (std::size_t i = 0; i < src.pixels.size(); ++i) {
    err += std::abs(int{src.pixels[i]} - int{img->pixels[i]});
  }
  // The mean runs over all four channels, and alpha adds no error because it is 255 on both sides.
  // A limit of 3.0 per byte therefore allows an average of 4.0 per colour byte.
  EXPECT_LT(err / static_cast<double>(src.pixels.size()), 3.0);
}

TEST(DecodeJpeg, GreyscaleBecomesRgb) {
  const auto bytes = test::make_jpeg(test::photo_like(16, 16), /*grey=*/true);
  auto img = decode_image(bytes, ImageFormat::Jpeg);
  ASSERT_TRUE(img) << img.error().full();
  // A single grey sample must be copied to all three colour bytes, with opaque alpha added.
  for (std::size_t i = 0; i < img->pixels.size(); i += 4) {
    ASSERT_EQ(img->pixels[i], img->pixels[i + 1]);
    ASSERT_EQ(img->pixels[i], img->pixels[i + 2]);
    ASSERT_EQ(img->pixels[i + 3], 255);
  }
}

// Adobe's CMYK JPEGs store the inks inverted; the colours come back as RGB.
TEST(DecodeJpeg, AdobeCmykBecomesRgb) {
  // Left half red (no cyan, full magenta and yellow), right half 50 % grey (black ink only),
  // each written inverted.
  std::vector<std::uint8_t> samples;
  // Each colour fills its own 8 x 8 block, so no edge falls inside a block to blur the result. A
  // red pixel is written as 255, 0, 0, 255 and a grey one as 255, 255, 255, 127, which is why 127
  // is expected below.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int ink[4] = {0, x < 8 ? 255 : 0, x < 8 ? 255 : 0, x < 8 ? 0 : 128};
      for (int v : ink) samples.push_back(static_cast<std::uint8_t>(255 - v));
    }
  }
  const auto bytes = test::make_jpeg_samples(samples.data(), 16, 8, 4, JCS_CMYK, 100);
  auto img = decode_image(bytes, ImageFormat::Jpeg);
  ASSERT_TRUE(img) << img.error().full();
  // Samples are taken at x = 2 and x = 13 of row 4, inside the two halves; a pixel is 4 bytes.
  const std::uint8_t* red = img->row(4) + 2 * 4;
  const std::uint8_t* grey = img->row(4) + 13 * 4;
  EXPECT_NEAR(red[0], 255, 3);
  EXPECT_NEAR(red[1], 0, 3);
  EXPECT_NEAR(red[2], 0, 3);
  EXPECT_EQ(red[3], 255);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(grey[k], 127, 3);
}

// Asked for some rows, every format returns exactly those rows of the whole picture: a JPEG
// (chroma at half size both ways, so rows share their colour samples with their neighbours;
// baseline and progressive, at full size and DCT-scaled) skips those above and stops after the
// last, and the sizes the caller is told are the decoded ones.
TEST(DecodeRows, ExactlyTheRowsOfTheWholePicture) {
  // Neither side is a multiple of 16, so the last MCU in each direction is partly filled. At half
  // size the picture is 31 x 42, which covers the 30 x 40 minimum.
  const RgbaImage src = test::photo_like(61, 83, 7);
  struct Input {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ImageFormat format;
    std::uint32_t min_w, min_h;
  };
  const Input inputs[] = {
      {"baseline", test::make_jpeg(src), ImageFormat::Jpeg, 0, 0},
      {"baseline 1/2", test::make_jpeg(src), ImageFormat::Jpeg, 30, 40},
      {"progressive", test::make_jpeg_samples(src.pixels.data(), 61, 83, 4, JCS_EXT_RGBA, 90, true),
       ImageFormat::Jpeg, 0, 0},
      {"png", test::make_png(src.pixels.data(), 61, 83), ImageFormat::Png, 0, 0},
  };
  // The spans start and end on and off the 16-row MCU boundary, and some counts run past the
  // bottom to check that they are cut. Each first row is below 42, the smallest decoded height
  // here, which the subtraction further down relies on.
  const RowSpan spans[] = {{0, 1000}, {1, 5}, {7, 30}, {16, 16}, {17, 1000}, {0, 1}, {40, 3}};
  for (const Input& in : inputs) {
    auto whole = decode_image(in.bytes, in.format,
                              {.min_width = in.min_w, .min_height = in.min_h, .rows = {}});
    ASSERT_TRUE(whole) << in.name;
    const std::size_t stride = whole->stride();
    for (const RowSpan& span : spans) {
      // Starting from zero makes the size checks fail if the callback is never called.
      std::uint32_t told_w = 0, told_h = 0;
      DecodeOptions options{.min_width = in.min_w, .min_height = in.min_h, .rows = {}};
      // The decoder passes in the size after scaling and decodes the rows returned. Rows are thus
      // counted in the scaled picture, not in the source.
      options.rows = [&](std::uint32_t w, std::uint32_t h) {
        told_w = w, told_h = h;
        return span;
      };
      auto part = decode_image(in.bytes, in.format, options);
      ASSERT_TRUE(part) << in.name;
      EXPECT_EQ(told_w, whole->width) << in.name;
      EXPECT_EQ(told_h, whole->height) << in.name;
      // A count past the end is cut to what remains: {40, 3} at half size leaves 42 - 40 = 2 rows.
      // The subtraction is unsigned, so a span starting below the picture would wrap around.
      const std::uint32_t count = std::min(span.count, whole->height - span.first);
      ASSERT_EQ(part->width, whole->width) << in.name;
      ASSERT_EQ(part->height, count) << in.name << " from " << span.first;
      EXPECT_TRUE(std::equal(part->pixels.begin(), part->pixels.end(),
                             whole->pixels.begin() + span.first * stride))
          << in.name << ": rows from " << span.first << ", " << count << " of them";
    }
  }
}

// The whole picture as libjpeg decodes it in one pass, row after row.
std::vector<std::uint8_t> libjpeg_rows(const std::vector<std::uint8_t>& bytes) {
  // The standard error manager ends the process on a fatal error, so the bytes must be a valid
  // JPEG. It has to be attached before the decompressor is created, since creation can already
  // report errors.
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&c, TRUE);
  // Reading the header resets the output colour space to its default, so this must come after it
  // and before decompression starts.
  c.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&c);
  // The output size is settled by jpeg_start_decompress, so the buffer can't be sized earlier.
  std::vector<std::uint8_t> out(std::size_t{c.output_width} * c.output_height * 4);
  while (c.output_scanline < c.output_height) {
    // Each read advances output_scanline, so the row pointer is worked out afresh every time.
    JSAMPROW row = out.data() + std::size_t{c.output_scanline} * c.output_width * 4;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return out;
}

// A tall photo is decoded in bands on several threads, each band's decoder skipping the rows
// above it or, where the file has restart markers, starting at the marker above it: the rows are
// the same as one decoder's, for the whole picture and for parts of it starting and ending
// anywhere, at full size and DCT-scaled.
TEST(DecodeRows, BandsOnSeveralThreadsMatchOneDecoder) {
  // At 16 rows to an MCU row, 1500 rows make 94 MCU rows, the last one partial, which leaves
  // plenty to divide into bands.
  const RgbaImage src = test::photo_like(200, 1500, 5);
  const auto pixels = src.pixels.data();
  // Restart intervals in the inputs are counted in MCUs: 13 is one MCU row, 26 two and 117 nine.
  // An interval of 5 mostly puts markers in mid-row; one meets the start of a row again only after
  // 65 MCUs, that is every 5 MCU rows or 80 pixel rows.
  struct Input {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t min_w, min_h;
  };
  // 200 pixels make 13 MCUs a row (16 x 16 each, chroma halved both ways).
  const Input inputs[] = {
      {"no markers", test::make_jpeg(src), 0, 0},
      {"a marker every row", test::make_jpeg_samples(pixels, 200, 1500, 4, JCS_EXT_RGBA, 95,
                                                     false, 13), 0, 0},
      {"every two rows, 1/2", test::make_jpeg_samples(pixels, 200, 1500, 4, JCS_EXT_RGBA, 95,
                                                      false, 26), 100, 700},
      {"every 5 MCUs", test::make_jpeg_samples(pixels, 200, 1500, 4, JCS_EXT_RGBA, 95, false, 5),
       0, 0},
      {"every 9 rows", test::make_jpeg_samples(pixels, 200, 1500, 4, JCS_EXT_RGBA, 95, false,
                                               117), 0, 0},
  };
  const RowSpan spans[] = {{0, 1500}, {1, 1499}, {17, 1100}, {300, 1200}, {0, 600}, {613, 887}};
  for (const Input& in : inputs) {
    // The reference must come from one decoder, otherwise a fault at a band seam could appear on
    // both sides of the comparison and go unnoticed.
    DecodeOptions one{.min_width = in.min_w, .min_height = in.min_h, .rows = {}};
    one.spare_cpus = 1000;  // a single decoder
    auto whole = decode_image(in.bytes, ImageFormat::Jpeg, one);
    ASSERT_TRUE(whole) << in.name;
    // libjpeg_rows decodes at full size, so the half-size input can't be compared with it and is
    // checked against the single decoder alone.
    if (in.min_w == 0) {
      const auto expected = libjpeg_rows(in.bytes);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), whole->pixels.begin(),
                             whole->pixels.end()))
          << in.name;
    }
    const std::size_t stride = whole->stride();
    for (RowSpan span : spans) {
      // The spans are written for 1500 rows, while the half-size picture has 750: {17, 1100}
      // becomes 733 rows and {300, 1200} becomes 450. The inner min keeps the unsigned subtraction
      // from wrapping if a span starts below the picture. The loop takes each span by value so
      // that this cut doesn't carry over to the next input.
      span.count = std::min(span.count, whole->height - std::min(span.first, whole->height));
      DecodeOptions options{.min_width = in.min_w, .min_height = in.min_h, .rows = {}};
      options.rows = [&](std::uint32_t, std::uint32_t) { return span; };
      auto part = decode_image(in.bytes, ImageFormat::Jpeg, options);
      ASSERT_TRUE(part) << in.name;
      ASSERT_EQ(part->height, span.count) << in.name;
      EXPECT_TRUE(std::equal(part->pixels.begin(), part->pixels.end(),
                             whole->pixels.begin() + span.first * stride))
          << in.name << ": rows from " << span.first << ", " << span.count << " of them";
    }
  }
}

// Straight alpha in the file, premultiplied (rounded to nearest) in memory; a fully transparent
// pixel loses its colour.
TEST(DecodePngAndWebp, PremultiplyStraightAlpha) {
  // The last pixel tests the rounding: at alpha 1, 128 becomes 128 / 255 = 0.502 and so 1, where
  // truncation would give 0. In the first, 200 * 128 / 255 = 100.4 becomes 100.
  const std::uint8_t straight[] = {200, 100, 50, 128, 255, 255, 255, 0,
                                   10,  20,  30, 255, 255, 128, 1,   1};
  const std::uint8_t expected[] = {100, 50, 25, 128, 0, 0, 0, 0, 10, 20, 30, 255, 1, 1, 0, 1};
  const auto png = test::make_png(straight, 2, 2);
  // A lossless WebP encoder may still change the colour under zero alpha. That does no harm here,
  // because premultiplying turns such a pixel into four zeros anyway.
  const auto webp = test::make_webp(straight, 2, 2);
  // Grey with alpha widens to RGB.
  const std::uint8_t grey_alpha[] = {200, 128, 50, 255};
  png_image ga;
  std::memset(&ga, 0, sizeof ga);
  ga.version = PNG_IMAGE_VERSION;
  ga.width = 2;
  ga.height = 1;
  ga.format = PNG_FORMAT_GA;
  std::vector<std::uint8_t> ga_png(1024);
  // This goes in as the buffer's capacity and comes back as the number of bytes written, to which
  // the vector is then cut.
  png_alloc_size_t ga_size = ga_png.size();
  ASSERT_TRUE(png_image_write_to_memory(&ga, ga_png.data(), &ga_size, 0, grey_alpha, 0, nullptr));
  ga_png.resize(ga_size);
  auto grey = decode_image(ga_png, ImageFormat::Png);
  ASSERT_TRUE(grey) << grey.error().full();
  EXPECT_EQ(grey->pixels, (PixelBytes{100, 100, 100, 128, 50, 50, 50, 255}));
  // Both files hold the same four pixels, so one expected array serves for both formats. The pairs
  // hold pointers to avoid copying the vectors.
  for (auto [bytes, format] : {std::pair{&png, ImageFormat::Png}, {&webp, ImageFormat::Webp}}) {
    auto img = decode_image(*bytes, format);
    ASSERT_TRUE(img) << img.error().full();
    ASSERT_EQ(img->width, 2u);
    ASSERT_EQ(img->height, 2u);
    EXPECT_EQ(img->pixels, PixelBytes(std::begin(expected), std::end(expected)));
  }
}

// A PNG's signature and header, then the start of an IDAT chunk: enough for its size to be read.
std::vector<std::uint8_t> png_header_only(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> b = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // PNG stores numbers with the high byte first: 30000 is 0x7530 and is written as 0, 0, 0x75,
  // 0x30.
  for (std::uint32_t v : {w, h}) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
  }
  for (std::uint8_t v : {8, 6, 0, 0, 0}) b.push_back(static_cast<std::uint8_t>(v));
  // A chunk's CRC covers its type and data but not its length. It therefore starts after 8
  // signature and 4 length bytes, at offset 12, and spans 4 type and 13 data bytes. It must be
  // computed after the size is in place, or the header would be rejected for its checksum instead
  // of its size.
  const uLong crc = crc32(0, b.data() + 12, 17);
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(crc >> s));
  // No CRC is computed for this chunk, unlike the header's, so the result serves for reading a
  // size and not for a full decode.
  const char idat[] = {0, 0, 0, 2, 'I', 'D', 'A', 'T', 0x78, 0x01, 0, 0, 0, 0};
  b.insert(b.end(), idat, idat + sizeof idat);
  return b;
}

// The JPEG's frame header with its height and width replaced.
std::vector<std::uint8_t> jpeg_with_size(std::uint16_t w, std::uint16_t h) {
  auto b = test::make_jpeg(test::photo_like(8, 8));
  // Looks for the baseline frame marker, which make_jpeg writes because it doesn't ask for a
  // progressive file. The bound keeps the furthest byte written, i + 8, inside the buffer.
  for (std::size_t i = 0; i + 8 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      // Height comes before width in the frame header, after the marker, a two-byte length and one
      // precision byte; both are stored high byte first.
      b[i + 5] = static_cast<std::uint8_t>(h >> 8), b[i + 6] = static_cast<std::uint8_t>(h);
      b[i + 7] = static_cast<std::uint8_t>(w >> 8), b[i + 8] = static_cast<std::uint8_t>(w);
      break;
    }
  }
  return b;
}

TEST(DecodeLimits, SidesAndPixelCountAreCappedBeforeDecoding) {
  const std::string limits = "(at most 16384 pixels a side and 268435456 pixels in all)";
  // 20000 x 100 is just 2 million pixels, so it is the side limit that refuses it. As 16384 *
  // 16384 is exactly 268435456, a picture within the side limit can't exceed the pixel limit.
  for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{16385, 1},
                      {1, 16385},
                      {20000, 100},
                      {65535, 65535}}) {
    auto png = decode_image(png_header_only(w, h), ImageFormat::Png);
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error().full(), fmt::format("png: image too large: {}x{} {}", w, h, limits));
    // libjpeg refuses more than 65500 by itself.
    if (w <= 65500 && h <= 65500) {
      // The casts to 16 bits lose nothing, since both sides are at most 65500 here.
      auto jpeg =
          decode_image(jpeg_with_size(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)),
                       ImageFormat::Jpeg);
      ASSERT_FALSE(jpeg);
      EXPECT_EQ(jpeg.error().full(), fmt::format("jpeg: image too large: {}x{} {}", w, h, limits));
    }
  }
  // The limits themselves are allowed.
  EXPECT_TRUE(check_image_size(16384, 16384));
  EXPECT_TRUE(check_image_size(1, 16384));
  EXPECT_FALSE(check_image_size(16384, 16385));
  // Called directly, the check adds no format name; the "png: " and "jpeg: " prefixes above appear
  // when the error comes through decode_image.
  EXPECT_EQ(check_image_size(0, 10).error().message(), "image has no pixels");
}

TEST(DecodeErrors, BadBytesNameTheFormat) {
  const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  auto png_bytes = test::make_png(test::photo_like(32, 32).pixels.data(), 32, 32);
  // Half the file keeps the header intact and cuts the pixel data short, so this failure comes
  // after the size has been read, unlike the junk.
  png_bytes.resize(png_bytes.size() / 2);
  const struct {
    std::vector<std::uint8_t> bytes;
    ImageFormat format;
    const char* prefix;
  } cases[] = {{junk, ImageFormat::Jpeg, "jpeg: "},
               {junk, ImageFormat::Png, "png: "},
               {junk, ImageFormat::Webp, "webp: "},
               {{}, ImageFormat::Jpeg, "jpeg: "},
               {png_bytes, ImageFormat::Png, "png: "}};
  for (const auto& c : cases) {
    auto img = decode_image(c.bytes, c.format);
    ASSERT_FALSE(img) << c.prefix;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the text is left open.
    EXPECT_EQ(img.error().full().rfind(c.prefix, 0), 0u) << img.error().full();
  }
}

TEST(DecodeFile, ExtensionDecidesAndMissingFileIsAnOpenError) {
  const fs::path dir = fs::path(VT_TEST_OUTPUT_DIR) / "image_decode";
  fs::create_directories(dir);
  const RgbaImage src = test::photo_like(5, 3);
  const auto png = test::make_png(src.pixels.data(), 5, 3);
  // The same valid PNG is stored under three names, so the two refusals below depend on the name
  // and not on the content.
  for (const char* name : {"pic.png", "pic.gif", "pic"}) {
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // the decoder opens it.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  auto ok = decode_image_file(dir / "pic.png");
  ASSERT_TRUE(ok) << ok.error().full();
  // Exact equality holds because PNG is lossless and photo_like is opaque, so premultiplying
  // changes nothing.
  EXPECT_EQ(ok->pixels, src.pixels);

  EXPECT_EQ(decode_image_file(dir / "pic.gif").error().full(), "unknown image format: pic.gif");
  EXPECT_EQ(decode_image_file(dir / "pic").error().full(), "unknown image format: pic");
  const fs::path missing = dir / "missing.png";
  EXPECT_EQ(decode_image_file(missing).error().full(),
            fmt::format("open {}: {}", missing.string(), errno_text(ENOENT)));
}

// The size comes from the header alone: a file holding a header and no pixel data still
// reads, and nothing past the header is needed.
TEST(ReadImageSize, FromTheHeaderOnly) {
  const fs::path dir = fs::path(VT_TEST_OUTPUT_DIR) / "image_size";
  fs::create_directories(dir);
  // Returns the path so that the table below can create its files in place. An empty vector gives
  // an empty file.
  auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return dir / name;
  };
  const RgbaImage src = test::photo_like(64, 48);
  auto jpeg = test::make_jpeg(src);
  std::vector<std::uint8_t> jpeg_head;
  // Up to the start of scan: the pixels are left out.
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      // Keeps the 2 marker bytes and the 12-byte scan header that three colour components need, 14
      // in all, so the file ends right where the compressed data would begin.
      jpeg_head.assign(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(i) + 14);
      break;
    }
  }
  ASSERT_FALSE(jpeg_head.empty());
  const std::uint8_t two_by_two[16] = {};
  // The 30000 x 20000 entry is larger than a decode allows, yet its size must still be reported:
  // reading a size doesn't apply the limits.
  const struct {
    fs::path path;
    ImageSize size;
  } cases[] = {
      {write("photo.JPG", jpeg), {64, 48}},
      {write("head.jpeg", jpeg_head), {64, 48}},
      {write("pic.png", test::make_png(src.pixels.data(), 64, 48)), {64, 48}},
      {write("huge.png", png_header_only(30000, 20000)), {30000, 20000}},
      {write("pic.webp", test::make_webp(two_by_two, 2, 2)), {2, 2}},
  };
  for (const auto& c : cases) {
    auto size = read_image_size(c.path);
    ASSERT_TRUE(size) << c.path << ": " << size.error().full();
    EXPECT_EQ(*size, c.size) << c.path;
  }
  EXPECT_FALSE(decode_image_file(dir / "huge.png"));  // what a decode would have refused

  const std::vector<std::uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
  EXPECT_EQ(read_image_size(write("junk.jpg", junk)).error().full().rfind("jpeg: ", 0), 0u);
  EXPECT_EQ(read_image_size(write("junk.png", junk)).error().full().rfind("png: ", 0), 0u);
  EXPECT_EQ(read_image_size(write("junk.webp", junk)).error().full().rfind("webp: ", 0), 0u);
  EXPECT_EQ(read_image_size(write("empty.jpg", {})).error().full().rfind("jpeg: ", 0), 0u);
  // The content is a valid JPEG, but the extension is refused first.
  EXPECT_EQ(read_image_size(write("pic.gif", jpeg)).error().full(),
            "unknown image format: pic.gif");
  const fs::path missing = dir / "missing.png";
  EXPECT_EQ(read_image_size(missing).error().full(),
            fmt::format("open {}: {}", missing.string(), errno_text(ENOENT)));
  // Only failure is required here, not a particular message, as the folder's name has no image
  // extension either.
  EXPECT_FALSE(read_image_size(dir));  // a folder
}

}  // namespace
}  // namespace vt
