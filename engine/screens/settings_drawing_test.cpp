#include "engine/screens/settings_drawing.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/picture_probe_for_tests.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "engine/media/audio.h"
#include "engine/screens/settings_screen.h"
#include "engine/script/message_fixture_for_tests.h"
#include "engine/state/option_parts.h"

namespace {

using picture_probe::Point;
using picture_probe::SourceAt;

// The settings compositor over a black background, with a parts sheet whose every pixel names its
// own place: each pixel of the frame tells which part of the sheet was drawn there.
class SettingsDrawingTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    ProbeCpuFeatures();
    ResetSettingsScreen();
    picture_probe::NameSheet(gScreenPartsImage, gScreenPartsMask);
    std::fill(gOptionBackground.begin(), gOptionBackground.end(), uint8_t(0));
    gFullScreen = 0;
    gNoWideFullScreen = 0;
  }
  void TearDown() override {
    ResetSettingsScreen();
    MessageTest::TearDown();
  }
  static OptionPart Part(int x, int y, int w, int h, int ax, int ay, int flags, int value = 0) {
    OptionPart p;
    p.x = x, p.y = y, p.w = w, p.h = h, p.sourceAX = ax, p.sourceAY = ay, p.flags = flags, p.value = value;
    return p;
  }
  static std::optional<Point> Shown(int x, int y) { return SourceAt(gFrameBuffer, x, y); }
};

TEST_F(SettingsDrawingTest, EachTextSpeedButtonIsLitOnlyAtItsSpeed) {
  const int bits[] = {0x10, 0x20, 0x40, 0x80};
  for (int k = 0; k < 4; ++k) gOptionParts[size_t(k)] = Part(100 + 40 * k, 50, 16, 8, 200 + 16 * k, 500, bits[k] | 1);
  for (int speed = 0; speed < 4; ++speed) {
    gOptTextSpeed = uint8_t(speed);
    RenderOptionScreen();
    for (int k = 0; k < 4; ++k) {
      const std::optional<Point> shown = Shown(100 + 40 * k + 3, 52);
      if (k == speed)
        EXPECT_EQ(shown, (Point{200 + 16 * k + 3, 502})) << "speed " << speed;
      else
        EXPECT_FALSE(shown) << "speed " << speed << ", button " << k;
    }
  }
}

// The character tile comes from the tile grid (ten a row), 144 rows lower while that voice is off;
// the name tile from the name grid (six a row).
TEST_F(SettingsDrawingTest, VoicePanelTilesComeFromTheSelectedCharacter) {
  OptionPart panel = Part(16, 8, 0, 0, 0, 400, 1);
  panel.sourceBX = 24, panel.sourceBY = 8;  // the name tile's size
  OptionPart base = Part(600, 100, 16, 12, 640, 200, 1);
  base.sourceBX = 32, base.sourceBY = 10;  // the name grid's pitch
  gOptionParts[kOptionVoiceParts] = panel;
  gOptionParts[kOptionVoiceBase] = base;
  struct Case {
    int ch;
    bool on;
    Point tile, name;
  } cases[] = {
      {7, true, {16 + 7 * 16, 8}, {32, 410}},
      {7, false, {16 + 7 * 16, 8 + 144}, {32, 410}},
      {13, true, {16 + 3 * 16, 8 + 12}, {32, 420}},
      {13, false, {16 + 3 * 16, 8 + 12 + 144}, {32, 420}},
  };
  for (const Case& c : cases) {
    gOptionParts[kOptionVoiceParts].value = c.ch;
    gSoundOn[size_t(3 + c.ch)] = c.on;
    RenderOptionScreen();
    EXPECT_EQ(Shown(600, 100), c.tile) << c.ch << " " << c.on;
    EXPECT_EQ(Shown(615, 111), (Point{c.tile.x + 15, c.tile.y + 11})) << c.ch << " " << c.on;
    EXPECT_FALSE(Shown(616, 100));
    EXPECT_EQ(Shown(640, 200), c.name) << c.ch << " " << c.on;
    EXPECT_EQ(Shown(663, 207), (Point{c.name.x + 23, c.name.y + 7})) << c.ch << " " << c.on;
    EXPECT_FALSE(Shown(664, 200));
  }
}

