/*
 * Gathers the photos a wallpaper can use, from the starter set listed in credits.json or from a
 * folder of the user's. Both kinds become PhotoEntry values, and the id tells them apart: a folder
 * photo's id is kFolderPhotoPrefix followed by its path, which photo_by_id takes apart again. A
 * file that cannot be opened or a folder that cannot be listed gives an empty result and no error.
 * Nothing is cached, so each call that loads or scans photos reads the disk again.
 */
#include "content/photos.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "model/folders.h"

namespace vt {
namespace fs = std::filesystem;
namespace {

// Ties each JSON key to its member. Key lookup and reading both go through the record built on
// this table, so they agree on the keys.
constexpr JsonMember<Credit> kCreditMembers[] = {
    json_member<&Credit::id>("id"),           json_member<&Credit::file>("file"),
    json_member<&Credit::title>("title"),     json_member<&Credit::author>("author"),
    json_member<&Credit::license>("license"), json_member<&Credit::license_url>("license_url"),
    json_member<&Credit::page>("page"),
};
const JsonRecord<Credit> kCreditRecord{"struct Credit", kCreditMembers};

// An existing file; a link counts by its target, a folder never.
bool is_existing_file(const fs::path& path) {
  std::error_code ec;
  // With the error_code a missing or unreachable path gives false; the form without it would
  // throw.
  return fs::is_regular_file(path, ec);
}

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

// The file name up to its last "." (the whole name without one, or with only a leading one).
std::string photo_title(const std::string& name) {
  std::size_t dot = name.rfind('.');
  // A file name may hold any bytes, so the title is made valid UTF-8: "beach.old.jpg" becomes
  // "beach.old".
  if (dot == std::string::npos || dot == 0) return to_utf8_lossy(name);
  return to_utf8_lossy(name.substr(0, dot));
}

PhotoEntry starter_photo_entry(const fs::path& photos_dir, Credit credit) {
  PhotoEntry e;
  e.path = photos_dir / credit.file;
  // The pack must be looked up before credit.id is moved from below.
  e.pack = photo_pack_of(credit.id);
  // C2 B7 is the middle dot in UTF-8, so the line reads "Photo · author · license".
  e.credit =
      fmt::format("Photo \xC2\xB7 {} \xC2\xB7 {}", trim_white_space(credit.author), credit.license);
  e.id = std::move(credit.id);
  e.title = std::move(credit.title);
  e.license_url = std::move(credit.license_url);
  e.page = std::move(credit.page);
  return e;
}

PhotoEntry folder_photo_entry(const fs::path& path, std::string title) {
  PhotoEntry e;
  // Bad bytes in the path become U+FFFD in the id, while the path member keeps them as they are.
  e.id = std::string(kFolderPhotoPrefix) + to_utf8_lossy(path.native());
  e.path = path;
  e.pack = std::string(kFolderPack);
  e.title = std::move(title);
  return e;
}

// The folder's entries, skipping those that cannot be read; none when it cannot be listed.
template <class F>
bool for_each_folder_entry(const fs::path& folder, F&& visit) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  // An error midway ends the walk without throwing, and the entries visited so far stand. Entries
  // come in no particular order, so a caller that needs one must sort.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    visit(it->path());
  }
  return true;
}

}  // namespace

// The pointer only selects the overload by its type; its value is not used.
const JsonRecord<Credit>& json_record_of(const Credit*) { return kCreditRecord; }

long identify_credit_key(std::string_view key) { return kCreditRecord.find(key); }

JsonStatus credit_from_text(JsonTextReader& reader, Credit& out) {
  return read_json_record(reader, kCreditRecord, out);
}

std::string photo_pack_of(std::string_view id) {
  struct PackOf {
    std::string_view id;
    std::string_view pack;
  };
  static constexpr std::array<PackOf, 8> kPacks = {{
      {"ngc1300", "Space"},
      {"milky-way", "Space"},
      {"utah-dunes", "Desert"},
      {"imperial-dunes", "Desert"},
      {"kinney-lake", "Mountains"},
      {"altaussee-fog", "Mountains"},
      {"fanal-forest", "Forest"},
      {"uetliberg-fog", "Forest"},
  }};
  for (const PackOf& p : kPacks)
    if (p.id == id) return std::string(p.pack);
  // An id without a row in the table counts as "Coast", so a starter photo of another pack needs a
  // row of its own.
  return "Coast";
}

bool is_regular_photo_file(const fs::path& photos_dir, std::string_view file) {
  return is_existing_file(photos_dir / fs::path(file));
}

std::vector<PhotoEntry> load_starter_photos(const fs::path& photos_dir) {
  std::vector<PhotoEntry> out;
  std::optional<std::string> text = read_whole_file(photos_dir / "credits.json");
  if (!text) return out;
  JsonResult<std::vector<Credit>> credits = json_from_text<std::vector<Credit>>(*text);
  // Text that does not parse as a list of credits gives no starter photos at all, the same as a
  // missing credits.json.
  if (!credits) return out;
  for (Credit& c : *credits) {
    // A credit whose image is not there is dropped; the others keep the order of credits.json.
    if (is_regular_photo_file(photos_dir, c.file))
      out.push_back(starter_photo_entry(photos_dir, std::move(c)));
  }
  return out;
}

