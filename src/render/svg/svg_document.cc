/*
 * Reads SVG text into a tree of nodes, then measures and draws from that tree. Parsing takes two
 * passes: the first walks the XML, hands inherited attributes down as copies and files gradients
 * and filters by id; the second walks the finished tree, turns references into pointers and
 * records ids with their transform to the root. The passes cannot be merged, since a shape may
 * refer to a gradient that comes after it. The pointers lead into maps held by the same tree, so
 * these must stay unchanged once the second pass has run.
 */
#include "render/svg/svg_document.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>

#include "render/svg/svg_tree.h"

namespace vt {

namespace svg_detail {
namespace {

// Deeper nesting than any document of ours is refused, so no input can exhaust the stack.
constexpr int kMaxDepth = 256;

// What children inherit from their parents.
struct Inherited {
  Paint fill{Paint::Kind::Colour, Colour{0, 0, 0, 1}, {}};
  float fill_opacity = 1;
  Paint stroke;
  float stroke_opacity = 1;
  double stroke_width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miter_limit = 4;
  std::string font_family;
  double font_size = 16;
  int font_weight = 400;
  bool italic = false;
  double letter_spacing = 0;
  int anchor = 0;  // 0 start, 1 middle, 2 end
  bool preserve_space = false;
  // A filter takes this from the place where it is defined, not from the element that refers to
  // it; the filter and its primitives may then override it.
  bool linear_filters = true;
};

std::unexpected<Error> bad(std::string message) { return fail("svg: " + message); }

std::string element_name(const pugi::xml_node& n) { return fmt::format("<{}>", n.name()); }

// Adds the place to a value reader's message, as in "svg: negative width in attribute stroke-width
// of <rect>".
std::unexpected<Error> bad_value(const pugi::xml_node& n, const pugi::xml_attribute& a,
                                 const Error& why) {
  return bad(fmt::format("{} in attribute {} of {}", why.message(), a.name(), element_name(n)));
}

std::unexpected<Error> unknown_attribute(const pugi::xml_node& n, const pugi::xml_attribute& a) {
  return bad(
      fmt::format("unknown attribute {}=\"{}\" on {}", a.name(), a.value(), element_name(n)));
}

std::unexpected<Error> bad_keyword(const pugi::xml_node& n, const pugi::xml_attribute& a) {
  return bad(fmt::format("unknown value \"{}\" of attribute {} on {}", a.value(), a.name(),
                         element_name(n)));
}

// Opacity-like numbers are limited to 0..1.
Result<float> unit_number(std::string_view text) {
  // The flag is filled in but plays no part: with or without a percent sign the value is clamped,
  // so 1.7 becomes 1 and -0.2 becomes 0.
  bool percent = false;
  auto v = parse_length(text, true, &percent);
  if (!v) return fail(v.error());
  return static_cast<float>(std::clamp(*v, 0.0, 1.0));
}

// Fills one Tree from one document. resolve() may run only after parse_root() has succeeded; after
// a failure the tree is half filled and has to be dropped. Tree and options are held by reference
// and must outlive the parser.
class Parser {
 public:
  Parser(Tree& tree, const SvgParseOptions& options) : tree_(tree), options_(options) {}

  Status parse_root(const pugi::xml_node& root) {
    // -1 marks a size that was not given. A written negative size is refused below, so input
    // cannot imitate the mark.
    double width = -1, height = -1;
    std::optional<std::vector<double>> view_box;
    Inherited inh;
    inh.font_family = options_.default_family;
    // The root goes through inherited_attribute but not node_attribute, so a transform or opacity
    // on it is an unknown attribute. So is preserveAspectRatio, which is why the mapping below
    // needs just the default alignment.
    for (const pugi::xml_attribute& a : root.attributes()) {
      const std::string_view name = a.name();
      if (name == "xmlns" || name.starts_with("xmlns:") || name == "version") continue;
      if (name == "width" || name == "height") {
        auto v = parse_length(a.value());
        // One branch serves two failures: unreadable text passes on the reader's error, while a
        // number out of range gets a message of its own. The same pattern recurs below.
        if (!v || *v < 0) return bad_value(root, a, v ? Error("negative size") : v.error());
        (name == "width" ? width : height) = *v;
      } else if (name == "viewBox") {
        auto v = parse_number_list(a.value());
        // Width and height must be above zero because the scale divides by both.
        if (!v || v->size() != 4 || (*v)[2] <= 0 || (*v)[3] <= 0)
          return bad(fmt::format("bad viewBox \"{}\"", a.value()));
        view_box = *v;
      } else {
        auto r = inherited_attribute(root, a, inh);
        if (!r) return fail(r.error());
        if (!*r) return unknown_attribute(root, a);
      }
    }
    if (width < 0) width = view_box ? (*view_box)[2] : 100;
    if (height < 0) height = view_box ? (*view_box)[3] : 100;
    tree_.width = static_cast<float>(width);
    tree_.height = static_cast<float>(height);
    if (view_box) {
      // preserveAspectRatio's default: xMidYMid meet.
      const auto& vb = *view_box;
      // The smaller scale fits the whole viewBox and the spare room is split evenly. For a size of
      // 200 by 100 and viewBox "10 0 50 50", s is min(4, 2) = 2 and tx is (200 - 100) / 2 - 20 =
      // 30, so x = 10 lands at 50.
      const double s = std::min(width / vb[2], height / vb[3]);
      const double tx = (width - vb[2] * s) / 2 - vb[0] * s;
      const double ty = (height - vb[3] * s) / 2 - vb[1] * s;
      tree_.root = Affine{s, 0, 0, s, tx, ty};
      // Percentages in user space refer to the viewBox, not to the width and height attributes.
      // This has to be set before children() runs, as gradients and filters read it while they are
      // parsed.
      viewport_w_ = vb[2];
      viewport_h_ = vb[3];
    } else {
      viewport_w_ = width;
      viewport_h_ = height;
    }
    return children(root, tree_.top, inh, 1);
  }

