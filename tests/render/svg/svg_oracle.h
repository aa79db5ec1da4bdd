// Test helpers: librsvg as the oracle (over the same font files as ours), PSNR, PNG files.
#pragma once

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "render/image/png_encode.h"
#include "render/image/rgba_image.h"

namespace vt::testing {

inline std::filesystem::path resources_fonts() {
  // A variable that is set but empty counts as unset and falls back to the source tree.
  const char* r = std::getenv("VT_RESOURCES");
  return std::filesystem::path(r && *r ? r : VT_SOURCE_RESOURCES) / "fonts";
}

// librsvg finds fonts through fontconfig's current configuration; point it at the resources
// fonts with the same generic families and a synthetic oblique for italics, before any
// fontconfig use in this process.
inline bool use_resource_fonts_for_oracle() {
#ifdef VT_TEST_OUTPUT_DIR
  const std::filesystem::path dir = std::filesystem::path(VT_TEST_OUTPUT_DIR) / "oracle-fonts";
#else
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vistane-oracle-fonts";
#endif
  std::filesystem::create_directories(dir);
  const std::filesystem::path conf = dir / "fonts.conf";
  // Test programs running side by side each write it: a rename keeps every reader's copy whole.
  std::ostringstream out;
  // The configuration includes no other file and names one font directory, so the system's fonts
  // stay out. Inter is appended to every pattern as the last resort. When an italic is asked for
  // and the font found is upright, the matrix shears it by x + 0.2y and marks it oblique.
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "<dir>" << resources_fonts().string() << "</dir>\n"
      << "<alias binding=\"same\"><family>serif</family><prefer><family>Instrument Serif</family>"
         "</prefer></alias>\n"
      << "<alias binding=\"same\"><family>sans-serif</family><prefer><family>Inter</family>"
         "</prefer></alias>\n"
      << "<alias binding=\"same\"><family>monospace</family><prefer><family>IBM Plex Mono</family>"
         "</prefer></alias>\n"
      << "<match target=\"pattern\"><edit name=\"family\" mode=\"append_last\"><string>Inter"
         "</string></edit></match>\n"
      << "<match target=\"font\"><test name=\"slant\" compare=\"eq\"><const>roman</const></test>"
         "<test target=\"pattern\" name=\"slant\" compare=\"not_eq\"><const>roman</const></test>"
         "<edit name=\"matrix\" "
         "mode=\"assign\"><times><name>matrix</name><matrix><double>1</double>"
         "<double>0.2</double><double>0</double><double>1</double></matrix></times></edit>"
         "<edit name=\"slant\" mode=\"assign\"><const>oblique</const></edit></match>\n"
      << "</fontconfig>\n";
  const bool written = write_file_atomically(conf, out.str(), {.sync = false}).has_value();
  // Set after the file is in place, replacing any earlier value. It is set even when the write
  // failed, and the return value is what tells the caller.
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  return written;
}

// The initialiser is run for its effect during static initialisation, so the variable is in place
// before the tests draw. Being inline, it exists once per program however many sources include
// this header.
inline const bool kOracleFontsReady = use_resource_fonts_for_oracle();

// The bytes come back unchanged. A file that cannot be opened gives an empty string and no error,
// so the failure shows up later, where the text is used.
inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::filesystem::path svg_data(std::string_view name) {
  return std::filesystem::path(VT_TEST_DATA_DIR) / "svg" / name;
}

// The document drawn by librsvg into a transparent premultiplied RGBA buffer of w by h.
inline RgbaImage render_with_oracle(std::string_view svg, std::uint32_t w, std::uint32_t h) {
  RgbaImage img(w, h);
  GError* err = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
  // A document that librsvg refuses gives a blank picture of the requested size, so the caller's
  // comparison still runs.
  if (!handle) {
    if (err) g_error_free(err);
    return img;
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  cairo_t* cr = cairo_create(surface);
  // The document is fitted to this rectangle, so w and h set the scale as well as the size of the
  // buffer.
  RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
  rsvg_handle_render_document(handle, cr, &viewport, &err);
  if (err) g_error_free(err);
  cairo_destroy(cr);
  // Cairo may hold back drawing, so the surface is flushed before its bytes are read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = 0; y < h; ++y) {
    // The stride counts bytes and may be larger than 4 x w, so rows are found through it and not
    // through the width.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    std::uint8_t* out = img.row(y);
    for (std::uint32_t x = 0; x < w; ++x) {
      // ARGB32 is a premultiplied word in native byte order with alpha on top; shifting works on
      // either byte order. 0x80402010 becomes the bytes 40 20 10 80. Colours stay premultiplied,
      // like our own.
      const std::uint32_t p = row[x];
      out[x * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
      out[x * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
      out[x * 4 + 2] = static_cast<std::uint8_t>(p);
      out[x * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
    }
  }
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return img;
}

// Over all four channels; infinity for identical images.
inline double psnr(const RgbaImage& a, const RgbaImage& b) {
  // Zero is the worst score, so pictures that cannot be compared fail any threshold. The test
  // looks at the buffer length, so callers must pass pictures of the same width and height.
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.pixels.size());
  // Equal pictures would divide by zero below. For scale, a difference of 1 in every byte gives an
  // mse of 1 and about 48.1 dB.
  if (mse == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 / mse);
}

#ifdef VT_TEST_OUTPUT_DIR
// Writes the picture over an opaque mid-grey, so that text and shades can be judged by eye.
inline void write_debug_png(const RgbaImage& img, std::string_view name) {
  RgbaImage flat = img;
  for (std::size_t i = 0; i < flat.pixels.size(); i += 4) {
    const unsigned a = flat.pixels[i + 3];
    // The colours are premultiplied, so the grey of 96 is added by the share that alpha leaves,
    // and 127 rounds the division. With a colour of 64 and an alpha of 128: 64 + (96 x 127 + 127)
    // / 255 = 64 + 48 = 112. As no colour exceeds its alpha, the sum stays within 255.
    for (int c = 0; c < 3; ++c)
      flat.pixels[i + c] =
          static_cast<std::uint8_t>(flat.pixels[i + c] + (96u * (255 - a) + 127) / 255);
    flat.pixels[i + 3] = 255;
  }
  const std::filesystem::path dir = std::filesystem::path(VT_TEST_OUTPUT_DIR) / "svg";
  std::filesystem::create_directories(dir);
  auto bytes = encode_png(view_of(flat));
  // The picture is an aid for the eye, so a failed encoding is passed over and does not fail the
  // test.
  if (!bytes) return;
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes->data()),
            static_cast<std::streamsize>(bytes->size()));
}
#endif

}  // namespace vt::testing
