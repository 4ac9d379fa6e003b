#include "engine/core/compositor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/animations.h"
#include "engine/core/blit.h"
#include "engine/core/char_slots.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/jpeg_movie_fixture_for_tests.h"
#include "engine/core/layers.h"
#include "engine/app/reset.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/window_color.h"
#include "engine/screens/window_layout.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/parts_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/temp_movie_commands.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/random.h"

namespace {

// The blenders' arithmetic, written out: d + floor((s - d) x a / 256), the mask first.
int Floor256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }
uint8_t Ref(int d, int s, int a) { return uint8_t(d + Floor256((s - d) * a)); }
uint8_t RefMasked(int d, int s, int m, int a) { return Ref(d, Ref(d, s, m), a); }

uint8_t* Px(PixelBuffer& b, int x, int y, int w = 0, int h = 0) {
  if (w == 0) w = gFrameWidth;
  if (h == 0) h = gFrameHeight;
  return &b[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3];
}
uint8_t At(PixelBuffer& b, int x, int y) { return *Px(b, x, y); }

void Fill(PixelBuffer& b, uint8_t v) { std::fill(b.begin(), b.end(), v); }

// Writes value(x, y) into every byte of a w x h picture, rows bottom-up.
void Paint(PixelBuffer& b, int w, int h, const std::function<uint8_t(int, int)>& value) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::fill_n(Px(b, x, y, w, h), 3, value(x, y));
}

// The same for the 880 x 160 text buffers, whose rows run from the top as the rasteriser writes them.
void PaintText(PixelBuffer& b, const std::function<uint8_t(int, int)>& value) {
  for (int y = 0; y < kTextImageHeight; ++y)
    for (int x = 0; x < kTextImageWidth; ++x)
      std::fill_n(&b[(size_t(y) * kTextImageWidth + size_t(x)) * 3], 3, value(x, y));
}

class CompositorTest : public ::testing::Test {
 public:
  void SetUp() override { Fresh(800, 600); }
  void TearDown() override {
    ResetEngineForRun();
  }
  void Fresh(int w, int h) {
    h_ = &engine_fixture::StartHeadlessEngine();
    gScreenWidth = w;
    gScreenHeight = h;
    ASSERT_TRUE(InitFrameBuffers(1));
    gCpuFeatures = 1u << 23;
    gGameMode = GameModeText;
  }
  void Compose() {
    std::lock_guard lock(gEngineLock);
    ComposeAdventureFrame();
  }
  platform::HeadlessBackend* h_ = nullptr;
};

// ---- whole-screen passes against the blend formula --------------------------------------------------

TEST_F(CompositorTest, BackgroundAndChangeBlendAtTheirLevels) {
  for (int alpha : {0, 1, 77, 128, 200, 254, 255}) {
    SCOPED_TRACE(alpha);
    Fill(gFrameBuffer, 40);
    Fill(gBackgroundImage, 200);
    Fill(gTransitionImage, 10);
    gBackgroundMode = LayerEffectShown;
    gLayers[LayerBackground].alpha = alpha;
    gLayers[LayerBackgroundChange].flags = LayerEffectCrossFade;
    gLayers[LayerBackgroundChange].alpha = 255 - alpha;
    Compose();
    const uint8_t want = Ref(Ref(40, 200, alpha), 10, 255 - alpha);
    for (int y : {0, 299, 599})
      for (int x : {0, 401, 799}) ASSERT_EQ(At(gFrameBuffer, x, y), want) << x << "," << y;
  }
}

TEST_F(CompositorTest, WithoutABackgroundTheFrameKeepsThePreviousPicture) {
  Fill(gBackgroundImage, 200);
  gBackgroundMode = LayerEffectShown;
  gLayers[LayerBackground].alpha = 255;
  Compose();
  const uint8_t first = At(gFrameBuffer, 10, 10);
  EXPECT_EQ(first, Ref(0, 200, 255));
  Fill(gBackgroundImage, 50);
  gBackgroundMode = 0;
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 10, 10), first);
}

TEST_F(CompositorTest, BandWipeShowsTheIncomingPictureThroughTheMask) {
  Fill(gBackgroundImage, 100);
  Fill(gTransitionImage, 220);
  Fill(gTransitionMask, 0);
  for (int y = 0; y < 600; ++y) std::fill_n(Px(gTransitionMask, 64, y), 3, uint8_t(255));
  gBackgroundMode = LayerEffectShown;
  gLayers[LayerBackground].alpha = 255;
  gLayers[LayerBackgroundChange].flags = LayerEffectBandWipe;
  gLayers[LayerBackgroundChange].alpha = 255;
  Compose();
  const uint8_t bg = Ref(0, 100, 255);
  EXPECT_EQ(At(gFrameBuffer, 63, 5), bg);
  EXPECT_EQ(At(gFrameBuffer, 64, 5), RefMasked(bg, 220, 255, 255));
}

// ---- order of the passes -------------------------------------------------------------------------

