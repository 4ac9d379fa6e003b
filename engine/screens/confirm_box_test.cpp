#include "engine/screens/confirm_box.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/engine_lock_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/media/audio.h"
#include "engine/media/counting_sound_for_tests.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/mouse.h"
#include "engine/script/play_state.h"
#include "platform/game_file_opens.h"
#include "platform/headless.h"
#include "platform/input.h"

namespace {

constexpr int kW = 800, kH = 600;

// Byte b of pixel (x, y), y down, of an 800 x 600 bottom-up picture.
uint8_t At(const PixelBuffer& p, int x, int y, int b = 0) { return p[size_t(kH - 1 - y) * kW * 3 + size_t(x) * 3 + b]; }

class ConfirmBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = &engine_fixture::StartHeadlessEngine();
    gScreenWidth = kW;
    gScreenHeight = kH;
    ASSERT_TRUE(InitFrameBuffers(1));
    // The box picture: each pixel's first byte is its row (mod 256), the second its column / 4.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* p = gDialogImage.data() + size_t(kH - 1 - y) * kW * 3 + size_t(x) * 3;
        p[0] = uint8_t(y);
        p[1] = uint8_t(x / 4);
        p[2] = 0x33;
      }
  }
  void TearDown() override {
    ResetEngineForRun();
  }
  // The screen behind the box: 0x11 everywhere.
  void OpenOverText(int action, int argument = 0) {
    gGameMode = GameModeText;
    // Without a background the adventure frame keeps what the frame holds.
    std::memset(gFrameBuffer.data(), 0x11, size_t(kW) * kH * 3);
    OpenConfirmBox(ConfirmAction(action), argument);
  }
  void Compose() { ComposeConfirmBox(); }

  platform::HeadlessBackend* h_ = nullptr;
};

TEST_F(ConfirmBoxTest, OpeningFreezesTheScreenWithTheBoxAndItsQuestion) {
  struct StripCase {
    int action, stripY;
  };
  for (const StripCase& c : {StripCase{1, 120}, StripCase{2, 152}, StripCase{13, 184}, StripCase{14, 216},
                             StripCase{4, 216}, StripCase{24, 216}, StripCase{6, 280}}) {
    SCOPED_TRACE(c.action);
    ResetConfirmBox();
    OpenOverText(c.action, 7);
    EXPECT_EQ(gGameMode, GameModeConfirm);
    EXPECT_EQ(gOverlayReturnMode, GameModeText);
    EXPECT_EQ(gConfirmAction, c.action);
    EXPECT_EQ(gConfirmArg, 7);
    Compose();
    // Above and below the box: the frozen screen.
    EXPECT_EQ(At(gFrameBuffer, 10, 251), 0x11);
    EXPECT_EQ(At(gFrameBuffer, 10, 348), 0x11);
    // The box: picture rows 0 to 95 over screen rows 252 to 347, whole rows.
    EXPECT_EQ(At(gFrameBuffer, 10, 252), 0);
    EXPECT_EQ(At(gFrameBuffer, 799, 347), 95);
    EXPECT_EQ(At(gFrameBuffer, 799, 347, 1), 799 / 4);
    // The question: the 256 x 32 strip of the action at (274, 268).
    EXPECT_EQ(At(gFrameBuffer, 274, 268), c.stripY % 256);
    EXPECT_EQ(At(gFrameBuffer, 274, 268, 1), 0);
    EXPECT_EQ(At(gFrameBuffer, 529, 299), (c.stripY + 31) % 256);
    EXPECT_EQ(At(gFrameBuffer, 529, 299, 1), 255 / 4);
    EXPECT_EQ(At(gFrameBuffer, 530, 299), 299 - 252);
    gGameMode = GameModeText;
  }
}

