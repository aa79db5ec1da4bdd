// Plane geometry of the SVG reader: affine transforms, boxes and paths of lines and curves.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vt {

struct Point {
  double x = 0;
  double y = 0;
};

// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Affine translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine rotate_degrees(double degrees);

  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // this after `inner`: (this * inner)(p) = this(inner(p)).
  Affine operator*(const Affine& inner) const;
  double determinant() const { return a * d - b * c; }
  std::optional<Affine> inverted() const;
  // The factor by which lengths grow, for strokes and blurs: sqrt(|det|).
  double mean_scale() const;
  bool is_axis_aligned() const { return b == 0 && c == 0; }
};

// A box with its corners; empty when it holds no point.
struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty = true;

  void add(Point p);
  void add(const Box& other);
  double width() const { return empty ? 0 : x1 - x0; }
  double height() const { return empty ? 0 : y1 - y0; }
  // The box of the four corners under t.
  Box transformed(const Affine& t) const;
};

enum class PathVerb : std::uint8_t { Move, Line, Quad, Cubic, Close };

// Subpaths of absolute points. Quad takes one control point and the end, Cubic two and the end.
class Path {
 public:
  void move_to(Point p);
  void line_to(Point p);
  void quad_to(Point c, Point p);
  void cubic_to(Point c1, Point c2, Point p);
  void close();

  bool empty() const { return verbs_.empty(); }
  const std::vector<PathVerb>& verbs() const { return verbs_; }
  const std::vector<Point>& points() const { return points_; }
  Point current() const { return current_; }

  void append(const Path& other, const Affine& t);
  Path transformed(const Affine& t) const;
  // The box of the end and control points (a cubic lies inside its control points' hull).
  Box control_box() const;
  // The tight box of the geometry: curve extremes included.
  Box bounds() const;

 private:
  std::vector<PathVerb> verbs_;
  std::vector<Point> points_;
  Point current_;
  Point start_;
};

// The closed rectangle, or the rounded one (corners of radius rx across and ry down, each at
// most half the side) with one cubic per corner.
Path rect_path(double x, double y, double w, double h, double rx, double ry);
Path circle_path(double cx, double cy, double r);

}  // namespace vt
