/*
 * Reads JSON text in one forward pass, either piece by piece for typed callers or whole into a
 * Json value. The methods share a position, a count of nesting levels still allowed, and a flag
 * saying that a container has just been opened. peek skips white space and shows the next byte,
 * the scan methods consume a token from its first byte, and the begin, next and end methods walk
 * containers. A failed read does not restore the position. Line and column are worked out only
 * when an error is made, by rescanning the text up to the position.
 */
#include "model/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vt {
namespace {

// The four white space characters of JSON only; std::isspace would also let vertical tab and form
// feed through.
bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of the plain run from i: up to the next quote, backslash, control or non-ASCII byte.
std::size_t plain_run_end(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
    ++i;
  }
  return i;
}

// Rust-style debug quoting of a string for messages.
void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string json_debug_quoted(std::string_view s) {
  std::string out;
  append_quoted(out, s);
  return out;
}

std::string JsonError::display() const {
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

std::string json_invalid_type_text(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}
std::string json_invalid_value_text(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}
std::string json_describe_integer(std::int64_t v) { return fmt::format("integer `{}`", v); }
std::string json_describe_unsigned(std::uint64_t v) { return fmt::format("integer `{}`", v); }

// The shortest digits that read back to the same value, laid out without an exponent and
// with at least one digit after the point: 3.0, 0.001, 100000000000000000000.0.
std::string json_describe_float(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out = "floating point `";
  // Infinity and NaN have no exponent part to split off, so their text is used before the digit
  // work below.
  if (!std::isfinite(v)) {
    out += sci;
    out += '`';
    return out;
  }
  if (!sci.empty() && sci[0] == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  // From here the scientific form is taken apart: 1.25e+02 gives the digits "125" and the exponent
  // 2.
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exp = 0;
  // from_chars accepts a minus sign but not a plus, so the plus that to_chars writes has to be
  // stepped over.
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exp);
  if (exp >= 0) {
    const auto int_len = static_cast<std::size_t>(exp) + 1;
    // An exponent of 2 means three digits before the point. "125" fills them exactly and gives
    // 125.0, "1" is padded to 100.0, and "1255" takes the other branch and gives 125.5.
    if (digits.size() <= int_len) {
      out += digits;
      out.append(int_len - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, int_len);
      out += '.';
      out += digits.substr(int_len);
    }
  } else {
    out += "0.";
    // For 0.001, written 1e-03, the exponent -3 gives two zeros after the point and then the digit
    // 1.
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  }
  out += '`';
  return out;
}

std::string json_describe_string(std::string_view s) {
  std::string out = "string ";
  append_quoted(out, s);
  return out;
}

// The column is the number of bytes from the start of the line to the position, which is the
// 1-based column of the last byte consumed. That is why many failing branches step over the
// offending byte first. Columns count bytes, not characters, and a position just after a newline
// gives column 0 of the new line.
JsonError JsonTextReader::error_here(std::string message) const {
  const std::size_t at = std::min(pos_, text_.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return JsonError{std::move(message), line, at - line_start};
}

JsonError JsonTextReader::error_at_next(std::string message) const {
  // Places the error on the byte about to be read without consuming it: the step is made on a
  // copy. In {"a" 1} the missing colon is noticed at the 1, the sixth byte, and reported as column
  // 6. At the end of the text there is nothing to step over.
  JsonTextReader probe = *this;
  if (probe.pos_ < text_.size()) ++probe.pos_;
  return probe.error_here(std::move(message));
}

std::optional<char> JsonTextReader::peek() {
  while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
  // The position now rests on the byte shown, still unread. The scan methods depend on this, as
  // they start at the current position without skipping white space themselves.
  return next_byte();
}

JsonStatus JsonTextReader::expect_end() {
  if (peek()) return std::unexpected(error_at_next("trailing characters"));
  return {};
}

JsonStatus JsonTextReader::take_level() {
  // depth_ holds the levels still free, not the levels in use; closing a container gives its level
  // back. The check comes before the bracket is consumed, so the error points at the bracket.
  if (depth_ <= 0) return std::unexpected(error_at_next("recursion limit exceeded"));
  --depth_;
  return {};
}

// A string from its opening quote. Appends the decoded text to *out when out is given.
JsonStatus JsonTextReader::scan_string(std::string& out) {
  ++pos_;  // the opening quote
  for (;;) {
    const std::size_t run = plain_run_end(text_, pos_);
    // Ordinary characters are copied a run at a time; only the byte that ended the run needs a
    // decision below.
    out.append(text_.data() + pos_, run - pos_);
    pos_ = run;
    if (pos_ >= text_.size()) return std::unexpected(error_here("EOF while parsing a string"));
    // The unsigned cast matters where char is signed: a byte such as 0xC3 would be negative and be
    // taken for a control character.
    const auto b = static_cast<unsigned char>(text_[pos_]);
    if (b == '"') {
      ++pos_;
      return {};
    }
    if (b < 0x20) {
      ++pos_;
      return std::unexpected(
          error_here("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    if (b >= 0x80) {
      std::size_t bad = 0;
      const std::size_t len = check_utf8_sequence(text_, pos_, bad);
      // A length of 0 with bad still 0 is handled as text that stops in the middle of a character,
      // hence the end-of-text error. A length of 0 with bad set is a malformed sequence.
      if (len == 0 && bad == 0) {
        pos_ = text_.size();
        return std::unexpected(error_here("EOF while parsing a string"));
      }
      if (len == 0) {
        ++pos_;
        return std::unexpected(error_here("invalid unicode code point"));
      }
      out.append(text_.data() + pos_, len);
      pos_ += len;
      continue;
    }
    // An escape.
    ++pos_;
    if (pos_ >= text_.size()) return std::unexpected(error_here("EOF while parsing a string"));
    // Steps past the escape letter before judging it, so an unknown escape is reported at the
    // letter itself.
    const char e = text_[pos_++];
    switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        auto hex4 = [&]() -> JsonResult<std::uint32_t> {
          // The position never exceeds the text size here, so the subtraction cannot wrap. Fewer
          // than four bytes left counts as the end of the text even when a closing quote is among
          // them.
          if (text_.size() - pos_ < 4) {
            pos_ = text_.size();
            return std::unexpected(error_here("EOF while parsing a string"));
          }
          std::uint32_t n = 0;
          for (int k = 0; k < 4; ++k) {
            const int h = hex_digit_value(text_[pos_++]);
            if (h < 0) return std::unexpected(error_here("invalid escape"));
            n = n * 16 + static_cast<std::uint32_t>(h);
          }
          return n;
        };
        auto n = hex4();
        if (!n) return std::unexpected(std::move(n.error()));
        std::uint32_t cp = *n;
        // A low surrogate is valid only as the second half of a pair, so one that comes first is
        // refused.
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return std::unexpected(error_here("lone leading surrogate in hex escape"));
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          for (char want : {'\\', 'u'}) {
            if (pos_ >= text_.size()) {
              return std::unexpected(error_here("EOF while parsing a string"));
            }
            if (text_[pos_] != want) {
              ++pos_;
              return std::unexpected(error_here("unexpected end of hex escape"));
            }
            ++pos_;
          }
          auto n2 = hex4();
          if (!n2) return std::unexpected(std::move(n2.error()));
          if (*n2 < 0xDC00 || *n2 > 0xDFFF) {
            return std::unexpected(error_here("lone leading surrogate in hex escape"));
          }
          cp = 0x10000 + ((cp - 0xD800) << 10) + (*n2 - 0xDC00);
        }
        append_utf8(out, static_cast<char32_t>(cp));
        break;
      }
      default:
        return std::unexpected(error_here("invalid escape"));
    }
  }
}

JsonStatus JsonTextReader::skip_string() {
  // Skipping still decodes the string, so bad escapes and bad UTF-8 fail here as in a normal read.
  // next_key uses the decoded text left in the scratch, and the next skipped string overwrites it.
  key_scratch_.clear();
  return scan_string(key_scratch_);
}

// A number from its first byte. Integers without a fraction or exponent that fit 64 bits are
// integers; anything else is a double, and one beyond the double range is an error.
JsonStatus JsonTextReader::scan_number(Number& out) {
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= text_.size() || !is_digit(text_[pos_])) {
    if (pos_ < text_.size()) ++pos_;
    return std::unexpected(error_here("invalid number"));
  }
  const std::size_t int_start = pos_;
  // A leading zero must stand alone: 0 and 0.5 are accepted, 01 is an error.
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < text_.size() && is_digit(text_[pos_])) {
      ++pos_;
      return std::unexpected(error_here("invalid number"));
    }
  } else {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  const std::size_t int_end = pos_;
  bool is_float = false;
  // These three values describe the size of the number and matter only when the conversion to
  // double reports a range error.
  long long exp10 = 0;
  std::size_t frac_leading_zeros = 0;
  bool frac_all_zero = true;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) {
      if (pos_ < text_.size()) ++pos_;
      return std::unexpected(error_here("invalid number"));
    }
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      if (text_[pos_] != '0') {
        frac_all_zero = false;
      } else if (frac_all_zero) {
        ++frac_leading_zeros;
      }
      ++pos_;
    }
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    bool exp_negative = false;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      exp_negative = text_[pos_] == '-';
      ++pos_;
    }
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) {
      if (pos_ < text_.size()) ++pos_;
      return std::unexpected(error_here("invalid number"));
    }
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      // Stops growing once it reaches a thousand million, so an absurdly long exponent cannot
      // overflow. The remaining digits are still consumed, and the value is already far beyond the
      // range of a double.
      if (exp10 < 1'000'000'000) exp10 = exp10 * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (exp_negative) exp10 = -exp10;
  }
  if (!is_float) {
    std::uint64_t u = 0;
    // Converts the digits without the sign, so that the full unsigned range is available and the
    // sign is applied afterwards.
    auto res = std::from_chars(text_.data() + int_start, text_.data() + int_end, u);
    if (res.ec == std::errc()) {
      if (!negative) {
        out.kind = Number::Kind::Unsigned;
        out.u = u;
        return {};
      }
      if (u == 0) {  // "-0" is the integer 0
        out.kind = Number::Kind::Unsigned;
        out.u = 0;
        return {};
      }
      // The negative range reaches one further than the positive: a magnitude of
      // 9223372036854775808 is still allowed. Subtracting from zero in unsigned arithmetic avoids
      // the signed overflow that negating that value would cause, and the cast then gives the
      // lowest 64-bit integer.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
        out.kind = Number::Kind::Signed;
        out.i = static_cast<std::int64_t>(0 - u);
        return {};
      }
    }
    // Too large for 64 bits: a double, as any other number.
  }
  double d = 0;
  auto res = std::from_chars(text_.data() + start, text_.data() + pos_, d);
  // from_chars gives the same code for too large and too small and leaves d unchanged, so the two
  // must be told apart by hand.
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow is an error; underflow reads as zero. Decide by the order of magnitude.
    std::size_t int_digits = 0;
    std::size_t i = int_start;
    while (i < int_end && text_[i] == '0') ++i;
    int_digits = int_end - i;
    // Estimates where the first significant digit stands. 1e400 gives 400 + 1 = 401, positive, so
    // it is an error; 1e-400 gives -399 and reads as zero; 0.001e400 has no significant integer
    // digit, so it gives 400 - 2 = 398 and is an error.
    const long long order = int_digits > 0 ? exp10 + static_cast<long long>(int_digits)
                                           : exp10 - static_cast<long long>(frac_leading_zeros);
    if (order > 0 && !(int_digits == 0 && frac_all_zero)) {
      return std::unexpected(error_here("number out of range"));
    }
    // The sign survives underflow, so -1e-400 reads as negative zero.
    d = negative ? -0.0 : 0.0;
  } else if (res.ec != std::errc() || !std::isfinite(d)) {
    return std::unexpected(error_here("number out of range"));
  }
  out.kind = Number::Kind::Float;
  out.f = d;
  return {};
}