TEST_F(ConfirmBoxTest, HoverLightsTheButtonAndSoundsOncePerButton) {
  OpenOverText(2);
  ConfirmBoxMouseMove(295, 317);
  Compose();
  // The lit yes button: picture (0, 96) at (232, 305), 128 x 25.
  EXPECT_EQ(At(gFrameBuffer, 232, 305), 96);
  EXPECT_EQ(At(gFrameBuffer, 232, 305, 1), 0);
  EXPECT_EQ(At(gFrameBuffer, 359, 329), 120);
  EXPECT_EQ(gConfirmHoverState, 0);
  ConfirmBoxMouseMove(300, 320);  // within the button: no new state
  EXPECT_EQ(gConfirmHoverState, 0);
  ConfirmBoxMouseMove(100, 100);
  EXPECT_EQ(gConfirmHoverState, -1);
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 232, 305), 305 - 252);
  ConfirmBoxMouseMove(500, 310);
  Compose();
  EXPECT_EQ(gConfirmHoverState, 1);
  EXPECT_EQ(At(gFrameBuffer, 440, 305, 1), 128 / 4);
}

TEST_F(ConfirmBoxTest, NoGoesBackAndYesQuits) {
  gLayers[LayerMenuHighlight].flags = LayerEffectShown;
  gLayers[LayerMenuHighlight].value0 = 42;
  OpenOverText(2);
  EXPECT_EQ(gLayers[LayerMenuHighlight].alpha, 0);
  // Outside both buttons nothing happens.
  ConfirmBoxClick(400, 300);
  EXPECT_EQ(gGameMode, GameModeConfirm);
  ConfirmBoxClick(441, 306);
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gConfirmAction, 0);
  EXPECT_EQ(gOverlayReturnMode, 0);
  EXPECT_EQ(gLayers[LayerMenuHighlight].value0, 42) << "the highlight of the screen behind comes back";
  // (This folder has no sound archives: the box's sounds asked the engine to quit with their error.)
  gQuitRequested = 0;

  OpenOverText(2);
  gQuitRequested = 0;
  ConfirmBoxClick(232, 329);  // yes to quitting plays no sound: only the answer asks to quit
  EXPECT_EQ(gQuitRequested, 1);
  gQuitRequested = 0;
}

// A box asked for while one is open is not opened over it: the open question stays, and no goes back
// to the screen under it, not to the box.
TEST_F(ConfirmBoxTest, NoSecondBoxOpensOverAnOpenOne) {
  OpenOverText(2);
  gQuitRequested = 0;
  OpenConfirmBox(ConfirmAction::TitleReturn, 5);
  EXPECT_EQ(gConfirmAction, 2);
  EXPECT_EQ(gConfirmArg, 0);
  EXPECT_EQ(gOverlayReturnMode, GameModeText);
  Compose();
  EXPECT_EQ(At(gFrameBuffer, 274, 268), 152) << "the quit question is still the one shown";
  EXPECT_EQ(At(gFrameBuffer, 10, 251), 0x11);
  ConfirmBoxClick(441, 306);
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gConfirmAction, 0);
  gQuitRequested = 0;
}

TEST_F(ConfirmBoxTest, TheKeysPutTheCursorOnTheButtons) {
  MoveCursorToConfirmButton(0);
  int x = 0, y = 0;
  platform::GetCursorClientPos(x, y);
  EXPECT_EQ(x, 295);
  EXPECT_EQ(y, 320);
  MoveCursorToConfirmButton(1);
  platform::GetCursorClientPos(x, y);
  EXPECT_EQ(x, 503);
  EXPECT_EQ(y, 320);
}

