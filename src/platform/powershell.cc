/*
 * Doubles and reads back the quotes of single-quoted literals, and carries out two fixed shortcut
 * scripts without running PowerShell. run_powershell_standin() checks the arguments,
 * parse_shortcut_script() matches the script piece by piece with one advancing position, and the
 * result either writes a JSON record or removes the file. Text that differs anywhere outside the
 * two literals is refused before the disk is touched.
 */
#include "platform/powershell.h"

#include <errno.h>
#include <unistd.h>

#include <array>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/atomic_file.h"

namespace vt {

namespace {

// The five quote characters in UTF-8.
constexpr std::array<std::string_view, 5> kQuotes = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};

// The length of the quote character at text[pos], 0 when there is none.
std::size_t quote_at(std::string_view text, std::size_t pos) {
  // The size is in bytes: 1 for "'" and 3 for each of the others, so callers step over whole
  // characters.
  for (auto q : kQuotes) {
    if (text.substr(pos).starts_with(q)) return q.size();
  }
  return 0;
}

bool skip(std::string_view text, std::size_t& pos, std::string_view fixed) {
  if (!text.substr(pos).starts_with(fixed)) return false;
  pos += fixed.size();
  return true;
}

}  // namespace

std::string powershell_quote_body(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    // "it's" becomes "it''s"; a curly quote is doubled as itself, not turned into "'".
    if (const std::size_t n = quote_at(text, i)) {
      out.append(text.substr(i, n));
      out.append(text.substr(i, n));
      i += n;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::optional<std::string> read_powershell_literal(std::string_view text, std::size_t& pos) {
  std::size_t i = pos;
  const std::size_t open = quote_at(text, i);
  if (open == 0) return std::nullopt;
  i += open;
  std::string body;
  while (i < text.size()) {
    const std::size_t q = quote_at(text, i);
    if (q == 0) {
      body.push_back(text[i++]);
      continue;
    }
    // i + q is at most the text's size, where substr still gives an empty view, so a quote at the
    // very end closes the literal. For 'it''s' the pair at 3 and 4 adds one quote, and the quote
    // at 6 ends the literal with pos at 7.
    const std::size_t next = quote_at(text, i + q);
    if (next == 0) {
      pos = i + q;
      return body;
    }
    // A pair stands for its second character.
    body.append(text.substr(i + q, next));
    i += q + next;
  }
  return std::nullopt;
}

std::optional<ShortcutScript> parse_shortcut_script(std::string_view script) {
  if (script == kRemoveShortcutScript) return ShortcutScript{};
  std::size_t pos = 0;
  if (!skip(script, pos, kShortcutScriptHead)) return std::nullopt;
  auto target = read_powershell_literal(script, pos);
  if (!target || !skip(script, pos, kShortcutScriptMiddle)) return std::nullopt;
  auto icon = read_powershell_literal(script, pos);
  if (!icon || script.substr(pos) != kShortcutScriptTail) return std::nullopt;
  return ShortcutScript{true, std::move(*target), "--next", std::move(*icon),
                        "Show the next quote wallpaper"};
}

int run_powershell_standin(const std::vector<std::string>& args,
                           const std::filesystem::path& desktop_folder) {
  if (args.size() != 4 || args[0] != "-NoProfile" || args[1] != "-NonInteractive" ||
      args[2] != "-Command") {
    return 1;
  }
  const auto script = parse_shortcut_script(args[3]);
  if (!script) return 1;
  const auto file = desktop_folder / kShortcutFileName;
  if (!script->create) {
    // A file already gone counts as removed, in line with the script's Test-Path check.
    return ::unlink(file.c_str()) == 0 || errno == ENOENT ? 0 : 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(desktop_folder, ec);
  if (ec) return 1;
  const nlohmann::ordered_json record{{"target", script->target},
                                      {"arguments", script->arguments},
                                      {"icon", script->icon},
                                      {"description", script->description}};
  // Invalid UTF-8 becomes the replacement character; the default handler would throw.
  const std::string text =
      record.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  return write_file_atomically(file, text) ? 0 : 1;
}

}  // namespace vt
