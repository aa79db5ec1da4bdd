#include "render/svg/svg_document.h"

namespace vt {

namespace svg_detail {
struct Tree {
  float width = 0;
  float height = 0;
};
}  // namespace svg_detail

SvgDocument::SvgDocument(std::unique_ptr<svg_detail::Tree> tree) : tree_(std::move(tree)) {}
SvgDocument::SvgDocument(SvgDocument&&) noexcept = default;
SvgDocument& SvgDocument::operator=(SvgDocument&&) noexcept = default;
SvgDocument::~SvgDocument() = default;

Result<SvgDocument> SvgDocument::parse(std::string_view, const SvgParseOptions&) {
  return fail("svg: not implemented yet");
}

float SvgDocument::width() const { return tree_->width; }
float SvgDocument::height() const { return tree_->height; }
std::optional<SvgElementBox> SvgDocument::bounding_box(std::string_view) const { return {}; }
void SvgDocument::render(RgbaImage&) const {}

}  // namespace vt
