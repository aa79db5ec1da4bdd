#include "render/text/font_database.h"

// fcfreetype.h needs both of these first.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fcfreetype.h>
#include <hb-ot.h>
#include <hb.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "base/ascii.h"
#include "render/svg/outline_raster.h"

namespace vt {
namespace {

// The generic families; nothing else of the system's configuration is read.
constexpr char kRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>serif</family><prefer><family>Instrument Serif</family></prefer></alias>
  <alias binding="same"><family>sans-serif</family><prefer><family>Inter</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>IBM Plex Mono</family></prefer></alias>
</fontconfig>
)";

constexpr std::string_view kGenericNames[] = {"serif", "sans-serif", "monospace"};

// Larger than any font file this program ships or a user would drop in.
constexpr std::size_t kMaxFontFileBytes = std::size_t{64} << 20;

// The whole file in one buffer of its size; false when it cannot be read or is too large.
bool read_font_file(const std::filesystem::path& path, std::string& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  struct stat st {};
  bool ok = ::fstat(::fileno(file), &st) == 0 && st.st_size > 0 &&
            static_cast<std::uint64_t>(st.st_size) <= kMaxFontFileBytes;
  if (ok) {
    out.resize(static_cast<std::size_t>(st.st_size));
    ok = std::fread(out.data(), 1, out.size(), file) == out.size();
  }
  std::fclose(file);
  return ok;
}

std::string_view trim_name(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front())
    s = s.substr(1, s.size() - 2);
  return s;
}

// How well a face's weight answers a wanted weight by the CSS font-matching order: lower is
// better.
int weight_rank(int wanted, int have) {
  if (have == wanted) return 0;
  if (wanted >= 400 && wanted <= 500) {
    if (have > wanted && have <= 500) return have - wanted;
    if (have < wanted) return 1000 + (wanted - have);
    return 2000 + (have - wanted);
  }
  if (wanted < 400) {
    if (have < wanted) return wanted - have;
    return 1000 + (have - wanted);
  }
  if (have > wanted) return have - wanted;
  return 1000 + (wanted - have);
}

}  // namespace

FontDatabase::~FontDatabase() {
  for (FontFace& f : faces_)
    if (f.font) hb_font_destroy(f.font);
}

std::shared_ptr<const FontDatabase> FontDatabase::empty() {
  return std::shared_ptr<const FontDatabase>(new FontDatabase());
}