std::vector<PhotoEntry> load_starter_photos() { return load_starter_photos(photos_dir()); }

std::vector<PhotoEntry> filter_photos_by_pack(std::vector<PhotoEntry> photos,
                                              std::span<const std::string> packs) {
  // No packs chosen means no filter.
  if (packs.empty()) return photos;
  std::vector<PhotoEntry> kept;
  for (const PhotoEntry& p : photos) {
    if (std::find(packs.begin(), packs.end(), p.pack) != packs.end()) kept.push_back(p);
  }
  // If no photo is in a chosen pack, the full list comes back, so a choice that matches nothing
  // does not leave the wallpaper without photos.
  if (kept.empty()) return photos;
  return kept;
}

std::vector<PhotoEntry> wallpaper_photos(const Settings& settings, const fs::path& photos_dir) {
  switch (settings.background_source) {
    case BackgroundSource::Generated:
      return {};
    case BackgroundSource::Folder:
      if (settings.folder) {
        std::vector<PhotoEntry> images = scan_photo_folder(fs::path(*settings.folder));
        // A folder that is unset, cannot be listed or holds no images falls through to the starter
        // photos. The pack filter applies only to those, never to the user's own images.
        if (!images.empty()) return images;
      }
      break;
    case BackgroundSource::Photos:
      break;
  }
  return filter_photos_by_pack(load_starter_photos(photos_dir), settings.packs);
}

std::vector<PhotoEntry> wallpaper_photos(const Settings& settings) {
  return wallpaper_photos(settings, photos_dir());
}

std::vector<PhotoEntry> scan_photo_folder(const fs::path& folder) {
  std::vector<PhotoEntry> out;
  // The title comes from the file name, and the sort below gives the photos the same order on each
  // scan, whatever order the folder is listed in.
  for_each_folder_entry(folder, [&](const fs::path& path) {
    if (is_image_file(path)) out.push_back(folder_photo_entry(path, photo_title(path.filename())));
  });
  // path's ordering compares component by component, each by its bytes.
  std::sort(out.begin(), out.end(),
            [](const PhotoEntry& a, const PhotoEntry& b) { return a.path < b.path; });
  return out;
}

std::optional<PhotoEntry> photo_by_id(std::string_view id, const fs::path& photos_dir) {
  if (id.starts_with(kFolderPhotoPrefix)) {
    // The id carries the path itself, so the file is looked up directly without scanning its
    // folder. The entry gets an empty title here, unlike one from scan_photo_folder.
    fs::path path(id.substr(kFolderPhotoPrefix.size()));
    if (!is_existing_file(path)) return std::nullopt;
    PhotoEntry e = folder_photo_entry(path, "");
    // Puts back the caller's exact id, since the rebuilt one may differ where the path has bad
    // bytes.
    e.id = std::string(id);
    return e;
  }
  // The loop owns the loaded list, so the matching entry can be moved out of it.
  for (PhotoEntry& p : load_starter_photos(photos_dir))
    if (p.id == id) return std::move(p);
  return std::nullopt;
}

std::optional<PhotoEntry> photo_by_id(std::string_view id) { return photo_by_id(id, photos_dir()); }

std::optional<std::string> file_name_extension(std::string_view name) {
  // The last dot of ".." is at index 1, so without this test it would pass for a name with an
  // empty extension.
  if (name == "..") return std::nullopt;
  std::size_t dot = name.rfind('.');
  // rfind gives 0 only when the one "." leads, as in ".png".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view ext = name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return std::nullopt;
  // Lower case lets "IMG.JPG" match "jpg" in is_image_file. A name ending in a dot gives an empty
  // extension, not none.
  return ascii_lower(ext);
}

bool is_image_file(const fs::path& path) {
  // Tested first, so a folder named "trip.png" is not taken for an image.
  if (!is_existing_file(path)) return false;
  std::optional<std::string> ext = file_name_extension(path.filename().native());
  return ext && (*ext == "jpg" || *ext == "jpeg" || *ext == "png");
}

std::vector<fs::path> png_files_with_prefix(const fs::path& folder, std::string_view prefix) {
  std::vector<fs::path> out;
  for_each_folder_entry(folder, [&](const fs::path& path) {
    std::string name = path.filename().native();
    // Names that are not valid UTF-8 are left out. The ending is compared exactly, so "a.PNG" does
    // not match here, although is_image_file accepts it.
    if (is_valid_utf8(name) && name.starts_with(prefix) && name.ends_with(".png"))
      out.push_back(path);
  });
  return out;
}

}  // namespace vt