TEST_F(CompositorTest, ModePassesAndTheScreenEffectComeInOrder) {
  // Three opaque parts of the sheet on one spot: a menu object (pass 10), the hover highlight
  // (pass 12) and a title animation (pass 14); each later pass covers the one before.
  Paint(gPartsImage, 800, 600, [](int x, int) { return uint8_t(x < 8 ? 50 : x < 16 ? 100 : 150); });
  Fill(gPartsMask, 255);
  gGameMode = GameModeMenu;
  gLayers[LayerObjects].flags = LayerEffectShown;
  ScreenObject& object = gScreenObjects[0];
  object = {.x = 40, .y = 40, .width = 8, .height = 8, .sourceX = 0, .sourceY = 0, .state = 1};
  SetLayerRect(gLayers[LayerMenuHighlight], 40, 40, 8, 0, 8, 8);
  gLayers[LayerMenuHighlight].flags = LayerEffectShown;
  gLayers[LayerMenuHighlight].speed = -1;
  TitleAnimation& title = gTitleAnimations[0];
  title = {};
  title.steps = 1;
  title.cells = 1;
  title.state = 1;
  title.stepTable[0] = {.ticks = 100, .x = 40, .y = 40, .width = 8, .height = 8, .sourceX = 16, .sourceY = 0};
  gLayers[LayerObjectAnime].flags = 1;
  Fill(gFrameBuffer, 0);
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 43, 43), RefMasked(RefMasked(RefMasked(0, 50, 255, 255), 100, 255, 255), 150, 255, 255));
  gLayers[LayerObjectAnime].flags = 0;
  Fill(gFrameBuffer, 0);
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 43, 43), RefMasked(RefMasked(0, 50, 255, 255), 100, 255, 255));
  gTitleAnimations = {};
  gScreenObjects.fill(ScreenObject{});
  gLayers[LayerObjects].flags = 0;
  gLayers[LayerMenuHighlight].flags = 0;
  gGameMode = GameModeText;
  EXPECT_EQ(h_->cursorShape(), platform::CursorShape::Engine);
  // The screen effect comes after every pass: a negative turns the full-screen fade's picture too.
  std::fill(gTransitionImage.begin(), gTransitionImage.end(), uint8_t(200));
  gFadeKind = LayerEffectShown;
  gFadeAlpha = 255;
  gLayers[LayerScreenEffect].flags = 0x8000000;
  gBackgroundMode = 0;
  std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0));
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 10, 10), 255 - Ref(0, 200, 255));
}

// A glyph whose cell is fully covered, at the first text position.
void OneGlyph(uint8_t colour) {
  PaintText(gTextImage, [&](int x, int y) { return colour; });
  PaintText(gTextAlpha, [](int x, int y) { return uint8_t(x < 32 && y < 32 ? 255 : 0); });
  gLayers[LayerText].flags = LayerEffectShown;
  gLayers[LayerText].alpha = 255;
  gLayers[LayerText].speed = 1;
}

TEST_F(CompositorTest, TheFadeCoversTheTextAndTheCaptionTextLiesOverTheFade) {
  Fill(gBackgroundImage, 60);
  Fill(gTransitionImage, 0);
  gBackgroundMode = LayerEffectShown;
  gLayers[LayerBackground].alpha = 255;
  OneGlyph(250);
  gFadeKind = LayerEffectFadeIn;
  gFadeAlpha = 128;
  Compose();
  // The glyph's first pixel: text position x 101 - 1, row 600 - 88 - 32 - 2.
  const int gx = 100, gy = 478;
  const uint8_t bg = Ref(0, 60, 255);
  EXPECT_EQ(At(gFrameBuffer, gx, gy), Ref(RefMasked(bg, 250, 255, 255), 0, 128));
  // In caption mode the message text is drawn after the fade, over the caption background.
  Fill(gFrameBuffer, 0);
  Fill(gTransitionMask, 0);
  gLayers[LayerTelop].flags = 1;
  gLayers[LayerTelop].alpha = 255;
  gLayers[LayerTelop].value4 = 24;
  gLayers[LayerText].value1 = 300;  // rows from the top in caption mode
  Compose();
  const int cy = 300 - 32 - 1;
  EXPECT_EQ(At(gFrameBuffer, gx, cy), RefMasked(Ref(bg, 0, 128), 250, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, gx, gy), Ref(bg, 0, 128));  // no message text in caption mode
}

TEST_F(CompositorTest, TheRuleFadeMaskIsDrawnAfterTheCaption) {
  Fill(gBackgroundImage, 60);
  Fill(gTransitionImage, 20);
  Fill(gTransitionMask, 100);
  gBackgroundMode = LayerEffectShown;
  gLayers[LayerBackground].alpha = 255;
  OneGlyph(250);
  gLayers[LayerTelop].flags = 1;
  gLayers[LayerTelop].alpha = 255;
  gLayers[LayerText].value1 = 300;
  gFadeMask.flags = 0x2;
  Compose();
  const uint8_t bg = Ref(0, 60, 255);
  const uint8_t caption = RefMasked(bg, 20, 100, 255);
  const uint8_t glyph = RefMasked(caption, 250, 255, 255);
  EXPECT_EQ(At(gFrameBuffer, 100, 300 - 33), RefMasked(glyph, 20, 100, 255));
  EXPECT_EQ(At(gFrameBuffer, 700, 10), RefMasked(caption, 20, 100, 255));
}

// ---- rectangles: conventions, clipping, the width rule --------------------------------------------------

// A parts sheet whose screen row r holds r + 1 (mod 256) in every byte, fully opaque.
void RowCodedSheet() {
  Paint(gPartsImage, gFrameWidth, gFrameHeight, [](int x, int y) { return uint8_t(y + 1); });
  Fill(gPartsMask, 255);
}

