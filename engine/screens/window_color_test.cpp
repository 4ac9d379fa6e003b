#include "engine/screens/window_color.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/app/reset.h"
#include "engine/screens/settings_screen.h"
#include "engine/screens/window_layout.h"
#include "engine/script/message_commands.h"
#include "platform/headless.h"

namespace {

WindowColor Current() { return {GetWindowColorR(), GetWindowColorG(), GetWindowColorB(), GetWindowAlpha()}; }

class WindowColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_fixture::StartHeadlessEngine();
    gFrameWidth = 800;
    gFrameHeight = 600;
    for (PixelBuffer* p : {&gPartsImage, &gWindowImage, &gNamePlateImage, &gScreenPartsImage})
      p->assign(ScreenImageBytes(800, 600), kUntouched);
  }
  void TearDown() override { ResetEngineForRun(); }

  // Pixel n of a picture holds the colour of UseColour (blue, green, red), or what SetUp put there.
  static bool Painted(const PixelBuffer& p, int64_t n) {
    return p[size_t(3 * n)] == 30 && p[size_t(3 * n + 1)] == 20 && p[size_t(3 * n + 2)] == 10;
  }
  static bool Untouched(const PixelBuffer& p, int64_t n) {
    return p[size_t(3 * n)] == kUntouched && p[size_t(3 * n + 1)] == kUntouched && p[size_t(3 * n + 2)] == kUntouched;
  }
  static void UseColour() {
    int r = 10, g = 20, b = 30, a = 200;
    InitWindowColor(r, g, b, a);
  }

  static constexpr uint8_t kUntouched = 0x77;
};

TEST_F(WindowColorTest, TheScriptColourGivesWayToThePlayersOwn) {
  // No colour yet: the script's becomes current, saved and default.
  SetWindowColor(200, 100, 50, 180);
  EXPECT_EQ(Current(), (WindowColor{200, 100, 50, 180}));
  EXPECT_EQ(gSavedWindowColor, (WindowColor{200, 100, 50, 180}));
  EXPECT_EQ(gDefaultWindowColor, (WindowColor{200, 100, 50, 180}));
  // The player has one (here the first): another script colour only becomes the default.
  SetWindowColor(10, 20, 30, 40);
  EXPECT_EQ(Current(), (WindowColor{200, 100, 50, 180}));
  EXPECT_EQ(gSavedWindowColor, (WindowColor{200, 100, 50, 180}));
  EXPECT_EQ(gDefaultWindowColor, (WindowColor{10, 20, 30, 40}));
  // The same colour as the current one sets all three again.
  gSavedWindowColor = {1, 1, 1, 1};
  SetWindowColor(200, 100, 50, 180);
  EXPECT_EQ(gSavedWindowColor, (WindowColor{200, 100, 50, 180}));
  EXPECT_EQ(gDefaultWindowColor, (WindowColor{200, 100, 50, 180}));

  // A colour read from the settings file is the player's; components beyond a byte are kept to one.
  int r = 300, g = -4, b = 7, a = 255;
  InitWindowColor(r, g, b, a);
  EXPECT_EQ(Current(), (WindowColor{255, 0, 7, 255}));
  EXPECT_EQ(gSavedWindowColor, (WindowColor{255, 0, 7, 255}));
  SetWindowColor(1, 2, 3, 4);
  EXPECT_EQ(Current(), (WindowColor{255, 0, 7, 255}));
}

TEST_F(WindowColorTest, FillPaintsThePlateOfSheetOneOrTheCustomWindow) {
  UseColour();
  const int64_t w = 800;
  struct PlateCase {
    int32_t sheet, frameFlags;
    PixelBuffer* painted;  // nothing: neither plate picture is painted
    int64_t last;
  };
  for (const PlateCase& c : {PlateCase{1, 0, &gPartsImage, w * 166}, PlateCase{1, 1, &gWindowImage, w * 599},
                             PlateCase{2, 0, nullptr, 0}}) {
    SCOPED_TRACE(c.sheet * 10 + c.frameFlags);
    SetUp();
    UseColour();
    gLayers[LayerBackgroundChange].image = c.sheet;
    gWindowFrame.flags = c.frameFlags;
    FillWindowColor();
    for (PixelBuffer* p : {&gPartsImage, &gWindowImage}) {
      if (p != c.painted) {
        EXPECT_TRUE(Untouched(*p, 2));
        EXPECT_TRUE(Untouched(*p, w * 166));
        continue;
      }
      EXPECT_TRUE(Untouched(*p, 0));
      EXPECT_TRUE(Untouched(*p, 1));
      EXPECT_TRUE(Painted(*p, 2));
      EXPECT_TRUE(Painted(*p, c.last));
      EXPECT_TRUE(Untouched(*p, c.last + 1));
    }
  }
}

TEST_F(WindowColorTest, FillPaintsTheNamePlatesAndTheSettingsSample) {
  UseColour();
  gLayers[LayerBackgroundChange].image = 3;
  gNameTemplateLoaded = 1;
  // A sample 256 wide and 10 high: 11 rows of 256 pixels and one more are filled.
  gOptionParts[kOptionWindowSample].w = 256;
  gOptionParts[kOptionWindowSample].h = 10;
  FillWindowColor();
  const int64_t w = 800;
  EXPECT_TRUE(Untouched(gNamePlateImage, w * 568));
  EXPECT_TRUE(Painted(gNamePlateImage, w * 568 + 1));
  EXPECT_TRUE(Painted(gNamePlateImage, w * 600 - 1));
  EXPECT_TRUE(Untouched(gNamePlateImage, w * 568 - 1));
  // The sample's pixels lie in rows of 256 from the bottom-left corner of the 800-wide sheet; the
  // sheet's graphics beside them stay.
  for (int row = 0; row <= 10; ++row) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(Painted(gScreenPartsImage, row * w));
    EXPECT_TRUE(Painted(gScreenPartsImage, row * w + 255));
    EXPECT_TRUE(Untouched(gScreenPartsImage, row * w + 256));
    EXPECT_TRUE(Untouched(gScreenPartsImage, row * w + 799));
  }
  EXPECT_TRUE(Painted(gScreenPartsImage, 11 * w));
  EXPECT_TRUE(Untouched(gScreenPartsImage, 11 * w + 1));
  EXPECT_TRUE(Untouched(gPartsImage, 2));

  // Sizes from a damaged settings screen or a small picture never paint beyond the pictures.
  gOptionParts[kOptionWindowSample].w = 1 << 30;
  gOptionParts[kOptionWindowSample].h = 1 << 30;
  gScreenPartsImage.assign(300, kUntouched);
  gNamePlateImage.assign(w * 570 * 3, kUntouched);
  gLayers[LayerBackgroundChange].image = 1;
  gPartsImage.assign(30, kUntouched);
  FillWindowColor();
  EXPECT_TRUE(Painted(gScreenPartsImage, 99));
  EXPECT_TRUE(Painted(gNamePlateImage, w * 570 - 1));
  EXPECT_TRUE(Painted(gPartsImage, 9));
  EXPECT_TRUE(Untouched(gPartsImage, 1));
}

}  // namespace
