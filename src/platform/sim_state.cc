/*
 * Converts the simulated desktop's state between JSON text and SimState. parse_sim_state parses
 * the text and hands the root to read_state, which starts from default_sim_state and lets each
 * member present replace its default through the reader for that part. The first wrong member ends
 * the read with an error naming its path, and no partial state is returned. sim_state_text goes
 * the other way and must write forms that the readers accept, so a change to one side needs the
 * matching change to the other.
 */
#include "platform/sim_state.h"

#include <limits>

#include "base/ascii.h"
#include "base/utf16.h"
#include "platform/sim_json.h"

namespace vt {

namespace {

// The device interface class of monitors, which ends a monitor's device path on Windows.
constexpr std::string_view kMonitorInterface = "{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";

// A member that is not what it should be; `where` is its path, as "monitors[0].rect.left".
std::unexpected<Error> bad(const std::string& where, std::string_view what) {
  return failf("{} {}", where, what);
}

// Refuses members outside the known list, so a misspelt name is reported instead of silently
// leaving a default in place. With an empty path the key stands alone in the message, as for the
// root; otherwise it reads like "monitors[0].colour is not a known member".
Status only_members(const Json& object, const std::string& where,
                    std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : object.items()) {
    bool found = false;
    for (auto k : known) found = found || key == k;
    if (!found) return bad(where.empty() ? key : where + "." + key, "is not a known member");
  }
  return {};
}

// The library stores a parsed number without a minus sign as unsigned. That case is tested as
// unsigned first, because 18446744073709551615 read as a signed 64-bit value would turn into -1
// and pass the range test. A number with a fraction is refused, even 5.0.
Result<std::int32_t> read_int32(const Json& v, const std::string& where) {
  if (!v.is_number_integer()) return bad(where, "must be a whole number");
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      return bad(where, "is out of range");
    return static_cast<std::int32_t>(u);
  }
  const auto i = v.get<std::int64_t>();
  if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
    return bad(where, "is out of range");
  return static_cast<std::int32_t>(i);
}

// Takes both the unsigned form and a signed value that is not negative, then checks the upper
// limit in 64 bits before narrowing.
Result<std::uint32_t> read_uint32(const Json& v, const std::string& where) {
  if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0))
    return bad(where, "must be a whole number, not negative");
  const auto u = v.get<std::uint64_t>();
  if (u > std::numeric_limits<std::uint32_t>::max()) return bad(where, "is out of range");
  return static_cast<std::uint32_t>(u);
}

Result<bool> read_bool(const Json& v, const std::string& where) {
  if (!v.is_boolean()) return bad(where, "must be true or false");
  return v.get<bool>();
}

Result<std::string> read_string(const Json& v, const std::string& where) {
  if (!v.is_string()) return bad(where, "must be a text");
  return v.get<std::string>();
}

// A null is a success holding no text, which is different from a failed read and from an empty
// text.
Result<std::optional<std::string>> read_optional_string(const Json& v, const std::string& where) {
  if (v.is_null()) return std::optional<std::string>();
  auto s = read_string(v, where);
  if (!s) return std::unexpected(s.error());
  return std::optional<std::string>(std::move(*s));
}

// All four sides are required. Negative values are accepted, as a monitor left of or above the
// primary one needs them. The sides are not compared with each other.
Result<Rect> read_rect(const Json& v, const std::string& where) {
  if (!v.is_object()) return bad(where, "must be an object with left, top, right and bottom");
  if (auto s = only_members(v, where, {"left", "top", "right", "bottom"}); !s)
    return std::unexpected(s.error());
  Rect r;
  // Both arrays must keep the same order, since the index pairs each name with the field it fills.
  std::int32_t* parts[] = {&r.left, &r.top, &r.right, &r.bottom};
  const char* names[] = {"left", "top", "right", "bottom"};
  for (int i = 0; i < 4; ++i) {
    const std::string at = where + "." + names[i];
    if (!v.contains(names[i])) return bad(at, "is missing");
    auto n = read_int32(v.at(names[i]), at);
    if (!n) return std::unexpected(n.error());
    *parts[i] = *n;
  }
  return r;
}

