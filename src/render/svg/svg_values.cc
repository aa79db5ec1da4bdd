/*
 * Turns attribute texts into numbers, colours, paints, matrices and paths, or into an error that
 * quotes the text. Decimal numbers go through one scanner, read_number, which moves the caller's
 * index past what it took and leaves the caller to judge what may follow. parse_paint hands its
 * text on to parse_url or parse_colour, and parse_transform reads its arguments with
 * parse_number_list. No state is kept between calls, and a list, transform or path that fails part
 * way is dropped whole.
 */
#include "render/svg/svg_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "base/ascii.h"

namespace vt {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Reads one number at s[i] (after blanks), advancing i; false when none is there.
bool read_number(std::string_view s, std::size_t& i, double& out) {
  while (i < s.size() && is_space(s[i])) ++i;
  if (i >= s.size()) return false;
  // j runs ahead to find the end of the number while i stays at its start, so a failure leaves i
  // on the offending text, with only the blanks passed.
  std::size_t j = i;
  if (s[j] == '+' || s[j] == '-') ++j;
  bool digits = false;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, digits = true;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, digits = true;
  }
  // "5." and ".5" are numbers; a lone sign or point is not.
  if (!digits) return false;
  // An exponent counts only when a digit follows it. In "2em" the number ends after the 2, and
  // "em" is left for the caller to refuse.
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (k < s.size() && s[k] >= '0' && s[k] <= '9') {
      while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
      j = k;
    }
  }
  // from_chars takes no leading '+'.
  std::size_t from = i;
  if (s[from] == '+') ++from;
  double v = 0;
  const auto r = std::from_chars(s.data() + from, s.data() + j, v);
  // A value out of double's range, such as 1e999, fails here rather than becoming infinite.
  // Neither out nor i has changed by then.
  if (r.ec != std::errc() || r.ptr != s.data() + j || !std::isfinite(v)) return false;
  out = v;
  i = j;
  return true;
}

// Blanks, then at most one comma, then blanks.
void skip_separator(std::string_view s, std::size_t& i) {
  while (i < s.size() && is_space(s[i])) ++i;
  // A second comma stays in place, so the next read_number stops at it and "1,,2" is refused.
  if (i < s.size() && s[i] == ',') ++i;
  while (i < s.size() && is_space(s[i])) ++i;
}

struct NamedColour {
  std::string_view name;
  std::uint8_t r, g, b;
};

constexpr std::array<NamedColour, 16> kNamedColours = {{
    {"black", 0, 0, 0},
    {"silver", 192, 192, 192},
    {"gray", 128, 128, 128},
    {"white", 255, 255, 255},
    {"maroon", 128, 0, 0},
    {"red", 255, 0, 0},
    {"purple", 128, 0, 128},
    {"fuchsia", 255, 0, 255},
    {"green", 0, 128, 0},
    {"lime", 0, 255, 0},
    {"olive", 128, 128, 0},
    {"yellow", 255, 255, 0},
    {"navy", 0, 0, 128},
    {"blue", 0, 0, 255},
    {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255},
}};

}  // namespace

Result<double> parse_number(std::string_view text) {
  std::size_t i = 0;
  double v = 0;
  if (!read_number(text, i, v) || !trim(text.substr(i)).empty())
    return failf("bad number \"{}\"", text);
  return v;
}

Result<double> parse_length(std::string_view text, bool allow_percent, bool* percent) {
  std::string_view t = trim(text);
  // Cleared before any check, so the flag is defined even when the text turns out bad.
  if (percent) *percent = false;
  double factor = 1;
  if (t.ends_with("px")) {
    t.remove_suffix(2);
  } else if (allow_percent && t.ends_with('%')) {
    t.remove_suffix(1);
    factor = 0.01;
    if (percent) *percent = true;
  }
  std::size_t i = 0;
  double v = 0;
  // The number must reach the very end of what the suffix left: "5 px" fails on its inner blank,
  // and "50%" fails on the sign when percentages are not allowed.
  if (t.empty() || !read_number(t, i, v) || i != t.size()) return failf("bad length \"{}\"", text);
  return v * factor;
}

Result<std::vector<double>> parse_number_list(std::string_view text) {
  std::vector<double> out;
  const std::string_view t = trim(text);
  std::size_t i = 0;
  // Separators are optional where a sign or point already parts two numbers: "1-2" gives 1 and -2.
  // A comma after the last number is accepted, and a blank text gives an empty list.
  while (i < t.size()) {
    double v = 0;
    if (!read_number(t, i, v)) return failf("bad number list \"{}\"", text);
    out.push_back(v);
    skip_separator(t, i);
  }
  return out;
}

