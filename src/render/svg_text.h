// The shared vocabulary of the wallpaper's SVG text: text styles, element writers with their fixed
// attribute order, the one number formatter, XML escaping and the root of a layer document.
//
// Everything here is inline so that the text measurer (which builds its probe documents with
// `write_font_attributes` and `escape_xml`) can use it without linking the pipeline library.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace vt {

struct TextStyle {
  std::string fill = "#fff";
  std::string family;  // written into font-family as it stands
  float size = 0;
  float letter_spacing = 0;  // a fraction of the size
  std::uint16_t weight = 400;
  bool italic = false;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

inline TextStyle default_text_style(std::string family, float size, std::uint16_t weight) {
  TextStyle style;
  style.family = std::move(family);
  style.size = size;
  style.weight = weight;
  return style;
}

enum class TextAnchor : std::uint8_t { Start, Middle, End };

inline std::string_view text_anchor_name(TextAnchor anchor) {
  switch (anchor) {
    case TextAnchor::Middle:
      return "middle";
    case TextAnchor::End:
      return "end";
    case TextAnchor::Start:
      break;
  }
  return "start";
}

// `decimals` for a fixed number of decimals, or kShortest.
inline constexpr int kShortest = -1;

// Appends v with `decimals` fixed decimals, rounded from the value as a double the way printf
// rounds; or, with kShortest, the shortest plain decimal that reads back as the same 32-bit
// float ("84", "0.5", "-0.006"). This is the one number format of every SVG text we write.
inline void append_number(std::string& out, double v, int decimals) {
  char buf[512];
  int n = 0;
  if (decimals < 0) {
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::fixed);
    n = r.ec == std::errc() ? static_cast<int>(r.ptr - buf) : 0;
  } else {
    n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  }
  if (n > 0) out.append(buf, static_cast<std::size_t>(n) < sizeof buf ? n : sizeof buf - 1);
}

inline std::string format_number(double v, int decimals) {
  std::string out;
  append_number(out, v, decimals);
  return out;
}

// Copies the text with the five XML specials replaced by entities. Characters that XML 1.0 does
// not allow at all (C0 controls other than tab, line feed and carriage return; U+FFFE, U+FFFF)
// are dropped, so no text of the user's can make a document unreadable.
inline void append_escaped_xml(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "&quot;";
        continue;
      case '&':
        out += "&amp;";
        continue;
      case '\'':
        out += "&apos;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      default:
        break;
    }
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      i += 2;  // U+FFFE or U+FFFF
      continue;
    }
    out += static_cast<char>(c);
  }
}

inline std::string escape_xml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped_xml(out, text);
  return out;
}

namespace svg_detail {

// ` name="value"` with the value escaped.
inline void attr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_escaped_xml(out, value);
  out += '"';
}

// ` name="number"`.
inline void attr(std::string& out, std::string_view name, double value, int decimals) {
  out += ' ';
  out += name;
  out += "=\"";
  append_number(out, value, decimals);
  out += '"';
}

}  // namespace svg_detail

// "rgba(255,255,255,{:.3})".
inline std::string white_alpha(float a) {
  std::string out = "rgba(255,255,255,";
  append_number(out, a, 3);
  out += ')';
  return out;
}

// font-family, font-size, font-weight, then font-style and letter-spacing when they apply; no
// blank before the first or after the last attribute.
inline void append_font_attributes(std::string& out, const TextStyle& style) {
  out += "font-family=\"";
  append_escaped_xml(out, style.family);
  out += '"';
  svg_detail::attr(out, "font-size", style.size, 2);
  out += " font-weight=\"";
  out += std::to_string(style.weight);
  out += '"';
  if (style.italic) out += " font-style=\"italic\"";
  // A NaN spacing is "not 0" as well and is written as it comes.
  if (!(style.letter_spacing == 0.0f)) {
    svg_detail::attr(out, "letter-spacing", static_cast<double>(style.letter_spacing * style.size),
                     3);
  }
}

inline std::string write_font_attributes(const TextStyle& style) {
  std::string out;
  append_font_attributes(out, style);
  return out;
}

// How far below the capitals' vertical middle the baseline lies, per pixel of font size, by the
// start of the family list.
inline float baseline_factor(std::string_view family) {
  if (family.starts_with("Inter")) return 0.364f;
  if (family.starts_with("Sora")) return 0.34f;
  if (family.starts_with("IBM")) return 0.375f;
  if (family.starts_with("Tiro")) return 0.255f;
  return 0.34f;
}

namespace svg_detail {

// `<rect x y width height rx` and `<circle cx cy r`, two decimals each, left open.
inline void open_rect(std::string& out, float x, float y, float w, float h, float rx) {
  out += "<rect";
  attr(out, "x", x, 2);
  attr(out, "y", y, 2);
  attr(out, "width", w, 2);
  attr(out, "height", h, 2);
  attr(out, "rx", rx, 2);
}

inline void open_circle(std::string& out, float cx, float cy, float r) {
  out += "<circle";
  attr(out, "cx", cx, 2);
  attr(out, "cy", cy, 2);
  attr(out, "r", r, 2);
}

// An unfilled outline, and the end of the element.
inline void close_stroked(std::string& out, std::string_view stroke, float stroke_width) {
  out += " fill=\"none\"";
  attr(out, "stroke", stroke);
  attr(out, "stroke-width", stroke_width, 2);
  out += "/>";
}

}  // namespace svg_detail

