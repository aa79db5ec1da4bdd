/*
 * Builds the scene for one picture in layers and writes it out as a PNG. The sample scene comes
 * first, the saved settings overwrite parts of it, and the command-line options overwrite those.
 * The order matters because later steps read what earlier ones settled: quote, events and
 * resolutions depend on the scene's date, and the colour group depends on its look. Rendering and
 * saving come last, and the summary line reports how long they took.
 */
#include "main/render_command.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "base/unicode.h"
#include "content/events.h"
#include "content/photos.h"
#include "content/quotes/quote_choice.h"
#include "content/quotes/quote_text.h"
#include "content/resolutions/resolution_panel.h"
#include "content/resolutions/resolution_periods.h"
#include "doctor/sample_events.h"
#include "model/data_files.h"
#include "model/enums.h"
#include "render/background.h"
#include "render/colour.h"
#include "render/layout/look_colours.h"
#include "render/pipeline.h"
#include "render/png_files.h"
#include "render/poster/poster_looks.h"
#include "render/quote_block.h"
#include "render/sample_scene.h"
#include "render/scene_colours.h"
#include "render/text/font_context.h"

namespace vt {
namespace {

constexpr PictureSize kDefaultSize{1920, 1080};
constexpr std::string_view kDefaultPhoto = "kinney-lake";
constexpr std::string_view kDefaultQuote = "sicp-people";
constexpr std::string_view kStarterLighthouse = "rubjerg-lighthouse";
constexpr std::uint32_t kDefaultResSize = 15;

// Turns the scene's day number back into the enum that sample_resolutions takes: 1 is Monday, 6 is
// Saturday, and 0 or another number counts as Sunday.
WeekStart week_start_of_day(std::uint32_t day) {
  return day == 1 ? WeekStart::Mon : day == 6 ? WeekStart::Sat : WeekStart::Sun;
}

// Without a value, or with an unknown word, the scene keeps the week start from the settings. Only
// "mon" also sets the weekend, to Saturday and Sunday (6 and 0); "sat" and "sun" leave the weekend
// days of the settings alone.
void apply_week_start(Scene& scene, std::optional<std::string_view> value) {
  if (value == "mon") {
    scene.week_start_day = 1;
    scene.weekend_days = {6, 0};
  } else if (value == "sat") {
    scene.week_start_day = 6;
  } else if (value == "sun") {
    scene.week_start_day = 0;
  }
}

// "gen", "gen:{palette}" or a photo id; an id that names no photo keeps the generated background.
void apply_photo(Scene& scene, std::string_view value) {
  if (value == "gen") {
    scene.photo_path.reset();
    scene.photo_credit.reset();
    scene.palette = 0;
    return;
  }
  if (value.starts_with("gen:")) {
    // "gen:3" selects palette 3. When the part after the colon is not a number, the whole value
    // goes on to the photo lookup below.
    if (const auto palette = parse_u32_decimal(value.substr(4))) {
      scene.photo_path.reset();
      scene.photo_credit.reset();
      scene.palette = *palette;
      return;
    }
  }
  if (const auto photo = photo_by_id(value)) {
    scene.photo_path = photo->path;
    scene.photo_credit = photo->credit;
    // The horizontal point the crop is anchored to: three quarters across for this one photo, the
    // middle for the others. The prefetch in render_command passes on the same value.
    scene.crop_anchor_x = photo->id == kStarterLighthouse ? 0.75f : 0.5f;
  }
}

Quote text_quote(std::string_view text, std::string_view author) {
  Quote q;
  q.id = "text";
  q.text = std::string(text);
  q.author = std::string(author);
  q.lang = text_language(text);
  q.verified = false;
  q.origin = "text";
  return q;
}

}  // namespace

// Relies on the enumerators counting up from 0 in letter order, so value 2 gives 'C'.
char template_letter(Template tpl) { return static_cast<char>('A' + static_cast<int>(tpl)); }

std::string unknown_look_error(std::string_view value) {
  // The message lists the looks in this order. A new look has to be added here by hand, or the
  // message will not offer it.
  constexpr std::array kLooks = {
      PosterLook::Ink,         PosterLook::Stack,        PosterLook::Frame,
      PosterLook::Box,         PosterLook::Marker,       PosterLook::Minimal,
      PosterLook::MinimalSand, PosterLook::MinimalWhite, PosterLook::Photo};
  return fmt::format("unknown --look {} ({})", value, fmt::join(poster_look_names(kLooks), ", "));
}

// Bad option values are treated in two ways. An unknown template, look, layout or resolutions
// style ends the command with an error before anything is drawn; a bad size, shadow, mode, date,
// accent or resolution size is passed over and the earlier value stays.
Result<std::string> render_command(Args args, const Clock& clock) {
  const auto file = option_value(args, "--render");
  if (!file) return fail("--render needs a file name");

  // Both are constant copies that are not saved again, so the options change this picture and not
  // the user's data.
  const Settings settings = load_settings();
  const Store store = load_store();

  Template tpl = settings.template_;
  if (const auto value = option_value(args, "--template")) {
    const auto parsed = parse_template_name(*value);
    if (!parsed) return failf("unknown --template {} (a, b, c or d)", *value);
    tpl = *parsed;
  }
  PictureSize size = kDefaultSize;
  if (const auto value = option_value(args, "--size")) {
    size = parse_picture_size(*value).value_or(kDefaultSize);
  }

  Scene scene = sample_scene(size.width, size.height, tpl);
  scene.weekend_days = settings.weekend_days;
  scene.week_start_day = static_cast<std::uint32_t>(week_start_day(settings.week_start));
  scene.week_numbers = settings.week_numbers;
  scene.dim_past = settings.dim_past;
  scene.poster_layout = settings.poster_layout;
  scene.look = settings.poster_look;

  apply_week_start(scene, option_value(args, "--week-start"));
  scene.shadow = settings.shadow;
  if (const auto value = option_value(args, "--shadow")) {
    scene.shadow = enum_from_name<Shadow>(*value).value_or(settings.shadow);
  }
  scene.content_mode = ContentMode::Full;
  if (const auto value = option_value(args, "--mode")) {
    // The word is tested before the lookup because the lookup's result is used without a check.
    // Another word leaves the mode at Full.
    if (*value == "quote" || *value == "calendar" || *value == "photo") {
      scene.content_mode = *enum_from_name<ContentMode>(*value);
    }
  }
  // Set before the quote, the events and the resolutions, which are all chosen for this date.
  scene.today = CivilDate::today(clock);
  if (const auto value = option_value(args, "--today")) {
    if (const auto date = parse_event_date(*value)) scene.today = *date;
  }
  apply_photo(scene, option_value(args, "--photo").value_or(kDefaultPhoto));
  // Cleared first, so an unknown id or a blank text gives a picture without a quote, not one with
  // the sample scene's.
  scene.quote.reset();
  const std::string_view quote_id = option_value(args, "--quote").value_or(kDefaultQuote);
  if (auto quote = quote_by_id(quote_id, store, scene.today, settings.week_start)) {
    if (!quote_text_is_blank(quote->text)) scene.quote = std::move(*quote);
  }
  // Has to be settled before the colour group is set, since that is looked up from scene.look.
  if (const auto value = option_value(args, "--look")) {
    const auto look = parse_poster_look_name(*value);
    if (!look) return fail(unknown_look_error(*value));
    scene.look = *look;
  }
  if (const auto value = option_value(args, "--layout")) {
    const auto layout = enum_from_name<PosterLayout>(*value);
    if (!layout) return failf("unknown --layout {} (calendar or full)", *value);
    scene.poster_layout = *layout;
  }
  if (const auto value = option_value(args, "--accent"); value && is_hex_colour(*value)) {
    scene.accent = std::string(trim_white_space(*value));
  }

  // The colour group as scene building sets it: the plain group for A to C, the look's for D.
  set_colour_group(scene, look_palette(tpl, look_index(scene.look)));

  // Comes after "--quote" and wins over it; a blank text removes the quote altogether. "--author"
  // is read only here.
  if (const auto text = option_value(args, "--text")) {
    scene.quote.reset();
    if (!quote_text_is_blank(*text)) {
      scene.quote = text_quote(*text, option_value(args, "--author").value_or(""));
    }
  }

  std::vector<Event> events = store.events;
  if (has_arg(args, "--sample-goals") || events.empty()) events = sample_events(scene.today);
  const CivilDate first = scene.today.first_of_month();
  // The marks start at the first of the month and reach 70 days on, which covers this month and
  // the next, at most 62 days together. For 15 March the range goes from 1 March to 10 May.
  scene.marks = calendar_marks(events, settings, first, first.add_days(70));
  scene.upcoming = upcoming_events(events, settings, scene.today, 5);
  scene.focus = focus_event(events, settings, scene.today);

  if (const auto value = option_value(args, "--resolutions")) {
    const auto style = enum_from_name<Style>(*value);
    if (!style) return failf("unknown --resolutions {} (list, glass or line)", *value);
    std::uint32_t res_size = kDefaultResSize;
    if (const auto v = option_value(args, "--res-size")) {
      // Sizes are held within 12 to 20, so 30 becomes 20 and 5 becomes 12; text that is no number
      // keeps 15.
      if (const auto n = parse_u32_decimal(*v)) res_size = std::clamp<std::uint32_t>(*n, 12, 20);
    }
    scene.resolutions =
        sample_resolutions(scene.today, week_start_of_day(scene.week_start_day), *style, res_size);
  }

  // The photo decodes while the fonts load.
  if (scene.photo_path &&
      (scene.template_ != Template::D || poster_look_style(look_index(scene.look)).photo)) {
    prefetch_photo_background(*scene.photo_path, std::max(kMinPictureSide, scene.width),
                              std::max(kMinPictureSide, scene.height), scene.crop_anchor_x);
  }
  // Timed from here, after the scene is built, until the file is saved: loading the fonts, drawing
  // and writing the PNG all count.
  const auto start = std::chrono::steady_clock::now();
  const FontContext fonts = load_resource_fonts();
  auto image = render_wallpaper(scene, fonts);
  if (!image) return fail(std::move(image.error()));
  const std::filesystem::path target{std::string(*file)};
  if (auto saved = save_png(*image, target); !saved) {
    return fail(std::move(saved.error()).context(fmt::format("save {}", *file)));
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  return fmt::format("rendered {}x{} {} in {} ms -> {}", size.width, size.height,
                     template_letter(tpl), ms, *file);
}

}  // namespace vt