TEST_F(CompositorTest, LayerAndLayoutRowConventions) {
  RowCodedSheet();
  gWindowState = 1;
  gLayers[LayerWindow].value5 = 0;  // no plate
  // The name plate without the atlas: layer convention, rows y .. y + h - 1 from srcY ..
  gLayers[LayerNamePlate] = LayerState{.value0 = 100, .value1 = 200, .value2 = 0, .value3 = 50, .value4 = 16,
                                       .value5 = 4, .image = 1, .flags = 1};
  // The window-button highlight: layout convention, rows y + 1 .. y + h from srcY + 1 ..
  gLayers[LayerWindowHighlight] = LayerState{.value0 = 300, .value1 = 200, .value2 = 0, .value3 = 50,
                                             .value4 = 16, .value5 = 4, .flags = 1};
  Compose();
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(At(gFrameBuffer, 100, 200 + r), RefMasked(0, 51 + r, 255, 255)) << r;
    EXPECT_EQ(At(gFrameBuffer, 300, 201 + r), RefMasked(0, 52 + r, 255, 255)) << r;
  }
  EXPECT_EQ(At(gFrameBuffer, 100, 204), 0);
  EXPECT_EQ(At(gFrameBuffer, 300, 200), 0);
  EXPECT_EQ(At(gFrameBuffer, 300, 205), 0);
  EXPECT_EQ(At(gFrameBuffer, 115, 200), RefMasked(0, 51, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 116, 200), 0);
}

TEST_F(CompositorTest, AWidthThatIsNotAMultipleOf8DrawsNothing) {
  RowCodedSheet();
  gWindowState = 1;
  gLayers[LayerWindow].value5 = 0;
  for (int w : {12, 16, 20, 24}) {
    SCOPED_TRACE(w);
    Fill(gFrameBuffer, 0);
    gLayers[LayerNamePlate] = LayerState{.value0 = 100, .value1 = 200, .value3 = 50, .value4 = w, .value5 = 4,
                                         .image = 1, .flags = 1};
    Compose();
    EXPECT_EQ(At(gFrameBuffer, 100, 200) != 0, w % 8 == 0);
  }
}

TEST_F(CompositorTest, RectanglesFromDataNeverReachOutsideTheirPictures) {
  RowCodedSheet();
  gWindowState = 1;
  gLayers[LayerWindow].value5 = 0;
  // A huge script rectangle.
  gLayers[LayerNamePlate] = LayerState{.value0 = -1'000'000'000, .value1 = -1'000'000'000, .value2 = -5,
                                       .value3 = 2'000'000'000, .value4 = 1 << 30, .value5 = 2'000'000'000,
                                       .image = 1, .flags = 1};
  // The chart button draws from screen row 575 whatever its height.
  gLayers[LayerChartButton] = LayerState{.value0 = 16, .value2 = 0, .value4 = 64, .value5 = 200, .flags = 1};
  // A free part whose source offset runs past its picture's width.
  ASSERT_TRUE(CreateFreePartsSpace(64, 32));
  Fill(gFreePartsImage, 90);
  Fill(gFreePartsMask, 255);
  gFreeParts = LayerState{.value0 = 700, .value1 = 10, .value2 = 40, .value3 = 20, .value4 = 64, .value5 = 32,
                          .alpha = 255, .flags = 1};
  // A page of 512 glyphs with a fifth line below the screen.
  gLayers[LayerText] = LayerState{.value0 = 101, .value1 = 88, .alpha = 255, .flags = 1, .speed = 512};
  Fill(gTextAlpha, 255);
  Fill(gTextImage, 7);
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 16, 599), RefMasked(0, 174 + 24, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 16, 574), 0);
  // Free part: columns 40 .. 63 of its rows 20 .. 31 only.
  EXPECT_EQ(At(gFrameBuffer, 700, 10), RefMasked(0, 90, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 723, 21), RefMasked(0, 90, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 724, 10), 0);
  EXPECT_EQ(At(gFrameBuffer, 700, 22), 0);
}

TEST_F(CompositorTest, AClippedSpanDrawsExactlyItsVisiblePixels) {
  Fill(gPartsImage, 200);
  Fill(gPartsMask, 255);
  gWindowState = 1;
  gLayers[LayerWindow].value5 = 0;
  // 16 pixels from x 787: 13 visible, which is not a whole block of 8 bytes.
  gLayers[LayerNamePlate] = LayerState{.value0 = 787, .value1 = 0, .value4 = 16, .value5 = 2, .image = 1, .flags = 1};
  Compose();
  for (int x = 780; x < 800; ++x) EXPECT_EQ(At(gFrameBuffer, x, 1), x >= 787 ? RefMasked(0, 200, 255, 255) : 0) << x;
  // The bytes that follow each clipped span start the neighbouring row: untouched.
  EXPECT_EQ(At(gFrameBuffer, 0, 0), 0);
  EXPECT_EQ(At(gFrameBuffer, 0, 1), 0);
}

// ---- characters -------------------------------------------------------------------------------------------

TEST_F(CompositorTest, ACharacterInMotionHidesTheOtherSlotAndTheChange) {
  Paint(gCharImage0, 800, 600, [](int x, int y) { return uint8_t(y + 1); });
  Fill(gCharMask0, 255);
  Fill(gCharImage1, 150);
  Fill(gCharMask1, 255);
  Fill(gTransitionImage, 90);
  Fill(gTransitionMask, 255);
  for (bool motion : {false, true}) {
    SCOPED_TRACE(motion);
    Fill(gFrameBuffer, 0);
    gLayers[LayerChar0] = LayerState{.value0 = 0, .value1 = 100, .value2 = 0, .value3 = 40, .value4 = 16,
                                     .value5 = 8, .alpha = 255, .flags = motion ? 0x8001 : 1};
    gLayers[LayerChar1] = LayerState{.value0 = 200, .value1 = 100, .value4 = 16, .value5 = 8, .alpha = 255, .flags = 1};
    gLayers[LayerCharChange] =
        LayerState{.value0 = 400, .value1 = 100, .value4 = 16, .value5 = 8, .alpha = 255, .flags = 1};
    Compose();
    // In motion slot 0 reads from its source row value3; otherwise from its top row.
    EXPECT_EQ(At(gFrameBuffer, 0, 100), RefMasked(0, motion ? 41 : 1, 255, 255));
    EXPECT_EQ(At(gFrameBuffer, 200, 100), motion ? 0 : RefMasked(0, 150, 255, 255));
    EXPECT_EQ(At(gFrameBuffer, 400, 100), motion ? 0 : RefMasked(0, 90, 255, 255));
  }
}

