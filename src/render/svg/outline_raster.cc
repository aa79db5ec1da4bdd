/*
 * Turns paths and rectangles in device pixels into 8-bit coverage masks cut to a clip. A fill is
 * walked into FreeType outlines; a stroke first sends each subpath through FreeType's stroker and
 * renders the outline that comes back; a rectangle is computed directly, without FreeType. Fills
 * and strokes both end in render_outline, whose span callback adds coverage to the mask, so pieces
 * rendered one after another accumulate. The y axis is flipped on the way into FreeType and
 * flipped back in the callback, and the two must stay in step.
 */
#include "render/svg/outline_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt {

// Rectangles that do not overlap would give crossed corners, so a default rectangle is returned in
// their place.
IntRect IntRect::intersect(const IntRect& o) const {
  IntRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  if (r.empty()) return {};
  return r;
}

IntRect pixel_bounds(const Box& box) {
  // Not-a-number corners (from degenerate transforms) compare false and give nothing.
  if (box.empty || !(box.x0 <= box.x1) || !(box.y0 <= box.y1)) return {};
  // Clamped before the cast, since converting a double outside the range of int is undefined.
  // Rounding goes outwards to take in partly covered pixels: 1.2 to 3.5 becomes 1 to 4.
  constexpr double kLimit = 1 << 24;
  auto lo = [&](double v) { return static_cast<int>(std::floor(std::clamp(v, -kLimit, kLimit))); };
  auto hi = [&](double v) { return static_cast<int>(std::ceil(std::clamp(v, -kLimit, kLimit))); };
  return {lo(box.x0), lo(box.y0), hi(box.x1), hi(box.y1)};
}

namespace {

// One FreeType library and stroker per thread: neither may be shared between threads.
struct ThreadFreeType {
  FT_Library library = nullptr;
  FT_Stroker stroker = nullptr;

  ThreadFreeType() {
    // A failure leaves null pointers, which render_outline and stroke_mask test before drawing.
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return;
    }
    if (FT_Stroker_New(library, &stroker) != 0) stroker = nullptr;
  }
  ~ThreadFreeType() {
    // The stroker was made from the library, so it has to go first.
    if (stroker) FT_Stroker_Done(stroker);
    if (library) FT_Done_FreeType(library);
  }
};

ThreadFreeType& thread_freetype() {
  thread_local ThreadFreeType ft;
  return ft;
}

}  // namespace

// Null if FreeType could not start on this thread. The thread's state owns the handle and frees it
// at thread exit, along with the faces opened from it, so callers must neither free it nor use it
// on another thread.
FT_Library thread_freetype_library() { return thread_freetype().library; }

namespace {

// Device pixels to 26.6 with y flipped (FreeType's y grows upwards); far-off points are pulled
// in so that no coordinate overflows the rasteriser.
FT_Vector to_ft(Point p) {
  constexpr double kLimit = 1 << 16;
  const double x = std::clamp(p.x, -kLimit, kLimit);
  const double y = std::clamp(p.y, -kLimit, kLimit);
  // 26.6 units are 1/64 pixel: the point (1.5, 2) becomes (96, -128).
  return {static_cast<FT_Pos>(std::lround(x * 64)), static_cast<FT_Pos>(std::lround(-y * 64))};
}

struct SpanTarget {
  Mask* mask;
};

// Called by FreeType with the covered runs of one row. Rows and runs are cut to the mask's box
// here, so no write lands outside the cover array.
void add_spans(int y, int count, const FT_Span* spans, void* user) {
  Mask& m = *static_cast<SpanTarget*>(user)->mask;
  // FreeType's row y spans y to y + 1 upwards, so device row 0, just below the axis, arrives as y
  // = -1.
  const int row = -y - 1;
  if (row < m.box.y0 || row >= m.box.y1) return;
  std::uint8_t* out = m.cover.data() + static_cast<std::size_t>(row - m.box.y0) * m.box.width();
  for (int i = 0; i < count; ++i) {
    int x0 = std::max<int>(spans[i].x, m.box.x0);
    int x1 = std::min<int>(spans[i].x + spans[i].len, m.box.x1);
    const unsigned c = spans[i].coverage;
    for (int x = x0; x < x1; ++x) {
      // Adds and stops at 255, so that 200 + 100 does not wrap round to a faint 44.
      const unsigned v = out[x - m.box.x0] + c;
      out[x - m.box.x0] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
    }
  }
}

void render_outline(FT_Outline& outline, Mask& mask) {
  ThreadFreeType& ft = thread_freetype();
  if (!ft.library || outline.n_points == 0) return;
  SpanTarget target{&mask};
  FT_Raster_Params params{};
  params.source = &outline;
  // Direct mode hands spans to the callback and needs no bitmap; the clip box then keeps FreeType
  // to the mask's area.
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = add_spans;
  params.user = &target;
  params.clip_box.xMin = mask.box.x0;
  params.clip_box.xMax = mask.box.x1;
  // The flip swaps the ends as well: rows 10 to 20 become -20 to -10.
  params.clip_box.yMin = -mask.box.y1;
  params.clip_box.yMax = -mask.box.y0;
  FT_Outline_Render(ft.library, &outline, &params);
}

// A zeroed mask over the control box, grown by pad and cut to the clip. Curves stay inside the
// hull of their control points, so the control box is enough for a fill.
Mask empty_mask_over(const Box& control, const IntRect& clip, double pad) {
  Box grown = control;
  if (!grown.empty) {
    grown.x0 -= pad;
    grown.y0 -= pad;
    grown.x1 += pad;
    grown.y1 += pad;
  }
  Mask m;
  m.box = pixel_bounds(grown).intersect(clip);
  if (!m.box.empty()) m.cover.assign(static_cast<std::size_t>(m.box.width()) * m.box.height(), 0);
  return m;
}

// Builds FreeType outlines of at most kMaxPoints points each (its point counts are 16-bit) and
// renders each into the mask; pieces add up, which is the union for the shapes we draw.
class OutlineBuilder {
 public:
  explicit OutlineBuilder(Mask& mask) : mask_(mask) {}

