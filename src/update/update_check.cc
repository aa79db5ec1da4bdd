/*
 * Finds out whether the feed announces a version above kProgramVersion and remembers the answer in
 * a state file. check_for_update holds a process-wide mutex while it reads the state, lets
 * judge_feed fetch and compare, writes the state back, logs, and raises a notice if one is due.
 * The state keeps the feed's version text raw; it is cleaned by printable_text on its way to a
 * reply, a log line or a notice. update_available_version reads the same file without the mutex
 * and compares again with the running version.
 */
#include "update/update_check.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/unicode.h"
#include "base/unique_fd.h"
#include "base/utf8.h"
#include "base/version.h"
#include "model/app_log.h"
#include "model/folders.h"

namespace vt {

namespace {

// "update.json" is a few hundred bytes; anything far larger is not ours.
constexpr std::size_t kStateFileLimit = 1 << 20;

// Two checks never overlap: the background thread and the settings page take turns.
std::mutex& update_lock() {
  static std::mutex m;
  return m;
}

bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

std::optional<std::string> read_small_file(const std::filesystem::path& file) {
  // O_NONBLOCK keeps the open from hanging when the path is a FIFO without a writer; the fstat
  // check below then turns away whatever is not a regular file.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    // Checked on the bytes really read, before they are appended, so a file that grows meanwhile
    // is still bounded. Exactly 1048576 bytes pass; one more gives none.
    if (text.size() + static_cast<std::size_t>(n) > kStateFileLimit) return std::nullopt;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// The url's host part: after "https://" up to the first '/', '?' or '#', lower-cased.
bool url_on_product_hosts(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return false;
  std::string_view rest = url.substr(kScheme.size());
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const std::string host = ascii_lower(rest);
  return host == kDownloadHost || host == kProductSiteHost;
}

// The feed's verdict, or the failure's text.
struct Verdict {
  UpdateOutcome outcome = UpdateOutcome::Error;
  std::string version;
  std::string url;
};

Result<Verdict> judge_feed(const UpdateEnv& env) {
  auto body = fetch_feed(env.feed);
  if (!body) return std::unexpected(std::move(body.error()));
  auto feed = feed_from_text(*body);
  if (!feed) return failf("bad feed: {}", feed.error().display());
  const auto version = parse_version(feed->version);
  if (!version) {
    return failf("bad version {}",
                 json_debug_quoted(first_chars(feed->version, kVersionTextLimit)));
  }
  const auto running = parse_version(kProgramVersion);
  if (!running) return failf("bad app version {}", kProgramVersion);
  // Decided before the url is looked at: a feed that offers nothing newer counts as current
  // whatever its url. The comparison goes number by number, so 0.10.0 is above 0.9.9.
  if (*version <= *running) return Verdict{UpdateOutcome::Current, feed->version, feed->url};
  if (!url_on_product_hosts(feed->url)) {
    return failf("url off {}: {}", kProductSiteHost, first_chars(feed->url, kVersionTextLimit));
  }
  return Verdict{UpdateOutcome::Newer, feed->version, feed->url};
}

}  // namespace

std::optional<ParsedVersion> parse_version(std::string_view text) {
  text = trim_white_space(text);
  if (text.starts_with('v')) text.remove_prefix(1);
  std::uint32_t parts[3] = {};
  std::size_t count = 0;
  for (;;) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (count == 3 || part.empty() || part.size() > 9) return std::nullopt;
    std::uint32_t n = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    parts[count++] = n;
    // The last part has no dot after it. "v1.20.3" leaves with 1, 20 and 3, while "1.2" leaves
    // with a count of 2 and is refused below.
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (count != 3) return std::nullopt;
  return ParsedVersion{parts[0], parts[1], parts[2]};
}

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // next_code_point moves i past the character, so start to i are its bytes. A C1 control of two
    // bytes becomes one blank, and "\r\n" becomes two.
    const char32_t cp = next_code_point(text, i);
    if (is_control(cp)) {
      out += ' ';
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return to_utf8_lossy(out);
}

std::string first_chars(std::string_view text, std::size_t limit) {
  std::size_t i = 0;
  // Counts code points, not bytes, so the cut does not split a multi-byte character; a shorter
  // text is kept whole.
  for (std::size_t n = 0; n < limit && i < text.size(); ++n) next_code_point(text, i);
  return to_utf8_lossy(text.substr(0, i));
}

std::string_view outcome_word(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::Current:
      return "current";
    case UpdateOutcome::Newer:
      return "newer";
    case UpdateOutcome::Error:
      break;
  }
  return "error";
}

std::int64_t update_now(const UpdateEnv& env) {
  return env.now_seconds ? env.now_seconds() : system_clock().unix_seconds();
}

UpdateEnv program_update_env() {
  UpdateEnv env;
  env.state_file = join_path(local_dir(), "update.json");
  env.now_seconds = [] { return system_clock().unix_seconds(); };
  env.log = [](std::string_view line) { append_log(line); };
  return env;
}

State read_update_state(const std::filesystem::path& file) {
  const auto text = read_small_file(file);
  if (!text) return State{};
  auto state = state_from_text(*text);
  return state ? std::move(*state) : State{};
}

Status write_update_state(const std::filesystem::path& file, const State& state) {
  return write_file_atomically(file, state_to_pretty_text(state));
}

UpdateCheckResult check_for_update(bool from_page, const UpdateEnv& env) {
  // Held across the fetch as well, so a second caller can wait out the first one's time-outs; it
  // then runs a check of its own on the state just written.
  std::lock_guard lock(update_lock());
  const std::int64_t now = update_now(env);
  State state = read_update_state(env.state_file);

  UpdateCheckResult result;
  auto verdict = judge_feed(env);
  if (!verdict) {
    result.outcome = UpdateOutcome::Error;
    // With now at 1000000 this stores 481600. available and notified stay as they were, so a
    // version found earlier is still offered after a failed check.
    state.last_check = now - kRetryOffsetSeconds;
    result.message = fmt::format("update: no check: {:#}", verdict.error());
  } else if (verdict->outcome == UpdateOutcome::Current) {
    result.outcome = UpdateOutcome::Current;
    result.version = printable_text(verdict->version);
    // Withdraws an earlier offer, but notified is kept: if the feed returns to that same version,
    // no second notice comes.
    state.available.reset();
    state.last_check = now;
    result.message = fmt::format("update: {} is the newest (feed {})", kProgramVersion,
                                 first_chars(verdict->version, kVersionTextLimit));
  } else {
    result.outcome = UpdateOutcome::Newer;
    result.version = printable_text(verdict->version);
    // Must come before notified is overwritten below. Raw text is compared with raw text, as the
    // state holds the uncleaned version. A check from the page sets notified too, so the
    // background check stays quiet about a version the page has already reported.
    if (verdict->version != state.notified && !from_page) result.balloon_version = result.version;
    state.available = verdict->version;
    state.notified = verdict->version;
    state.last_check = now;
    result.message =
        fmt::format("update: {} is out", first_chars(verdict->version, kVersionTextLimit));
  }
  // Feed text may hold line breaks and other control characters: none reaches the log.
  result.message = printable_text(result.message);

  (void)write_update_state(env.state_file, state);  // a failure only means the next check runs
  // The log and notice callbacks run with update_lock still held, so neither may start another
  // check: std::mutex is not recursive.
  if (env.log) env.log(result.message);
  if (result.balloon_version && env.show_balloon) {
    env.show_balloon(
        fmt::format("Vistane {} is out", first_chars(*result.balloon_version, kVersionTextLimit)),
        fmt::format("Click here to get it from {}.", kProductSiteHost));
  }
  return result;
}

Json check_updates_now(const UpdateEnv& env) {
  const UpdateCheckResult result = check_for_update(true, env);
  // Read back from the file, not taken from the result, so "available" can name a version found
  // earlier even when this check failed.
  const auto available = update_available_version(env.state_file);
  // "ok" is true for a failed check too; the failure shows as "error" in "result".
  return Json{{"ok", true},
              {"result", outcome_word(result.outcome)},
              {"version", result.version ? Json(*result.version) : Json(nullptr)},
              {"available", available ? Json(*available) : Json(nullptr)}};
}

Json check_updates_now() { return check_updates_now(program_update_env()); }

std::optional<std::string> update_available_version(const std::filesystem::path& state_file) {
  const State state = read_update_state(state_file);
  if (!state.available) return std::nullopt;
  const auto available = parse_version(*state.available);
  const auto running = parse_version(kProgramVersion);
  // Compared anew at each call: once the program itself has reached the remembered version, the
  // offer ends without waiting for another check to clear it.
  if (!available || !running || *available <= *running) return std::nullopt;
  return printable_text(*state.available);
}

std::optional<std::string> update_available_version() {
  return update_available_version(join_path(local_dir(), "update.json"));
}

}  // namespace vt
