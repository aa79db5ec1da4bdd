// One parsed SVG document of the closed set of elements and attributes our writers produce, ready
// to draw any number of times, from any thread. Anything outside that set is a parse error that
// names it: nothing is silently skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "render/image/rgba_image.h"
#include "render/text/font_database.h"

namespace vt {

struct SvgParseOptions {
  std::shared_ptr<const FontDatabase> fonts;  // null: text takes room and draws nothing
  std::string default_family = std::string(kDefaultFamily);
};

struct SvgBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float left() const { return x; }
  float right() const { return x + width; }
  float top() const { return y; }
  float bottom() const { return y + height; }
};

// Whole device pixels: the left and top edges and the size.
struct SvgPixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const SvgPixelRect&, const SvgPixelRect&) = default;
};

// Boxes in the root's user space (the transforms of the element and its ancestors applied, the
// viewBox not).
struct SvgElementBox {
  bool is_text = false;
  // Text: the layout box (pen advance across, ascender to descender down); other elements:
  // their geometry's box.
  SvgBox box;
  // Text only: the box of the drawn glyph outlines; none when no glyph has ink.
  std::optional<SvgBox> outline;
};

namespace svg_detail {
struct Tree;
}

class SvgDocument {
 public:
  // Errors read "svg: ..." and name what was not understood.
  static Result<SvgDocument> parse(std::string_view text, const SvgParseOptions& options);

  SvgDocument(SvgDocument&&) noexcept;
  SvgDocument& operator=(SvgDocument&&) noexcept;
  ~SvgDocument();

  float width() const;
  float height() const;

  // The box of the element with that id; none when no element has it.
  std::optional<SvgElementBox> bounding_box(std::string_view id) const;

  // Draws into a premultiplied RGBA8 buffer, source-over, the document's pixel (x, y) on the
  // buffer's (0, 0); parts outside the buffer are clipped. Cannot fail.
  void render(RgbaImage& target, std::int32_t x = 0, std::int32_t y = 0) const;

  // The pixels of the document's viewport that drawing it may touch (never fewer than it does);
  // none when it draws nothing there. A layer that covers little of the picture is drawn into a
  // buffer of this size.
  std::optional<SvgPixelRect> drawn_extent() const;

 private:
  explicit SvgDocument(std::unique_ptr<svg_detail::Tree> tree);
  std::unique_ptr<svg_detail::Tree> tree_;
};

}  // namespace vt