  void move(Point p) {
    end_contour();
    // Flushes between contours once fewer than 64 points of room are left, so that a short contour
    // is not split. The contour before must already be ended, as flush drops an unfinished one.
    if (points_.size() + 64 > kMaxPoints) flush();
    push(to_ft(p), FT_CURVE_TAG_ON);
    open_ = true;
  }
  void line(Point p) { push(to_ft(p), FT_CURVE_TAG_ON); }
  void quad(Point c, Point p) {
    push(to_ft(c), FT_CURVE_TAG_CONIC);
    push(to_ft(p), FT_CURVE_TAG_ON);
  }
  void cubic(Point c1, Point c2, Point p) {
    push(to_ft(c1), FT_CURVE_TAG_CUBIC);
    push(to_ft(c2), FT_CURVE_TAG_CUBIC);
    push(to_ft(p), FT_CURVE_TAG_ON);
  }
  void finish() {
    end_contour();
    flush();
  }

 private:
  static constexpr std::size_t kMaxPoints = 30000;

  void push(FT_Vector v, char tag) {
    // A contour too long for one outline is cut; the cut edge closes each piece.
    if (points_.size() - contour_start_ + 1 >= kMaxPoints) {
      // Copied before flush clears the arrays; the next piece starts from this point.
      const FT_Vector last = points_.back();
      end_contour();
      flush();
      points_.push_back(last);
      tags_.push_back(FT_CURVE_TAG_ON);
      open_ = true;
    }
    points_.push_back(v);
    tags_.push_back(tag);
  }
  void end_contour() {
    if (!open_) return;
    open_ = false;
    // A lone point encloses nothing and is taken out again, otherwise it would become part of the
    // next contour.
    if (points_.size() - contour_start_ < 2) {
      points_.resize(contour_start_);
      tags_.resize(contour_start_);
      return;
    }
    // FreeType marks a contour by the index of its last point: contours of 4 and 3 points are
    // stored as 3 and 6.
    contours_.push_back(static_cast<short>(points_.size() - 1));
    contour_start_ = points_.size();
  }
  void flush() {
    if (!contours_.empty()) {
      FT_Outline o{};
      o.n_points = static_cast<short>(points_.size());
      o.n_contours = static_cast<short>(contours_.size());
      // The outline only borrows these arrays, so it must be rendered before they are cleared.
      o.points = points_.data();
      o.tags = tags_.data();
      o.contours = contours_.data();
      o.flags = FT_OUTLINE_NONE;
      render_outline(o, mask_);
    }
    points_.clear();
    tags_.clear();
    contours_.clear();
    contour_start_ = 0;
  }

