/*
 * Turns resolution lines into quotes for the poster and recognizes them again by their prefixed
 * id. The list of candidates and the staleness check share the same two conditions, one on the
 * settings and one on the line, so a quote that would be offered now is not called stale. Looking
 * a quote up by id skips those conditions.
 */
#include "content/resolutions/resolution_poster.h"

#include <fmt/format.h>

#include "content/quotes/quote_text.h"
#include "content/resolutions/resolution_periods.h"

namespace vt {
namespace {

std::string progress_text(const Resolution& line, CivilDate base, CivilDate today) {
  if (line.target != 0) return fmt::format("{} of {}", line.count, line.target);
  std::int64_t left = days_between(today, period_last_day(line.period, base));
  // This also covers a line from a past period, where the count is negative. For a month line in
  // March, the 30th gives 1 day left and the 31st gives last day.
  if (left <= 0) return "last day";
  if (left == 1) return "1 day left";
  return fmt::format("{} days left", left);
}

// The rule that puts a line on the poster, shared with the staleness check.
bool offered_to_poster(const Resolution& line, CivilDate today, WeekStart week_start) {
  if (!line.poster || line.done) return false;
  // A line whose start does not read as a date yields an empty optional here, which never equals
  // the current start, so it is not offered.
  return resolution_period_start(line, week_start) == period_start(line.period, today, week_start);
}

bool resolutions_shown(const Settings& settings) {
  return !settings.hide_goals && settings.resolutions.enabled;
}

}  // namespace

Quote resolution_as_quote(const Resolution& line, CivilDate today, WeekStart week_start) {
  // A week line with an unreadable start is treated as starting today and so reads 6 days left on
  // whichever day it is shown. For the year below, a week from 2025-12-29 has its fourth day on
  // 2026-01-01 and counts for 2026.
  CivilDate base = resolution_period_start(line, week_start).value_or(today);
  // A week counts for the year that holds most of it: the one of its fourth day.
  int year = line.period == Period::Week ? base.add_days(3).year() : base.year();
  Quote quote;
  quote.id = fmt::format("{}{}", kResolutionQuotePrefix, line.id);
  quote.text = line.title;
  quote.author = fmt::format("My {} resolution \u00b7 {}", year, progress_text(line, base, today));
  quote.lang = text_language(line.title);
  quote.verified = true;
  quote.origin = "resolution";
  return quote;
}

std::optional<Quote> resolution_quote_by_id(const Store& store, std::string_view id,
                                            CivilDate today, WeekStart week_start) {
  if (!id.starts_with(kResolutionQuotePrefix)) return std::nullopt;
  std::string_view line_id = id.substr(kResolutionQuotePrefix.size());
  for (const Resolution& line : store.resolutions) {
    if (line.id == line_id) return resolution_as_quote(line, today, week_start);
  }
  return std::nullopt;
}

std::vector<Quote> poster_resolution_quotes(const Store& store, const Settings& settings,
                                            CivilDate today) {
  std::vector<Quote> quotes;
  if (!resolutions_shown(settings)) return quotes;
  for (const Resolution& line : store.resolutions) {
    if (offered_to_poster(line, today, settings.week_start)) {
      quotes.push_back(resolution_as_quote(line, today, settings.week_start));
    }
  }
  return quotes;
}

bool is_stale_resolution_quote(const Store& store, const Settings& settings, std::string_view id,
                               CivilDate today) {
  // Quotes from other sources are not judged here.
  if (!id.starts_with(kResolutionQuotePrefix)) return false;
  if (store.resolutions.empty() || !resolutions_shown(settings)) return true;
  std::string_view line_id = id.substr(kResolutionQuotePrefix.size());
  for (const Resolution& line : store.resolutions) {
    if (line.id == line_id && offered_to_poster(line, today, settings.week_start)) return false;
  }
  // Reached when the line was deleted, done, taken off the poster or left behind in another
  // period.
  return true;
}

}  // namespace vt
