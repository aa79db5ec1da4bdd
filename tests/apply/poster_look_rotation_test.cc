/*
 * Checks which poster look and which template come next, and which monitors are managed. The look
 * tests pass settings and a newest-first history to one chooser, and the history is what says
 * where the rotation stands. The monitor test filters a list by profile and then derives template
 * overrides from the filtered list, so the second step depends on the first.
 */
#include "apply/poster_look_rotation.h"

#include <gtest/gtest.h>

#include <vector>

#include "apply/managed_monitors.h"
#include "apply_fixtures.h"

namespace vt {
namespace {

using enum PosterLook;

// An item with a look gets template D and one without gets A. The input order is kept, so the
// first look given is the newest.
std::vector<HistoryItem> history_with_looks(std::vector<std::optional<PosterLook>> looks) {
  std::vector<HistoryItem> out;
  for (auto look : looks) {
    HistoryItem h;
    h.template_ = look ? Template::D : Template::A;
    h.look = look;
    out.push_back(h);
  }
  return out;
}

TEST(PosterLookRotation, NextEnabledLookAfterTheNewestLook) {
  struct Case {
    const char* name;
    std::vector<PosterLook> enabled;
    BackgroundSource source;
    std::vector<std::optional<PosterLook>> history;  // newest first
    PosterLook want;
  };
  // With all looks on, Photo is followed by Ink, and a generated background goes from MinimalWhite
  // past Photo to Ink as well. With {Ink, Photo} after Ink, Photo is skipped and the turn comes
  // back to Ink. A lone Photo is kept, as skipping it would leave nothing to pick.
  const Case cases[] = {
      {"after box comes stack", {Stack, Box}, BackgroundSource::Photos, {Box}, Stack},
      {"after stack comes box", {Stack, Box}, BackgroundSource::Photos, {Stack}, Box},
      {"after minimal, round to stack", {Stack, Box}, BackgroundSource::Photos, {Minimal}, Stack},
      {"the newest item with a look counts",
       {Stack, Box},
       BackgroundSource::Photos,
       {std::nullopt, std::nullopt, Stack, Box},
       Box},
      {"no look yet: the first enabled", {Box, Marker}, BackgroundSource::Photos, {}, Box},
      {"one look enabled repeats", {Frame}, BackgroundSource::Photos, {Frame}, Frame},
      {"none listed: all nine", {}, BackgroundSource::Photos, {Photo}, Ink},
      {"generated skips the photo look", {Ink, Photo}, BackgroundSource::Generated, {Ink}, Ink},
      {"generated keeps a lone photo look", {Photo}, BackgroundSource::Generated, {Ink}, Photo},
      {"generated, all nine: photo skipped", {}, BackgroundSource::Generated, {MinimalWhite}, Ink},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.poster_looks = c.enabled;
    settings.background_source = c.source;
    EXPECT_EQ(choose_poster_look(settings, history_with_looks(c.history)), c.want) << c.name;
  }
  Settings fixed;
  // With rotation off, the Box in the history has no effect.
  fixed.poster_rotate = false;
  fixed.poster_look = Marker;
  EXPECT_EQ(choose_poster_look(fixed, history_with_looks({Box})), Marker);
}

TEST(PosterLookRotation, TemplateCycle) {
  EXPECT_EQ(next_template(Template::A), Template::B);
  EXPECT_EQ(next_template(Template::B), Template::C);
  EXPECT_EQ(next_template(Template::C), Template::D);
  EXPECT_EQ(next_template(Template::D), Template::A);
}

TEST(ManagedMonitors, ProfilesDecideAndKeepListOrder) {
  using testing::monitor;
  const std::vector<DesktopMonitor> all = {monitor("plain", true, 0), monitor("off", false, 1),
                                           monitor("poster", false, 2), monitor("mode", false, 3)};
  Settings settings;
  settings.monitors["off"] = MonitorProfile{false, ContentMode::Full, Template::B};
  settings.monitors["poster"] = MonitorProfile{true, ContentMode::Quote, Template::D};
  settings.monitors["mode"] = MonitorProfile{true, ContentMode::Calendar, std::nullopt};
  // Ids match by exact case: if this disabled profile applied to "plain", that monitor would drop
  // out of the list.
  settings.monitors["PLAIN"] = MonitorProfile{false, ContentMode::Full, std::nullopt};
  const std::vector<DesktopMonitor> managed = managed_monitors(all, settings);
  std::vector<std::string> ids;
  for (const DesktopMonitor& m : managed) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"plain", "poster", "mode"}));
  // One entry per managed monitor, at the same index, so the disabled monitor's B takes no place.
  // nullopt stands both for no profile ("plain") and for a profile without a template ("mode").
  EXPECT_EQ(monitor_template_overrides(managed, settings),
            (TemplateOverrides{std::nullopt, Template::D, std::nullopt}));
  EXPECT_TRUE(managed_monitors({}, settings).empty());
}

}  // namespace
}  // namespace vt