  Mask& mask_;
  std::vector<FT_Vector> points_;
  std::vector<char> tags_;
  std::vector<short> contours_;
  // Index of the current contour's first point; the points before it belong to finished contours.
  std::size_t contour_start_ = 0;
  bool open_ = false;
};

// Walks a path, starting a new subpath at the start point after a close.
template <class Sink>
void walk_path(const Path& path, Sink& sink) {
  const auto& pts = path.points();
  // Advances with the verbs: one point for a move or line, two for a quad, three for a cubic, none
  // for a close.
  std::size_t i = 0;
  Point start;
  bool after_close = false;
  for (PathVerb v : path.verbs()) {
    // The move waits for a drawing verb, so a close at the end of the path starts no empty
    // subpath.
    if (after_close && v != PathVerb::Move && v != PathVerb::Close) {
      sink.move(start);
      after_close = false;
    }
    switch (v) {
      case PathVerb::Move:
        start = pts[i];
        sink.move(pts[i++]);
        after_close = false;
        break;
      case PathVerb::Line:
        sink.line(pts[i++]);
        break;
      case PathVerb::Quad:
        sink.quad(pts[i], pts[i + 1]);
        i += 2;
        break;
      case PathVerb::Cubic:
        sink.cubic(pts[i], pts[i + 1], pts[i + 2]);
        i += 3;
        break;
      case PathVerb::Close:
        sink.close();
        after_close = true;
        break;
    }
  }
  // Ends the last subpath, which no later move would do.
  sink.finish();
}

struct FillSink {
  OutlineBuilder builder;
  void move(Point p) { builder.move(p); }
  void line(Point p) { builder.line(p); }
  void quad(Point c, Point p) { builder.quad(c, p); }
  void cubic(Point a, Point b, Point p) { builder.cubic(a, b, p); }
  // Nothing to do, because FreeType joins the last point of a filled contour to its first.
  void close() {}
  void finish() { builder.finish(); }
};

// Feeds one subpath to the stroker. The closed flag must be right before the walk starts, because
// move passes it on.
struct StrokeSink {
  FT_Stroker stroker;
  bool in_subpath = false;
  bool closed = false;

  void end() {
    if (in_subpath) FT_Stroker_EndSubPath(stroker);
    in_subpath = false;
  }
  void move(Point p) {
    end();
    FT_Vector v = to_ft(p);
    // Whether the subpath is closed is known only at its end; FreeType needs it at the start,
    // so the caller splits the path into subpaths first (see stroke_mask).
    FT_Stroker_BeginSubPath(stroker, &v, closed ? 0 : 1);
    in_subpath = true;
  }
  void line(Point p) {
    FT_Vector v = to_ft(p);
    FT_Stroker_LineTo(stroker, &v);
  }
  void quad(Point c, Point p) {
    FT_Vector a = to_ft(c), b = to_ft(p);
    FT_Stroker_ConicTo(stroker, &a, &b);
  }
  void cubic(Point c1, Point c2, Point p) {
    FT_Vector a = to_ft(c1), b = to_ft(c2), d = to_ft(p);
    FT_Stroker_CubicTo(stroker, &a, &b, &d);
  }
  // For a subpath begun as closed, FT_Stroker_EndSubPath draws the closing edge and its join.
  void close() {}
  void finish() { end(); }
};

}  // namespace

Mask fill_mask(const Path& device_path, const IntRect& clip) {
  Mask mask = empty_mask_over(device_path.control_box(), clip, 1);
  if (mask.empty()) return mask;
  FillSink sink{OutlineBuilder(mask)};
  walk_path(device_path, sink);
  return mask;
}

