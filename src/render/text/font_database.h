// The font database: the font files of one folder (and its subfolders) behind a private
// fontconfig configuration, never the system's fonts, so every machine draws the same picture.
// Immutable once loaded and shared by every thread that measures or draws text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct hb_font_t;

namespace vt {

// One loaded face. `font` is an immutable HarfBuzz font at a scale of one unit per font unit;
// HarfBuzz fonts may be shaped and drawn from several threads at once.
struct FontFace {
  std::filesystem::path file;
  std::vector<std::string> families;  // every family name the file declares, first the main one
  std::string style;                  // the style name, e.g. "SemiBold"
  int weight = 400;                   // CSS weight 100..900
  bool italic = false;
  unsigned units_per_em = 1000;
  float ascender = 0;   // per font unit
  float descender = 0;  // negative below the baseline
  hb_font_t* font = nullptr;
  // Unique in the process for the life of the process, so that caches of drawn glyphs can key
  // on it even after a database is freed and another takes its memory.
  std::uint64_t serial = 0;
};

// What a text element asks for: a family list as written in font-family, a weight and a style.
struct FontRequest {
  std::string_view families;
  int weight = 400;
  bool italic = false;
};

class FontDatabase {
 public:
  // Loads every font file in the folder and its subfolders. A missing or unreadable folder, or a
  // file that is not a font, adds nothing: loading never fails.
  static std::shared_ptr<const FontDatabase> load(const std::filesystem::path& folder);
  // No fonts at all: text then draws and measures nothing.
  static std::shared_ptr<const FontDatabase> empty();

  ~FontDatabase();
  FontDatabase(const FontDatabase&) = delete;
  FontDatabase& operator=(const FontDatabase&) = delete;

  const std::vector<FontFace>& faces() const { return faces_; }

  // The faces to try for a request, best first: each family of the list in order (generic names
  // serif, sans-serif and monospace mapped to their families; names with a weight such as
  // "IBM Plex Mono Medium" resolve to that face), then the default family, then every other
  // family of the database in name order (so that a character no listed family has still finds
  // a face). Per family the face nearest the weight by the CSS rules; no face appears twice.
  std::vector<const FontFace*> fallback_faces(const FontRequest& request,
                                              std::string_view default_family) const;

  // The face of one family name nearest the weight and style, or null when no face has it.
  // Generic names are mapped first.
  const FontFace* match_family(std::string_view family, int weight, bool italic) const;

  // The family a generic name (serif, sans-serif, monospace) stands for, or the name itself.
  std::string_view resolve_generic(std::string_view family) const;

 private:
  FontDatabase() = default;
  std::vector<FontFace> faces_;
  std::vector<std::string_view> family_names_;  // each face's main name, sorted, once each
  std::vector<std::pair<std::string, std::string>> generics_;  // generic name, family
};

// The family lists of the generic names, as the database maps them.
inline constexpr std::string_view kSerifFamily = "Instrument Serif";
inline constexpr std::string_view kSansSerifFamily = "Inter";
inline constexpr std::string_view kMonospaceFamily = "IBM Plex Mono";
inline constexpr std::string_view kDefaultFamily = "Inter";

}  // namespace vt