JsonStatus JsonTextReader::scan_ident(std::string_view rest) {
  // The caller has already seen the first letter through peek, so rest holds only the letters
  // after it. What follows the word is not looked at: in "truex" the word is read and the x is
  // left for the next step to refuse.
  ++pos_;
  for (char want : rest) {
    if (pos_ >= text_.size()) return std::unexpected(error_here("EOF while parsing a value"));
    if (text_[pos_++] != want) return std::unexpected(error_here("expected ident"));
  }
  return {};
}

// Builds the wrong-type error by reading the value that is there, so the message can quote it, as
// in "integer `5`". If that value is itself malformed, its own syntax error is returned instead.
JsonError JsonTextReader::invalid_type_here(std::string_view expected) {
  const auto c = peek();
  if (!c) return error_at_next("EOF while parsing a value");
  std::string found;
  switch (*c) {
    case '"': {
      std::string s;
      if (auto st = scan_string(s); !st) return std::move(st.error());
      found = json_describe_string(s);
      break;
    }
    case 't':
    case 'f': {
      const bool value = *c == 't';
      if (auto st = scan_ident(value ? "rue" : "alse"); !st) return std::move(st.error());
      found = value ? "boolean `true`" : "boolean `false`";
      break;
    }
    case 'n':
      if (auto st = scan_ident("ull"); !st) return std::move(st.error());
      found = "null";
      break;
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      if (*c == '-' || is_digit(*c)) {
        Number n;
        if (auto st = scan_number(n); !st) return std::move(st.error());
        found = n.kind == Number::Kind::Unsigned ? json_describe_unsigned(n.u)
                : n.kind == Number::Kind::Signed ? json_describe_integer(n.i)
                                                 : json_describe_float(n.f);
        break;
      }
      return error_at_next("expected value");
  }
  // Brackets were only looked at, so the error is placed on the next byte. A scalar has been
  // consumed, so its error is placed at its last byte.
  if (*c == '[' || *c == '{') return error_at_next(json_invalid_type_text(found, expected));
  return error_here(json_invalid_type_text(found, expected));
}