// Each classic slot and the incoming change picture are drawn at their own layer's level.
TEST_F(CompositorTest, EachCharacterSlotIsDrawnAtItsOwnLevel) {
  Fill(gCharImage0, 120);
  Fill(gCharMask0, 255);
  Fill(gCharImage1, 150);
  Fill(gCharMask1, 255);
  Fill(gTransitionImage, 90);
  Fill(gTransitionMask, 255);
  struct Levels {
    int slot0, slot1, change;
  };
  for (const Levels l : {Levels{100, 200, 60}, Levels{200, 100, 255}, Levels{255, 30, 128}}) {
    SCOPED_TRACE(std::to_string(l.slot0) + "/" + std::to_string(l.slot1) + "/" + std::to_string(l.change));
    Fill(gFrameBuffer, 0);
    gLayers[LayerChar0] =
        LayerState{.value0 = 0, .value1 = 100, .value4 = 16, .value5 = 8, .alpha = l.slot0, .flags = 1};
    gLayers[LayerChar1] =
        LayerState{.value0 = 200, .value1 = 100, .value4 = 16, .value5 = 8, .alpha = l.slot1, .flags = 1};
    gLayers[LayerCharChange] =
        LayerState{.value0 = 400, .value1 = 100, .value4 = 16, .value5 = 8, .alpha = l.change, .flags = 1};
    Compose();
    EXPECT_EQ(At(gFrameBuffer, 0, 100), RefMasked(0, 120, 255, l.slot0));
    EXPECT_EQ(At(gFrameBuffer, 200, 100), RefMasked(0, 150, 255, l.slot1));
    EXPECT_EQ(At(gFrameBuffer, 400, 100), RefMasked(0, 90, 255, l.change));
  }
}

TEST_F(CompositorTest, AnimeSlotsStepInTheirCharacterLayers) {
  ClearAnimeSlots();
  for (int slot = 0; slot < 2; ++slot) {
    DefineAnimeFrame(slot, {7, 0, 1, {10 + slot, 0, 0, 0, 16, 8}});
    DefineAnimeFrame(slot, {8, 1, 1, {20 + slot, 0, 0, 0, 16, 8}});
    SetAnimeFrameCount(2, slot);
  }
  gLayers[LayerChar0].flags = 0x4001;
  gLayers[LayerChar1].flags = 0x2001;
  Compose();
  // Each slot stepped once for its own layer and buffers.
  EXPECT_EQ(gLayers[LayerChar0].value0, 10);
  EXPECT_EQ(gLayers[LayerChar1].value0, 11);
  EXPECT_EQ(gLayers[LayerChar0].speed, 1);
  EXPECT_EQ(gLayers[LayerChar1].speed, 1);
  EXPECT_EQ(gAnimeDrawParams[0].colour, &gCharImage0);
  EXPECT_EQ(gAnimeDrawParams[1].mask, &gCharMask1);
  // A character part slot that drew leaves the classic slots alone.
  AllocCharPartBuffers();
  gLayers[LayerCharEx0].flags = 1;
  Compose();
  EXPECT_EQ(gLayers[LayerChar0].speed, 1);
  EXPECT_EQ(gLayers[LayerChar1].value0, 11);
  ClearAnimeSlots();
}

// ---- message window ---------------------------------------------------------------------------------------

TEST_F(CompositorTest, QuickSaveNoticeFadesOutOverSixtyFourFrames) {
  Fill(gPartsImage, 200);
  Fill(gPartsMask, 255);
  gWindowState = 1;
  gLayers[LayerWindow].value5 = 0;
  gLayers[LayerQuickSave] = LayerState{.value0 = 600, .value1 = 500, .value2 = 0, .value3 = 0};
  gLayers[LayerQuickSaveNotice] = LayerState{.alpha = 255, .flags = 1};
  for (int frame = 0; frame < 64; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_NE(gLayers[LayerQuickSaveNotice].flags, 0);
    const int alpha = 255 - 4 * frame;
    Fill(gFrameBuffer, 0);
    Compose();
    EXPECT_EQ(At(gFrameBuffer, 600, 500), RefMasked(0, 200, 255, alpha > 128 ? 255 : alpha + 30));
    EXPECT_EQ(At(gFrameBuffer, 727, 522), At(gFrameBuffer, 600, 500));
    EXPECT_EQ(At(gFrameBuffer, 600, 523), 0);
  }
  EXPECT_EQ(gLayers[LayerQuickSaveNotice].flags, 0);
}

TEST_F(CompositorTest, WindowLevelsFollowTheWindowState) {
  Fill(gPartsImage, 200);
  Fill(gPartsMask, 255);
  gLayers[LayerWindow].value5 = 166;
  gWindowLayout[1] = WindowLayoutItem{.x = 0, .y = 100, .width = 16, .height = 4, .shown = 1};
  int r = 0, g = 0, b = 0, a = 180;
  InitWindowColor(r, g, b, a);
  struct LevelCase {
    int32_t state, alpha;
    int plate, buttons, stored;
  };
  for (const LevelCase& c : {LevelCase{1, 10, 180, 255, 180}, LevelCase{2, 90, 90, 90, 90},
                             LevelCase{4, 250, 180, 250, 180}}) {
    SCOPED_TRACE(c.state);
    Fill(gFrameBuffer, 0);
    gWindowState = c.state;
    gLayers[LayerWindow].alpha = c.alpha;
    Compose();
    EXPECT_EQ(At(gFrameBuffer, 10, 599), RefMasked(0, 200, 255, c.plate));
    EXPECT_EQ(At(gFrameBuffer, 10, 433), 0);
    EXPECT_EQ(At(gFrameBuffer, 0, 101), RefMasked(0, 200, 255, c.buttons));
    EXPECT_EQ(gLayers[LayerWindow].alpha, c.stored);
  }
  // A hidden window (mode 5) draws nothing.
  Fill(gFrameBuffer, 0);
  gGameMode = GameModeWindowHidden;
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 10, 599), 0);
}

