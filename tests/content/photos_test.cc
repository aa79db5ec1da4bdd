/*
 * Checks how photo lists are built from a credits.json list and from a plain folder, how packs
 * narrow them, and how an id leads back to one photo. Most tests write real files into a temporary
 * folder, hand its path to the function under test and compare the ids, paths and credits that
 * come back. The fixture's credits list is written anew for each test, so a test may overwrite or
 * delete it. The last test reads the resources folder itself and fails when a listed photo has no
 * file there.
 */
#include "content/photos.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "model/folders.h"

namespace vt {
namespace {
namespace fs = std::filesystem;

// A fresh folder under the test output folder, removed at the end.
class TempDir {
 public:
  // The process id keeps test programs that run at the same time apart. Within one process the
  // same name gives the same path, so two live objects need different names. Whatever an earlier
  // run left under that path is removed before the folder is made.
  explicit TempDir(const std::string& name)
      : path_(fs::path(VT_TEST_OUTPUT_DIR) / ("photos-" + name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The overload with an error code does not throw on a file system error; an exception leaving
    // a destructor would end the whole test program. A failed removal is ignored.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // The name may hold a subfolder, but that folder must exist already, because opening a stream
  // creates no folders. The temporary stream closes at the end of its statement, so the file is
  // complete when the path is returned.
  fs::path write(const std::string& name, const std::string& text = "x") const {
    fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  fs::path path_;
};

std::vector<std::string> ids_of(const std::vector<PhotoEntry>& photos) {
  std::vector<std::string> out;
  for (const auto& p : photos) out.push_back(p.id);
  return out;
}

// A starter folder: credits for three packs, plus credits whose files are missing, a folder, or
// empty.
class StarterPhotos : public ::testing::Test {
 protected:
  StarterPhotos() : dir_("starter") {
    dir_.write("ngc1300.jpg");
    dir_.write("dunes.jpg");
    dir_.write("shore.png");
    // This name exists but is a folder, so a loader that only asked whether the path exists would
    // wrongly list the credit "dir".
    fs::create_directory(dir_.path() / "folder.jpg");
    // Six credits, three of them usable. The first has spaces around its author and an unknown
    // nested member, which must do no harm; one entry uses the array form of id, file and title.
    dir_.write("credits.json", R"([
      {"id": "ngc1300", "file": "ngc1300.jpg", "title": "Galaxy", "author": "  A. Astro ",
       "license": "CC0", "license_url": "https://l", "page": "https://p", "extra": [1, {"x": 2}]},
      {"id": "gone", "file": "missing.jpg"},
      {"id": "dir", "file": "folder.jpg"},
      {"id": "empty", "file": ""},
      ["utah-dunes", "dunes.jpg", "Dunes"],
      {"id": "rubjerg-lighthouse", "file": "shore.png"}
    ])");
  }
  const fs::path& photos() const { return dir_.path(); }
  TempDir dir_;
};

TEST_F(StarterPhotos, ListsCreditsWhoseFilesExistInFileOrder) {
  auto list = load_starter_photos(photos());
  // The order is that of the credits, not of the names: sorting would put rubjerg-lighthouse
  // before utah-dunes. The assertion also guards the indexing below.
  ASSERT_EQ(ids_of(list),
            (std::vector<std::string>{"ngc1300", "utah-dunes", "rubjerg-lighthouse"}));
  const PhotoEntry& first = list[0];
  EXPECT_EQ(first.path, photos() / "ngc1300.jpg");
  EXPECT_EQ(first.pack, "Space");
  EXPECT_EQ(first.title, "Galaxy");
  EXPECT_EQ(first.license_url, "https://l");
  EXPECT_EQ(first.page, "https://p");
  // The spaces around the author are trimmed before the parts are joined. The bytes C2 B7 are a
  // middle dot in UTF-8.
  EXPECT_EQ(first.credit, "Photo \xC2\xB7 A. Astro \xC2\xB7 CC0");
  EXPECT_EQ(list[1].title, "Dunes");  // array form
  EXPECT_EQ(list[1].pack, "Desert");
  // No author and no licence: two blanks between the dots.
  EXPECT_EQ(list[2].credit, "Photo \xC2\xB7  \xC2\xB7 ");
  EXPECT_EQ(list[2].pack, "Coast");
}

TEST_F(StarterPhotos, BrokenCreditsGiveNoPhotos) {
  // The photo files stay in place, so the result depends on the credits text alone: a byte order
  // mark before an empty list, an object instead of a list, a number as id, a key given twice,
  // text cut short, and no text.
  for (const char* text :
       {"\xEF\xBB\xBF[]", "{}", "[{\"id\": 5}]", "[{\"id\": \"a\", \"id\": \"b\"}]", "[", ""}) {
    dir_.write("credits.json", text);
    EXPECT_TRUE(load_starter_photos(photos()).empty()) << text;
  }
  fs::remove(photos() / "credits.json");
  EXPECT_TRUE(load_starter_photos(photos()).empty());
}

// A pack choice that matches nothing gives back the full list instead of an empty one, as does an
// empty choice. So "Nowhere" returns all three photos, while "Space" returns one.
TEST_F(StarterPhotos, PacksNarrowUnlessNothingMatches) {
  auto all = load_starter_photos(photos());
  std::vector<std::string> space = {"Space"};
  std::vector<std::string> nowhere = {"Nowhere"};
  std::vector<std::string> lower = {"space"};
  EXPECT_EQ(ids_of(filter_photos_by_pack(all, space)), std::vector<std::string>{"ngc1300"});
  EXPECT_EQ(filter_photos_by_pack(all, nowhere), all);
  EXPECT_EQ(filter_photos_by_pack(all, lower), all);  // pack names compare exactly
  EXPECT_EQ(filter_photos_by_pack(all, {}), all);
}

TEST_F(StarterPhotos, WallpaperPhotosBySource) {
  TempDir gifs("gifs");
  gifs.write("a.gif");
  TempDir images("images");
  images.write("z.jpg");

  Settings s;
  // The pack stays at Space from here on, so ngc1300 alone is the sign that the starter list was
  // used and narrowed. The folder source falls back to it when no folder is set, when the folder
  // has no accepted image (a.gif is not one) and when the folder does not exist.
  s.packs = {"Space"};
  EXPECT_EQ(ids_of(wallpaper_photos(s, photos())), std::vector<std::string>{"ngc1300"});

  s.background_source = BackgroundSource::Folder;
  EXPECT_EQ(ids_of(wallpaper_photos(s, photos())), std::vector<std::string>{"ngc1300"});  // none
  s.folder = gifs.path().string();
  EXPECT_EQ(ids_of(wallpaper_photos(s, photos())), std::vector<std::string>{"ngc1300"});
  s.folder = (gifs.path() / "missing").string();
  EXPECT_EQ(ids_of(wallpaper_photos(s, photos())), std::vector<std::string>{"ngc1300"});
  s.folder = images.path().string();  // a folder's images are not narrowed by packs
  EXPECT_EQ(ids_of(wallpaper_photos(s, photos())),
            std::vector<std::string>{"file:" + (images.path() / "z.jpg").string()});

  // An empty list is the right answer here: there is no fallback to the starter photos, and the
  // folder that is still set is not read.
  s.background_source = BackgroundSource::Generated;
  EXPECT_TRUE(wallpaper_photos(s, photos()).empty());
}

TEST_F(StarterPhotos, PhotoById) {
  fs::path notes = dir_.write("notes.txt");
  // The "file:" prefix makes the rest of the id a path, which is looked up directly and not
  // through the credits.
  auto by_file = photo_by_id("file:" + notes.string(), photos());
  ASSERT_TRUE(by_file.has_value());  // no extension check for a kept id
  EXPECT_EQ(by_file->id, "file:" + notes.string());
  EXPECT_EQ(by_file->path, notes);
  EXPECT_EQ(by_file->pack, "My folder");
  EXPECT_EQ(by_file->title, "");
  // No credit at all differs from a starter photo without an author, whose credit is still a
  // string with the dots in it.
  EXPECT_EQ(by_file->credit, std::nullopt);

  EXPECT_EQ(photo_by_id("file:" + (photos() / "gone.jpg").string(), photos()), std::nullopt);
  EXPECT_EQ(photo_by_id("file:" + (photos() / "folder.jpg").string(), photos()), std::nullopt);
  EXPECT_EQ(photo_by_id("FILE:" + notes.string(), photos()), std::nullopt);
  EXPECT_EQ(photo_by_id("gone", photos()), std::nullopt);  // a credit without its file
  EXPECT_EQ(photo_by_id("utah-dunes", photos())->title, "Dunes");
}

TEST(PhotoPacks, ByExactId) {
  EXPECT_EQ(photo_pack_of("ngc1300"), "Space");
  EXPECT_EQ(photo_pack_of("milky-way"), "Space");
  // Ids that are not known fall to Coast, so a change of case is enough to move milky-way there.
  // The two "-fog" ids land in different packs, so the ending of an id does not decide either.
  EXPECT_EQ(photo_pack_of("Milky-Way"), "Coast");
  EXPECT_EQ(photo_pack_of("imperial-dunes"), "Desert");
  EXPECT_EQ(photo_pack_of("kinney-lake"), "Mountains");
  EXPECT_EQ(photo_pack_of("altaussee-fog"), "Mountains");
  EXPECT_EQ(photo_pack_of("fanal-forest"), "Forest");
  EXPECT_EQ(photo_pack_of("uetliberg-fog"), "Forest");
  EXPECT_EQ(photo_pack_of(""), "Coast");
}

TEST(PhotoFolder, ScanKeepsImageFilesSortedByBytes) {
  TempDir dir("scan");
  for (const char* name : {"b.jpg", "A.PNG", "c.jpeg", "notes.txt", ".png", "x.gif", "e.JpG"})
    dir.write(name);
  fs::create_directory(dir.path() / "d.jpg");
  fs::create_directory(dir.path() / "sub");
  dir.write("sub/inner.jpg");  // subfolders are not scanned
  // Links are judged by what they lead to: link.jpg reaches a file and stays, the dangling one and
  // the one to a folder are dropped. The entry keeps the link's own name, hence the title "link".
  fs::create_symlink(dir.path() / "b.jpg", dir.path() / "link.jpg");
  fs::create_symlink(dir.path() / "missing.jpg", dir.path() / "dangling.png");
  fs::create_symlink(dir.path() / "sub", dir.path() / "folderlink.jpg");

  auto list = scan_photo_folder(dir.path());
  std::vector<std::string> names, titles;
  for (const auto& p : list) {
    names.push_back(p.path.filename().string());
    titles.push_back(p.title);
    EXPECT_EQ(p.id, "file:" + p.path.string());
    EXPECT_EQ(p.pack, "My folder");
    EXPECT_EQ(p.credit, std::nullopt);
  }
  // Byte order puts capitals first: "A" is 0x41 and "b" is 0x62. The name .png is left out because
  // a leading dot does not begin an extension.
  EXPECT_EQ(names, (std::vector<std::string>{"A.PNG", "b.jpg", "c.jpeg", "e.JpG", "link.jpg"}));
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "b", "c", "e", "link"}));
  EXPECT_TRUE(scan_photo_folder(dir.path() / "missing").empty());
  EXPECT_TRUE(scan_photo_folder(dir.path() / "b.jpg").empty());
}

TEST(PhotoFolder, NamesThatAreNotUtf8AreReplaced) {
  TempDir dir("lossy");
  // The byte E9 does not form valid UTF-8 here, so title and id get the replacement character EF
  // BF BD in its place. The test needs a file system that takes such bytes in names.
  dir.write("caf\xE9.jpg");
  auto list = scan_photo_folder(dir.path());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].title, "caf\xEF\xBF\xBD");
  EXPECT_EQ(list[0].id, "file:" + (dir.path() / "caf").string() + "\xEF\xBF\xBD.jpg");
  EXPECT_EQ(list[0].path, dir.path() / "caf\xE9.jpg");  // the real path stays usable
}

