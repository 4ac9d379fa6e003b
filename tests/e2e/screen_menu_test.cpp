// The sample's screen scripts (data06.odn) played headless: scene 13 builds the title menu from its
// entry, starts a frame animation defined there and shows an extended character whose blink waits
// come from another entry.
#include <gtest/gtest.h>

#include <array>
#include <mutex>

#include "engine/core/animations.h"
#include "engine/core/char_slots.h"
#include "engine/core/layers.h"
#include "engine/app/shell.h"
#include "engine/script/play_state.h"
#include "engine/state/menu_records.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::SamplePlay;

bool MenuShown() { return gGameMode == GameModeMenu && gMenuButtons[4].flags != 0 && !gScriptReady; }

// A pixel of the last frame near the colour (red, green, blue): the body and the parts are blended
// over each other, each taking 255/256 of the way.
void ExpectPixel(const platform::KeptFrame& frame, int x, int y, int r, int g, int b) {
  ASSERT_EQ(frame.width, 800);
  const uint8_t* p = &frame.bgra[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
  EXPECT_NEAR(p[2], r, 3) << x << "," << y;
  EXPECT_NEAR(p[1], g, 3) << x << "," << y;
  EXPECT_NEAR(p[0], b, 3) << x << "," << y;
}

}  // namespace

TEST(SamplePlay, ScreenScriptsBuildTheTitleMenuAndTheExtendedCharacter) {
  SamplePlay play("screen-menu");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.StartInScene(13));
  play.Step("the title menu waits for its button", MenuShown, 500, [&] {
    std::lock_guard lock(gEngineLock);
    // Buttons 0-4: start, load, settings, extra, quit, 40 rows apart, normal and lit looks from the sheet.
    constexpr int kLitX[] = {256, 640, 640, 640, 640}, kLitY[] = {272, 204, 234, 264, 404};
    constexpr int kNormalX[] = {480, 0, 160, 320, 480}, kNormalY[] = {286, 404, 404, 404, 404};
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE(k);
      const MenuButton& b = gMenuButtons[size_t(k)];
      EXPECT_EQ((std::array<int32_t, 9>{b.x, b.y, b.width, b.height, b.hoverSourceX, b.hoverSourceY, b.flags,
                                        b.target, b.value}),
                (std::array<int32_t, 9>{60, 300 + 40 * k, 152, 28, kLitX[k], kLitY[k], 1, 2 + k, 0}));
      const ScreenObject& o = gScreenObjects[size_t(k)];
      EXPECT_EQ((std::array<int32_t, 7>{o.x, o.y, o.width, o.height, o.sourceX, o.sourceY, o.state}),
                (std::array<int32_t, 7>{60, 300 + 40 * k, 152, 28, kNormalX[k], kNormalY[k], 1}));
    }
    // The start button's normal look is on the screen (sheet 500,294 at screen 80,308).
    ExpectPixel(play.LastFrame(), 80, 308, 28, 38, 80);
    EXPECT_EQ(gMenuButtons[5].flags, 0);
    EXPECT_EQ(gLayers[LayerObjects].flags, 1);
    EXPECT_EQ(gLayers[LayerObjects].image, 10);
    const TitleAnimation& t = gTitleAnimations[0];
    EXPECT_EQ((std::array<int32_t, 5>{t.steps, t.cells, t.pause, t.cellWidth, t.state}),
              (std::array<int32_t, 5>{2, 2, 60, 32, 1}));
    EXPECT_EQ(t.stepTable[1].dy, 1);
    EXPECT_EQ(t.stepTable[1].ticks, 60);

    // The frame animation of entry 21 loops over its three frames.
    const FrameAnimation& a = gFrameAnimations[0];
    EXPECT_EQ(a.mode, FrameAnimLoop);
    EXPECT_EQ(a.entry, 21);
    EXPECT_EQ(a.lastFrame, 2);
    EXPECT_EQ(a.frames[1].delay, 150);
    EXPECT_EQ(a.frames[1].extra, (std::array<int32_t, 6>{592, 220, 600, 60, 32, 32}));

    // The extended character stands steady in slot 0 with its eyes sheet; the waits of entry 20.
    const LayerState& body = gLayers[LayerCharEx0];
    const LayerState& parts = gLayers[LayerCharExParts0];
    EXPECT_EQ(body.flags, LayerEffectShown);
    EXPECT_EQ(body.alpha, 255);
    EXPECT_EQ(body.image, 10);
    EXPECT_EQ((std::array<int32_t, 4>{body.value0, body.value1, body.value4, body.value5}),
              (std::array<int32_t, 4>{520, 200, 320, 400}));
    EXPECT_EQ(parts.image, 12);
    EXPECT_EQ(parts.flags, 1);
    EXPECT_EQ(parts.speed, 4);
    EXPECT_EQ(parts.alpha, 3);
    EXPECT_EQ(gBlinkTables[0][0], 40);
    EXPECT_EQ(gBlinkTables[0][5], 120);
    EXPECT_EQ(gBlinkTables[0][63], 110);
    // The eyes are drawn over the face: an eye's middle is dark in every blink frame.
    ExpectPixel(play.LastFrame(), 520 + 120 + 15, 200 + 135 + 10, 50, 40, 40);
    // The frame animation's sparkle stands at (600, 60): its middle is light in both of its cells.
    const platform::KeptFrame frame = play.LastFrame();
    const uint8_t* p = &frame.bgra[(size_t(60 + 16) * 800 + 600 + 16) * 4];
    EXPECT_GT(int(p[0]) + p[1] + p[2], 3 * 200) << "the frame animation is not drawn";
    // The menu, the character with her eyes and the sparkle of the frame animation, over the title.
    EXPECT_TRUE(e2e::MatchesGolden(frame, "screen-menu"));
  });
  play.Step("the eyes blink", [] { return gBlinkFrame[0] > 0; }, 0, [] { EXPECT_EQ(gBlinkState[0], 1); });
  EXPECT_EQ(play.Run(30000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
}