inline void write_rect(std::string& out, float x, float y, float w, float h, float rx,
                       std::string_view fill) {
  svg_detail::open_rect(out, x, y, w, h, rx);
  svg_detail::attr(out, "fill", fill);
  out += "/>";
}

inline void write_stroked_rect(std::string& out, float x, float y, float w, float h, float rx,
                               std::string_view stroke, float stroke_width) {
  svg_detail::open_rect(out, x, y, w, h, rx);
  svg_detail::close_stroked(out, stroke, stroke_width);
}

inline void write_circle(std::string& out, float cx, float cy, float r, std::string_view fill) {
  svg_detail::open_circle(out, cx, cy, r);
  svg_detail::attr(out, "fill", fill);
  out += "/>";
}

inline void write_stroked_circle(std::string& out, float cx, float cy, float r,
                                 std::string_view stroke, float stroke_width) {
  svg_detail::open_circle(out, cx, cy, r);
  svg_detail::close_stroked(out, stroke, stroke_width);
}

inline void write_hline(std::string& out, float x1, float x2, float y, std::string_view fill) {
  write_rect(out, x1, y, x2 - x1, 1, 0, fill);
}

inline void write_vline(std::string& out, float x, float y1, float y2, std::string_view fill) {
  write_rect(out, x, y1, 1, y2 - y1, 0, fill);
}

namespace svg_detail {

inline void open_text(std::string& out, float x, float y, TextAnchor anchor,
                      const TextStyle& style) {
  out += "<text";
  attr(out, "x", x, 2);
  attr(out, "y", y, 2);
  out += " text-anchor=\"";
  out += text_anchor_name(anchor);
  out += "\" ";
  append_font_attributes(out, style);
}

inline void close_text(std::string& out, std::string_view text) {
  out += '>';
  append_escaped_xml(out, text);
  out += "</text>";
}

}  // namespace svg_detail

// y is the vertical middle of the capitals; the baseline is written. Nothing for an empty text.
inline void write_text_element(std::string& out, float x, float y, std::string_view text,
                               TextAnchor anchor, const TextStyle& style, float opacity) {
  if (text.empty()) return;
  svg_detail::open_text(out, x, y + baseline_factor(style.family) * style.size, anchor, style);
  svg_detail::attr(out, "fill", style.fill);
  if (opacity < 1.0f) svg_detail::attr(out, "fill-opacity", opacity, 3);
  svg_detail::close_text(out, text);
}

// y is written as given; `extra` (the caller's attributes, e.g. `fill="#000"`) as it stands,
// after one blank.
inline void write_text_raw(std::string& out, float x, float y, std::string_view text,
                           TextAnchor anchor, const TextStyle& style, std::string_view extra) {
  if (text.empty()) return;
  svg_detail::open_text(out, x, y, anchor, style);
  if (!extra.empty()) {
    out += ' ';
    out += extra;
  }
  svg_detail::close_text(out, text);
}

// The opening tag of an elliptical radial gradient in user space: centre (cx, cy), horizontal
// radius r and the vertical squeeze k as "translate(c) scale(1 k) translate(-c)". The geometry
// is written with `decimals`, k with `k_decimals`; the caller appends the stops and the end tag.
inline void open_ellipse_gradient(std::string& out, std::string_view id, float cx, float cy,
                                  float r, float k, int decimals, int k_decimals) {
  out += "<radialGradient id=\"";
  out += id;
  out += "\" gradientUnits=\"userSpaceOnUse\"";
  svg_detail::attr(out, "cx", cx, decimals);
  svg_detail::attr(out, "cy", cy, decimals);
  svg_detail::attr(out, "r", r, decimals);
  out += " gradientTransform=\"translate(";
  append_number(out, cx, decimals);
  out += ' ';
  append_number(out, cy, decimals);
  out += ") scale(1 ";
  append_number(out, k, k_decimals);
  out += ") translate(";
  append_number(out, -cx, decimals);
  out += ' ';
  append_number(out, -cy, decimals);
  out += ")\">";
}

// `<rect width="W" height="H"` over the whole canvas (one decimal), left open for the caller's
// further attributes and "/>".
inline void open_canvas_rect(std::string& out, float width, float height) {
  out += "<rect";
  svg_detail::attr(out, "width", width, 1);
  svg_detail::attr(out, "height", height, 1);
}

inline constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";

// The opening of a layer document: root, defs and the scale group. The caller appends the body
// and then kLayerEnd.
inline void write_layer_root(std::string& out, std::uint32_t width, std::uint32_t height,
                             std::string_view defs, float scale) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  out += "<svg xmlns=\"";
  out += kSvgNamespace;
  out += "\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\"><defs>";
  out += defs;
  out += "</defs><g transform=\"scale(";
  append_number(out, scale, 6);
  out += ")\">";
}

inline constexpr std::string_view kLayerEnd = "</g></svg>";

}  // namespace vt