// A knob is twice the slider's width wide and sits the slider's value right of its x.
TEST_F(SettingsDrawingTest, KnobSitsAtItsValueAndIsTwiceTheSliderWide) {
  for (int value : {0, 255}) {
    gOptionParts[kOptionColourSliders] = Part(300, 300, 8, 10, 100, 500, 1, value);
    RenderOptionScreen();
    const int left = 300 + value;
    EXPECT_FALSE(Shown(left - 1, 304)) << value;
    EXPECT_EQ(Shown(left, 300), (Point{100, 500})) << value;
    EXPECT_EQ(Shown(left + 15, 309), (Point{115, 509})) << value;
    EXPECT_FALSE(Shown(left + 16, 304)) << value;
    EXPECT_FALSE(Shown(left, 310)) << value;
  }
}

// The sample shows the sheet's bottom-left window-colour area (the rows just above its bottom row)
// at the window's opacity, under its frame.
TEST_F(SettingsDrawingTest, ColourSampleShowsTheWindowColourAtTheWindowOpacity) {
  const int w = 32, h = 16, bottom = gFrameHeight - 1;
  for (int x = 0; x < w; ++x) {
    for (int y = bottom - h; y < bottom; ++y) picture_probe::Put(gScreenPartsImage, x, y, {200, 100, 40});
    picture_probe::Put(gScreenPartsImage, x, bottom, {0, 0, 250});       // the row below the area
    picture_probe::Put(gScreenPartsImage, x, bottom - h - 1, {0, 250, 0});  // the row above it
  }
  // The sample's frame: opaque only in its left column.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      picture_probe::Put(gScreenPartsMask, 400 + x, 100 + y, x == 0 ? picture_probe::Rgb{255, 255, 255} : picture_probe::Rgb{});
  gOptionParts[kOptionWindowSample] = Part(40, 450, w, h, 400, 100, 1);
  for (int alpha : {0, 128, 255}) {
    gOptionParts[kOptionColourSliders + 3].value = alpha;
    RenderOptionScreen();
    for (int y : {450, 450 + h - 1}) {
      const picture_probe::Rgb c = picture_probe::At(gFrameBuffer, 50, y);
      EXPECT_NEAR(c.r, 200 * alpha / 255, 2) << alpha << " row " << y;
      EXPECT_NEAR(c.g, 100 * alpha / 255, 2) << alpha << " row " << y;
      EXPECT_NEAR(c.b, 40 * alpha / 255, 2) << alpha << " row " << y;
    }
    // The frame at full strength over the sample (readable by its name over black only).
    if (alpha == 0) {
      EXPECT_EQ(Shown(40, 455), (Point{400, 105}));
    }
    EXPECT_NE(picture_probe::At(gFrameBuffer, 40, 455), picture_probe::At(gFrameBuffer, 41, 455)) << alpha;
    EXPECT_EQ(picture_probe::At(gFrameBuffer, 40 + w, 455), picture_probe::Rgb{}) << alpha;
  }
}

// The fixed patch covers the full-screen choice buttons while the screen is full or the wide full
// screen is not offered.
TEST_F(SettingsDrawingTest, FullScreenChoiceIsCoveredOnlyWhenItCannotBeMade) {
  struct Case {
    uint8_t full, noWide;
    bool covered;
  } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
  for (const Case& c : cases) {
    gFullScreen = c.full;
    gNoWideFullScreen = c.noWide;
    RenderOptionScreen();
    if (c.covered) {
      EXPECT_EQ(Shown(525, 320), (Point{0, 340}));
      EXPECT_EQ(Shown(525 + 183, 320 + 15), (Point{183, 355}));
      EXPECT_FALSE(Shown(525 + 184, 320));
      EXPECT_FALSE(Shown(525, 320 + 16));
    } else {
      EXPECT_FALSE(Shown(525, 320));
      EXPECT_FALSE(Shown(600, 330));
    }
  }
}

}  // namespace