  // Starts from the viewBox mapping, so recorded transforms include it. A reference that leads
  // nowhere is no error: the paint draws nothing, or the node is marked as missing its filter.
  Status resolve() {
    resolve_node(tree_.top, tree_.root);
    return {};
  }

 private:
  // Reads an attribute that any drawn element or container may carry. False when the name is
  // not one of them.
  Result<bool> inherited_attribute(const pugi::xml_node& n, const pugi::xml_attribute& a,
                                   Inherited& inh) {
    // Writes into the caller's own copy of the inherited values, so siblings do not see the
    // change. An error and false differ: the first ends the parse, the second lets the caller try
    // the name elsewhere.
    const std::string_view name = a.name();
    const std::string_view value = a.value();
    if (name == "fill" || name == "stroke") {
      auto p = parse_paint(value);
      if (!p) return bad_value(n, a, p.error());
      (name == "fill" ? inh.fill : inh.stroke) = *p;
    } else if (name == "fill-opacity" || name == "stroke-opacity") {
      auto v = unit_number(value);
      if (!v) return bad_value(n, a, v.error());
      (name == "fill-opacity" ? inh.fill_opacity : inh.stroke_opacity) = *v;
    } else if (name == "stroke-width") {
      auto v = parse_length(value);
      if (!v || *v < 0) return bad_value(n, a, v ? Error("negative width") : v.error());
      inh.stroke_width = *v;
    } else if (name == "stroke-linecap") {
      if (value == "butt")
        inh.cap = LineCap::Butt;
      else if (value == "round")
        inh.cap = LineCap::Round;
      else if (value == "square")
        inh.cap = LineCap::Square;
      else
        return bad_keyword(n, a);
    } else if (name == "stroke-linejoin") {
      if (value == "miter")
        inh.join = LineJoin::Miter;
      else if (value == "round")
        inh.join = LineJoin::Round;
      else if (value == "bevel")
        inh.join = LineJoin::Bevel;
      else
        return bad_keyword(n, a);
    } else if (name == "stroke-miterlimit") {
      auto v = parse_number(value);
      if (!v || *v < 1) return bad_value(n, a, v ? Error("below 1") : v.error());
      inh.miter_limit = *v;
    } else if (name == "font-family") {
      // The family list is kept as written; choosing a font is left to shape_text.
      inh.font_family = value;
    } else if (name == "font-size") {
      auto v = parse_length(value);
      if (!v || *v < 0) return bad_value(n, a, v ? Error("negative size") : v.error());
      inh.font_size = *v;
    } else if (name == "font-weight") {
      if (value == "normal") {
        inh.font_weight = 400;
      } else if (value == "bold") {
        inh.font_weight = 700;
      } else {
        auto v = parse_number(value);
        // The range is tested before rounding: 0.6 is refused although it would round to 1, and
        // 450.5 becomes 451.
        if (!v || *v < 1 || *v > 1000) return bad_keyword(n, a);
        inh.font_weight = static_cast<int>(std::lround(*v));
      }
    } else if (name == "font-style") {
      if (value == "normal")
        inh.italic = false;
      else if (value == "italic" || value == "oblique")
        inh.italic = true;
      else
        return bad_keyword(n, a);
    } else if (name == "letter-spacing") {
      if (value == "normal") {
        inh.letter_spacing = 0;
      } else {
        // Negative spacing is accepted, unlike a negative font size or stroke width.
        auto v = parse_length(value);
        if (!v) return bad_value(n, a, v.error());
        inh.letter_spacing = *v;
      }
    } else if (name == "text-anchor") {
      if (value == "start")
        inh.anchor = 0;
      else if (value == "middle")
        inh.anchor = 1;
      else if (value == "end")
        inh.anchor = 2;
      else
        return bad_keyword(n, a);
    } else if (name == "xml:space") {
      if (value == "preserve")
        inh.preserve_space = true;
      else if (value == "default")
        inh.preserve_space = false;
      else
        return bad_keyword(n, a);
    } else if (name == "color-interpolation-filters") {
      if (value == "linearRGB")
        inh.linear_filters = true;
      else if (value == "sRGB")
        inh.linear_filters = false;
      else if (value != "auto")
        return bad_keyword(n, a);
    } else {
      return false;
    }
    return true;
  }