// Another screen size: the box keeps its layout around the screen's centre, so it is drawn whole and
// answered where it is drawn (on 640 x 480 everything moves 80 pixels left and 60 up).
TEST_F(ConfirmBoxTest, ASmallerScreenShowsTheBoxAroundItsCentre) {
  constexpr int w = 640, h = 480;
  ResetFrameBuffers();
  gScreenWidth = w;
  gScreenHeight = h;
  ASSERT_TRUE(InitFrameBuffers(1));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = gDialogImage.data() + size_t(h - 1 - y) * w * 3 + size_t(x) * 3;
      p[0] = uint8_t(y);
      p[1] = uint8_t(x / 4);
    }
  const auto at = [&](int x, int y, int b = 0) { return gFrameBuffer[size_t(h - 1 - y) * w * 3 + size_t(x) * 3 + b]; };
  gGameMode = GameModeText;
  // Without a background the adventure frame keeps what the frame holds.
  std::memset(gFrameBuffer.data(), 0x11, size_t(w) * h * 3);
  OpenConfirmBox(ConfirmAction::Quit, 0);
  ASSERT_EQ(gGameMode, GameModeConfirm);
  ComposeConfirmBox();
  // The box: picture rows 0 to 95 over screen rows 192 to 287, whole rows.
  EXPECT_EQ(at(10, 191), 0x11);
  EXPECT_EQ(at(10, 192), 0);
  EXPECT_EQ(at(639, 287), 95);
  EXPECT_EQ(at(639, 287, 1), 639 / 4);
  EXPECT_EQ(at(10, 288), 0x11);
  // The question: the quit strip (picture row 152) at (194, 208).
  EXPECT_EQ(at(194, 208), 152);
  EXPECT_EQ(at(194, 208, 1), 0);
  EXPECT_EQ(at(449, 239), 152 + 31);
  EXPECT_EQ(at(450, 239), 239 - 192);
  // The yes button lies at (152, 245) to (280, 269).
  ConfirmBoxMouseMove(151, 250);
  EXPECT_EQ(gConfirmHoverState, -1);
  ConfirmBoxMouseMove(152, 250);
  EXPECT_EQ(gConfirmHoverState, 0);
  ComposeConfirmBox();
  EXPECT_EQ(at(152, 245), 96);
  EXPECT_EQ(at(279, 269), 120);
  // The keys put the cursor on the buttons where they are drawn.
  MoveCursorToConfirmButton(1);
  int x = 0, y = 0;
  platform::GetCursorClientPos(x, y);
  EXPECT_EQ(x, 503 - 80);
  EXPECT_EQ(y, 320 - 60);
  // No, at (360, 245) to (488, 269), goes back; so does a right click anywhere.
  ConfirmBoxClick(489, 250);
  EXPECT_EQ(gGameMode, GameModeConfirm);
  ConfirmBoxClick(488, 269);
  EXPECT_EQ(gGameMode, GameModeText);
  gQuitRequested = 0;
  OpenConfirmBox(ConfirmAction::Quit, 0);
  ConfirmBoxRightClick(5, 5);
  EXPECT_EQ(gGameMode, GameModeText);
  gQuitRequested = 0;
}

class ConfirmBoxLockTest : public frame_fixture::FrameTest {};

// Opening (its sound is read from the archive as the frozen screen is made), the hover on either
// button and the answer no change what the render thread draws: each holds the lock while it does,
// seen by a probe at the box's own sounds.
TEST_F(ConfirmBoxLockTest, TheBoxChangesWhatIsDrawnUnderTheLock) {
  OpenSound();
  ASSERT_TRUE(InitFrameBuffers(gMainWindow));
  for (platform::SoundBufferPtr* sound : {&gHoverSoundBuffer, &gClickSoundBuffer}) {
    auto probe = std::make_shared<CountingBuffer>();
    probe->onPlay = EngineLockProbe::Look;
    *sound = probe;
  }
  gGameMode = GameModeText;
  ExpectEachStepHoldsTheLock({
      {"opening",
       [] {
         platform::SetGameFileOpenObserver(EngineLockProbe::Look);
         OpenConfirmBox(ConfirmAction::Quit, 0);
         platform::SetGameFileOpenObserver(nullptr);
       }},
      {"hover on yes", [] { ConfirmBoxMouseMove(295, 317); }},
      {"hover on no", [] { ConfirmBoxMouseMove(500, 310); }},
      {"no", [] { ConfirmBoxClick(441, 306); }},
  });
  EXPECT_EQ(gGameMode, GameModeText);
  ExpectNoBox();
}

}  // namespace
