/*
 * Writes small pictures to disk, reads them back with the decoder and compares pixels, names and
 * error texts. A save goes through a temporary file beside the target, which is then renamed over
 * it. The failure cases block one of those two steps with a folder, a link or missing rights, then
 * look at what is left. Each case that touches the disk works in a folder of its own that starts
 * out absent.
 */
#include "render/png_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "render/image/image_decode.h"

namespace vt {
namespace {

// The folder is removed but not made again, so a test can see whether saving creates it. Tests
// that need it beforehand create it themselves.
std::filesystem::path fresh_dir(const char* name) {
  auto dir = std::filesystem::path(VT_TEST_OUTPUT_DIR) / "png-files" / name;
  std::filesystem::remove_all(dir);
  return dir;
}

RenderedImage gradient(std::uint32_t w, std::uint32_t h) {
  RenderedImage image{w, h, PixelBytes(std::size_t{w} * h * 4, 0)};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = image.pixels.data() + (std::size_t{y} * w + x) * 4;
      // The cast keeps the low byte, so the ramp starts over in wide pictures: x 37 gives 259,
      // stored as 3. Together the channels would show swapped axes or colours. Alpha is 255, which
      // makes premultiplied and plain pixels equal and lets a round trip match byte for byte.
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 5);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = 255;
    }
  }
  return image;
}

TEST(PngFiles, TemporaryPathTakesTheExtensionPngTmp) {
  EXPECT_EQ(png_temporary_path("/a/wall.png"), "/a/wall.png.tmp");
  EXPECT_EQ(png_temporary_path("/a/wall"), "/a/wall.png.tmp");
  EXPECT_EQ(png_temporary_path("0-1700.png"), "0-1700.png.tmp");
}

TEST(PngFiles, SaveCreatesFoldersAndLeavesOnlyThePicture) {
  const auto dir = fresh_dir("save");
  const auto target = dir / "deeper" / "out.png";
  const RenderedImage image = gradient(37, 23);
  ASSERT_TRUE(save_png(image, target));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(target.parent_path())) {
    names.push_back(e.path().filename().string());
  }
  // A temporary file left behind would appear as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"out.png"});

  // The file and the full-width preview decode to the same pixels as the picture.
  auto decoded = decode_image_file(target);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, image.pixels);
  auto bytes = encode_preview_png(image, 37);
  ASSERT_TRUE(bytes);
  auto preview = decode_image(*bytes, ImageFormat::Png);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->pixels, image.pixels);

  // Saving again replaces the picture.
  ASSERT_TRUE(save_png(gradient(5, 5), target));
  decoded = decode_image_file(target);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 5u);
}

TEST(PngFiles, FailedSaveRemovesItsTemporaryFile) {
  const auto dir = fresh_dir("fail");
  std::filesystem::create_directories(dir);
  // A folder in the target's place: the temporary file is written, the rename fails.
  const auto target = dir / "busy.png";
  std::filesystem::create_directories(target / "inside");
  // The rename cannot put a file over a folder, so the error comes after the picture has been
  // written. The save then has to clear away its own file and leave the folder alone.
  auto saved = save_png(gradient(8, 8), target);
  ASSERT_FALSE(saved);
  EXPECT_FALSE(saved.error().message().empty());
  EXPECT_FALSE(std::filesystem::exists(png_temporary_path(target)));
  EXPECT_TRUE(std::filesystem::is_directory(target));
}

TEST(PngFiles, LinkAtTheTemporaryPathIsNotWrittenThrough) {
  const auto dir = fresh_dir("planted");
  std::filesystem::create_directories(dir);
  const auto target = dir / "out.png";
  const auto other = dir / "other.png";
  ASSERT_TRUE(save_png(gradient(4, 4), other));
  const auto before = decode_image_file(other);
  ASSERT_TRUE(before);
  // If the save opened this link and wrote through it, other.png would turn into the 9x9 picture.
  std::filesystem::create_symlink(other, png_temporary_path(target));
  ASSERT_TRUE(save_png(gradient(9, 9), target));
  const auto after = decode_image_file(other);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->pixels, before->pixels);
  // symlink_status looks at the entry itself, so a link that had been renamed into the target's
  // place would be caught here.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
  const auto saved = decode_image_file(target);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 9u);
}

TEST(PngFiles, UnwritableFolderIsTheSystemsError) {
  // A folder where the temporary file goes: refused to whoever runs the test, root included.
  const auto busy = fresh_dir("tmp-busy");
  // The inner folder keeps this one from being empty, so a plain remove cannot clear it out of the
  // way before the file is opened.
  std::filesystem::create_directories(png_temporary_path(busy / "x.png") / "inside");
  auto refused = save_png(gradient(8, 8), busy / "x.png");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().full(), errno_text(EISDIR));

  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  const auto dir = fresh_dir("readonly");
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(
      dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto saved = save_png(gradient(8, 8), dir / "x.png");
  // The rights come back before the assertions, which return early on failure and would leave the
  // folder read-only.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().full(), errno_text(EACCES));
}

TEST(PngFiles, PreviewSizes) {
  struct Case {
    std::uint32_t w, h, wanted;
    PreviewSize size;
  };
  const Case cases[] = {
      {1920, 1080, 904, {904, 508}},
      {1920, 1080, 360, {360, 202}},
      {1920, 1080, 1920, {1920, 1080}},
      {1920, 1080, 4000, {1920, 1080}},
      {100, 1, 10, {10, 1}},
  };
  // The height follows the width and loses its half: 904 * 1080 / 1920 = 508.5 gives 508, and
  // 202.5 gives 202. A wanted width of 4000 does not enlarge the picture, and 100x1 at width 10
  // keeps a height of 1 where the ratio gives 0.1.
  for (const Case& c : cases) EXPECT_EQ(preview_size(c.w, c.h, c.wanted), c.size) << c.wanted;

  auto bytes = encode_preview_png(gradient(100, 1), 10);
  ASSERT_TRUE(bytes);
  auto decoded = decode_image(*bytes, ImageFormat::Png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 10u);
  EXPECT_EQ(decoded->height, 1u);
}

}  // namespace
}  // namespace vt
