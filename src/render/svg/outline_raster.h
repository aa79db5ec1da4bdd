// Turning device-space paths into coverage masks with FreeType's anti-aliasing rasteriser
// (non-zero winding) and its stroker. FreeType state lives per thread, so any number of threads
// may rasterise at once.
#pragma once

#include <cstdint>
#include <vector>

#include "render/svg/svg_geometry.h"

struct FT_LibraryRec_;  // FreeType's FT_Library points to one

namespace vt {

struct IntRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  IntRect intersect(const IntRect& o) const;
};

// The pixels a box touches, at least partly.
IntRect pixel_bounds(const Box& box);

// 8-bit coverage over a box of device pixels. A solid mask covers its whole box fully and holds
// no bytes. A mask with edge rows (a rectangle) holds three rows: its top row, the one every row
// between shares, and its bottom row.
struct Mask {
  IntRect box;
  bool solid = false;
  bool edge_rows = false;
  std::vector<std::uint8_t> cover;  // box.width() * box.height(), or 3 rows with edge_rows

  bool empty() const { return box.empty(); }
  const std::uint8_t* row(int y) const {
    if (edge_rows) {
      const std::size_t r = y == box.y0 ? 0 : y == box.y1 - 1 ? 2 : 1;
      return cover.data() + r * static_cast<std::size_t>(box.width());
    }
    return cover.data() + static_cast<std::size_t>(y - box.y0) * box.width();
  }
};

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

struct StrokeStyle {
  double width = 1;  // device pixels
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miter_limit = 4;
};

// The coverage of the path inside clip.
Mask fill_mask(const Path& device_path, const IntRect& clip);
// The coverage of the path's stroke inside clip.
Mask stroke_mask(const Path& device_path, const StrokeStyle& style, const IntRect& clip);
// An axis-aligned rectangle, exactly (partial pixels at its edges).
Mask rect_mask(const Box& rect, const IntRect& clip);

// The calling thread's FreeType library, for other fills of FreeType outlines; null when
// FreeType could not start.
FT_LibraryRec_* thread_freetype_library();

}  // namespace vt