TEST_F(CompositorTest, WindowButtonsShiftTheirSourceByState) {
  RowCodedSheet();
  gWindowState = 1;
  gLayers[LayerWindow].value5 = 0;
  gLayers[LayerWindowIcons].flags = 1;
  gLayers[LayerWindowIcons].image = 10;
  // Voice at x 0 and erase at x 100, both from sheet rows 10 ..; auto at x 200 from column 0.
  gWindowLayout[9] = WindowLayoutItem{.x = 0, .y = 300, .width = 8, .height = 2, .sourceY = 10, .shown = 1};
  gWindowLayout[7] = WindowLayoutItem{.x = 100, .y = 300, .width = 8, .height = 2, .sourceY = 10, .shown = 1};
  Paint(gPartsImage, 800, 600, [](int x, int y) { return uint8_t(x < 68 ? y + 1 : 250); });
  gWindowLayout[10] = WindowLayoutItem{.x = 200, .y = 300, .width = 8, .height = 2, .sourceY = 10, .shown = 1};
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 0, 301), RefMasked(0, 12, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 100, 301), RefMasked(0, 12, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 200, 301), RefMasked(0, 12, 255, 255));
  gBacklog[0].voice = 5;
  gClickWait = 1;
  gAutoMode = 1;
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 0, 301), RefMasked(0, 38, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 100, 301), RefMasked(0, 38, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 200, 301), RefMasked(0, 250, 255, 255));
  // The save, load and quick buttons (records 4, 5, 2, 3) show with every style but 0; auto and the
  // rest of the row with every style.
  gWindowLayout[4] = WindowLayoutItem{.x = 300, .y = 300, .width = 8, .height = 2, .sourceY = 10, .shown = 1};
  gWindowLayout[2] = WindowLayoutItem{.x = 400, .y = 300, .width = 8, .height = 2, .sourceY = 10, .shown = 1};
  struct Row {
    int32_t style;
    bool saveButtons;
  };
  for (const Row row : {Row{0, false}, Row{2, true}, Row{4, true}, Row{10, true}}) {
    SCOPED_TRACE("style " + std::to_string(row.style));
    Fill(gFrameBuffer, 0);
    gLayers[LayerWindowIcons].image = row.style;
    Compose();
    EXPECT_NE(At(gFrameBuffer, 200, 301), 0) << "auto";
    EXPECT_NE(At(gFrameBuffer, 0, 301), 0) << "voice";
    EXPECT_EQ(At(gFrameBuffer, 300, 301) != 0, row.saveButtons) << "save";
    EXPECT_EQ(At(gFrameBuffer, 400, 301) != 0, row.saveButtons) << "quick save";
  }
  // The AUTO mark follows auto mode and the SKIP mark skip mode, each alone.
  gWindowLayout[11] = WindowLayoutItem{.x = 500, .y = 300, .width = 8, .height = 2, .sourceY = 10, .shown = 1};
  struct Modes {
    uint8_t autoMode, skipMode;
  };
  for (const Modes m : {Modes{0, 0}, Modes{1, 0}, Modes{0, 1}, Modes{1, 1}}) {
    SCOPED_TRACE("auto " + std::to_string(m.autoMode) + ", skip " + std::to_string(m.skipMode));
    Fill(gFrameBuffer, 0);
    gAutoMode = m.autoMode;
    gSkipMode = m.skipMode;
    Compose();
    EXPECT_EQ(At(gFrameBuffer, 200, 301), RefMasked(0, m.autoMode ? 250 : 12, 255, 255)) << "AUTO";
    EXPECT_EQ(At(gFrameBuffer, 500, 301), RefMasked(0, m.skipMode ? 250 : 12, 255, 255)) << "SKIP";
  }
  gAutoMode = 0;
  gSkipMode = 0;
}

// ---- message text -----------------------------------------------------------------------------------------

TEST_F(CompositorTest, GlyphCellsGoToTheirPlaces) {
  // Every cell of the text image carries its own number: column + 30 x line.
  PaintText(gTextImage, [](int x, int y) { return uint8_t(x / 32 + 30 * (y / 32)); });
  Fill(gTextAlpha, 255);
  gLayers[LayerText] = LayerState{.value0 = 101, .value1 = 88, .alpha = 255, .flags = 1, .speed = 26 * 4};
  Compose();
  for (int l = 0; l < 3; ++l) {
    for (int j : {0, 1, 13, 25}) {
      SCOPED_TRACE(std::to_string(j) + "," + std::to_string(l));
      const int x = 101 + 24 * j - 1, y = 600 - 88 - 32 - 2 + 32 * l;
      EXPECT_EQ(At(gFrameBuffer, x + 10, y + 5), RefMasked(0, j + 30 * l, 255, 255));
    }
  }
  // Cell 25 is twice as wide: its right half comes from the next column of the image.
  EXPECT_EQ(At(gFrameBuffer, 101 + 24 * 25 - 1 + 40, 478), RefMasked(0, 26, 255, 255));
  // The fourth line is cut at the bottom edge.
  EXPECT_EQ(At(gFrameBuffer, 110, 599), RefMasked(0, 90, 255, 255));
}