// Members that are absent keep the defaults of SimMonitor; only "rect" is required.
Result<SimMonitor> read_monitor(const Json& v, const std::string& where) {
  if (!v.is_object()) return bad(where, "must be an object");
  if (auto s = only_members(v, where,
                            {"device_path", "device_name", "rect", "work", "primary", "wallpaper"});
      !s)
    return std::unexpected(s.error());
  SimMonitor m;
  if (!v.contains("rect")) return bad(where + ".rect", "is missing");
  auto rect = read_rect(v.at("rect"), where + ".rect");
  if (!rect) return std::unexpected(rect.error());
  // The work area starts as the whole monitor and is replaced only if "work" is given. Reading
  // "rect" before the loop makes this independent of the order in the file; were it read inside, a
  // "rect" after "work" would overwrite the work area.
  m.rect = m.work = *rect;
  for (const auto& [key, value] : v.items()) {
    const std::string at = where + "." + key;
    if (key == "device_path" || key == "wallpaper") {
      auto t = read_optional_string(value, at);
      if (!t) return std::unexpected(t.error());
      (key == "wallpaper" ? m.wallpaper : m.device_path) = std::move(*t);
    } else if (key == "device_name") {
      auto t = read_string(value, at);
      if (!t) return std::unexpected(t.error());
      m.device_name = std::move(*t);
    } else if (key == "work") {
      auto r = read_rect(value, at);
      if (!r) return std::unexpected(r.error());
      m.work = *r;
    } else if (key == "primary") {
      auto b = read_bool(value, at);
      if (!b) return std::unexpected(b.error());
      m.primary = *b;
    }
  }
  return m;
}

Result<RegValue> read_reg_value(const Json& v, const std::string& where) {
  if (!v.is_object() || !v.contains("type"))
    return bad(where, "must be an object with a type (\"string\", \"dword\" or \"other\")");
  if (auto s = only_members(v, where, {"type", "data"}); !s) return std::unexpected(s.error());
  const Json& type = v.at("type");
  // Missing data is treated as null. "string" and "dword" then fail on their data with its path in
  // the message, while "other" accepts it.
  const Json data = v.contains("data") ? v.at("data") : Json();
  if (type == "string") {
    auto t = read_string(data, where + ".data");
    if (!t) return std::unexpected(t.error());
    return RegValue(to_utf16(*t));
  }
  if (type == "dword") {
    auto n = read_uint32(data, where + ".data");
    if (!n) return std::unexpected(n.error());
    return RegValue(*n);
  }
  if (type == "other") {
    if (data.is_null()) return RegValue(RegOtherValue{});
    auto t = read_string(data, where + ".data");
    if (!t) return std::unexpected(t.error());
    return RegValue(RegOtherValue{std::move(*t)});
  }
  return bad(where + ".type", "must be \"string\", \"dword\" or \"other\"");
}