JsonResult<std::string> JsonTextReader::read_string(std::string_view expected) {
  // An empty result from peek also differs from the quote, so the end of the text goes this way
  // too and gets its end-of-text error from invalid_type_here.
  if (peek() != '"') return std::unexpected(invalid_type_here(expected));
  std::string out;
  if (auto s = scan_string(out); !s) return std::unexpected(std::move(s.error()));
  return out;
}

JsonResult<bool> JsonTextReader::read_bool() {
  const auto c = peek();
  if (c == 't' || c == 'f') {
    const bool value = *c == 't';
    if (auto s = scan_ident(value ? "rue" : "alse"); !s) {
      return std::unexpected(std::move(s.error()));
    }
    return value;
  }
  return std::unexpected(invalid_type_here(kJsonBoolean));
}

template <class T>
JsonResult<T> JsonTextReader::read_integer(std::string_view kind) {
  const auto c = peek();
  if (!c || !(*c == '-' || is_digit(*c))) return std::unexpected(invalid_type_here(kind));
  Number n;
  if (auto s = scan_number(n); !s) return std::unexpected(std::move(s.error()));
  switch (n.kind) {
    case Number::Kind::Unsigned:
      // The number is well formed but does not fit T, which gives an invalid value error, not an
      // invalid type error. For a 32-bit unsigned T, 4294967296 is the first one refused.
      if (n.u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return std::unexpected(
            error_here(json_invalid_value_text(json_describe_unsigned(n.u), kind)));
      }
      return static_cast<T>(n.u);
    case Number::Kind::Signed:
      // An unsigned T refuses every number of this kind, since scan_number uses it only for values
      // below zero; "-0" arrives as the unsigned 0 and is accepted.
      if (std::is_unsigned_v<T> || n.i < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
        return std::unexpected(
            error_here(json_invalid_value_text(json_describe_integer(n.i), kind)));
      }
      return static_cast<T>(n.i);
    case Number::Kind::Float:
      break;
  }
  // A number with a fraction or exponent is the wrong type even when it is whole, such as 3.0. An
  // integer too large for 64 bits also ends here, because scan_number has turned it into a double.
  return std::unexpected(error_here(json_invalid_type_text(json_describe_float(n.f), kind)));
}

