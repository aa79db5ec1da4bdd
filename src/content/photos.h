// The background photos a wallpaper may use: the starter photos of the resources folder,
// described by "credits.json", and the images of a folder the user picks.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_value.h"
#include "model/settings.h"

namespace vt {

// The starter photo of the settings page's sample wallpaper when there is no history yet.
inline constexpr std::string_view kSamplePhotoId = "kinney-lake";

// One entry of "credits.json".
struct Credit {
  std::string id;
  std::string file;  // relative to the photos folder
  std::string title;
  std::string author;
  std::string license;
  std::string license_url;
  std::string page;

  friend bool operator==(const Credit&, const Credit&) = default;
};

// Member table of `Credit` ("struct Credit"); other keys are skipped.
const JsonRecord<Credit>& json_record_of(const Credit*);
// A credit key's member index, or -1 for a key that is skipped.
long identify_credit_key(std::string_view key);
// One credit from JSON text, in object or array form.
JsonStatus credit_from_text(JsonTextReader& reader, Credit& out);

// One candidate background photo.
struct PhotoEntry {
  std::string id;  // a credit's id, or "file:" and the image's path
  std::filesystem::path path;
  std::string pack;  // a starter pack, or "My folder"
  std::string title;
  std::string license_url;
  std::string page;
  std::optional<std::string> credit;  // "Photo · {author} · {license}" for starter photos

  friend bool operator==(const PhotoEntry&, const PhotoEntry&) = default;
};

inline constexpr std::string_view kFolderPack = "My folder";
inline constexpr std::string_view kFolderPhotoPrefix = "file:";

// The starter pack of a photo id: Space, Desert, Mountains, Forest, else Coast.
std::string photo_pack_of(std::string_view id);

// The starter photos whose files exist, in the order of "credits.json" in the given photos
// folder (the no-argument form reads `photos_dir`); empty on any failure, silently.
std::vector<PhotoEntry> load_starter_photos(const std::filesystem::path& photos_dir);
std::vector<PhotoEntry> load_starter_photos();

// The entries of the named packs, in list order; the whole list when no name is given or no
// entry matches.
std::vector<PhotoEntry> filter_photos_by_pack(std::vector<PhotoEntry> photos,
                                              std::span<const std::string> packs);

// The candidates for the settings' background source: starter photos narrowed by packs, the
// user's folder when it holds images, nothing for generated backgrounds.
std::vector<PhotoEntry> wallpaper_photos(const Settings& settings,
                                         const std::filesystem::path& photos_dir);
std::vector<PhotoEntry> wallpaper_photos(const Settings& settings);

// The ".jpg", ".jpeg" and ".png" files directly in a folder, sorted by path; empty on failure.
std::vector<PhotoEntry> scan_photo_folder(const std::filesystem::path& folder);

// A "file:" id while its file exists, else the starter photo with this exact id.
std::optional<PhotoEntry> photo_by_id(std::string_view id, const std::filesystem::path& photos_dir);
std::optional<PhotoEntry> photo_by_id(std::string_view id);

// The extension of a file name, ASCII letters lower-cased: the part after its last "."; none
// for a name without ".", one whose only "." leads, "..", or an extension that is not UTF-8.
std::optional<std::string> file_name_extension(std::string_view name);

// An existing file (links followed, folders excluded) named ".jpg", ".jpeg" or ".png" in any case.
bool is_image_file(const std::filesystem::path& path);

// The photos folder joined with a credit's file names an existing file (links followed).
bool is_regular_photo_file(const std::filesystem::path& photos_dir, std::string_view file);

// The entries of a folder whose UTF-8 names begin with the prefix and end in ".png", in
// listing order; empty when the folder cannot be listed.
std::vector<std::filesystem::path> png_files_with_prefix(const std::filesystem::path& folder,
                                                         std::string_view prefix);

}  // namespace vt
