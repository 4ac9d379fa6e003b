// The rasteriser with the real glyph service: IPAGothic through FreeType, as the engine shows text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "platform/headless.h"
#include "platform/sdl/freetype_glyphs.h"
#include "platform/text.h"
#include "tools/odnkit/png_io.h"

namespace {

// 105 characters in 104 cells: the closing ！ would start a fifth line and hangs right of line 3's
// last cell; the 。 that starts line 1 stays there, since 「 follows it.
const char* const kPage =
    "雨が上がったばかりの坂道を、僕はゆっくり登っていった。「おはよう」と声をかけられて振り返ると、"
    "そこには見慣れた制服姿の少女が立っていた。彼女は少し恥ずかしそうに笑い、手に持った傘をくるりと"
    "回してみせたのだった！";

struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};

Ink InkIn(const std::vector<uint8_t>& buffer, int x0, int y0, int x1, int y1) {
  Ink ink;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (buffer[(size_t(y) * kTextImageWidth + size_t(x)) * 3]) {
        ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x), std::max(ink.bottom, y)};
      }
  return ink;
}

// The page as a picture to look at: dark text on white, the 32-pixel cells outlined in pale blue.
odnkit::RgbaImage PagePicture(const std::vector<uint8_t>& buffer, int zoom) {
  odnkit::RgbaImage image;
  image.width = uint32_t(kTextImageWidth * zoom);
  image.height = uint32_t(kTextImageHeight * zoom);
  image.pixels.resize(size_t(image.width) * image.height * 4);
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const int sx = int(x) / zoom, sy = int(y) / zoom;
      const uint8_t coverage = buffer[(size_t(sy) * kTextImageWidth + size_t(sx)) * 3];
      uint8_t* px = &image.pixels[(size_t(y) * image.width + x) * 4];
      const bool grid = (sx % 32 == 0 || sy % 32 == 0) && coverage == 0;
      px[0] = grid ? 190 : uint8_t(255 - coverage);
      px[1] = grid ? 210 : uint8_t(255 - coverage);
      px[2] = grid ? 255 : uint8_t(255 - coverage);
      px[3] = 255;
    }
  return image;
}

TEST(TextRasterRealFont, APageOfJapaneseFitsItsCellsInSeventeenLevels) {
  // Whatever working folder an earlier test in this process left, even one that is gone (a game
  // folder that was removed), this test does not depend on it.
  struct RestoreWorkingFolder {
    std::error_code ec;
    std::filesystem::path was = std::filesystem::current_path(ec);
    ~RestoreWorkingFolder() {
      if (!was.empty()) std::filesystem::current_path(was, ec);
    }
  } restore;
  const std::filesystem::path gone =
      std::filesystem::temp_directory_path() / ("pim-gone-" + std::to_string(::getpid()));
  std::filesystem::create_directories(gone);
  std::filesystem::current_path(gone);
  std::filesystem::remove_all(gone);
  platform::InstallHeadless();
  gScreenWidth = 800;
  ResetTextRaster();
  CreateMessageFont(1);
  std::unique_ptr<platform::GlyphFont> font = platform::CreateFreeTypeFont(gMessageFont);
  ASSERT_TRUE(font) << "no Japanese face (fonts-ipafont-gothic)";
  EXPECT_EQ(font->FamilyName(), "IPAGothic");
  EXPECT_EQ(font->Height(), 24);
  gMessageRasterizer->SelectFont(std::move(font));
  EXPECT_EQ(gMessageRasterizer->ascent(), 21);

  std::string page = platform::Utf8ToSjis(kPage);
  ASSERT_EQ(page.size(), 210u);
  std::vector<uint8_t> buffer(size_t(kTextImageWidth) * kTextImageHeight * 3 + 8, 0);
  EXPECT_EQ(RenderMessageText(page, buffer, true), 104);

  // Only the coverages of the 17 levels, the same in all three bytes.
  std::set<uint8_t> levels = {0, 160, 255};
  for (int l = 1; l < 16; ++l)
    if (l != 8) levels.insert(uint8_t(l * 16));
  for (size_t i = 0; i < size_t(kTextImageWidth) * kTextImageHeight; ++i) {
    ASSERT_TRUE(levels.count(buffer[i * 3])) << "pixel " << i << " = " << int(buffer[i * 3]);
    ASSERT_EQ(buffer[i * 3], buffer[i * 3 + 1]);
    ASSERT_EQ(buffer[i * 3], buffer[i * 3 + 2]);
  }
  // Every cell of the four lines has ink; the hung ！ sits right of line 3's last cell.
  for (int cell = 0; cell < 104; ++cell) {
    const int x = cell % 26 * 32, y = cell / 26 * 32;
    EXPECT_FALSE(InkIn(buffer, x, y, x + 32, y + 32).empty()) << "cell " << cell;
  }
  const Ink hung = InkIn(buffer, 832, 96, 880, 128);
  EXPECT_FALSE(hung.empty());
  EXPECT_LT(hung.right, 850);
  EXPECT_TRUE(InkIn(buffer, 832, 0, 880, 96).empty());

  // Each character alone, in cell 27: a real box, levels 0..16, all its ink inside the cell.
  for (size_t i = 0; i < page.size(); i += 2) {
    std::string one = "/r/s" + page.substr(i, 2);
    SCOPED_TRACE(platform::SjisToUtf8(page.substr(i, 2)));
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(RenderMessageText(one, buffer, false), 28);
    const platform::GlyphBitmap& glyph = gMessageRasterizer->glyph();
    EXPECT_GT(glyph.metrics.blackBoxX, 0u);
    EXPECT_GT(glyph.metrics.blackBoxY, 0u);
    EXPECT_LE(*std::max_element(glyph.levels.begin(), glyph.levels.end()), platform::kGlyphLevelMax);
    const Ink ink = InkIn(buffer, 0, 0, kTextImageWidth, kTextImageHeight);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, 32);
    EXPECT_LT(ink.right, 64);
    EXPECT_GE(ink.top, 32);
    EXPECT_LT(ink.bottom, 64);
  }

  // The page as a picture, in the build folder of the tests whichever folder the test runs in.
  EXPECT_EQ(RenderMessageText(page, buffer, true), 104);
  const std::filesystem::path out = PIM_TEST_OUTPUT_DIR;
  EXPECT_TRUE(odnkit::WritePngFile(out / "text_raster_page.png", PagePicture(buffer, 1)));
  EXPECT_TRUE(odnkit::WritePngFile(out / "text_raster_page_x3.png", PagePicture(buffer, 3)));
  ResetTextRaster();
}

}  // namespace
