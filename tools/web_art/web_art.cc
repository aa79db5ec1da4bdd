// Writes "mark.svg" (the sign alone), "icon.png" (the sign on a dark rounded square, 128 by 128
// RGBA) and "lockup.svg" (the sign followed by the product's name as outlines) into the web folder.
// The sign is the one the wallpaper's made-with line draws, so the page and the pictures cannot
// drift apart.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fmt/format.h>
#include <hb.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "render/layout/mark.h"
#include "render/svg/rasterize_svg.h"
#include "render/text/font_context.h"

namespace {

constexpr std::string_view kCream = "#F5EEE6";
constexpr std::string_view kTile = "#11151c";
constexpr std::string_view kName = "Vistane";

struct PathSink {
  std::string d;
  double scale = 1;  // font units to lockup units
  double x = 0;      // pen position in lockup units
  double base = 0;   // baseline in lockup units
  std::string pt(const FT_Vector* v) const {
    return fmt::format("{:.1f} {:.1f}", x + v->x * scale, base - v->y * scale);
  }
};

int move_to(const FT_Vector* to, void* user) {
  auto* s = static_cast<PathSink*>(user);
  s->d += (s->d.empty() ? "M" : "ZM") + s->pt(to);
  return 0;
}
int line_to(const FT_Vector* to, void* user) {
  auto* s = static_cast<PathSink*>(user);
  s->d += "L" + s->pt(to);
  return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* s = static_cast<PathSink*>(user);
  s->d += "Q" + s->pt(c) + " " + s->pt(to);
  return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<PathSink*>(user);
  s->d += "C" + s->pt(c1) + " " + s->pt(c2) + " " + s->pt(to);
  return 0;
}

// The name in Sora SemiBold, shaped, as one path; its cap height fills `cap` units.
std::string name_path(const std::filesystem::path& font, double left, double base, double cap,
                      double& width) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, font.c_str(), 0, &face)) {
    std::fprintf(stderr, "cannot open %s\n", font.c_str());
    std::exit(1);
  }
  FT_Load_Char(face, 'V', FT_LOAD_NO_SCALE);
  FT_BBox box;
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  PathSink sink;
  sink.scale = cap / static_cast<double>(box.yMax);
  sink.x = left;
  sink.base = base;

  // HarfBuzz's own font over the same file: its default scale is one unit per em unit.
  hb_blob_t* blob = hb_blob_create_from_file(font.c_str());
  hb_face_t* hb_face = hb_face_create(blob, 0);
  hb_font_t* hb = hb_font_create(hb_face);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, kName.data(), static_cast<int>(kName.size()), 0, -1);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hb, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  for (unsigned i = 0; i < n; ++i) {
    FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_NO_SCALE);
    const std::size_t before = sink.d.size();
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
    if (sink.d.size() != before) sink.d += "Z";
    sink.x += pos[i].x_advance * sink.scale;
  }
  width = sink.x - left;
  hb_buffer_destroy(buf);
  hb_font_destroy(hb);
  hb_face_destroy(hb_face);
  hb_blob_destroy(blob);
  FT_Done_FreeType(lib);
  return sink.d;
}

std::string mark_shapes(std::string_view ink) {
  std::string out;
  vt::write_mark_shapes(out, ink);
  return out;
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Straight-alpha RGBA PNG from the premultiplied picture.
void write_rgba_png(const std::filesystem::path& path, const vt::RgbaImage& img) {
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!f || !png || !info || setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  std::vector<std::uint8_t> row(img.stride());
  for (std::uint32_t y = 0; y < img.height; ++y) {
    const std::uint8_t* src = img.row(y);
    for (std::size_t i = 0; i < row.size(); i += 4) {
      const unsigned a = src[i + 3];
      for (int c = 0; c < 3; ++c)
        row[i + c] = a ? static_cast<std::uint8_t>((src[i + c] * 255 + a / 2) / a) : 0;
      row[i + 3] = static_cast<std::uint8_t>(a);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: web_art <resources folder> <web folder>\n");
    return 2;
  }
  const std::filesystem::path resources = argv[1];
  const std::filesystem::path web = argv[2];

  // Icon: the sign at 88 of 128 on a rounded tile with a hairline edge.
  const std::string icon = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\">"
      "<rect x=\"4\" y=\"4\" width=\"120\" height=\"120\" rx=\"28\" fill=\"{}\"/>"
      "<rect x=\"4.5\" y=\"4.5\" width=\"119\" height=\"119\" rx=\"27.5\" fill=\"none\" "
      "stroke=\"#262d3a\" stroke-width=\"1\"/>"
      "<g transform=\"translate(20 22) scale(1.375)\">{}</g></svg>",
      kTile, mark_shapes(kCream));
  vt::FontContext fonts = vt::load_font_database(resources / "fonts");
  vt::RgbaImage picture(128, 128);
  if (auto s = vt::rasterize_svg(icon, picture, fonts); !s) {
    std::fprintf(stderr, "icon: %s\n", s.error().message().c_str());
    return 1;
  }
  write_rgba_png(web / "icon.png", picture);

  write_text(web / "mark.svg",
             fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\" "
                         "width=\"64\" height=\"64\"><title>Vistane</title>{}</svg>\n",
                         mark_shapes(kCream)));

  // Lockup: the sign in its 64-unit square, then the name with its cap height at 35 units.
  double width = 0;
  const std::string name =
      name_path(resources / "fonts" / "Sora" / "Sora_600SemiBold.ttf", 80, 51, 35, width);
  const int total = static_cast<int>(80 + width + 2 + 0.5);
  write_text(web / "lockup.svg",
             fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 {} 64\" "
                         "width=\"{}\" height=\"64\"><title>Vistane</title>{}"
                         "<path d=\"{}\" fill=\"{}\"/></svg>\n",
                         total, total, mark_shapes(kCream), name, kCream));
  return 0;
}