Result<Colour> parse_colour(std::string_view text) {
  const std::string_view t = trim(text);
  auto bad = [&] { return failf("bad colour \"{}\"", text); };
  if (t.starts_with('#')) {
    const std::string_view h = t.substr(1);
    if (h.size() != 3 && h.size() != 6) return bad();
    int v[6];
    for (std::size_t i = 0; i < h.size(); ++i)
      if ((v[i] = hex_digit_value(h[i])) < 0) return bad();
    Colour c;
    if (h.size() == 3) {
      // A short digit stands for itself twice, and d * 16 + d is d * 17: "f" gives 255, "8" gives
      // 136.
      c.r = static_cast<float>(v[0] * 17) / 255.0f;
      c.g = static_cast<float>(v[1] * 17) / 255.0f;
      c.b = static_cast<float>(v[2] * 17) / 255.0f;
    } else {
      c.r = static_cast<float>(v[0] * 16 + v[1]) / 255.0f;
      c.g = static_cast<float>(v[2] * 16 + v[3]) / 255.0f;
      c.b = static_cast<float>(v[4] * 16 + v[5]) / 255.0f;
    }
    return c;
  }
  const bool rgba = t.starts_with("rgba(");
  if (rgba || t.starts_with("rgb(")) {
    if (!t.ends_with(')')) return bad();
    // Cuts off the prefix and the closing bracket: "rgb(1,2,3)" has 10 characters, and the 5 from
    // offset 4 are "1,2,3". The two tests above ensure at least 5 characters, or 6 for rgba, so
    // the length cannot wrap below zero.
    const std::string_view inner = t.substr(rgba ? 5 : 4, t.size() - (rgba ? 6 : 5));
    // Channels are numbers 0..255 or percentages, comma-separated.
    std::vector<double> values;
    std::size_t i = 0;
    while (true) {
      double v = 0;
      if (!read_number(inner, i, v)) return bad();
      while (i < inner.size() && is_space(inner[i])) ++i;
      if (i < inner.size() && inner[i] == '%') {
        // The size before the push is the index of this channel. The first three percentages go to
        // the 0..255 scale (100% is 255), the fourth, alpha, to 0..1.
        if (values.size() < 3)
          v = v * 2.55;
        else
          v = v / 100;
        ++i;
      }
      values.push_back(v);
      while (i < inner.size() && is_space(inner[i])) ++i;
      if (i == inner.size()) break;
      if (inner[i] != ',') return bad();
      // Past a comma the loop must read another number, so a trailing comma is an error here,
      // unlike in parse_number_list.
      ++i;
    }
    // Checked before the indexing below, which relies on three or four values being there.
    if (values.size() != (rgba ? 4u : 3u)) return bad();
    Colour c;
    // Out-of-range channels are pulled to the nearest limit, not refused: 300 counts as 255.
    c.r = static_cast<float>(std::clamp(values[0], 0.0, 255.0) / 255.0);
    c.g = static_cast<float>(std::clamp(values[1], 0.0, 255.0) / 255.0);
    c.b = static_cast<float>(std::clamp(values[2], 0.0, 255.0) / 255.0);
    c.a = rgba ? static_cast<float>(std::clamp(values[3], 0.0, 1.0)) : 1.0f;
    return c;
  }
  if (ascii_iequals(t, "transparent")) return Colour{0, 0, 0, 0};
  for (const NamedColour& n : kNamedColours) {
    if (ascii_iequals(t, n.name)) return Colour{n.r / 255.0f, n.g / 255.0f, n.b / 255.0f, 1.0f};
  }
  return bad();
}

Result<std::string> parse_url(std::string_view text) {
  const std::string_view t = trim(text);
  if (!t.starts_with("url(") || !t.ends_with(')')) return failf("bad reference \"{}\"", text);
  std::string_view inner = trim(t.substr(4, t.size() - 5));
  if (inner.size() >= 2 && (inner.front() == '\'' || inner.front() == '"') &&
      inner.back() == inner.front())
    inner = inner.substr(1, inner.size() - 2);
  // Only a reference within the document passes, with at least one character after the "#".
  if (!inner.starts_with('#') || inner.size() < 2) return failf("bad reference \"{}\"", text);
  return std::string(inner.substr(1));
}

Result<Paint> parse_paint(std::string_view text) {
  const std::string_view t = trim(text);
  Paint p;
  // A fresh Paint has kind None, so it is already the answer.
  if (t == "none") return p;
  if (t.starts_with("url(")) {
    auto url = parse_url(t);
    if (!url) return fail(url.error());
    p.kind = Paint::Kind::Url;
    p.url = std::move(*url);
    return p;
  }
  auto c = parse_colour(t);
  if (!c) return fail(c.error());
  p.kind = Paint::Kind::Colour;
  p.colour = *c;
  return p;
}