Mask stroke_mask(const Path& device_path, const StrokeStyle& style, const IntRect& clip) {
  const double half = style.width / 2;
  // A miter tip reaches at most half the width times the limit, and a square cap's corner about
  // 1.42 halves, hence the floor of 1.5. Width 4 with limit 4 pads by 2 * 4 + 2 = 10 pixels.
  Mask mask =
      empty_mask_over(device_path.control_box(), clip, half * std::max(style.miter_limit, 1.5) + 2);
  ThreadFreeType& ft = thread_freetype();
  // The negated comparison also turns away a width that is not a number.
  if (mask.empty() || !ft.stroker || !(style.width > 0)) return {};
  const FT_Stroker_LineCap cap = style.cap == LineCap::Round    ? FT_STROKER_LINECAP_ROUND
                                 : style.cap == LineCap::Square ? FT_STROKER_LINECAP_SQUARE
                                                                : FT_STROKER_LINECAP_BUTT;
  const FT_Stroker_LineJoin join = style.join == LineJoin::Round ? FT_STROKER_LINEJOIN_ROUND
                                   : style.join == LineJoin::Bevel
                                       ? FT_STROKER_LINEJOIN_BEVEL
                                       : FT_STROKER_LINEJOIN_MITER_FIXED;
  // The stroker takes the radius, not the width, in 1/64 pixel, and the miter limit in 16.16:
  // width 3 gives 96, limit 4 gives 262144.
  FT_Stroker_Set(ft.stroker, static_cast<FT_Fixed>(std::lround(half * 64)), cap, join,
                 static_cast<FT_Fixed>(std::lround(style.miter_limit * 65536)));

  // One subpath at a time, so that each is begun knowing whether it is closed.
  const auto& verbs = device_path.verbs();
  const auto& pts = device_path.points();
  std::size_t vi = 0, pi = 0;
  Point last_start;
  while (vi < verbs.size()) {
    Path sub;
    // After a close without a move the next subpath starts where the closed one did.
    if (verbs[vi] != PathVerb::Move) sub.move_to(last_start);
    bool closed = false;
    std::size_t v = vi;
    for (; v < verbs.size(); ++v) {
      const PathVerb verb = verbs[v];
      // The next subpath's move ends this one and is left for the next round, whereas a close is
      // consumed here and kept only in the flag.
      if (verb == PathVerb::Move && v != vi) break;
      if (verb == PathVerb::Close) {
        closed = true;
        ++v;
        break;
      }
      switch (verb) {
        case PathVerb::Move:
          sub.move_to(pts[pi++]);
          break;
        case PathVerb::Line:
          sub.line_to(pts[pi++]);
          break;
        case PathVerb::Quad:
          sub.quad_to(pts[pi], pts[pi + 1]);
          pi += 2;
          break;
        case PathVerb::Cubic:
          sub.cubic_to(pts[pi], pts[pi + 1], pts[pi + 2]);
          pi += 3;
          break;
        case PathVerb::Close:
          break;
      }
    }
    vi = v;
    if (!sub.points().empty()) last_start = sub.points().front();
    // A move alone has nothing to stroke.
    if (sub.verbs().size() < 2) continue;
    // Clears the previous subpath's borders, which would otherwise be exported and drawn again;
    // the pen settings stay.
    FT_Stroker_Rewind(ft.stroker);
    StrokeSink sink{ft.stroker, false, closed};
    walk_path(sub, sink);
    FT_UInt n_points = 0, n_contours = 0;
    if (FT_Stroker_GetCounts(ft.stroker, &n_points, &n_contours) != 0 || n_points == 0) continue;
    if (n_points > 32000 || n_contours > 32000) continue;
    FT_Outline outline{};
    if (FT_Outline_New(ft.library, n_points, static_cast<FT_Int>(n_contours), &outline) != 0)
      continue;
    // FT_Stroker_Export appends after the points already counted, so the counts set by
    // FT_Outline_New go back to zero first.
    outline.n_points = 0;
    outline.n_contours = 0;
    FT_Stroker_Export(ft.stroker, &outline);
    render_outline(outline, mask);
    FT_Outline_Done(ft.library, &outline);
  }
  return mask;
}

Mask rect_mask(const Box& rect, const IntRect& clip) {
  Mask m;
  if (rect.empty || !(rect.x1 > rect.x0) || !(rect.y1 > rect.y0)) return m;
  m.box = pixel_bounds(rect).intersect(clip);
  if (m.box.empty()) return m;
  // Coverage is separable: the fraction of each column times that of each row.
  auto frac = [](double lo, double hi, int p) {
    // The overlap of pixel p with the range lo to hi: 1.25 to 3.5 covers pixels 1, 2 and 3 by
    // 0.75, 1 and 0.5.
    return std::clamp(std::min(hi, p + 1.0) - std::max(lo, static_cast<double>(p)), 0.0, 1.0);
  };
  const bool aligned_x = std::floor(rect.x0) == rect.x0 && std::floor(rect.x1) == rect.x1;
  const bool aligned_y = std::floor(rect.y0) == rect.y0 && std::floor(rect.y1) == rect.y1;
  if (aligned_x && aligned_y) {
    // Each pixel in the box is fully covered, so no cover bytes are stored; readers must check
    // this flag before using them.
    m.solid = true;
    return m;
  }
  // Only the top and bottom rows can be partly covered, so every row between is the same: the
  // mask keeps three rows however tall the rectangle is.
  const int w = m.box.width();
  std::vector<double> cols(w);
  for (int x = 0; x < w; ++x) cols[x] = frac(rect.x0, rect.x1, m.box.x0 + x);
  m.edge_rows = true;
  m.cover.resize(static_cast<std::size_t>(w) * 3);
  // First, middle and last row. In a box of one or two rows the middle repeats the last, so all
  // three entries stay valid.
  const int rows[3] = {m.box.y0, std::min(m.box.y0 + 1, m.box.y1 - 1), m.box.y1 - 1};
  for (int r = 0; r < 3; ++r) {
    const double fy = frac(rect.y0, rect.y1, rows[r]);
    std::uint8_t* out = m.cover.data() + static_cast<std::size_t>(r) * w;
    // A corner pixel covered 0.75 across and 0.5 down gets 0.375 * 255, rounded to 96.
    for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(std::lround(cols[x] * fy * 255));
  }
  return m;
}

}  // namespace vt