JsonResult<std::uint32_t> JsonTextReader::read_u32() {
  return read_integer<std::uint32_t>(kJsonU32);
}
JsonResult<std::uint64_t> JsonTextReader::read_u64() {
  return read_integer<std::uint64_t>(kJsonU64);
}
JsonResult<std::int32_t> JsonTextReader::read_i32() { return read_integer<std::int32_t>(kJsonI32); }
JsonResult<std::int64_t> JsonTextReader::read_i64() { return read_integer<std::int64_t>(kJsonI64); }

JsonResult<bool> JsonTextReader::consume_null() {
  // When the next value is not null only white space has been consumed, so the caller can go on to
  // read the value normally. A word that starts with n but is not null is an error, not false.
  if (peek() != 'n') return false;
  if (auto s = scan_ident("ull"); !s) return std::unexpected(std::move(s.error()));
  return true;
}

// Iterative: only a stack of the open brackets is kept, so any depth is read without
// recursion and without the nesting budget.
JsonStatus JsonTextReader::skip_value() {
  // Holds the opening bracket of each unfinished container, which tells the closing loop whether
  // to expect a list or an object. The shared level count and the just-opened flag are left alone,
  // so the caller's own container walk continues undisturbed.
  std::vector<char> open;
  // A member's key and its colon.
  auto skip_key = [this]() -> JsonStatus {
    if (auto s = skip_string(); !s) return s;
    const auto c = peek();
    if (!c) return std::unexpected(error_at_next("EOF while parsing an object"));
    if (*c != ':') return std::unexpected(error_at_next("expected `:`"));
    ++pos_;
    return {};
  };
  for (;;) {
    // A value is expected here.
    auto c = peek();
    if (!c) return std::unexpected(error_at_next("EOF while parsing a value"));
    // Becomes false when a container with contents has been opened; its first value must then be
    // read before anything can be closed.
    bool value_done = true;
    switch (*c) {
      case '"':
        if (auto s = skip_string(); !s) return s;
        break;
      case 't':
        if (auto s = scan_ident("rue"); !s) return s;
        break;
      case 'f':
        if (auto s = scan_ident("alse"); !s) return s;
        break;
      case 'n':
        if (auto s = scan_ident("ull"); !s) return s;
        break;
      case '[':
        ++pos_;
        c = peek();
        if (!c) return std::unexpected(error_at_next("EOF while parsing a list"));
        if (*c == ']') {
          ++pos_;
        } else {
          open.push_back('[');
          value_done = false;
        }
        break;
      case '{':
        ++pos_;
        c = peek();
        if (!c) return std::unexpected(error_at_next("EOF while parsing an object"));
        // An empty container is a finished value at once and never goes on the stack.
        if (*c == '}') {
          ++pos_;
          break;
        }
        if (*c != '"') return std::unexpected(error_at_next("key must be a string"));
        // The first key is taken here and later ones after their comma, so the outer loop always
        // starts at a value.
        if (auto s = skip_key(); !s) return s;
        open.push_back('{');
        value_done = false;
        break;
      default:
        if (*c == '-' || is_digit(*c)) {
          Number n;
          if (auto s = scan_number(n); !s) return s;
          break;
        }
        return std::unexpected(error_at_next("expected value"));
    }
    if (!value_done) continue;
    // After a value: close what ends here, then find the next value.
    for (;;) {
      if (open.empty()) return {};
      const bool array = open.back() == '[';
      c = peek();
      if (!c) {
        return std::unexpected(
            error_at_next(array ? "EOF while parsing a list" : "EOF while parsing an object"));
      }
      if (*c == (array ? ']' : '}')) {
        ++pos_;
        open.pop_back();
        // Closing a container finishes a value of its parent, so the loop looks again one level
        // up. In [[1],2] the first closing bracket pops the inner list, and the comma then belongs
        // to the outer one.
        continue;
      }
      if (*c != ',') {
        return std::unexpected(
            error_at_next(array ? "expected `,` or `]`" : "expected `,` or `}`"));
      }
      ++pos_;
      c = peek();
      if (!c) return std::unexpected(error_at_next("EOF while parsing a value"));
      // After a comma another entry must follow, so a closing bracket here is refused.
      if (*c == (array ? ']' : '}')) return std::unexpected(error_at_next("trailing comma"));
      if (!array) {
        if (*c != '"') return std::unexpected(error_at_next("key must be a string"));
        if (auto s = skip_key(); !s) return s;
      }
      break;
    }
  }
}

