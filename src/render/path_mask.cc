/*
 * Turns a closed path into a FreeType outline and merges its coverage into a grey mask.
 * fill_path_mask converts the points once, then parallel_rows renders the outline in bands, each
 * clipped to its rows. FreeType hands the finished spans to write_spans, which writes the mask.
 * The bands share the mask without a lock because none writes outside its own rows.
 */
#include "render/path_mask.h"

#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "render/parallel_rows.h"
#include "render/svg/outline_raster.h"

namespace vt {
namespace {

struct SpanTarget {
  GreyImage* mask;
  int y0, y1;  // the rows of this band
};

// FreeType calls this with spans of one row. The larger coverage wins, so 120 over 200 leaves 200
// and overlapping paths do not add up.
void write_spans(int y, int count, const FT_Span* spans, void* user) {
  auto* target = static_cast<SpanTarget*>(user);
  GreyImage& mask = *target->mask;
  if (y < target->y0 || y >= target->y1) return;
  std::uint8_t* row = mask.pixels.data() + static_cast<std::size_t>(y) * mask.width;
  for (int i = 0; i < count; ++i) {
    // A span wholly outside the mask ends with x0 >= x1 and writes nothing.
    const int x0 = std::max(0, static_cast<int>(spans[i].x));
    const int x1 = std::min(static_cast<int>(mask.width), spans[i].x + spans[i].len);
    for (int x = x0; x < x1; ++x) row[x] = std::max(row[x], spans[i].coverage);
  }
}

// 26.6 fixed point, limited far outside any picture so the rasteriser never overflows.
FT_Pos to_fixed(float v) {
  // 1.5 becomes 96, and the limit of a million becomes 64,000,000, which still fits in 32 bits.
  const float limited = std::clamp(v, -1.0e6f, 1.0e6f);
  return static_cast<FT_Pos>(std::lround(limited * 64.0f));
}

}  // namespace

void fill_path_mask(GreyImage& mask, const MaskPath& path, std::int32_t origin_x,
                    std::int32_t origin_y) {
  if (path.points.size() < 3 || mask.width == 0 || mask.height == 0) return;
  // The clamp in to_fixed would let NaN through to lround, so one such coordinate drops the whole
  // path and the mask stays as it was.
  for (const auto& p : path.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  }

  std::vector<FT_Vector> points(path.points.size());
  std::vector<char> tags(path.points.size());
  for (std::size_t i = 0; i < path.points.size(); ++i) {
    points[i].x = to_fixed(path.points[i].x - static_cast<float>(origin_x));
    points[i].y = to_fixed(path.points[i].y - static_cast<float>(origin_y));
    tags[i] = path.points[i].control ? FT_CURVE_TAG_CUBIC : FT_CURVE_TAG_ON;
  }
  // FreeType names a contour by the index of its last point, 3 for a path of four, and closes it
  // back to the first point itself.
  short contour_end = static_cast<short>(points.size() - 1);
  FT_Outline outline{};
  outline.n_points = static_cast<short>(points.size());
  outline.n_contours = 1;
  outline.points = points.data();
  outline.tags = tags.data();
  outline.contours = &contour_end;
  outline.flags = FT_OUTLINE_NONE;

  // In row bands: the rasteriser works out each row's coverage from the edges that cross it,
  // so a band clipped to its rows gets the bytes a single pass would.
  parallel_rows(mask.height, mask.width, [&](std::uint32_t r0, std::uint32_t r1) {
    // Fetched on the thread that runs the band, as one FT_Library must not serve two threads at
    // once.
    FT_Library library = thread_freetype_library();
    if (library == nullptr) return;
    // Copies the header only; the bands read the same point and tag arrays, which outlive them
    // because parallel_rows waits for all bands.
    FT_Outline band_outline = outline;
    SpanTarget target{&mask, static_cast<int>(r0), static_cast<int>(r1)};
    FT_Raster_Params params{};
    params.source = &band_outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = &write_spans;
    params.user = &target;
    params.clip_box.xMin = 0;
    params.clip_box.yMin = static_cast<FT_Pos>(r0);
    params.clip_box.xMax = static_cast<FT_Pos>(mask.width);
    params.clip_box.yMax = static_cast<FT_Pos>(r1);
    FT_Outline_Render(library, &band_outline, &params);
  });
}

}  // namespace vt
