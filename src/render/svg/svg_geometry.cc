/*
 * Affine matrices, bounding boxes and paths for SVG geometry. A path is two parallel lists, verbs
 * and points: Move and Line own one point, Quad two, Cubic three and Close none, so the two must
 * be appended to and walked in step. The drawing methods also track the current point and the
 * subpath's start. Boxes grow point by point from an empty state, and the shape helpers at the end
 * build closed paths from the same calls.
 */
#include "render/svg/svg_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt {

Affine Affine::rotate_degrees(double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  const double cs = std::cos(r);
  const double sn = std::sin(r);
  return {cs, sn, -sn, cs, 0, 0};
}

// The product applies m first and then this matrix, so m's translation (m.e, m.f) goes through
// this matrix's linear part before e and f are added.
Affine Affine::operator*(const Affine& m) const {
  return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
          b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

// Only a determinant of exactly zero, or a non-finite one, gives nullopt; a very small one still
// yields a matrix, with very large entries.
std::optional<Affine> Affine::inverted() const {
  const double det = determinant();
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  const double id = 1.0 / det;
  return Affine{d * id, -b * id, -c * id, a * id, (c * f - d * e) * id, (b * e - a * f) * id};
}

// The determinant is the area factor, so its root is the geometric mean of the scales: 2 by 8
// gives 4. The absolute value covers mirroring.
double Affine::mean_scale() const { return std::sqrt(std::abs(determinant())); }

void Box::add(Point p) {
  // The first point replaces the stored coordinates, so an empty box's old values never widen the
  // result.
  if (empty) {
    x0 = x1 = p.x;
    y0 = y1 = p.y;
    empty = false;
    return;
  }
  x0 = std::min(x0, p.x);
  y0 = std::min(y0, p.y);
  x1 = std::max(x1, p.x);
  y1 = std::max(y1, p.y);
}

void Box::add(const Box& other) {
  if (other.empty) return;
  add(Point{other.x0, other.y0});
  add(Point{other.x1, other.y1});
}

// A rotation or skew can make any corner the extreme one, so four are mapped. The result is again
// axis-aligned and may be larger than the shape inside.
Box Box::transformed(const Affine& t) const {
  Box out;
  if (empty) return out;
  out.add(t.apply({x0, y0}));
  out.add(t.apply({x1, y0}));
  out.add(t.apply({x0, y1}));
  out.add(t.apply({x1, y1}));
  return out;
}

void Path::move_to(Point p) {
  verbs_.push_back(PathVerb::Move);
  points_.push_back(p);
  current_ = start_ = p;
}

void Path::line_to(Point p) {
  // A path must open with a Move, so drawing on an empty one first inserts a Move to the current
  // point.
  if (verbs_.empty()) move_to(current_);
  verbs_.push_back(PathVerb::Line);
  points_.push_back(p);
  current_ = p;
}

void Path::quad_to(Point c, Point p) {
  if (verbs_.empty()) move_to(current_);
  verbs_.push_back(PathVerb::Quad);
  points_.push_back(c);
  points_.push_back(p);
  current_ = p;
}

void Path::cubic_to(Point c1, Point c2, Point p) {
  if (verbs_.empty()) move_to(current_);
  verbs_.push_back(PathVerb::Cubic);
  points_.push_back(c1);
  points_.push_back(c2);
  points_.push_back(p);
  current_ = p;
}

void Path::close() {
  if (verbs_.empty() || verbs_.back() == PathVerb::Close) return;
  verbs_.push_back(PathVerb::Close);
  // The pen returns to the subpath's start, where a following segment begins.
  current_ = start_;
}

void Path::append(const Path& other, const Affine& t) {
  verbs_.insert(verbs_.end(), other.verbs_.begin(), other.verbs_.end());
  points_.reserve(points_.size() + other.points_.size());
  for (Point p : other.points_) points_.push_back(t.apply(p));
  current_ = t.apply(other.current_);
  start_ = t.apply(other.start_);
}

Path Path::transformed(const Affine& t) const {
  Path out;
  out.append(*this, t);
  return out;
}

// A Bézier curve stays within the hull of its control points, so this box contains the path but
// can be looser than bounds().
Box Path::control_box() const {
  Box box;
  for (Point p : points_) box.add(p);
  return box;
}

namespace {

// Adds the extremes of one coordinate of a cubic (p0..p3) at the t in (0, 1) where it turns.
void cubic_extremes(double p0, double p1, double p2, double p3, std::vector<double>& ts) {
  // Coefficients of the derivative divided by 3, a·t² + b·t + c. Roots are pushed unfiltered;
  // bounds() drops those outside (0, 1).
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  if (std::abs(a) < 1e-12) {
    // Without the square term the root is linear: for 0, 1, 1, 0, a is 0, b is -2 and c is 1,
    // giving t = 0.5.
    if (std::abs(b) > 1e-12) ts.push_back(-c / b);
    return;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  const double s = std::sqrt(disc);
  ts.push_back((-b + s) / (2 * a));
  ts.push_back((-b - s) / (2 * a));
}

Point cubic_at(Point p0, Point p1, Point p2, Point p3, double t) {
  const double u = 1 - t;
  const double k0 = u * u * u, k1 = 3 * u * u * t, k2 = 3 * u * t * t, k3 = t * t * t;
  return {k0 * p0.x + k1 * p1.x + k2 * p2.x + k3 * p3.x,
          k0 * p0.y + k1 * p1.y + k2 * p2.y + k3 * p3.y};
}

}  // namespace

Box Path::bounds() const {
  Box box;
  std::size_t i = 0;
  Point cur;
  std::vector<double> ts;
  // A curve's box: its end point and its extreme points inside (0, 1).
  auto add_cubic = [&](Point c1, Point c2, Point p) {
    ts.clear();
    cubic_extremes(cur.x, c1.x, c2.x, p.x, ts);
    cubic_extremes(cur.y, c1.y, c2.y, p.y, ts);
    // Roots from x and y share one list; a point that is extreme in only one axis still lies on
    // the curve, so adding it cannot overstate the box.
    for (double t : ts)
      if (t > 0 && t < 1) box.add(cubic_at(cur, c1, c2, p, t));
    box.add(p);
    cur = p;
  };
  for (PathVerb v : verbs_) {
    switch (v) {
      case PathVerb::Move:
      case PathVerb::Line:
        cur = points_[i++];
        box.add(cur);
        break;
      case PathVerb::Quad: {
        // Elevated to a cubic: the same curve.
        const Point c = points_[i], p = points_[i + 1];
        // Each control point sits two thirds of the way from an end to c: for x values 0, 3, 6
        // they are 2 and 4.
        const Point c1{cur.x + 2.0 / 3 * (c.x - cur.x), cur.y + 2.0 / 3 * (c.y - cur.y)};
        const Point c2{p.x + 2.0 / 3 * (c.x - p.x), p.y + 2.0 / 3 * (c.y - p.y)};
        add_cubic(c1, c2, p);
        i += 2;
        break;
      }
      case PathVerb::Cubic: {
        const Point c1 = points_[i], c2 = points_[i + 1], p = points_[i + 2];
        add_cubic(c1, c2, p);
        i += 3;
        break;
      }
      case PathVerb::Close:
        break;
    }
  }
  return box;
}

Path rect_path(double x, double y, double w, double h, double rx, double ry) {
  Path p;
  // Radii stop at half the side, so opposite corners cannot overlap: rx 8 on a width of 10 becomes
  // 5. If either radius is zero, the corners are square.
  rx = std::clamp(rx, 0.0, w / 2);
  ry = std::clamp(ry, 0.0, h / 2);
  if (rx <= 0 || ry <= 0) {
    p.move_to({x, y});
    p.line_to({x + w, y});
    p.line_to({x + w, y + h});
    p.line_to({x, y + h});
    p.close();
    return p;
  }
  // The usual circle approximation: control points 0.5523 of the radius along the edges.
  constexpr double k = 0.5522847498;
  const double kx = rx * k, ky = ry * k;
  p.move_to({x + rx, y});
  p.line_to({x + w - rx, y});
  p.cubic_to({x + w - rx + kx, y}, {x + w, y + ry - ky}, {x + w, y + ry});
  p.line_to({x + w, y + h - ry});
  p.cubic_to({x + w, y + h - ry + ky}, {x + w - rx + kx, y + h}, {x + w - rx, y + h});
  p.line_to({x + rx, y + h});
  p.cubic_to({x + rx - kx, y + h}, {x, y + h - ry + ky}, {x, y + h - ry});
  p.line_to({x, y + ry});
  p.cubic_to({x, y + ry - ky}, {x + rx - kx, y}, {x + rx, y});
  p.close();
  return p;
}

Path circle_path(double cx, double cy, double r) {
  constexpr double k = 0.5522847498;
  const double kr = r * k;
  Path p;
  // Four quarter arcs, starting at the +x end and heading towards +y.
  p.move_to({cx + r, cy});
  p.cubic_to({cx + r, cy + kr}, {cx + kr, cy + r}, {cx, cy + r});
  p.cubic_to({cx - kr, cy + r}, {cx - r, cy + kr}, {cx - r, cy});
  p.cubic_to({cx - r, cy - kr}, {cx - kr, cy - r}, {cx, cy - r});
  p.cubic_to({cx + kr, cy - r}, {cx + r, cy - kr}, {cx + r, cy});
  p.close();
  return p;
}

}  // namespace vt