  // id, transform, opacity and filter: the attributes of a node that are not inherited.
  Result<bool> node_attribute(const pugi::xml_node& n, const pugi::xml_attribute& a, Node& node) {
    // These values stay on the node and are not copied into Inherited, so a child does not apply
    // its parent's transform or opacity a second time.
    const std::string_view name = a.name();
    if (name == "id") {
      node.id = a.value();
    } else if (name == "transform") {
      auto t = parse_transform(a.value());
      if (!t) return bad_value(n, a, t.error());
      node.transform = *t;
    } else if (name == "opacity") {
      auto v = unit_number(a.value());
      if (!v) return bad_value(n, a, v.error());
      node.opacity = *v;
    } else if (name == "filter") {
      // Leaves filter_ref empty, which resolve_node takes as no filter.
      if (std::string_view(a.value()) == "none") return true;
      auto u = parse_url(a.value());
      if (!u) return bad_value(n, a, u.error());
      // Only the name is stored, since the filter may be defined further on in the document;
      // resolve_node looks it up.
      node.filter_ref = *u;
    } else {
      return false;
    }
    return true;
  }

  // Calls element() for each child element, which calls back here for <g> and <defs>. depth is
  // that of the children: 1 below the root, one more per container.
  Status children(const pugi::xml_node& parent, Node& group, const Inherited& inh, int depth) {
    for (const pugi::xml_node& c : parent.children()) {
      switch (c.type()) {
        case pugi::node_element: {
          auto s = element(c, group, inh, depth);
          if (!s) return s;
          break;
        }
        case pugi::node_pcdata:
        case pugi::node_cdata: {
          const std::string_view t = c.value();
          // Blank text has to pass: the parse flags keep white space when it is its parent's sole
          // child, as in "<g> </g>". The message quotes at most 40 bytes of the text.
          if (t.find_first_not_of(" \t\r\n") != std::string_view::npos)
            return bad(fmt::format("text \"{}\" outside a <text> in {}", t.substr(0, 40),
                                   element_name(parent)));
          break;
        }
        default:
          break;  // comments, processing instructions
      }
    }
    return {};
  }

