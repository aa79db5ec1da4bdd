// Walking the parsed tree: every shape and text becomes a coverage mask painted onto the
// surface; group opacity and filters go through layers of their own.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "render/image/parallel_bands.h"
#include "render/svg/glyph_masks.h"
#include "render/svg/svg_tree.h"

namespace vt::svg_detail {
namespace {

// The filtered elements of a render split into row bands. A filter's result depends on pixels
// beyond any one band, so the first band that reaches the element makes it whole, once, and
// every band draws its own rows of it.
class SharedFilters {
 public:
  template <class Make>
  const std::shared_ptr<Layer>& get(const Node* node, const Make& make) {
    Entry* entry;
    {
      const std::lock_guard lock(mu_);
      entry = &entries_[node];
    }
    std::call_once(entry->once, [&] { entry->layer = make(); });
    return entry->layer;
  }

 private:
  struct Entry {
    std::once_flag once;
    std::shared_ptr<Layer> layer;
  };
  std::mutex mu_;
  std::map<const Node*, Entry> entries_;
};

struct Context {
  const Tree& tree;
  // The box the target would have if the render were not split into bands: what filters see.
  IntRect whole;
  SharedFilters* filters = nullptr;  // set in a banded render
};

void render_node(const Context& cx, const Node& node, const Affine& parent, const Surface& target);
void render_children(const Context& cx, const Node& group, const Affine& ctm,
                     const Surface& target);

// The device pixels a node may touch (strokes and filter regions included), roughly but never
// too small.
Box device_extent(const Node& node, const Affine& ctm) {
  Box b;
  switch (node.kind) {
    case NodeKind::Shape: {
      b = node.path.transformed(ctm).control_box();
      if (!node.stroke.none && !b.empty) {
        const double pad = node.stroke_style.width * ctm.mean_scale() *
                               std::max(node.stroke_style.miter_limit, 1.5) / 2 +
                           2;
        b.x0 -= pad;
        b.y0 -= pad;
        b.x1 += pad;
        b.y1 += pad;
      }
      break;
    }
    case NodeKind::Text: {
      Box local = node_bounds(node);
      if (auto ink = text_ink_box(node.text))
        local.add(ink->transformed(Affine::translate(node.text_x, node.text_y)));
      b = local.transformed(ctm);
      if (!b.empty) {
        const double pad =
            (node.stroke.none ? 0 : node.stroke_style.width * ctm.mean_scale() * 2) + 2;
        b.x0 -= pad;
        b.y0 -= pad;
        b.x1 += pad;
        b.y1 += pad;
      }
      break;
    }
    case NodeKind::Group:
      for (const auto& c : node.children) {
        const Affine child = ctm * c->transform;
        if (c->filter) {
          b.add(c->filter->region(node_bounds(*c)).transformed(child));
        } else {
          b.add(device_extent(*c, child));
        }
      }
      break;
  }
  return b;
}

Shader shader_for(const ResolvedPaint& p, const Box& bbox, const Affine& ctm, bool* paints) {
  Shader s;
  *paints = !p.none;
  if (p.none) return s;
  s.colour = p.colour;
  if (p.gradient) {
    s.gradient = p.gradient;
    Affine units;
    if (p.gradient->bounding_box_units) {
      // A box without width or height gives no gradient space: nothing is painted.
      if (bbox.empty || !(bbox.width() > 0) || !(bbox.height() > 0)) {
        *paints = false;
        return s;
      }
      units = Affine{bbox.width(), 0, 0, bbox.height(), bbox.x0, bbox.y0};
    }
    s.to_device = ctm * units * p.gradient->transform;
  }
  return s;
}

void paint(const Surface& target, const Mask& mask, const ResolvedPaint& p, const Box& bbox,
           const Affine& ctm, float opacity) {
  if (mask.empty()) return;
  bool paints = false;
  const Shader s = shader_for(p, bbox, ctm, &paints);
  if (paints) paint_mask(target, mask, s, p.opacity * opacity);
}

StrokeStyle device_stroke(const StrokeStyle& st, const Affine& ctm) {
  StrokeStyle d = st;
  // Wider than any canvas is as good as this wide, and keeps the stroker's numbers in range.
  d.width = std::min(st.width * ctm.mean_scale(), 1e5);
  return d;
}

// A plain filled rectangle on axis-aligned axes: such runs are painted in one pass.
bool batchable(const Node& n, const Affine& parent) {
  return n.kind == NodeKind::Shape && !n.filter && n.plain_rect && n.stroke.none && !n.fill.none &&
         n.opacity > 0 && (parent * n.transform).is_axis_aligned();
}

void render_children(const Context& cx, const Node& group, const Affine& ctm,
                     const Surface& target) {
  const auto& kids = group.children;
  for (std::size_t i = 0; i < kids.size();) {
    std::size_t j = i;
    while (j < kids.size() && batchable(*kids[j], ctm)) ++j;
    if (j - i < 2) {
      render_node(cx, *kids[i], ctm, target);
      ++i;
      continue;
    }
    std::vector<PaintJob> jobs;
    jobs.reserve(j - i);
    for (; i < j; ++i) {
      const Node& n = *kids[i];
      const Affine m = ctm * n.transform;
      bool paints = false;
      const Shader shader = shader_for(n.fill, *n.plain_rect, m, &paints);
      if (!paints) continue;
      jobs.push_back({rect_mask(n.plain_rect->transformed(m), target.box), shader,
                      n.fill.opacity * n.opacity});
    }
    paint_masks(target, jobs);
  }
}

// Draws the node's own content, its opacity folded in as `opacity`.
void draw_content(const Context& cx, const Node& node, const Affine& ctm, const Surface& target,
                  float opacity) {
  switch (node.kind) {
    case NodeKind::Group:
      render_children(cx, node, ctm, target);
      return;
    case NodeKind::Shape: {
      if (node.path.empty()) return;
      const Box bbox = node_bounds(node);
      if (!node.fill.none) {
        Mask m;
        if (node.plain_rect && ctm.is_axis_aligned())
          m = rect_mask(node.plain_rect->transformed(ctm), target.box);
        else
          m = fill_mask(node.path.transformed(ctm), target.box);
        paint(target, m, node.fill, bbox, ctm, opacity);
      }
      if (!node.stroke.none && node.stroke_style.width > 0) {
        const Mask m = stroke_mask(node.path.transformed(ctm),
                                   device_stroke(node.stroke_style, ctm), target.box);
        paint(target, m, node.stroke, bbox, ctm, opacity);
      }
      return;
    }
    case NodeKind::Text: {
      if (node.text.glyphs.empty()) return;
      // Glyphs up to this size go through the cache; larger ones are drawn clipped to the
      // target, so that no glyph mask outgrows the picture.
      constexpr double kMaxCachedGlyphSize = 512;
      const bool upright = ctm.b == 0 && ctm.c == 0 && ctm.a == ctm.d && ctm.a > 0 &&
                           node.text.size * ctm.a <= kMaxCachedGlyphSize;
      if (upright && node.stroke.none) {
        // The usual case: glyphs from the thread's cache of drawn glyphs.
        if (node.fill.none) return;
        const Point origin = ctm.apply({node.text_x, node.text_y});
        paint(target, text_mask(node.text, origin.x, origin.y, ctm.a, target.box), node.fill,
              node_bounds(node), ctm, opacity);
        return;
      }
      Path outline;
      append_text_outline(node.text, ctm * Affine::translate(node.text_x, node.text_y), outline);
      if (outline.empty()) return;
      const Box bbox = node_bounds(node);
      if (!node.fill.none)
        paint(target, fill_mask(outline, target.box), node.fill, bbox, ctm, opacity);
      if (!node.stroke.none && node.stroke_style.width > 0) {
        const Mask m = stroke_mask(outline, device_stroke(node.stroke_style, ctm), target.box);
        paint(target, m, node.stroke, bbox, ctm, opacity);
      }
      return;
    }
  }
}

void render_node(const Context& cx, const Node& node, const Affine& parent, const Surface& target) {
  const Affine ctm = parent * node.transform;
  if (node.opacity <= 0) return;
  if (node.filter) {
    // The element's own drawing goes onto the filter's layer whole, outside any band.
    const auto draw_source = [&](const Surface& s) {
      draw_content(Context{cx.tree, s.box, nullptr}, node, ctm, s, 1);
    };
    if (cx.filters == nullptr) {
      apply_filter(target, *node.filter, node_bounds(node), ctm, node.opacity, draw_source);
      return;
    }
    const auto& layer = cx.filters->get(&node, [&] {
      const RowBandsAlone shared_work(false);  // every band waits for it: use the whole pool
      return filter_layer(cx.whole, *node.filter, node_bounds(node), ctm, draw_source);
    });
    if (layer) composite_over(target, layer->surface, node.opacity);
    return;
  }
  // A shape or text with only one paint can take its opacity into that paint.
  const bool single_paint = node.kind != NodeKind::Group && (node.fill.none || node.stroke.none);
  if (node.opacity >= 1 || single_paint) {
    draw_content(cx, node, ctm, target, node.opacity);
    return;
  }
  const IntRect extent = pixel_bounds(device_extent(node, ctm));
  const IntRect box = extent.intersect(target.box);
  if (box.empty()) return;
  Layer layer(box);
  draw_content(Context{cx.tree, extent.intersect(cx.whole), cx.filters}, node, ctm, layer.surface,
               1);
  composite_over(target, layer.surface, node.opacity);
}

// Below this many pixels a document is drawn on the calling thread; above, in row bands.
constexpr std::size_t kBandedFrom = 512 * 512;
constexpr int kMinBandRows = 16;

}  // namespace

void render_tree(const Tree& tree, const Surface& target) {
  const int rows = target.box.height();
  const std::size_t area = static_cast<std::size_t>(target.box.width()) * std::max(rows, 0);
  const std::size_t workers = image_worker_count();
  if (workers <= 1 || area < kBandedFrom || rows < 2 * kMinBandRows || row_bands_alone()) {
    render_children(Context{tree, target.box}, tree.top, tree.root, target);
    return;
  }
  // Every band draws the whole tree clipped to its rows. Masks, paints and glyphs give each row
  // the same bytes however the rows are split, so the picture is the one a single pass makes;
  // more bands than workers even out rows dense with text and rows without any.
  const std::size_t bands = std::min<std::size_t>(workers * 2, rows / kMinBandRows);
  SharedFilters filters;
  run_bands(bands, [&](std::size_t b) {
    const auto at = [&](std::size_t k) {
      return target.box.y0 + static_cast<int>(static_cast<std::size_t>(rows) * k / bands);
    };
    const int y0 = at(b), y1 = at(b + 1);
    const Surface band{target.row(y0), target.stride,
                       IntRect{target.box.x0, y0, target.box.x1, y1}};
    const RowBandsAlone alone(true);
    render_children(Context{tree, target.box, &filters}, tree.top, tree.root, band);
  });
}

Box tree_extent(const Tree& tree) { return device_extent(tree.top, tree.root); }

}  // namespace vt::svg_detail
