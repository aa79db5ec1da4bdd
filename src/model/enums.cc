/*
 * Turns JSON values and typed names into enumerations. The plain lenient readers yield a member
 * whatever the value is, while the optional ones come back empty when it names none. The json_read
 * overloads at the end plug the optional and list forms into record reading; they accept
 * unsuitable values, so the only error they pass on is a failure to read a value from text.
 */
#include "model/enums.h"

#include <string>

#include "base/ascii.h"
#include "base/unicode.h"

namespace vt {
namespace {

// A member read from text: its value whole first, then judged as a value is.
template <class T>
JsonStatus read_whole_then_judge(JsonTextReader& r, T& out) {
  // Taking the whole value first moves the reader past it even if it turns out unsuitable, so one
  // odd member does not stop the rest of the record from being read.
  auto v = r.read_value();
  if (!v) return std::unexpected(std::move(v.error()));
  // The parsed value selects the overload for Json, not the one for text, so both sources follow
  // the same rules.
  return json_read(*v, out);
}

}  // namespace

Template read_template_lenient(const Json& v) { return read_enum_lenient<Template>(v); }
PosterLook read_poster_look_lenient(const Json& v) { return read_enum_lenient<PosterLook>(v); }
PosterLayout read_poster_layout_lenient(const Json& v) {
  return read_enum_lenient<PosterLayout>(v);
}
Shadow read_shadow_lenient(const Json& v) { return read_enum_lenient<Shadow>(v); }
ContentMode read_content_mode_lenient(const Json& v) { return read_enum_lenient<ContentMode>(v); }
BackgroundSource read_background_source_lenient(const Json& v) {
  return read_enum_lenient<BackgroundSource>(v);
}
NewPhoto read_new_photo_lenient(const Json& v) { return read_enum_lenient<NewPhoto>(v); }
QuoteSource read_quote_source_lenient(const Json& v) { return read_enum_lenient<QuoteSource>(v); }
WeekStart read_week_start_lenient(const Json& v) { return read_enum_lenient<WeekStart>(v); }
Rotation read_rotation_lenient(const Json& v) { return read_enum_lenient<Rotation>(v); }
EventKind read_event_kind_lenient(const Json& v) { return read_enum_lenient<EventKind>(v); }
Recurrence read_recurrence_lenient(const Json& v) { return read_enum_lenient<Recurrence>(v); }
Style read_style_lenient(const Json& v) { return read_enum_lenient<Style>(v); }
Monitors read_monitors_lenient(const Json& v) { return read_enum_lenient<Monitors>(v); }
Period read_period_lenient(const Json& v) { return read_enum_lenient<Period>(v); }
// Empty lets a caller tell an unknown name from a chosen one, which the plain reader's result
// cannot show.
std::optional<Template> read_opt_template_lenient(const Json& v) {
  return enum_from_json<Template>(v);
}
std::optional<PosterLook> read_opt_poster_look_lenient(const Json& v) {
  return enum_from_json<PosterLook>(v);
}
// Anything but an array gives an empty list. Elements that name no look are skipped, while the
// others keep their order and duplicates: two known looks around an unknown one give a list of
// two.
std::vector<PosterLook> poster_looks_from_json_lenient(const Json& v) {
  std::vector<PosterLook> out;
  if (!v.is_array()) return out;
  for (const auto& e : v) {
    if (auto look = enum_from_json<PosterLook>(e)) out.push_back(*look);
  }
  return out;
}

// Accepts a letter or a word in any ASCII case: "Center" becomes "center" and gives B. Surrounding
// blanks are not trimmed, so " a" gives nothing.
std::optional<Template> parse_template_name(std::string_view text) {
  const std::string name = ascii_lower(text);
  if (name == "a" || name == "glass") return Template::A;
  if (name == "b" || name == "centre" || name == "center") return Template::B;
  if (name == "c" || name == "term" || name == "terminal") return Template::C;
  if (name == "d" || name == "poster") return Template::D;
  return std::nullopt;
}

// Unlike the template names, this trims first, so " FRAME " is looked up as "frame".
std::optional<PosterLook> parse_poster_look_name(std::string_view text) {
  return enum_from_name<PosterLook>(ascii_lower(trim_white_space(text)));
}

// Succeeds even for an unsuitable value, which clears whatever the member held before.
JsonStatus json_read(const Json& v, std::optional<Template>& out) {
  out = read_opt_template_lenient(v);
  return {};
}
JsonStatus json_read(JsonTextReader& r, std::optional<Template>& out) {
  return read_whole_then_judge(r, out);
}
JsonStatus json_read(const Json& v, std::optional<PosterLook>& out) {
  out = read_opt_poster_look_lenient(v);
  return {};
}
JsonStatus json_read(JsonTextReader& r, std::optional<PosterLook>& out) {
  return read_whole_then_judge(r, out);
}
// Replaces the list instead of adding to it, so defaults already in the member do not survive an
// empty or unsuitable value.
JsonStatus json_read(const Json& v, std::vector<PosterLook>& out) {
  out = poster_looks_from_json_lenient(v);
  return {};
}
JsonStatus json_read(JsonTextReader& r, std::vector<PosterLook>& out) {
  return read_whole_then_judge(r, out);
}
}  // namespace vt
