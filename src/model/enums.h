// The names of the fifteen enumerations, their lenient readers (an unrecognised value never
// fails a record: a plain member takes the fallback, an optional one becomes absent, the list
// of poster looks drops the entry), their writers, and the forgiving name parsers of the
// command line and the preview.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "model/enum_types.h"
#include "model/json_value.h"

namespace vt {

// Names in declared order, and the fallback of an unrecognised value.
template <class E>
struct EnumInfo;

#define VT_ENUM_INFO(E, FALLBACK, ...)                                                  \
  template <>                                                                           \
  struct EnumInfo<E> {                                                                  \
    static constexpr std::array names = std::to_array<std::string_view>({__VA_ARGS__}); \
    static constexpr E fallback = FALLBACK;                                             \
  };

VT_ENUM_INFO(Template, Template::A, "a", "b", "c", "d")
VT_ENUM_INFO(PosterLook, PosterLook::Stack, "ink", "stack", "frame", "box", "marker", "minimal",
             "minimal-sand", "minimal-white", "photo")
VT_ENUM_INFO(PosterLayout, PosterLayout::Calendar, "calendar", "full")
VT_ENUM_INFO(Shadow, Shadow::Auto, "off", "soft", "auto")
VT_ENUM_INFO(ContentMode, ContentMode::Full, "full", "quote", "calendar", "photo")
VT_ENUM_INFO(BackgroundSource, BackgroundSource::Photos, "photos", "folder", "generated")
VT_ENUM_INFO(NewPhoto, NewPhoto::EveryQuote, "every_quote", "hourly", "daily")
VT_ENUM_INFO(QuoteSource, QuoteSource::Both, "global", "mine", "both")
VT_ENUM_INFO(WeekStart, WeekStart::Sun, "sat", "sun", "mon")
VT_ENUM_INFO(Rotation, Rotation::H1, "off", "15m", "30m", "1h", "3h", "8h", "daily", "weekly")
VT_ENUM_INFO(EventKind, EventKind::Goal, "goal", "deadline", "event")
VT_ENUM_INFO(Recurrence, Recurrence::None, "none", "weekly", "biweekly", "monthly", "yearly")
VT_ENUM_INFO(Style, Style::List, "list", "glass", "line")
VT_ENUM_INFO(Monitors, Monitors::Primary, "primary", "all")
VT_ENUM_INFO(Period, Period::Week, "year", "month", "week")

#undef VT_ENUM_INFO

template <class E>
concept JsonEnum = requires {
  EnumInfo<E>::names;
};

// The value's JSON name.
template <JsonEnum E>
constexpr std::string_view enum_name(E value) {
  return EnumInfo<E>::names[static_cast<std::size_t>(value)];
}

// The value whose name is exactly `name` (for Template, "poster" too, as "d").
template <JsonEnum E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (std::size_t i = 0; i < EnumInfo<E>::names.size(); ++i) {
    if (EnumInfo<E>::names[i] == name) return static_cast<E>(i);
  }
  if constexpr (std::is_same_v<E, Template>) {
    if (name == "poster") return Template::D;
  }
  return std::nullopt;
}

// Recognition of a JSON value: an exact name, or an object of one member whose key is such a
// name and whose value is null. Anything else is none.
template <JsonEnum E>
std::optional<E> enum_from_json(const Json& v) {
  if (v.is_string()) return enum_from_name<E>(v.get_ref<const std::string&>());
  if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
    return enum_from_name<E>(v.begin().key());
  }
  return std::nullopt;
}

template <JsonEnum E>
E read_enum_lenient(const Json& v) {
  return enum_from_json<E>(v).value_or(EnumInfo<E>::fallback);
}

// The lenient member readers; none of them fails.
Template read_template_lenient(const Json& v);
PosterLook read_poster_look_lenient(const Json& v);
PosterLayout read_poster_layout_lenient(const Json& v);
Shadow read_shadow_lenient(const Json& v);
ContentMode read_content_mode_lenient(const Json& v);
BackgroundSource read_background_source_lenient(const Json& v);
NewPhoto read_new_photo_lenient(const Json& v);
QuoteSource read_quote_source_lenient(const Json& v);
WeekStart read_week_start_lenient(const Json& v);
Rotation read_rotation_lenient(const Json& v);
EventKind read_event_kind_lenient(const Json& v);
Recurrence read_recurrence_lenient(const Json& v);
Style read_style_lenient(const Json& v);
Monitors read_monitors_lenient(const Json& v);
Period read_period_lenient(const Json& v);

// Optional members: null and anything unrecognised are absent.
std::optional<Template> read_opt_template_lenient(const Json& v);
std::optional<PosterLook> read_opt_poster_look_lenient(const Json& v);

// The recognised elements of an array, in order, duplicates kept; a non-array gives none.
std::vector<PosterLook> poster_looks_from_json_lenient(const Json& v);

// Typed names: ASCII capitals lowered; also "glass", "centre"/"center", "term"/"terminal",
// "poster". None when not recognised.
std::optional<Template> parse_template_name(std::string_view text);
// Typed look names: White_Space trimmed at both ends, ASCII capitals lowered, exact names only.
std::optional<PosterLook> parse_poster_look_name(std::string_view text);

// --- Member codecs. From text, the member's value is first read whole as a value (within the
// nesting budget; malformed text fails as usual) and then judged as above.
template <JsonEnum E>
JsonStatus json_read(const Json& v, E& out) {
  out = read_enum_lenient<E>(v);
  return {};
}
template <JsonEnum E>
JsonStatus json_read(JsonTextReader& r, E& out) {
  auto v = r.read_value();
  if (!v) return std::unexpected(std::move(v.error()));
  out = read_enum_lenient<E>(*v);
  return {};
}
JsonStatus json_read(const Json& v, std::optional<Template>& out);
JsonStatus json_read(JsonTextReader& r, std::optional<Template>& out);
JsonStatus json_read(const Json& v, std::optional<PosterLook>& out);
JsonStatus json_read(JsonTextReader& r, std::optional<PosterLook>& out);
JsonStatus json_read(const Json& v, std::vector<PosterLook>& out);
JsonStatus json_read(JsonTextReader& r, std::vector<PosterLook>& out);

template <JsonEnum E>
void json_write(JsonPrettyWriter& w, E value) {
  w.string(enum_name(value));
}
template <JsonEnum E>
Json json_to_value(E value) {
  return Json(std::string(enum_name(value)));
}

}  // namespace vt