  // Offers each attribute to three readers in turn: the node's own, the inherited ones, then the
  // geometry that belongs to this element name. One that none of them takes is an error. The node
  // joins its parent only after everything in it was read without an error.
  Status element(const pugi::xml_node& e, Node& parent, const Inherited& outer, int depth) {
    // The limit also bounds resolve_node and node_bounds, which recurse over the same tree without
    // a check of their own.
    if (depth > kMaxDepth) return bad(fmt::format("elements nested deeper than {}", kMaxDepth));
    const std::string_view name = e.name();
    if (name == "defs") {
      for (const pugi::xml_attribute& a : e.attributes())
        if (std::string_view(a.name()) != "id") return unknown_attribute(e, a);
      // Shapes inside defs are never drawn; they are read so that errors still show.
      Node hidden;
      // Gradients and filters in here still count, because they are stored in tree_ and not in the
      // node passed along. The shapes go away with the hidden node, so bounding_box does not find
      // their ids.
      return children(e, hidden, outer, depth + 1);
    }
    // Definitions may stand anywhere, not just inside <defs>, and add no node to the tree.
    if (name == "linearGradient" || name == "radialGradient") return gradient(e);
    if (name == "filter") return filter(e, outer);
    if (name != "g" && name != "rect" && name != "circle" && name != "path" && name != "text")
      return bad(fmt::format("unknown element {}", element_name(e)));

    auto node = std::make_unique<Node>();
    Inherited inh = outer;
    // A negative rx or ry means "not given", whether it is this default or was written so. The
    // other values default to zero, so a <rect> without a width ends up with an empty path.
    double x = 0, y = 0, w = 0, h = 0, rx = -1, ry = -1, cx = 0, cy = 0, r = 0;
    for (const pugi::xml_attribute& a : e.attributes()) {
      const std::string_view an = a.name();
      // A false from both readers leaves the attribute to the geometry below, where target picks
      // the variable that the length is written to.
      auto known = node_attribute(e, a, *node);
      if (!known) return fail(known.error());
      if (*known) continue;
      known = inherited_attribute(e, a, inh);
      if (!known) return fail(known.error());
      if (*known) continue;
      double* target = nullptr;
      if (name == "rect") {
        target = an == "x"        ? &x
                 : an == "y"      ? &y
                 : an == "width"  ? &w
                 : an == "height" ? &h
                 : an == "rx"     ? &rx
                 : an == "ry"     ? &ry
                                  : nullptr;
      } else if (name == "circle") {
        target = an == "cx" ? &cx : an == "cy" ? &cy : an == "r" ? &r : nullptr;
      } else if (name == "text") {
        target = an == "x" ? &x : an == "y" ? &y : nullptr;
      } else if (name == "path" && an == "d") {
        // Path data is not a length, so it is read here and skips the shared conversion below.
        auto p = parse_path_data(a.value());
        if (!p) return bad_value(e, a, p.error());
        node->path = std::move(*p);
        continue;
      }
      if (!target) return unknown_attribute(e, a);
      auto v = parse_length(a.value());
      if (!v) return bad_value(e, a, v.error());
      *target = *v;
    }
    // Tested after the loop, when both sizes are known whatever their order. Zero is valid and
    // leaves the shape without a path.
    if (name == "rect" && (w < 0 || h < 0)) return bad("negative size of <rect>");
    if (name == "circle" && r < 0) return bad("negative radius of <circle>");

    // Paints are stored as written, because a url may name a gradient not read yet. The opacities
    // wait in fill and stroke until resolve_node combines them with the looked-up paints.
    node->fill_paint = inh.fill;
    node->stroke_paint = inh.stroke;
    node->fill.opacity = inh.fill_opacity;
    node->stroke.opacity = inh.stroke_opacity;
    node->stroke_style.width = inh.stroke_width;
    node->stroke_style.cap = inh.cap;
    node->stroke_style.join = inh.join;
    node->stroke_style.miter_limit = inh.miter_limit;

    if (name == "g") {
      node->kind = NodeKind::Group;
      // Passes inh and not outer, so that what the group sets reaches its children.
      auto s = children(e, *node, inh, depth + 1);
      if (!s) return s;
    } else if (name == "text") {
      node->kind = NodeKind::Text;
      auto s = text(e, *node, inh, x, y);
      if (!s) return s;
    } else {
      node->kind = NodeKind::Shape;
      if (name == "rect") {
        // A missing rx or ry takes the other's value.
        if (rx < 0 && ry >= 0) rx = ry;
        if (ry < 0 && rx >= 0) ry = rx;
        // With rx = 4 alone, ry is 4 by now; with neither given, both are still -1 and become 0,
        // which means square corners.
        rx = std::max(rx, 0.0);
        ry = std::max(ry, 0.0);
        if (w > 0 && h > 0) {
          node->path = rect_path(x, y, w, h, rx, ry);
          // One zero radius is enough to make the corners square, as for rx = 5 and ry = 0. The
          // plain box then gives node_bounds its answer without the path.
          if (rx == 0 || ry == 0) {
            Box b;
            b.add(Point{x, y});
            b.add(Point{x + w, y + h});
            node->plain_rect = b;
          }
        }
      } else if (name == "circle") {
        if (r > 0) node->path = circle_path(cx, cy, r);
      }
      // Comments may stand inside a shape, but a child element or visible text is refused, so
      // nothing the document says is dropped silently.
      for (const pugi::xml_node& c : e.children()) {
        if (c.type() == pugi::node_element)
          return bad(fmt::format("unknown element {} inside {}", element_name(c), element_name(e)));
        if ((c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) &&
            std::string_view(c.value()).find_first_not_of(" \t\r\n") != std::string_view::npos)
          return bad(fmt::format("text inside {}", element_name(e)));
      }
    }
    parent.children.push_back(std::move(node));
    return {};
  }

  // Joins the character data, normalises its white space, shapes it and then moves the start of
  // the line to suit the anchor.
  Status text(const pugi::xml_node& e, Node& node, const Inherited& inh, double x, double y) {
    std::string content;
    // A comment or CDATA section splits the text into several nodes. They are joined first so that
    // blanks also collapse across the seams.
    for (const pugi::xml_node& c : e.children()) {
      if (c.type() == pugi::node_element)
        return bad(fmt::format("unknown element {} inside <text>", element_name(c)));
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) content += c.value();
    }
    // White space as xml:space says: "preserve" turns line ends and tabs into blanks; the
    // default also drops line ends, trims and collapses runs of blanks.
    std::string t;
    t.reserve(content.size());
    // By default " a ", a line end and "  b " give "a b": the first blank meets an empty t, the
    // line end vanishes, and the next two blanks follow one already kept.
    for (char ch : content) {
      if (ch == '\n' || ch == '\r') {
        // pugixml's default flags have already turned a CR LF pair into one line feed, so it gives
        // one blank, not two.
        if (inh.preserve_space) t += ' ';
        continue;
      }
      if (ch == '\t') ch = ' ';
      if (!inh.preserve_space && ch == ' ' && (t.empty() || t.back() == ' ')) continue;
      t += ch;
    }
    // One pop is enough, since a run of blanks was cut to one above.
    if (!inh.preserve_space && !t.empty() && t.back() == ' ') t.pop_back();