// Iterative too; its arrays and objects take levels of the budget as they open.
JsonResult<Json> JsonTextReader::read_value() {
  Json root;
  struct Frame {
    // Points into the tree under root. It stays valid because a parent gains no further entry
    // while one of its children is open, so nothing moves the child.
    Json* container;
    bool array;
  };
  std::vector<Frame> open;
  // The place the next value is written to: first the root, then the newest element or member of
  // the innermost open container.
  Json* slot = &root;
  for (;;) {
    const auto c = peek();
    if (!c) return std::unexpected(error_at_next("EOF while parsing a value"));
    bool value_done = true;
    switch (*c) {
      case '"': {
        std::string s;
        if (auto st = scan_string(s); !st) return std::unexpected(std::move(st.error()));
        *slot = std::move(s);
        break;
      }
      case 't':
      case 'f': {
        auto b = read_bool();
        if (!b) return std::unexpected(std::move(b.error()));
        *slot = *b;
        break;
      }
      case 'n':
        if (auto st = scan_ident("ull"); !st) return std::unexpected(std::move(st.error()));
        *slot = nullptr;
        break;
      case '[':
        if (auto st = begin_array(); !st) return std::unexpected(std::move(st.error()));
        *slot = Json::array();
        open.push_back({slot, true});
        value_done = false;
        break;
      case '{':
        if (auto st = begin_object(); !st) return std::unexpected(std::move(st.error()));
        *slot = Json::object();
        open.push_back({slot, false});
        value_done = false;
        break;
      default:
        if (*c == '-' || is_digit(*c)) {
          Number n;
          if (auto st = scan_number(n); !st) return std::unexpected(std::move(st.error()));
          // The three kinds are kept apart in the tree, so an integer is not turned into a double
          // on the way.
          if (n.kind == Number::Kind::Unsigned) {
            *slot = n.u;
          } else if (n.kind == Number::Kind::Signed) {
            *slot = n.i;
          } else {
            *slot = n.f;
          }
          break;
        }
        return std::unexpected(error_at_next("expected value"));
    }
    (void)value_done;
    // Find the slot of the next value, closing what ends here.
    for (;;) {
      // With no container open, the value just finished is the root itself. What follows it in the
      // text is not checked here; expect_end does that.
      if (open.empty()) return root;
      Frame& top = open.back();
      if (top.array) {
        auto more = next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) {
          open.pop_back();
          // The closed container was itself an element or member, so the parent is asked for its
          // next entry.
          continue;
        }
        // Adds a null placeholder first, so the element has an address for the value to be written
        // to.
        top.container->push_back(Json());
        slot = &top.container->back();
      } else {
        std::string_view key;
        auto more = next_key(key);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) {
          open.pop_back();
          continue;
        }
        // A repeated key keeps its last value.
        slot = &(*top.container)[std::string(key)];
        *slot = Json();
      }
      break;
    }
  }
}

