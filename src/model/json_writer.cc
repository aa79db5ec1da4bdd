/*
 * Builds indented JSON text in one growing string, with a stack of open containers deciding the
 * separators. The comma or line break goes in front of a member or element, never behind it, so
 * the writer need not know which one is last. Value calls pass through before_value(), which acts
 * only in an array; in an object key() has already done that work. Each begin call needs its
 * matching end call, and key() needs an open object.
 */
#include "model/json_writer.h"

#include <charconv>

#include "base/utf8.h"

namespace vt {
namespace {

// Copies plain bytes in runs and breaks a run only at a quote, a backslash or a byte below 0x20.
// For the three bytes a"b the run "a" is appended at i = 1, then the escape, and the append after
// the loop adds "b".
void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t run = 0;  // start of the pending plain run
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass for a control
    // byte without this cast.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  if (is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, to_utf8_lossy(text));
  }
  out += '"';
}

void JsonPrettyWriter::indent() { out_.append(2 * levels_.size(), ' '); }

void JsonPrettyWriter::before_value() {
  if (levels_.empty() || !levels_.back().array) return;  // top level, or after key()
  Level& level = levels_.back();
  out_ += level.has_value ? ",\n" : "\n";
  level.has_value = true;
  indent();
}

void JsonPrettyWriter::key(std::string_view key) {
  Level& level = levels_.back();
  out_ += level.has_value ? ",\n" : "\n";
  level.has_value = true;
  indent();
  append_json_string(out_, key);
  out_ += ": ";
}

void JsonPrettyWriter::begin_object() {
  before_value();
  out_ += '{';
  // Pushed after before_value(), which has to look at the parent level to place the brace.
  levels_.push_back({false, false});
}

void JsonPrettyWriter::begin_array() {
  before_value();
  out_ += '[';
  levels_.push_back({true, false});
}

void JsonPrettyWriter::end_level(char close) {
  const bool had = levels_.back().has_value;
  // Popped before indent(), so the closing character lines up with the line that opened the
  // container: closing the outermost one indents by 0 blanks.
  levels_.pop_back();
  if (had) {
    out_ += '\n';
    indent();
  }
  out_ += close;
}

void JsonPrettyWriter::end_object() { end_level('}'); }
void JsonPrettyWriter::end_array() { end_level(']'); }

void JsonPrettyWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

void JsonPrettyWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonPrettyWriter::null() {
  before_value();
  out_ += "null";
}

void JsonPrettyWriter::u64(std::uint64_t value) {
  before_value();
  // 24 bytes hold the longest result, 20 digits, so to_chars cannot run out of room and res.ec is
  // not examined.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, res.ptr);
}

void JsonPrettyWriter::i64(std::int64_t value) {
  before_value();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, res.ptr);
}

// The text is appended unchecked and unquoted, so the caller must pass a complete JSON number.
void JsonPrettyWriter::number_text(std::string_view digits) {
  before_value();
  out_ += digits;
}

void json_write(JsonPrettyWriter& w, std::string_view value) { w.string(value); }

void write_json_member_i64(JsonPrettyWriter& w, std::string_view key, std::int64_t value) {
  w.key(key);
  w.i64(value);
}

void write_json_member_string(JsonPrettyWriter& w, std::string_view key, std::string_view value) {
  w.key(key);
  w.string(value);
}

void write_json_member_opt_string(JsonPrettyWriter& w, std::string_view key,
                                  const std::optional<std::string>& value) {
  // The key is written either way; an empty optional gives null as its value.
  w.key(key);
  json_write(w, value);
}

}  // namespace vt