    // Without a font database no glyphs are made and the string is dropped, but the node still
    // joins the tree and can be found by its id.
    if (options_.fonts) {
      FontRequest req{inh.font_family, inh.font_weight, inh.italic};
      node.text = shape_text(*options_.fonts, options_.default_family, req, inh.font_size,
                             inh.letter_spacing, t);
    }
    node.text.size = inh.font_size;
    // With an advance of 60 and x = 100, "middle" starts the text at 70 and "end" at 40. This
    // needs the advance, so it has to follow the shaping.
    const double shift = inh.anchor == 1   ? node.text.advance / 2
                         : inh.anchor == 2 ? node.text.advance
                                           : 0;
    node.text_x = x - shift;
    // y is the baseline: node_bounds takes the ascent above it and the descent below it.
    node.text_y = y;
    return {};
  }

  Status gradient(const pugi::xml_node& e) {
    Gradient g;
    g.radial = std::string_view(e.name()) == "radialGradient";
    if (!g.radial) g.x2 = 1;
    std::string id;
    bool user_space = false;
    // Coordinates are read after the units, since percentages depend on them.
    std::vector<std::pair<std::string_view, pugi::xml_attribute>> coords;
    for (const pugi::xml_attribute& a : e.attributes()) {
      const std::string_view an = a.name();
      if (an == "id") {
        id = a.value();
      } else if (an == "gradientUnits") {
        const std::string_view v = a.value();
        if (v == "userSpaceOnUse")
          user_space = true;
        else if (v != "objectBoundingBox")
          return bad_keyword(e, a);
      } else if (an == "gradientTransform") {
        auto t = parse_transform(a.value());
        if (!t) return bad_value(e, a, t.error());
        g.transform = *t;
      } else if (an == "spreadMethod") {
        // Other spreads are refused because the painting in pixel_paint.cc clamps positions past
        // either end to the end colours.
        if (std::string_view(a.value()) != "pad") return bad_keyword(e, a);
      } else if ((!g.radial && (an == "x1" || an == "y1" || an == "x2" || an == "y2")) ||
                 (g.radial && (an == "cx" || an == "cy" || an == "r"))) {
        // Both parts of the pair refer to memory of the XML document, which outlives this call.
        coords.emplace_back(an, a);
      } else {
        return unknown_attribute(e, a);
      }
    }
    g.bounding_box_units = !user_space;
    for (const auto& [an, a] : coords) {
      bool percent = false;
      auto v = parse_length(a.value(), true, &percent);
      if (!v) return bad_value(e, a, v.error());
      double value = *v;
      // In bounding-box units the number stays as it was read. In user space it is a fraction of
      // the viewport: x2 = "50%" in a width of 200 gives 100. A radius uses sqrt((w * w + h * h) /
      // 2), so 50% of 70 by 10 is 0.5 * 50 = 25.
      if (percent && user_space) {
        const bool horizontal = an == "x1" || an == "x2" || an == "cx";
        const bool vertical = an == "y1" || an == "y2" || an == "cy";
        value *= horizontal ? viewport_w_
                 : vertical
                     ? viewport_h_
                     : std::sqrt((viewport_w_ * viewport_w_ + viewport_h_ * viewport_h_) / 2);
      }
      if (an == "x1")
        g.x1 = value;
      else if (an == "y1")
        g.y1 = value;
      else if (an == "x2")
        g.x2 = value;
      else if (an == "y2")
        g.y2 = value;
      else if (an == "cx")
        g.cx = value;
      else if (an == "cy")
        g.cy = value;
      else if (an == "r") {
        // Zero is let through: PreparedPaint treats such a gradient as degenerate and paints its
        // last colour.
        if (value < 0) return bad("negative radius of <radialGradient>");
        g.r = value;
      }
    }
    for (const pugi::xml_node& s : e.children()) {
      if (s.type() != pugi::node_element) continue;
      if (std::string_view(s.name()) != "stop")
        return bad(fmt::format("unknown element {} inside {}", element_name(s), element_name(e)));
      GradientStop stop;
      float stop_opacity = 1;
      for (const pugi::xml_attribute& a : s.attributes()) {
        const std::string_view an = a.name();
        if (an == "offset") {
          auto v = unit_number(a.value());
          if (!v) return bad_value(s, a, v.error());
          stop.offset = *v;
        } else if (an == "stop-color") {
          auto c = parse_colour(a.value());
          if (!c) return bad_value(s, a, c.error());
          stop.colour = *c;
        } else if (an == "stop-opacity") {
          auto v = unit_number(a.value());
          if (!v) return bad_value(s, a, v.error());
          stop_opacity = *v;
        } else if (an != "id") {
          return unknown_attribute(s, a);
        }
      }
      // Folded in after the loop because stop-opacity may come before stop-color, whose assignment
      // would overwrite the product. An alpha of 0.5 with stop-opacity 0.5 gives 0.25.
      stop.colour.a *= stop_opacity;
      // Offsets never go back.
      if (!g.stops.empty()) stop.offset = std::max(stop.offset, g.stops.back().offset);
      // gradient_lut depends on this order: it scans for the first stop at or past t and mixes it
      // with the one before. Offsets 0.6 and 0.4 become 0.6 and 0.6, which makes a hard edge.
      g.stops.push_back(stop);
    }
    // A gradient without an id is checked and then dropped, since nothing can refer to it. Of
    // several with the same id the last one stays.
    if (!id.empty()) tree_.gradients[id] = std::move(g);
    return {};
  }