JsonResult<char> JsonTextReader::open_container(bool array, bool object,
                                                std::string_view expected) {
  const auto c = peek();
  // The type is checked before the level is taken, so a value of the wrong kind does not use up
  // the budget.
  if (!((array && c == '[') || (object && c == '{'))) {
    return std::unexpected(invalid_type_here(expected));
  }
  if (auto s = take_level(); !s) return std::unexpected(std::move(s.error()));
  ++pos_;
  // Tells next_entry that no comma is due before the first entry.
  first_ = true;
  return *c;
}

JsonStatus JsonTextReader::begin_array(std::string_view expected) {
  auto c = open_container(true, false, expected);
  if (!c) return std::unexpected(std::move(c.error()));
  return {};
}

JsonStatus JsonTextReader::begin_object(std::string_view expected) {
  auto c = open_container(false, true, expected);
  if (!c) return std::unexpected(std::move(c.error()));
  return {};
}

JsonResult<JsonTextReader::Form> JsonTextReader::begin_record(std::string_view struct_name) {
  auto c = open_container(true, true, struct_name);
  if (!c) return std::unexpected(std::move(c.error()));
  // The form tells the caller which closing bracket ends the record, and so whether to ask for
  // keys or for elements.
  return *c == '{' ? Form::Object : Form::Array;
}