TEST_F(CompositorTest, TextShadowOnlyWithTheSettingAndCtrlUp) {
  Fill(gPartsImage, 99);
  Fill(gPartsMask, 255);
  OneGlyph(250);
  struct ShadowCase {
    uint8_t setting;
    bool ctrl;
    bool shadow;
  };
  for (const ShadowCase& c : {ShadowCase{1, false, true}, ShadowCase{1, true, false}, ShadowCase{0, false, false}}) {
    SCOPED_TRACE(std::to_string(c.setting) + (c.ctrl ? " ctrl" : ""));
    Fill(gFrameBuffer, 0);
    gOptTextShadow = c.setting;
    h_->SetKey(platform::kVkControl, c.ctrl);
    Compose();
    // The glyph covers x 100 .. 131, rows 478 .. 509; the shadow one pixel right and one row lower.
    EXPECT_EQ(At(gFrameBuffer, 132, 510), c.shadow ? RefMasked(0, 99, 255, 255) : 0);
    EXPECT_EQ(At(gFrameBuffer, 100, 478), RefMasked(0, 250, 255, 255));
  }
}

TEST_F(CompositorTest, CaptionGlyphLevelsByKind) {
  Fill(gTextImage, 200);
  Fill(gTextAlpha, 255);
  Fill(gTransitionMask, 0);
  gLayers[LayerTelop] = LayerState{.value4 = 40, .value5 = 40, .alpha = 255, .flags = 1, .speed = 0};
  struct CaptionCase {
    int32_t flags;
    std::vector<int> levels;  // of glyphs 0 .. 4; -1 not drawn
  };
  // Five glyphs, speed 3, text alpha 100, value4 150, a per-glyph fade of 0 (counts as 1).
  const CaptionCase kCases[] = {
      {0x20, {-1, -1, -1, 100, 100}},
      {0x80, {0, 0, 0, 100, 100}},
      {0x100, {-1, -1, -1, 150, 255}},
      {0x200, {255, 255, 150, -1, -1}},
      {0x1, {100, 100, 100, -1, -1}},
  };
  for (const CaptionCase& c : kCases) {
    SCOPED_TRACE(c.flags);
    Fill(gFrameBuffer, 0);
    gLayers[LayerText] = LayerState{.value0 = 10, .value1 = 100, .value4 = 150, .value5 = 5, .alpha = 100,
                                    .flags = c.flags, .speed = 3};
    Compose();
    for (int i = 0; i < 5; ++i) {
      const uint8_t want = c.levels[size_t(i)] < 0 ? 0 : RefMasked(0, 200, 255, c.levels[size_t(i)]);
      EXPECT_EQ(At(gFrameBuffer, 10 + 40 * i, 100 - 33 + 2), want) << i;
    }
  }
  // With a fade length of 10 glyph j of the shown ones fades by 25 a glyph it lies behind.
  gLayers[LayerTelop].speed = 10;
  Fill(gFrameBuffer, 0);
  gLayers[LayerText] = LayerState{.value0 = 10, .value1 = 100, .value5 = 5, .alpha = 100, .flags = 0x80, .speed = 3};
  Compose();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(At(gFrameBuffer, 10 + 40 * i, 69), RefMasked(0, 200, 255, 255 - 25 * (3 - i)));
}

// ---- object parts ------------------------------------------------------------------------------------------

TEST_F(CompositorTest, ObjectPartsDepths) {
  gObjPartsImage.assign(16 * 8 * 3, 150);
  gObjPartsMask.assign(16 * 8 * 3, 255);
  struct DepthCase {
    int32_t flags;
    int32_t window;
    int32_t mode;
    bool drawn;
  };
  const DepthCase kCases[] = {
      {0x12000001, 0, 0, false}, {0x12000001, 1, 0, true}, {0x2000001, 0, 0, true}, {0x1000001, 0, 0, true},
      {0x4000001, 0, 0, true},   {0x2000001, 0, 6, false}, {0x1, 0, 0, false},
  };
  for (const DepthCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.flags) + " window " + std::to_string(c.window) + " mode " + std::to_string(c.mode));
    Fill(gFrameBuffer, 0);
    gWindowState = c.window;
    gLayers[LayerWindow].value5 = 0;
    gGameMode = c.mode;
    gLayers[LayerObjParts] = LayerState{.value0 = 300, .value1 = 300, .value4 = 16, .value5 = 8, .alpha = 255,
                                        .flags = c.flags};
    Compose();
    EXPECT_EQ(At(gFrameBuffer, 300, 300), c.drawn ? RefMasked(0, 150, 255, 255) : 0);
  }
  // A picture smaller than the layer says is not read.
  gObjPartsImage.assign(8, 150);
  Fill(gFrameBuffer, 0);
  gGameMode = 0;
  gLayers[LayerObjParts].flags = 0x1000001;
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 300, 300), 0);
}

// ---- name plate from the atlas ----------------------------------------------------------------------------