  Status filter(const pugi::xml_node& e, const Inherited& outer) {
    Filter f;
    std::string id;
    // Three levels decide the colour space: the inherited value, this filter's attribute, then the
    // primitive's. The primitives are read after the attribute loop so that they start from the
    // filter's final choice.
    bool linear = outer.linear_filters;
    bool user_space = false;
    std::vector<pugi::xml_attribute> region;
    for (const pugi::xml_attribute& a : e.attributes()) {
      const std::string_view an = a.name();
      if (an == "id") {
        id = a.value();
      } else if (an == "filterUnits") {
        const std::string_view v = a.value();
        if (v == "userSpaceOnUse")
          user_space = true;
        else if (v != "objectBoundingBox")
          return bad_keyword(e, a);
      } else if (an == "color-interpolation-filters") {
        const std::string_view v = a.value();
        if (v == "linearRGB" || v == "auto")
          linear = true;
        else if (v == "sRGB")
          linear = false;
        else
          return bad_keyword(e, a);
      } else if (an == "x" || an == "y" || an == "width" || an == "height") {
        region.push_back(a);
      } else {
        return unknown_attribute(e, a);
      }
    }
    f.bounding_box_units = !user_space;
    // The default region reaches a tenth of the viewport beyond each side: for a width of 200, x
    // is -20 and width 240. It is set before the loop below so that written values replace it.
    if (user_space) {
      f.x = -0.1 * viewport_w_;
      f.y = -0.1 * viewport_h_;
      f.width = 1.2 * viewport_w_;
      f.height = 1.2 * viewport_h_;
    }
    for (const pugi::xml_attribute& a : region) {
      const std::string_view an = a.name();
      bool percent = false;
      auto v = parse_length(a.value(), true, &percent);
      if (!v) return bad_value(e, a, v.error());
      double value = *v;
      // Here too a percentage is a fraction, so 10% of a viewport 200 wide gives 20. In
      // bounding-box units the value is kept as read.
      if (percent && user_space) value *= (an == "x" || an == "width") ? viewport_w_ : viewport_h_;
      if ((an == "width" || an == "height") && value < 0)
        return bad(fmt::format("negative {} of <filter>", an));
      (an == "x" ? f.x : an == "y" ? f.y : an == "width" ? f.width : f.height) = value;
    }
    for (const pugi::xml_node& p : e.children()) {
      if (p.type() != pugi::node_element) continue;
      auto prim = primitive(p, linear);
      if (!prim) return fail(prim.error());
      // Primitives stay in document order.
      f.primitives.push_back(std::move(*prim));
    }
    if (!id.empty()) tree_.filters[id] = std::move(f);
    return {};
  }

  // One or two numbers, none negative: the second is the first when only one is given.
  static Status number_pair(const pugi::xml_node& e, const pugi::xml_attribute& a, double& x,
                            double& y) {
    const std::string_view v = a.value();
    auto n = parse_number_list(v);
    // The size is tested before the elements are touched, as [0] and back() need at least one. "3"
    // gives 3 and 3, "2 0" gives 2 and 0.
    if (!n || n->empty() || n->size() > 2 || (*n)[0] < 0 || n->back() < 0)
      return bad_value(e, a, n ? Error(fmt::format("bad {} \"{}\"", a.name(), v)) : n.error());
    x = (*n)[0];
    y = n->back();
    return {};
  }