std::shared_ptr<const FontDatabase> FontDatabase::load(const std::filesystem::path& folder) {
  std::shared_ptr<FontDatabase> db(new FontDatabase());
  FcConfig* config = FcConfigCreate();
  if (!config) return db;
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRules), FcFalse);
  // Each file is read once into memory and described by fontconfig from a FreeType face on those
  // bytes, and HarfBuzz keeps the same bytes. Opened by name, every file was mapped and unmapped
  // twice (and each licence text probed for resource forks), and every unmapping stops all of
  // the process's running threads to flush their address translations: in a render that loads
  // the fonts beside the photo's decode, that took longer than the decode. Not a folder scan
  // either: that wants to write a fontconfig cache, which is checked only by folder times, so it
  // goes stale when a font file is replaced.
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(
           folder, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  // The folder's listing order is the file system's; sorting makes every machine agree.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.native() < b.native(); });

  struct Found {
    hb_blob_t* blob;  // a reference of its own
    unsigned index;
    FontFace face;
  };
  std::vector<Found> found;
  FT_Library library = thread_freetype_library();
  for (const auto& path : files) {
    if (!library) break;
    auto bytes = std::make_unique<std::string>();
    if (!read_font_file(path, *bytes)) continue;
    const auto* data = reinterpret_cast<const FT_Byte*>(bytes->data());
    const auto size = static_cast<FT_Long>(bytes->size());
    std::string* owned = bytes.release();
    hb_blob_t* blob = hb_blob_create(owned->data(), static_cast<unsigned>(owned->size()),
                                     HB_MEMORY_MODE_READONLY, owned,
                                     [](void* b) { delete static_cast<std::string*>(b); });
    FT_Long faces = 1;
    for (FT_Long index = 0; index < faces; ++index) {
      FT_Face ft = nullptr;
      if (FT_New_Memory_Face(library, data, size, index, &ft) != 0) break;
      faces = ft->num_faces;
      FcPattern* p = FcFreeTypeQueryFace(ft, reinterpret_cast<const FcChar8*>(path.c_str()),
                                         static_cast<unsigned>(index), nullptr);
      FT_Done_Face(ft);
      if (!p) continue;
      FontFace face;
      face.file = path;
      FcChar8* name = nullptr;
      for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &name) == FcResultMatch; ++k)
        face.families.emplace_back(reinterpret_cast<const char*>(name));
      if (FcPatternGetString(p, FC_STYLE, 0, &name) == FcResultMatch)
        face.style = reinterpret_cast<const char*>(name);
      double weight = FC_WEIGHT_REGULAR;
      FcPatternGetDouble(p, FC_WEIGHT, 0, &weight);
      face.weight = static_cast<int>(std::lround(FcWeightToOpenTypeDouble(weight)));
      int slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(p, FC_SLANT, 0, &slant);
      face.italic = slant != FC_SLANT_ROMAN;
      FcPatternDestroy(p);
      if (face.families.empty()) continue;
      found.push_back({hb_blob_reference(blob), static_cast<unsigned>(index), std::move(face)});
    }
    hb_blob_destroy(blob);
  }

  // Generic names as the rules map them, to a family that is really there.
  for (std::string_view generic : kGenericNames) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(std::string(generic).c_str()));
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(pat, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
      const std::string_view fam = reinterpret_cast<const char*>(name);
      if (ascii_iequals(fam, generic)) continue;
      db->generics_.emplace_back(std::string(generic), std::string(fam));
      break;
    }
    FcPatternDestroy(pat);
  }
  FcConfigDestroy(config);

  for (Found& f : found) {
    hb_face_t* hb_face = hb_face_create(f.blob, f.index);
    hb_blob_destroy(f.blob);
    if (hb_face_get_glyph_count(hb_face) == 0) {
      hb_face_destroy(hb_face);
      continue;
    }
    hb_font_t* font = hb_font_create(hb_face);
    FontFace& face = f.face;
    face.units_per_em = hb_face_get_upem(hb_face);
    hb_face_destroy(hb_face);
    hb_font_set_scale(font, static_cast<int>(face.units_per_em),
                      static_cast<int>(face.units_per_em));
    hb_font_extents_t ext{};
    hb_font_get_h_extents(font, &ext);
    face.ascender = static_cast<float>(ext.ascender);
    face.descender = static_cast<float>(ext.descender);
    hb_font_make_immutable(font);
    face.font = font;
    static std::atomic<std::uint64_t> next_serial{1};
    face.serial = next_serial.fetch_add(1);
    db->faces_.push_back(std::move(face));
  }
  // Every fallback list ends with these; the names point into faces_, which no longer grows.
  for (const FontFace& f : db->faces_) db->family_names_.push_back(f.families.front());
  std::sort(db->family_names_.begin(), db->family_names_.end());
  db->family_names_.erase(std::unique(db->family_names_.begin(), db->family_names_.end()),
                          db->family_names_.end());
  return db;
}

std::string_view FontDatabase::resolve_generic(std::string_view family) const {
  for (const auto& [generic, target] : generics_)
    if (ascii_iequals(generic, family)) return target;
  return family;
}

const FontFace* FontDatabase::match_family(std::string_view family, int weight, bool italic) const {
  family = resolve_generic(trim_name(family));
  const FontFace* best = nullptr;
  int best_rank = 0;
  for (const FontFace& f : faces_) {
    bool named = false;
    for (const std::string& n : f.families) named = named || ascii_iequals(n, family);
    if (!named) continue;
    const int rank = weight_rank(weight, f.weight) + (f.italic == italic ? 0 : 10000);
    if (!best || rank < best_rank) {
      best = &f;
      best_rank = rank;
    }
  }
  return best;
}

std::vector<const FontFace*> FontDatabase::fallback_faces(const FontRequest& request,
                                                          std::string_view default_family) const {
  std::vector<const FontFace*> out;
  auto add = [&](const FontFace* f) {
    if (f && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  std::string_view rest = request.families;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = trim_name(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (!name.empty()) add(match_family(name, request.weight, request.italic));
  }
  add(match_family(default_family, request.weight, request.italic));
  // Every other family, by its main name, so that coverage never depends on file order.
  for (std::string_view n : family_names_) add(match_family(n, request.weight, request.italic));
  return out;
}

}  // namespace vt
