/*
 * Looks up page files by request path in a fixed table whose entries view byte arrays linked into
 * the program. The table is built on first use and lives until the program ends, so the pointers
 * and spans handed out stay valid and nothing is copied.
 */
#include "server/page_assets.h"

#include <array>
#include <cstddef>

// Each array is declared without a length, so sizeof cannot be used and its size comes as a symbol
// of its own.
extern const unsigned char vt_web_index_html[];
extern const std::size_t vt_web_index_html_size;
extern const unsigned char vt_web_app_js[];
extern const std::size_t vt_web_app_js_size;
extern const unsigned char vt_web_app_css[];
extern const std::size_t vt_web_app_css_size;
extern const unsigned char vt_web_icon_png[];
extern const std::size_t vt_web_icon_png_size;
extern const unsigned char vt_web_mark_svg[];
extern const std::size_t vt_web_mark_svg_size;
extern const unsigned char vt_web_lockup_svg[];
extern const std::size_t vt_web_lockup_svg_size;

namespace vt {

namespace {

std::string_view bytes_of(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

const std::array<PageAsset, 7>& asset_table() {
  static const std::array<PageAsset, 7> table = {{
      {"/", "text/html; charset=utf-8", bytes_of(vt_web_index_html, vt_web_index_html_size)},
      {"/index.html", "text/html; charset=utf-8",
       bytes_of(vt_web_index_html, vt_web_index_html_size)},
      {"/app.js", "text/javascript; charset=utf-8", bytes_of(vt_web_app_js, vt_web_app_js_size)},
      {"/app.css", "text/css; charset=utf-8", bytes_of(vt_web_app_css, vt_web_app_css_size)},
      {"/icon.png", "image/png", bytes_of(vt_web_icon_png, vt_web_icon_png_size)},
      {"/mark.svg", "image/svg+xml", bytes_of(vt_web_mark_svg, vt_web_mark_svg_size)},
      {"/lockup.svg", "image/svg+xml", bytes_of(vt_web_lockup_svg, vt_web_lockup_svg_size)},
  }};
  return table;
}

}  // namespace

// Matches the whole path, case included: "/app.js?x=1" finds nothing, so a query must be cut off
// beforehand.
const PageAsset* find_page_asset(std::string_view path) {
  for (const PageAsset& a : asset_table())
    if (a.path == path) return &a;
  return nullptr;
}

std::span<const PageAsset> page_assets() { return asset_table(); }

}  // namespace vt