  // The element name fixes the kind before the attributes are read, because the kind decides which
  // are allowed: "in" on feTurbulence, say, is an unknown attribute.
  Result<FilterPrimitive> primitive(const pugi::xml_node& e, bool linear) {
    FilterPrimitive p;
    p.linear_rgb = linear;
    const std::string_view name = e.name();
    if (name == "feGaussianBlur")
      p.kind = FilterPrimitive::Kind::Blur;
    else if (name == "feTurbulence")
      p.kind = FilterPrimitive::Kind::Turbulence;
    else if (name == "feColorMatrix")
      p.kind = FilterPrimitive::Kind::ColourMatrix;
    else
      return bad(fmt::format("unknown element {} inside <filter>", element_name(e)));
    for (const pugi::xml_attribute& a : e.attributes()) {
      const std::string_view an = a.name();
      const std::string_view v = a.value();
      if (an == "result") {
        p.result = v;
      } else if (an == "in" && p.kind != FilterPrimitive::Kind::Turbulence) {
        p.in = v;
      } else if (an == "color-interpolation-filters") {
        if (v == "linearRGB" || v == "auto")
          p.linear_rgb = true;
        else if (v == "sRGB")
          p.linear_rgb = false;
        else
          return bad_keyword(e, a);
      } else if (p.kind == FilterPrimitive::Kind::Blur && an == "stdDeviation") {
        if (auto ok = number_pair(e, a, p.sigma_x, p.sigma_y); !ok)
          return std::unexpected(ok.error());
      } else if (p.kind == FilterPrimitive::Kind::Turbulence && an == "type") {
        if (v == "fractalNoise")
          p.fractal_noise = true;
        else if (v == "turbulence")
          p.fractal_noise = false;
        else
          return bad_keyword(e, a);
      } else if (p.kind == FilterPrimitive::Kind::Turbulence && an == "baseFrequency") {
        if (auto ok = number_pair(e, a, p.base_x, p.base_y); !ok)
          return std::unexpected(ok.error());
      } else if (p.kind == FilterPrimitive::Kind::Turbulence && an == "numOctaves") {
        auto n = parse_number(v);
        if (!n || *n < 0 || *n != std::floor(*n)) return bad_keyword(e, a);
        // Limited while still a double, so that a huge count such as 1e12 becomes 24 instead of
        // overflowing the int.
        p.octaves = static_cast<int>(std::min(*n, 24.0));
      } else if (p.kind == FilterPrimitive::Kind::Turbulence && an == "seed") {
        auto n = parse_number(v);
        if (!n) return bad_value(e, a, n.error());
        p.seed = *n;
      } else if (p.kind == FilterPrimitive::Kind::Turbulence && an == "stitchTiles") {
        if (v == "stitch")
          p.stitch = true;
        else if (v == "noStitch")
          p.stitch = false;
        else
          return bad_keyword(e, a);
      } else if (p.kind == FilterPrimitive::Kind::ColourMatrix && an == "type") {
        if (v != "matrix") return bad_keyword(e, a);
      } else if (p.kind == FilterPrimitive::Kind::ColourMatrix && an == "values") {
        auto n = parse_number_list(v);
        // The copy below writes as many numbers as were read, so the count has to be exactly 20
        // first.
        if (!n || n->size() != 20)
          return bad_value(e, a,
                           n ? Error(fmt::format("{} values, not 20", n->size())) : n.error());
        std::copy(n->begin(), n->end(), p.matrix.begin());
      } else {
        return unknown_attribute(e, a);
      }
    }
    for (const pugi::xml_node& c : e.children())
      if (c.type() == pugi::node_element)
        return bad(fmt::format("unknown element {} inside {}", element_name(c), element_name(e)));
    return p;
  }

  // The opacity is passed on beside the colour and not multiplied into its alpha. The gradient
  // pointer leads into tree_.gradients and lives as long as that entry.
  ResolvedPaint resolve_paint(const Paint& p, float opacity) {
    ResolvedPaint r;
    r.opacity = opacity;
    if (p.kind == Paint::Kind::Colour) {
      r.none = false;
      r.colour = p.colour;
    } else if (p.kind == Paint::Kind::Url) {
      // A reference to a gradient the document lacks paints nothing; a gradient without stops
      // too, and one stop is a plain colour.
      const auto it = tree_.gradients.find(p.url);
      if (it == tree_.gradients.end() || it->second.stops.empty()) return r;
      r.none = false;
      if (it->second.stops.size() == 1)
        r.colour = it->second.stops.front().colour;
      else
        r.gradient = &it->second;
    }
    return r;
  }

  void resolve_node(Node& n, const Affine& to_root) {
    // Saved first, because the next lines replace fill and stroke as a whole, opacity included.
    const float fo = n.fill.opacity, so = n.stroke.opacity;
    n.fill = resolve_paint(n.fill_paint, fo);
    n.stroke = resolve_paint(n.stroke_paint, so);
    if (!n.filter_ref.empty()) {
      const auto it = tree_.filters.find(n.filter_ref);
      if (it != tree_.filters.end())
        n.filter = &it->second;
      else
        n.filter_missing = true;
    }
    // The node's own transform acts first, then its ancestors': a shift by 5 inside a group scaled
    // by 2 moves a point at 0 to 10.
    const Affine here = to_root * n.transform;
    // emplace keeps the entry that is already there, so for a repeated id the first node in
    // document order wins, unlike with gradients and filters.
    if (!n.id.empty()) tree_.ids.emplace(n.id, std::make_pair(&n, here));
    for (auto& c : n.children) resolve_node(*c, here);
  }

  Tree& tree_;
  const SvgParseOptions& options_;
  // The viewport in user units, the base for percentages. Zero until parse_root sets it, just
  // before it reads the children.
  double viewport_w_ = 0;
  double viewport_h_ = 0;
};

}  // namespace

// Bounds in the node's own coordinates, without its transform, which the caller has to apply.
// Stroke width and filters are not counted.
Box node_bounds(const Node& node) {
  switch (node.kind) {
    case NodeKind::Shape:
      return node.plain_rect ? *node.plain_rect : node.path.bounds();
    case NodeKind::Text: {
      Box b;
      // Text without glyphs or advance has no box. Otherwise the box spans the advance and the
      // font's ascent and descent, whatever ink the glyphs leave.
      if (node.text.glyphs.empty() && node.text.advance == 0) return b;
      b.add(Point{node.text_x, node.text_y - node.text.ascent});
      b.add(Point{node.text_x + node.text.advance, node.text_y + node.text.descent});
      return b;
    }
    case NodeKind::Group:
      break;
  }
  Box b;
  // Each child's transform is applied here, so the union is in the group's coordinates. A rotated
  // child adds the box around its turned box, which can be larger than its outline needs.
  for (const auto& c : node.children) b.add(node_bounds(*c).transformed(c->transform));
  return b;
}

}  // namespace svg_detail