TEST(PhotoFolder, ExtensionRule) {
  // The extension is the lower-case text after the last dot. A name without a dot, or with just a
  // leading one, has none, while "a." has an empty one. In "..png" the last dot is the second, so
  // "png" counts; ".." is an exception and has none.
  struct Case {
    const char* name;
    std::optional<std::string> ext;
  } cases[] = {
      {"a.JPG", "jpg"},     {"a.tar.gz", "gz"},       {".png", std::nullopt},
      {"..", std::nullopt}, {"..png", "png"},         {"noext", std::nullopt},
      {"a.", ""},           {"a.\xFF", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(file_name_extension(c.name), c.ext) << c.name;
}

TEST(PhotoFolder, PngFilesWithPrefix) {
  TempDir dir("renders");
  for (const char* name :
       {"mon1-1.png", "mon1-2.PNG", "mon2-1.png", "mon1-3.jpg", "xmon1-4.png", "mon1-\xFF.png"})
    dir.write(name);
  auto list = png_files_with_prefix(dir.path(), "mon1-");
  // One of six names passes. The extension must be ".png" in lower case, unlike in the folder
  // scan, the prefix must stand at the very start, and a name that is not UTF-8 is skipped.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], dir.path() / "mon1-1.png");
  EXPECT_TRUE(png_files_with_prefix(dir.path() / "missing", "").empty());
}

TEST(ShippedPhotos, EveryCreditOfTheResourcesFolderHasItsFile) {
  fs::path credits = photos_dir() / "credits.json";
  ASSERT_TRUE(fs::exists(credits)) << credits;
  std::ifstream in(credits);
  Json listed = Json::parse(in);
  ASSERT_TRUE(listed.is_array());

  auto photos = load_starter_photos();
  // Equal sizes mean that no credit was dropped. As the loader keeps the order, photos[i] and
  // listed[i] are then the same credit, which the loop relies on.
  ASSERT_EQ(photos.size(), listed.size()) << "a credit names a file that is not shipped";
  std::set<std::string> ids;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const PhotoEntry& p = photos[i];
    // Reading by member name needs the object form: an entry in the array form would throw here,
    // although the loader accepts it.
    EXPECT_EQ(p.id, listed[i]["id"].get<std::string>());
    EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id " << p.id;
    EXPECT_TRUE(is_image_file(p.path)) << p.path;
    EXPECT_FALSE(p.title.empty()) << p.id;
    EXPECT_TRUE(p.license_url.starts_with("https://")) << p.id;
    EXPECT_TRUE(p.page.starts_with("https://")) << p.id;
    EXPECT_FALSE(listed[i]["author"].get<std::string>().empty()) << p.id;
  }
  // Photo ids that the rest of the program names.
  EXPECT_TRUE(ids.count("kinney-lake"));
  EXPECT_TRUE(ids.count("rubjerg-lighthouse"));
  EXPECT_EQ(photo_by_id("kinney-lake")->pack, "Mountains");
}

}  // namespace
}  // namespace vt