Result<Affine> parse_transform(std::string_view text) {
  // Starts as the identity, which is also the result for a blank text.
  Affine m;
  const std::string_view t = trim(text);
  std::size_t i = 0;
  auto bad = [&] { return failf("bad transform \"{}\"", text); };
  while (i < t.size()) {
    std::size_t name_end = i;
    while (name_end < t.size() && ((t[name_end] >= 'a' && t[name_end] <= 'z') ||
                                   (t[name_end] >= 'A' && t[name_end] <= 'Z')))
      ++name_end;
    const std::string_view name = t.substr(i, name_end - i);
    i = name_end;
    while (i < t.size() && is_space(t[i])) ++i;
    if (i >= t.size() || t[i] != '(') return bad();
    const std::size_t close = t.find(')', i);
    if (close == std::string_view::npos) return bad();
    auto args = parse_number_list(t.substr(i + 1, close - i - 1));
    if (!args) return bad();
    const std::vector<double>& v = *args;
    if (name == "translate" && (v.size() == 1 || v.size() == 2)) {
      // Each new function is multiplied on the right, so the last one listed acts on a point
      // first: "translate(10) scale(2)" takes x = 1 to 2 and then to 12.
      m = m * Affine::translate(v[0], v.size() == 2 ? v[1] : 0);
    } else if (name == "scale" && (v.size() == 1 || v.size() == 2)) {
      m = m * Affine::scale(v[0], v.size() == 2 ? v[1] : v[0]);
    } else if (name == "rotate" && (v.size() == 1 || v.size() == 3)) {
      if (v.size() == 3) {
        // Rotation about (v[1], v[2]): the rightmost factor brings that centre to the origin, and
        // the leftmost takes it back after the turn.
        m = m * Affine::translate(v[1], v[2]) * Affine::rotate_degrees(v[0]) *
            Affine::translate(-v[1], -v[2]);
      } else {
        m = m * Affine::rotate_degrees(v[0]);
      }
    } else {
      return bad();
    }
    i = close + 1;
    skip_separator(t, i);
  }
  return m;
}

Result<Path> parse_path_data(std::string_view text) {
  Path path;
  std::size_t i = 0;
  char command = 0;
  Point cur, start;
  auto bad = [&](std::string_view why) {
    // i is captured by reference, so the offset is where reading stood when the error arose.
    return failf("bad path data \"{}\": {} at offset {}", text.substr(0, 60), why, i);
  };
  auto numbers = [&](double* out, int n) {
    for (int k = 0; k < n; ++k) {
      if (k > 0) skip_separator(text, i);
      if (!read_number(text, i, out[k])) return false;
    }
    return true;
  };
  while (true) {
    while (i < text.size() && is_space(text[i])) ++i;
    if (i >= text.size()) break;
    const char c = text[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      if (std::string_view("MmLlHhVvCcZz").find(c) == std::string_view::npos)
        return bad(fmt::format("unsupported command '{}'", c));
      // The bit 0x20 turns an ASCII capital into its small letter, so both forms of a command
      // compare alike.
      if (path.empty() && (c | 0x20) != 'm') return bad("no moveto first");
      command = c;
      ++i;
      if (c == 'Z' || c == 'z') {
        path.close();
        // Closing returns the pen to the subpath's start, from which a following relative command
        // measures. With command cleared, a number directly after Z is refused.
        cur = start;
        command = 0;
        continue;
      }
    } else if (command == 0) {
      return bad("no command");
    }
    // Small letters sort after capitals in ASCII. When no letter was read, command still holds the
    // previous one, so its segment type repeats.
    const bool rel = command >= 'a';
    double v[6];
    switch (command | 0x20) {
      case 'm':
        if (!numbers(v, 2)) return bad("expected two numbers");
        cur = rel ? Point{cur.x + v[0], cur.y + v[1]} : Point{v[0], v[1]};
        start = cur;
        path.move_to(cur);
        // "M0 0 10 0 10 10" thus gives one move and two lines.
        command = rel ? 'l' : 'L';  // further pairs are line segments
        break;
      case 'l':
        if (!numbers(v, 2)) return bad("expected two numbers");
        cur = rel ? Point{cur.x + v[0], cur.y + v[1]} : Point{v[0], v[1]};
        path.line_to(cur);
        break;
      case 'h':
        if (!numbers(v, 1)) return bad("expected a number");
        cur.x = rel ? cur.x + v[0] : v[0];
        path.line_to(cur);
        break;
      case 'v':
        if (!numbers(v, 1)) return bad("expected a number");
        cur.y = rel ? cur.y + v[0] : v[0];
        path.line_to(cur);
        break;
      case 'c': {
        if (!numbers(v, 6)) return bad("expected six numbers");
        // Both control points and the end are offset from the point before the segment, not from
        // one another, so cur must not change until the curve is added.
        const double ox = rel ? cur.x : 0, oy = rel ? cur.y : 0;
        const Point c1{ox + v[0], oy + v[1]}, c2{ox + v[2], oy + v[3]}, p{ox + v[4], oy + v[5]};
        path.cubic_to(c1, c2, p);
        cur = p;
        break;
      }
      default:
        return bad("no command");
    }
    // numbers() skips separators only between its own values, so the one before a repeated segment
    // is taken here.
    skip_separator(text, i);
  }
  return path;
}

}  // namespace vt