// Key paths and value names are kept as written and in the file's order. An error names both
// levels, such as registry["A"]["B"].data for value B of key A.
Result<std::vector<SimRegKey>> read_registry(const Json& v) {
  if (!v.is_object()) return bad("registry", "must be an object from key path to values");
  std::vector<SimRegKey> keys;
  for (const auto& [path, values] : v.items()) {
    const std::string where = "registry[\"" + path + "\"]";
    if (!values.is_object()) return bad(where, "must be an object from value name to value");
    SimRegKey key{path, {}};
    for (const auto& [name, value] : values.items()) {
      auto r = read_reg_value(value, where + "[\"" + name + "\"]");
      if (!r) return std::unexpected(r.error());
      key.values.emplace_back(name, std::move(*r));
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

// Codes are texts because JSON has no hexadecimal numbers. The length limit of 3 to 10 allows one
// to eight digits after "0x", so the result fits 32 bits and the shifts lose nothing. For "0x25"
// the loop makes 2, then 2 << 4 | 5, which is 37.
Result<std::uint32_t> read_code(const Json& v, const std::string& where) {
  constexpr std::string_view kWhat = "must be a code as \"0x\" and up to eight hex digits";
  if (!v.is_string()) return bad(where, kWhat);
  const auto text = v.get<std::string>();
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || ascii_lower(text[1]) != 'x')
    return bad(where, kWhat);
  std::uint32_t code = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const int d = hex_digit_value(text[i]);
    if (d < 0) return bad(where, kWhat);
    code = code << 4 | static_cast<std::uint32_t>(d);
  }
  return code;
}

// Reads three shapes: a list of key and value names for RegSetKeyValueW, and for the other calls
// either one code for the whole call or an object with a code for each target. Error results go
// straight back to read_state, which drops the partly filled state.
Status read_failures(const Json& v, SimState& state) {
  if (!v.is_object()) return bad("failures", "must be an object from call name to code");
  for (const auto& [call, spec] : v.items()) {
    const std::string where = "failures." + call;
    if (call == "RegSetKeyValueW") {
      if (!spec.is_array()) return bad(where, "must be a list of {\"key\", \"value\"} objects");
      for (std::size_t i = 0; i < spec.size(); ++i) {
        const std::string at = fmt::format("{}[{}]", where, i);
        const Json& f = spec[i];
        if (!f.is_object() || !f.contains("key")) return bad(at, "must be an object with a key");
        if (auto s = only_members(f, at, {"key", "value"}); !s) return s;
        auto key = read_string(f.at("key"), at + ".key");
        if (!key) return std::unexpected(key.error());
        // Without a "value" member the failure keeps no value name at all, which is not the same
        // as an empty name.
        SimRegWriteFailure failure{std::move(*key), std::nullopt};
        if (f.contains("value")) {
          auto value = read_string(f.at("value"), at + ".value");
          if (!value) return std::unexpected(value.error());
          failure.value = std::move(*value);
        }
        state.registry_write_failures.push_back(std::move(failure));
      }
      continue;
    }
    // A call name outside sim_failure_calls is an error, so a misspelt one cannot sit in the file
    // without effect.
    bool known = false;
    for (auto name : sim_failure_calls()) known = known || call == name;
    if (!known) return bad(where, "is not a call that can fail");
    SimFailure failure;
    if (spec.is_object()) {
      for (const auto& [target, code] : spec.items()) {
        auto c = read_code(code, where + "[\"" + target + "\"]");
        if (!c) return std::unexpected(c.error());
        failure.per_target[target] = *c;
      }
    } else {
      auto c = read_code(spec, where);
      if (!c) return std::unexpected(c.error());
      failure.all = *c;
    }
    state.failures[call] = std::move(failure);
  }
  return {};
}

// Writes straight into the state, so an absent "active" or "timeout" keeps the default already
// there.
Status read_screen_saver(const Json& v, SimState& state) {
  if (!v.is_object()) return bad("screen_saver", "must be an object with active and timeout");
  if (auto s = only_members(v, "screen_saver", {"active", "timeout"}); !s) return s;
  if (v.contains("active")) {
    auto b = read_bool(v.at("active"), "screen_saver.active");
    if (!b) return std::unexpected(b.error());
    state.screen_saver_active = *b;
  }
  if (v.contains("timeout")) {
    auto n = read_uint32(v.at("timeout"), "screen_saver.timeout");
    if (!n) return std::unexpected(n.error());
    state.screen_saver_timeout = *n;
  }
  return {};
}

Result<SimState> read_state(const Json& root) {
  if (!root.is_object()) return fail("the whole file must be one object");
  if (auto s = only_members(
          root, "",
          {"monitors", "position", "screen_saver", "transcode", "registry", "failures", "saver"});
      !s)
    return std::unexpected(s.error());
  SimState state = default_sim_state();
  if (root.contains("monitors")) {
    const Json& list = root.at("monitors");
    if (!list.is_array()) return bad("monitors", "must be a list");
    // A given list replaces the default monitor instead of adding to it, so an empty list means a
    // desktop with no monitors.
    state.monitors.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto m = read_monitor(list[i], fmt::format("monitors[{}]", i));
      if (!m) return std::unexpected(m.error());
      state.monitors.push_back(std::move(*m));
    }
  }
  if (root.contains("position")) {
    auto n = read_int32(root.at("position"), "position");
    if (!n) return std::unexpected(n.error());
    state.position = *n;
  }
  if (root.contains("screen_saver")) {
    if (auto s = read_screen_saver(root.at("screen_saver"), state); !s)
      return std::unexpected(s.error());
  }
  if (root.contains("transcode")) {
    auto b = read_bool(root.at("transcode"), "transcode");
    if (!b) return std::unexpected(b.error());
    state.transcode = *b;
  }
  if (root.contains("registry")) {
    auto keys = read_registry(root.at("registry"));
    if (!keys) return std::unexpected(keys.error());
    state.registry = std::move(*keys);
  }
  if (root.contains("failures")) {
    if (auto s = read_failures(root.at("failures"), state); !s) return std::unexpected(s.error());
  }
  // The script is kept as JSON text and not checked here; parse_sim_saver_script does that later.
  // A mistake in the script therefore does not make the rest of the desktop unreadable.
  if (root.contains("saver")) state.saver = root.at("saver").dump();
  return state;
}

// No text becomes null, which read_optional_string turns back into no text.
Json optional_text(const std::optional<std::string>& s) { return s ? Json(*s) : Json(); }

}  // namespace

// The ordered JSON type keeps the sides in this order in the output.
Json rect_json(const Rect& r) {
  return Json{{"left", r.left}, {"top", r.top}, {"right", r.right}, {"bottom", r.bottom}};
}

// The type names here must be those read_reg_value accepts, because a written state is read again
// with it. Text is converted from UTF-16 here and back to UTF-16 there.
Json reg_value_json(const RegValue& value) {
  if (const auto* s = std::get_if<std::u16string>(&value))
    return Json{{"type", "string"}, {"data", from_utf16(*s)}};
  if (const auto* d = std::get_if<std::uint32_t>(&value))
    return Json{{"type", "dword"}, {"data", *d}};
  return Json{{"type", "other"}, {"data", std::get<RegOtherValue>(value).data}};
}