// Before an element or member: whether one follows, the separator and closer read.
JsonResult<bool> JsonTextReader::next_entry(char close) {
  const bool first = first_;
  // Cleared before the entry is looked at. A container opened inside this one sets the flag for
  // itself, and its own first call here clears it again, so the parent still demands its comma
  // afterwards.
  first_ = false;
  const bool array = close == ']';
  auto c = peek();
  if (!c) {
    return std::unexpected(
        error_at_next(array ? "EOF while parsing a list" : "EOF while parsing an object"));
  }
  if (*c == close) {
    ++pos_;
    // Gives back the level taken when the container was opened. The caller needs no separate end
    // call after a false result.
    ++depth_;
    return false;
  }
  if (first) return true;
  if (*c != ',') {
    return std::unexpected(error_at_next(array ? "expected `,` or `]`" : "expected `,` or `}`"));
  }
  ++pos_;
  c = peek();
  if (!c) return std::unexpected(error_at_next("EOF while parsing a value"));
  if (*c == close) return std::unexpected(error_at_next("trailing comma"));
  return true;
}

JsonResult<bool> JsonTextReader::next_element() { return next_entry(']'); }

JsonResult<bool> JsonTextReader::next_key(std::string_view& key) {
  auto more = next_entry('}');
  // One return serves both the error and the plain end of the object; in both cases key is left
  // unchanged.
  if (!more || !*more) return more;
  auto c = peek();
  // The dereference is sound because next_entry returns true only after it has seen a byte that
  // follows.
  if (*c != '"') return std::unexpected(error_at_next("key must be a string"));
  // Plain keys are views into the text; keys with escapes are decoded into the scratch.
  const std::size_t start = pos_ + 1;
  const std::size_t end = plain_run_end(text_, start);
  // A run that ends at a quote is a complete plain key and needs no copy. Non-ASCII keys,
  // unfinished keys and those with control characters also go to the slower branch, which decodes
  // them or reports the error.
  if (end < text_.size() && text_[end] == '"') {
    key = text_.substr(start, end - start);
    pos_ = end + 1;
  } else {
    if (auto s = skip_string(); !s) return std::unexpected(std::move(s.error()));
    // This view lasts only until the next string is skipped, so a caller that needs the key longer
    // must copy it, as read_value does.
    key = key_scratch_;
  }
  c = peek();
  if (!c) return std::unexpected(error_at_next("EOF while parsing an object"));
  if (*c != ':') return std::unexpected(error_at_next("expected `:`"));
  ++pos_;
  return true;
}

JsonStatus JsonTextReader::end_object() {
  const auto c = peek();
  // Accepts only the closing brace, so it suits a caller that has no more members to read. A comma
  // here is an error.
  if (c != '}') {
    return std::unexpected(
        error_at_next(c ? "expected `,` or `}`" : "EOF while parsing an object"));
  }
  ++pos_;
  ++depth_;
  // Needed when no key was asked for: after {} the flag would still be set, and the enclosing
  // container would accept its next entry without a comma.
  first_ = false;
  return {};
}

JsonStatus JsonTextReader::end_array_record() {
  auto c = peek();
  if (!c) return std::unexpected(error_at_next("EOF while parsing a list"));
  if (*c == ']') {
    ++pos_;
    ++depth_;
    return {};
  }
  // Looks one step past the comma to choose the message. After a one-field record, [1,] is a
  // trailing comma, while [1,2] has an element too many and is reported as trailing characters at
  // the 2.
  if (*c == ',') {
    ++pos_;
    c = peek();
    if (c == ']') return std::unexpected(error_at_next("trailing comma"));
  }
  return std::unexpected(error_at_next("trailing characters"));
}

namespace {
// Moves a result into its destination. On failure out is not touched, so a field keeps the value
// it had before the read.
template <class T, class R>
JsonStatus store(R&& result, T& out) {
  if (!result) return std::unexpected(std::move(result.error()));
  out = std::move(*result);
  return {};
}
}  // namespace

JsonStatus json_read(JsonTextReader& r, std::string& out) { return store(r.read_string(), out); }
JsonStatus json_read(JsonTextReader& r, bool& out) { return store(r.read_bool(), out); }
JsonStatus json_read(JsonTextReader& r, std::uint32_t& out) { return store(r.read_u32(), out); }
JsonStatus json_read(JsonTextReader& r, std::uint64_t& out) { return store(r.read_u64(), out); }
JsonStatus json_read(JsonTextReader& r, std::int32_t& out) { return store(r.read_i32(), out); }
JsonStatus json_read(JsonTextReader& r, std::int64_t& out) { return store(r.read_i64(), out); }

}  // namespace vt