TEST_F(CompositorTest, NamePlateTakesTheSpeakersCellFromTheAtlas) {
  // Atlas rows code their row; columns 256 .. 511 add 100.
  Paint(gNamePlateImage, 800, 600, [](int x, int y) { return uint8_t((y + 1) + (x >= 256 && x < 512 ? 100 : 0)); });
  Fill(gNamePlateMask, 255);
  gNameTemplateLoaded = 1;
  gWindowState = 1;
  gLayers[LayerWindow].value5 = 0;
  gLayers[LayerNamePlate] = LayerState{.value0 = 50, .value1 = 400, .value4 = 120, .value5 = 3, .alpha = 0,
                                       .image = 5, .flags = 1};
  gBacklog[0].name = 5;  // cell (5 - 1) mod 3 = 1, row 32 x ((5 - 1) / 3 + 1) = 64
  Compose();
  const LayerState plate = gLayers[LayerNamePlate];
  EXPECT_EQ(plate.value0, 0);
  EXPECT_EQ(plate.value2, 256);
  EXPECT_EQ(plate.value3, 64);
  EXPECT_EQ(plate.value4, 256);
  // Two rows (value5 - 1) of the plate background at the window level; the cell at alpha 0 adds nothing.
  EXPECT_EQ(At(gFrameBuffer, 0, 400), RefMasked(0, 1, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 0, 401), RefMasked(0, 2, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 0, 402), 0);
  EXPECT_EQ(At(gFrameBuffer, 255, 400), RefMasked(0, 1, 255, 255));
  EXPECT_EQ(At(gFrameBuffer, 256, 400), 0);
  // No speaker on the page and none before: the plate stays away while a click is awaited.
  Fill(gFrameBuffer, 0);
  gBacklog[0].name = 0;
  gClickWait = 1;
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 0, 400), 0);
}

// The speaker's cell lies over the plate's rows, row for row from the cell's first atlas row, at the
// plate's own level over the plate background at the window's; the page's speaker or, while no click
// is awaited, the previous page's.
TEST_F(CompositorTest, NamePlateCellRowsLieOverThePlateRows) {
  // Atlas rows code their row from 20 on; columns 256 .. 511 add 100.
  Paint(gNamePlateImage, 800, 600, [](int x, int y) { return uint8_t(20 + y + (x >= 256 && x < 512 ? 100 : 0)); });
  Fill(gNamePlateMask, 255);
  gNameTemplateLoaded = 1;
  gWindowState = 1;
  gLayers[LayerWindow].value5 = 0;
  int r = 0, g = 0, b = 0, a = 200;
  InitWindowColor(r, g, b, a);
  struct Case {
    const char* what;
    int32_t name, previous;
    int alpha;
  };
  const Case kCases[] = {
      {"the page's speaker, opaque", 5, 0, 255},
      {"the page's speaker, half", 5, 0, 128},
      {"the previous page's speaker", 0, 5, 128},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Fill(gFrameBuffer, 0);
    gBacklog[0].name = c.name;
    gBacklog[1].name = c.previous;
    gClickWait = 0;
    gLayers[LayerNamePlate] = LayerState{.value0 = 50, .value1 = 400, .value4 = 120, .value5 = 4, .alpha = c.alpha,
                                         .image = 5, .flags = 1};
    Compose();
    // Name 5: the cell at column 256, rows 64 on; three rows (value5 - 1) over the plate's rows 0 to 2.
    for (int k = 0; k < 3; ++k) {
      const uint8_t plate = RefMasked(0, 20 + k, 255, 200);
      EXPECT_EQ(int(At(gFrameBuffer, 0, 400 + k)), int(RefMasked(plate, 184 + k, 255, c.alpha))) << k;
      EXPECT_EQ(int(At(gFrameBuffer, 255, 400 + k)), int(RefMasked(plate, 184 + k, 255, c.alpha))) << k;
    }
    EXPECT_EQ(At(gFrameBuffer, 0, 403), 0);
    EXPECT_EQ(At(gFrameBuffer, 0, 399), 0);
  }
}

// ---- background movies ------------------------------------------------------------------------------------

TEST_F(CompositorTest, ACountedMovieEndsInTheFrameOfItsLastWrap) {
  const MovieColour kFrames[] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
  for (int32_t limit : {2, 0}) {
    SCOPED_TRACE(limit);
    Fresh(800, 600);
    const MovieGameFolder folder;
    folder.Write("m.dat", {{FlatJpegFrame(kFrames[0], 800, 600), FlatJpegFrame(kFrames[1], 800, 600),
                            FlatJpegFrame(kFrames[2], 800, 600)}});
    ASSERT_TRUE(OpenJpegMovie(0, "m.dat"));
    gBackgroundMode = 0x1000;
    gTempMovie.active = 1;
    gTempMovie.playLimit = limit;
    gScriptReady = 0;
    const int frames = limit == 0 ? 3 : 6;  // a limit of 0 plays once
    for (int f = 1; f < frames; ++f) {
      Compose();
      ASSERT_EQ(gScriptReady, 0) << f;
      ASSERT_TRUE(ScreenPixelIs(gBackgroundImage, 400, 300, kFrames[(f - 1) % 3])) << f;
    }
    Compose();
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gTempMovie.active, 0);
    EXPECT_EQ(gBackgroundMode, 1);
    // The background stands at the clip's last frame.
    EXPECT_TRUE(ScreenPixelIs(gBackgroundImage, 400, 300, kFrames[2]));
    CloseJpegMovie();
  }
}