// The state for anything the file leaves out: one primary monitor of 1920 by 1080 whose work area
// ends at 1040, leaving a strip of 40 pixels at the bottom as a taskbar would.
SimState default_sim_state() {
  SimState state;
  SimMonitor m;
  // The interface class goes in as an argument because its braces, written in the format text
  // itself, would be taken for a replacement field.
  m.device_path = fmt::format("\\\\?\\DISPLAY#VTS0001#1&0&UID0#{}", kMonitorInterface);
  m.device_name = "\\\\.\\DISPLAY1";
  m.rect = Rect{0, 0, 1920, 1080};
  m.work = Rect{0, 0, 1920, 1040};
  m.primary = true;
  state.monitors.push_back(std::move(m));
  return state;
}

// The list is built once and returned by reference; its views point to string literals, so they
// stay valid. RegSetKeyValueW is not in it because read_failures handles that call before looking
// here.
const std::vector<std::string_view>& sim_failure_calls() {
  static const std::vector<std::string_view> calls = {"CoCreateInstance",
                                                      "GetMonitorDevicePathCount",
                                                      "GetMonitorDevicePathAt",
                                                      "GetMonitorRECT",
                                                      "GetWallpaper",
                                                      "SetWallpaper",
                                                      "GetPosition",
                                                      "SetPosition",
                                                      "MonitorFromRect",
                                                      "GetMonitorInfoW",
                                                      "SPI_GETSCREENSAVEACTIVE",
                                                      "SPI_SETSCREENSAVEACTIVE",
                                                      "SPI_GETSCREENSAVETIMEOUT",
                                                      "SPI_SETSCREENSAVETIMEOUT"};
  return calls;
}

Result<SimState> parse_sim_state(std::string_view text) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The library's own words, without its "[json.exception...]" tag.
    std::string what = e.what();
    // Cuts up to and including the first "] ", so "[tag] parse error" becomes "parse error". A
    // message without that form is left whole.
    if (auto end = what.find("] "); what.starts_with("[") && end != std::string::npos)
      what.erase(0, end + 2);
    return failf("not valid JSON: {}", what);
  }
  return read_state(root);
}

// Writes members that still have their default value too, so the file shows whoever edits it what
// can be changed. Only "saver" is left out when there is none.
std::string sim_state_text(const SimState& state) {
  Json root = Json::object();
  Json monitors = Json::array();
  for (const auto& m : state.monitors) {
    monitors.push_back(Json{{"device_path", optional_text(m.device_path)},
                            {"device_name", m.device_name},
                            {"rect", rect_json(m.rect)},
                            {"work", rect_json(m.work)},
                            {"primary", m.primary},
                            {"wallpaper", optional_text(m.wallpaper)}});
  }
  root["monitors"] = std::move(monitors);
  root["position"] = state.position;
  root["screen_saver"] =
      Json{{"active", state.screen_saver_active}, {"timeout", state.screen_saver_timeout}};
  root["transcode"] = state.transcode;
  Json registry = Json::object();
  for (const auto& key : state.registry) {
    Json values = Json::object();
    for (const auto& [name, value] : key.values) values[name] = reg_value_json(value);
    registry[key.path] = std::move(values);
  }
  root["registry"] = std::move(registry);
  Json failures = Json::object();
  for (const auto& [call, f] : state.failures) {
    // A code for the whole call takes precedence and the codes per target are then not written.
    // read_failures fills only one of the two, so a state that was read loses nothing here. What
    // hresult_text writes must be readable by read_code.
    if (f.all) {
      failures[call] = hresult_text(*f.all);
    } else {
      Json per = Json::object();
      for (const auto& [target, code] : f.per_target) per[target] = hresult_text(code);
      failures[call] = std::move(per);
    }
  }
  // These failures have a list of their own in the state but share the "failures" object in the
  // file, where read_failures looks for them under this name.
  if (!state.registry_write_failures.empty()) {
    Json list = Json::array();
    for (const auto& f : state.registry_write_failures) {
      Json item{{"key", f.key}};
      if (f.value) item["value"] = *f.value;
      list.push_back(std::move(item));
    }
    failures["RegSetKeyValueW"] = std::move(list);
  }
  root["failures"] = std::move(failures);
  // The text must be valid JSON or this parse throws. Text set by read_state is, since it came
  // from dump.
  if (state.saver) root["saver"] = Json::parse(*state.saver);
  // Indents by two spaces and leaves non-ASCII characters as they are. Bytes that are not valid
  // UTF-8 are replaced, where the library's default is to throw, so one bad text does not stop the
  // state from being written.
  return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace vt
