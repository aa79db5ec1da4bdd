// The parsed form of a document: what the parser builds and the renderer walks. Internal to the
// SVG reader.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/svg/outline_raster.h"
#include "render/svg/pixel_paint.h"
#include "render/svg/svg_filters.h"
#include "render/svg/svg_geometry.h"
#include "render/svg/svg_values.h"
#include "render/text/text_shaper.h"

namespace vt::svg_detail {

enum class NodeKind : std::uint8_t { Group, Shape, Text };

// A fill or stroke as drawn: a colour, a gradient, or nothing.
struct ResolvedPaint {
  bool none = true;
  Colour colour;
  const Gradient* gradient = nullptr;
  float opacity = 1;  // fill-opacity or stroke-opacity
};

struct Node {
  NodeKind kind = NodeKind::Group;
  std::string id;
  Affine transform;  // to the parent's user space
  float opacity = 1;
  std::string filter_ref;  // "" = none
  const Filter* filter = nullptr;
  bool filter_missing = false;  // referred to a filter the document does not have

  Paint fill_paint;
  Paint stroke_paint;
  ResolvedPaint fill;
  ResolvedPaint stroke;
  StrokeStyle stroke_style;  // width in user units

  // Shapes: the path in user space; axis-aligned plain rectangles keep their box for exact
  // coverage.
  Path path;
  std::optional<Box> plain_rect;

  // Text: the shaped run and where its start lies on the baseline.
  ShapedText text;
  double text_x = 0;
  double text_y = 0;

  std::vector<std::unique_ptr<Node>> children;
};

struct Tree {
  float width = 0;
  float height = 0;
  Affine root;  // viewBox to pixels
  Node top;     // the root's content as one group
  std::map<std::string, Gradient, std::less<>> gradients;
  std::map<std::string, Filter, std::less<>> filters;
  // Elements with an id, with the transform from their user space to the root's.
  std::map<std::string, std::pair<const Node*, Affine>, std::less<>> ids;
};

// The box of a node's geometry in its own user space (children under their transforms).
Box node_bounds(const Node& node);

// Draws the tree onto the surface, whose pixels are those of the document.
void render_tree(const Tree& tree, const Surface& target);

// The device pixels drawing the tree may touch: generous, never too small.
Box tree_extent(const Tree& tree);

}  // namespace vt::svg_detail