TEST_F(CompositorTest, RandomClipsNeverRepeatTheCurrentOne) {
  // Clips 300 to 302 (stored as the pairs 1,45 to 1,47), one frame each; the clips before them are
  // never opened.
  const MovieColour kClipColours[] = {{220, 0, 0}, {0, 220, 0}, {0, 0, 220}};
  std::vector<odnkit::JpegMovieClipStreams> clips(300, odnkit::JpegMovieClipStreams{{0xFF}});
  for (const MovieColour& c : kClipColours) clips.push_back({FlatJpegFrame(c, 800, 600)});
  const MovieGameFolder folder;
  folder.Write("movie.dat", clips);
  gBackgroundMode = 0x2000;
  gRandomMovie.count = 3;
  gRandomMovie.repeatLimit = 1;
  for (int n = 0; n < 3; ++n) {
    gJpegClips[size_t(10 + 2 * n)] = 1;
    gJpegClips[size_t(11 + 2 * n)] = uint8_t(45 + n);  // clip 300 + n
  }
  std::strcpy(reinterpret_cast<char*>(&gJpegClips[48]), "movie.dat");
  gCurrentBackground = 0;
  ASSERT_TRUE(OpenJpegMovie(300, "movie.dat"));
  platform::SeedRandom(7);
  int32_t previous = gCurrentBackground;
  for (int f = 0; f < 60; ++f) {
    Compose();
    // The frame shown is the clip that played; the pick after it is another one.
    ASSERT_TRUE(ScreenPixelIs(gBackgroundImage, 10, 10, kClipColours[previous])) << f;
    const int32_t now = gCurrentBackground;
    ASSERT_GE(now, 0);
    ASSERT_LT(now, 3);
    ASSERT_NE(now, previous) << f;
    int32_t clip = 0;
    std::memcpy(&clip, &gJpegClips[96], 4);
    EXPECT_EQ(clip, 300 + now);
    previous = now;
  }
  // No clip: no pick, no division by zero.
  gRandomMovie.count = 0;
  Compose();
  EXPECT_EQ(gCurrentBackground, previous);
  CloseJpegMovie();
}

// ---- the smaller routines ---------------------------------------------------------------------------------

TEST_F(CompositorTest, ObjectsBakeIntoTheBackground) {
  Fill(gBackgroundImage, 30);
  Fill(gPartsImage, 230);
  Fill(gPartsMask, 255);
  gScreenObjects[0] = ScreenObject{.x = 10, .y = 10, .width = 8, .height = 2};
  gScreenObjects[1] = ScreenObject{.x = 100, .y = 10, .width = 8, .height = 2};
  {
    std::lock_guard lock(gEngineLock);
    BakeObjectsIntoBackground(1);
  }
  // The background goes through the transition picture and back; object 0 lies in it.
  EXPECT_EQ(At(gBackgroundImage, 10, 10), Ref(30, RefMasked(Ref(0, 30, 255), 230, 255, 255), 255));
  EXPECT_EQ(At(gBackgroundImage, 100, 10), Ref(30, Ref(0, 30, 255), 255));
  EXPECT_TRUE(WriteObjectToBackground(1));
  EXPECT_EQ(At(gBackgroundImage, 100, 10), Ref(Ref(30, Ref(0, 30, 255), 255), 230, 255));
  EXPECT_FALSE(WriteObjectToBackground(48));
  EXPECT_FALSE(WriteObjectToBackground(-1));
}

TEST_F(CompositorTest, FreePartsSpaceIsCheckedAndReplaced) {
  EXPECT_FALSE(CreateFreePartsSpace(0, 10));
  EXPECT_FALSE(CreateFreePartsSpace(801, 10));
  EXPECT_FALSE(CreateFreePartsSpace(10, -1));
  EXPECT_TRUE(gFreePartsImage.empty());
  EXPECT_TRUE(CreateFreePartsSpace(64, 32));
  EXPECT_EQ(gFreePartsImage.size(), 64u * 32 * 3);
  EXPECT_TRUE(CreateFreePartsSpace(800, 600));
  EXPECT_EQ(gFreePartsMask.size(), 800u * 600 * 3);
  EXPECT_EQ(gFreeParts.value4, 800);
  EXPECT_EQ(gFreeParts.value5, 600);
}

TEST_F(CompositorTest, SpriteExBuffersAreAllocatedOnce) {
  ASSERT_TRUE(AllocSpriteExBuffers());
  const uint8_t* first = gSpriteExBuffers[7].data();
  EXPECT_EQ(gSpriteExBuffers[7].size(), ScreenImageBytes(800, 600));
  ASSERT_TRUE(AllocSpriteExBuffers());
  EXPECT_EQ(gSpriteExBuffers[7].data(), first);
}

TEST_F(CompositorTest, ThumbnailStillUsesTheLayoutOfItsScreen) {
  for (int w : {640, 800}) {
    SCOPED_TRACE(w);
    Fresh(w, w == 640 ? 480 : 600);
    Fill(gBackgroundImage, 40);
    OneGlyph(250);
    gLayers[LayerQuickSaveNotice] = LayerState{.alpha = 255, .flags = 1};
    gWindowState = 1;
    gLayers[LayerWindow].alpha = 255;
    gLayers[LayerWindow].value5 = 0;
    ComposeStillForThumbnail();
    const uint8_t bg = Ref(0, 40, 255);
    if (w == 640)
      EXPECT_EQ(At(gDibBits, 59, 480 - 90), RefMasked(bg, 250, 255, 255));
    else
      EXPECT_EQ(At(gDibBits, 100, 478), RefMasked(bg, 250, 255, 255));
    EXPECT_EQ(gLayers[LayerQuickSaveNotice].alpha, 255);  // a still advances nothing
    EXPECT_TRUE(std::all_of(gFrameBuffer.begin(), gFrameBuffer.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(CompositorTest, FrameIntoBackgroundFreezesThePicture) {
  Fill(gBackgroundImage, 40);
  gBackgroundMode = 1;
  gLayers[LayerBackground].alpha = 255;
  Fill(gTransitionImage, 200);
  gFadeKind = 1;
  gFadeAlpha = 128;
  {
    std::lock_guard lock(gEngineLock);
    ComposeFrameIntoBackground();
  }
  EXPECT_EQ(At(gBackgroundImage, 5, 5), Ref(Ref(0, 40, 255), 200, 128));
}

}  // namespace