using svg_detail::Tree;

// Moving a document hands over the pointer and leaves the Tree where it is, so the pointers
// between its parts stay valid. The document moved from holds no tree, and its methods must not be
// called.
SvgDocument::SvgDocument(std::unique_ptr<Tree> tree) : tree_(std::move(tree)) {}
SvgDocument::SvgDocument(SvgDocument&&) noexcept = default;
SvgDocument& SvgDocument::operator=(SvgDocument&&) noexcept = default;
SvgDocument::~SvgDocument() = default;

Result<SvgDocument> SvgDocument::parse(std::string_view text, const SvgParseOptions& options) {
  // Freed on return, so the tree must not keep a view into it.
  pugi::xml_document doc;
  // parse_ws_pcdata_single keeps white space that is an element's sole child, without which a
  // <text> holding one preserved blank would come out empty. The encoding is fixed as UTF-8 and
  // not detected.
  const pugi::xml_parse_result r =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                      pugi::encoding_utf8);
  if (!r) return failf("svg: {} at offset {}", r.description(), r.offset);
  const pugi::xml_node root = doc.document_element();
  if (!root) return fail("svg: no root element");
  // The name is compared with its prefix, so <svg:svg> is refused.
  if (std::string_view(root.name()) != "svg")
    return failf("svg: the root element is <{}>, not <svg>", root.name());
  auto tree = std::make_unique<Tree>();
  svg_detail::Parser parser(*tree, options);
  if (auto s = parser.parse_root(root); !s) return fail(s.error());
  if (auto s = parser.resolve(); !s) return fail(s.error());
  return SvgDocument(std::move(tree));
}

float SvgDocument::width() const { return tree_->width; }
float SvgDocument::height() const { return tree_->height; }

// Returns nothing for an id that is unknown or belongs to a shape inside <defs>.
std::optional<SvgElementBox> SvgDocument::bounding_box(std::string_view id) const {
  const auto it = tree_->ids.find(id);
  if (it == tree_->ids.end()) return std::nullopt;
  const auto& [node, to_root_with_viewbox] = it->second;
  // Boxes are in the root's user space: the viewBox mapping is taken off again.
  const auto unview = tree_->root.inverted();
  // With a viewBox scale of 2, a rectangle at x = 5 is recorded as landing at 10, and the inverse
  // brings it back to 5. A width or height of 0 makes that scale 0; the mapping then has no
  // inverse and stays in.
  const Affine t = unview ? *unview * to_root_with_viewbox : to_root_with_viewbox;
  auto to_box = [&](const Box& b) {
    const Box tb = b.transformed(t);
    return SvgBox{static_cast<float>(tb.x0), static_cast<float>(tb.y0),
                  static_cast<float>(tb.width()), static_cast<float>(tb.height())};
  };
  SvgElementBox out;
  out.is_text = node->kind == svg_detail::NodeKind::Text;
  out.box = to_box(svg_detail::node_bounds(*node));
  if (out.is_text) {
    if (auto ink = text_ink_box(node->text)) {
      // The ink box is relative to the start of the text, so it is moved to the text's position
      // before the node's transform applies. Text without an ink box leaves outline unset.
      out.outline = to_box(ink->transformed(Affine::translate(node->text_x, node->text_y)));
    }
  }
  return out;
}

void SvgDocument::render(RgbaImage& target, std::int32_t x, std::int32_t y) const {
  if (target.empty()) return;
  // x and y name the document pixel that falls on the target's top left corner: with x = 100,
  // column 0 shows document column 100. The surface borrows the target's pixels.
  Surface s{target.pixels.data(), target.stride(),
            IntRect{x, y, x + static_cast<int>(target.width), y + static_cast<int>(target.height)}};
  svg_detail::render_tree(*tree_, s);
}

std::optional<SvgPixelRect> SvgDocument::drawn_extent() const {
  // A fractional size is rounded up, so a width of 99.2 still counts its partly covered last
  // column and gives 100.
  const IntRect viewport{0, 0, static_cast<int>(std::ceil(tree_->width)),
                         static_cast<int>(std::ceil(tree_->height))};
  const IntRect box = pixel_bounds(svg_detail::tree_extent(*tree_)).intersect(viewport);
  if (box.empty()) return std::nullopt;
  // The empty case has returned above, so both sizes are at least 1 and the casts to unsigned keep
  // their value.
  return SvgPixelRect{box.x0, box.y0, static_cast<std::uint32_t>(box.width()),
                      static_cast<std::uint32_t>(box.height())};
}

}  // namespace vt
