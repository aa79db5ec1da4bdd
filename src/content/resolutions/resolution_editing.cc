/*
 * Carries out the changes to the lines in store.resolutions. Apart from adding, a change finds its
 * lines by id and updates them in place, and the checks come before the first write so that a
 * failure leaves the store as it was. A target of 0 marks a line without a count, where done is a
 * plain flag; on a line with a target, ticks, counts and target edits set count and done together.
 * Request bodies go through small typed readers that turn a missing or mistyped member into none.
 */
#include "content/resolutions/resolution_editing.h"

#include <algorithm>
#include <limits>

#include "base/unicode.h"
#include "base/utf8.h"
#include "content/resolutions/resolution_ids.h"
#include "content/resolutions/resolution_periods.h"

namespace vt {
namespace {

using Json = nlohmann::json;

// Null both for a missing key and for a body that is no object. The pointer refers into the body
// and lives only as long as it does.
const Json* member(const Json& body, const char* key) {
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  return it == body.end() ? nullptr : &*it;
}

std::optional<std::string> string_member(const Json& body, const char* key) {
  const Json* v = member(body, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<bool> bool_member(const Json& body, const char* key) {
  const Json* v = member(body, key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

// A JSON integer of zero or more; numbers written with a fraction or exponent are floats in the
// value tree and never count.
std::optional<std::uint64_t> whole_member(const Json& body, const char* key) {
  const Json* v = member(body, key);
  if (v == nullptr) return std::nullopt;
  // The JSON parser stores integers of zero or more as unsigned, but a value built in code from a
  // signed int keeps the signed kind, so both are read.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(v->get<std::int64_t>());
  }
  return std::nullopt;
}

// A target of 1 would be a count that is done at the first step: it means no count.
std::uint32_t target_value(std::uint64_t n) {
  if (n < 2) return 0;
  // The cap is applied in 64 bits, before narrowing: 4294967297 becomes 9999, where a plain cast
  // would give 1.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, kResolutionTargetMax));
}

// The pointer refers into the vector, so adding or erasing lines invalidates it. When several
// lines share an id, the first one is found.
Resolution* find_line(Store& store, std::string_view id) {
  auto it = std::find_if(store.resolutions.begin(), store.resolutions.end(),
                         [&](const Resolution& line) { return line.id == id; });
  return it == store.resolutions.end() ? nullptr : &*it;
}

// Takes the count in a wider type so that a step past the largest stored count still arrives.
void set_count(Resolution& line, std::uint64_t n) {
  // With a target of 12, a step to 13 stores 12 and marks the line done. Callers handle a target
  // of 0 themselves, since any count would reach it.
  line.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, line.target));
  line.done = n >= line.target;
}

void tick(Resolution& line, bool on) {
  if (line.target == 0) {
    line.done = on;
    return;
  }
  // Ticking fills the count. Unticking takes off just enough to fall short of the target: 12 of 12
  // becomes 11 of 12, while 5 of 12 stays as it is. The subtraction cannot wrap because a target
  // of 0 has returned above.
  line.count = on ? line.target : std::min(line.count, line.target - 1);
  line.done = line.count >= line.target;
}

}  // namespace

Result<std::string> clean_resolution_title(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  std::size_t end = 0;
  // The limit counts code points while end is a byte offset, so a title in a multi-byte script
  // gets the same 60 characters as an ASCII one.
  for (std::size_t n = 0; n < kResolutionTitleMax && end < trimmed.size(); ++n) {
    next_code_point(trimmed, end);
  }
  std::string_view cut = trim_white_space(trimmed.substr(0, end));
  if (cut.empty()) return fail(std::string(kNeedsWords));
  return std::string(cut);
}

// The checks run in the order kind, date, title, room, and the first to fail decides the message.
// The store is not touched before the final push_back, which may move the lines and so invalidates
// pointers to them.
Result<Resolution> add_resolution(Store& store, const Json& body, WeekStart week_start,
                                  const Clock& clock) {
  std::optional<Period> kind;
  if (auto name = string_member(body, "period")) kind = parse_period_name(*name);
  if (!kind) return fail(std::string(kNeedsPeriodKind));

  std::optional<CivilDate> date;
  if (auto start = string_member(body, "start")) date = read_date_text(*start);
  if (!date) return fail(std::string(kNeedsPeriodStart));
  // The body may name any day of the period: for a month, 2025-03-14 becomes 2025-03-01, and that
  // start is what the limit, the order and the stored text use.
  CivilDate start = period_start(*kind, *date, week_start);

  // A missing title is passed on as empty text, so it gets the same message as a blank one.
  Result<std::string> title = clean_resolution_title(string_member(body, "title").value_or(""));
  if (!title) return fail(title.error());

  // "At least": a file may already hold more lines than the limit, and it must not grow then.
  std::size_t limit = period_line_limit(*kind);
  if (resolutions_in_period(store.resolutions, *kind, start, week_start).size() >= limit) {
    return failf("{} is the limit for a {}, so the list stays a list", limit, period_name(*kind));
  }

  Resolution line;
  line.id = new_resolution_id(store.resolutions, clock);
  line.period = *kind;
  line.start = start.to_string();
  line.title = std::move(*title);
  line.target = target_value(whole_member(body, "target").value_or(0));
  line.repeat = bool_member(body, "repeat").value_or(false);
  line.poster = bool_member(body, "poster").value_or(false);
  line.order = next_resolution_order(store.resolutions, *kind, start, week_start);
  line.source = "manual";
  store.resolutions.push_back(line);
  return line;
}

// Members that are absent or of the wrong kind leave their fields alone. The title is cleaned
// before the line is looked up, so a title without words is reported even when the id is unknown,
// and neither failure leaves the line half changed.
Result<Resolution> edit_resolution(Store& store, const Json& body) {
  std::string id = string_member(body, "id").value_or("");
  std::optional<std::string> title;
  if (auto given = string_member(body, "title")) {
    Result<std::string> cleaned = clean_resolution_title(*given);
    if (!cleaned) return fail(cleaned.error());
    title = std::move(*cleaned);
  }
  Resolution* line = find_line(store, id);
  if (line == nullptr) return fail(std::string(kResolutionGone));

  if (title) line->title = std::move(*title);
  if (auto target = whole_member(body, "target")) {
    std::uint32_t value = target_value(*target);
    line->target = value;
    // A new target is measured against the progress already made: with a count of 8, a target of 5
    // gives 5 of 5 and done, and a target of 10 gives 8 of 10 and open. Removing the target leaves
    // count and done as they were.
    if (value != 0) {
      line->done = value <= line->count;
      line->count = std::min(line->count, value);
    }
  }
  if (auto repeat = bool_member(body, "repeat")) line->repeat = *repeat;
  if (auto poster = bool_member(body, "poster")) line->poster = *poster;
  return *line;
}

Result<Resolution> tick_resolution(Store& store, std::string_view id, bool on) {
  Resolution* line = find_line(store, id);
  if (line == nullptr) return fail(std::string(kResolutionGone));
  tick(*line, on);
  return *line;
}

Result<Resolution> set_resolution_count(Store& store, std::string_view id, std::uint32_t count) {
  Resolution* line = find_line(store, id);
  if (line == nullptr) return fail(std::string(kResolutionGone));
  // Without this check set_count would mark the line done for any count, as every count reaches a
  // target of 0.
  if (line->target == 0) return fail(std::string(kHasNoCount));
  set_count(*line, count);
  return *line;
}

// Clicks on a line at 3 of 4 give 4 of 4 and done, then 3 of 4 and open again, so a finished line
// swings between its last two steps and does not start over.
Result<Resolution> toggle_resolution_line(Store& store, std::string_view id) {
  Resolution* line = find_line(store, id);
  if (line == nullptr) return fail(std::string(kResolutionGone));
  if (line->target == 0) {
    tick(*line, !line->done);
  } else if (line->done) {
    tick(*line, false);
  } else {
    set_count(*line, std::uint64_t{line->count} + 1);
  }
  return *line;
}

std::optional<Resolution> delete_resolution(Store& store, std::string_view id) {
  Resolution* line = find_line(store, id);
  if (line == nullptr) return std::nullopt;
  // The copy must be taken before erase_if, which moves or destroys the line that the pointer
  // refers to.
  Resolution removed = *line;
  std::erase_if(store.resolutions, [&](const Resolution& l) { return l.id == id; });
  return removed;
}

Result<Resolution> reorder_resolutions(Store& store, const std::vector<std::string>& ids,
                                       WeekStart week_start) {
  if (store.resolutions.empty() || ids.empty()) return fail(std::string(kResolutionGone));
  Resolution* first = find_line(store, ids.front());
  if (first == nullptr) return fail(std::string(kResolutionGone));
  Resolution result = *first;
  const Period kind = first->period;
  // Two empty optionals compare equal, so when the first line's start does not read as a date, its
  // group is the lines of that kind whose starts do not read either.
  const std::optional<CivilDate> start = resolution_period_start(*first, week_start);

  auto in_period = [&](const Resolution& line) {
    return line.period == kind && resolution_period_start(line, week_start) == start;
  };

  std::uint32_t n = 0;
  for (const std::string& id : ids) {
    auto it =
        std::find_if(store.resolutions.begin(), store.resolutions.end(),
                     [&](const Resolution& line) { return line.id == id && in_period(line); });
    // An id that is unknown or belongs to another period is passed over without using up a number.
    if (it == store.resolutions.end()) continue;
    it->order = n++;
  }

  std::vector<Resolution*> others;
  for (Resolution& line : store.resolutions) {
    if (in_period(line) && std::find(ids.begin(), ids.end(), line.id) == ids.end()) {
      others.push_back(&line);
    }
  }
  // The unlisted lines still have their old orders here, so they keep their sequence behind the
  // listed ones: A0 B1 C2 D3 with the list C, A becomes C0 A1 B2 D3.
  std::stable_sort(others.begin(), others.end(),
                   [](const Resolution* a, const Resolution* b) { return a->order < b->order; });
  for (Resolution* line : others) line->order = n++;
  return result;
}

}  // namespace vt
