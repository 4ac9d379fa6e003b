#include "engine/script/parts_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/animations.h"
#include "engine/core/layers.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "platform/random.h"

namespace {

using frame_fixture::PictureTone;

class AnimationCommandsTest : public frame_fixture::FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    platform::SeedRandom(9);
  }
};

TEST_F(AnimationCommandsTest, LoadAnimeFileRunsTheEntryAndStopsTheRecord) {
  WriteScreenScripts("@entry 12\n%SetFrame(0,0,8,8,0,0,90,2);\n");
  FrameAnimation& a = gFrameAnimations[3];
  a.mode = FrameAnimLoop;
  a.current = 2;
  a.frames[1].delay = 70;  // the entry's frame statements fill the frames; the command keeps them
  h_->Advance(500);
  EXPECT_EQ(RunStatementText("%LoadAnimeFile(12,3,6);"), CommandResultContinue);
  EXPECT_EQ(a.frames[2].delay, 90);
  EXPECT_EQ(a.entry, 12);
  EXPECT_EQ(a.lastStep, int32_t(platform::TimeMs()));
  EXPECT_EQ(a.current, 0);
  EXPECT_EQ(a.lastFrame, 6);
  EXPECT_EQ(a.mode, 0);
  EXPECT_EQ(a.frames[1].delay, 70);
  // A slot outside the five runs nothing.
  a.frames[2].delay = 0;
  EXPECT_EQ(RunStatementText("%LoadAnimeFile(12,5,6);"), CommandResultContinue);
  for (const FrameAnimation& f : gFrameAnimations) EXPECT_EQ(f.frames[2].delay, 0);
}

TEST_F(AnimationCommandsTest, StartAnimeChoosesTheModeByRepeatAndBuffer) {
  WriteScreenPictures(4);
  struct Case {
    const char* statement;
    int mode;
    bool bufferLoaded;
  };
  const Case cases[] = {
      {"%StartAnime(1,1,0);", FrameAnimLoop, false},
      {"%StartAnime(1,0,0);", FrameAnimLoopPauses, false},
      {"%StartAnime(1,5,0);", 0x8, false},
      {"%StartAnime(1,1,1);", FrameAnimRawLoop, true},
      {"%StartAnime(1,0,1);", FrameAnimRawLoopPauses, true},
      {"%StartAnime(1,5,1);", FrameAnimRawOnce, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    ClearFrameAnimations();
    gLayers[LayerAnimeBuffer].flags = 0;
    std::fill(gTransitionMask.begin(), gTransitionMask.end(), uint8_t(0xEE));
    gFrameAnimations[1].current = 4;
    gFrameAnimations[1].frames[0].rawFrame = 2;
    EXPECT_EQ(RunStatementText(c.statement), CommandResultYield);
    EXPECT_EQ(gFrameAnimations[1].mode, c.mode);
    EXPECT_EQ(gFrameAnimations[1].current, 0);
    EXPECT_EQ(gLayers[LayerAnimeBuffer].flags, 1);
    EXPECT_EQ(gTransitionMask[0], c.bufferLoaded ? PictureTone(2) : 0xEE);
  }
  EXPECT_EQ(gFrameAnimations[1].pause, 5);
  ExpectNoBox();
}

// With the buffer and repeat 5 the raw frames are read once, 5 ms pass, then the loop with pauses.
TEST_F(AnimationCommandsTest, RawOnceWaitsItsRepeatThenLoopsWithPauses) {
  WriteScreenPictures(1);
  FrameAnimation& a = gFrameAnimations[0];
  for (FrameAnimationFrame& f : a.frames) f.delay = 50;
  a.lastFrame = 1;
  a.lastStep = int32_t(platform::TimeMs());
  RunStatementText("%StartAnime(0,5,1);");
  h_->Advance(50);
  TickFrameAnimations();
  h_->Advance(50);
  TickFrameAnimations();
  EXPECT_EQ(a.mode, FrameAnimAfterOnce);
  h_->Advance(4);
  TickFrameAnimations();
  EXPECT_EQ(a.mode, FrameAnimAfterOnce);
  h_->Advance(1);
  TickFrameAnimations();
  EXPECT_EQ(a.mode, FrameAnimRawLoopPauses);
}

TEST_F(AnimationCommandsTest, StopAnimeClearsTheWholeRecord) {
  FrameAnimation& a = gFrameAnimations[2];
  a.mode = FrameAnimLoop;
  a.entry = 4;
  a.lastFrame = 3;
  a.frames[2] = {90, PixelBuffer(10, 1), 7, {1, 2, 3, 4, 5, 6}};
  EXPECT_EQ(RunStatementText("%StopAnime(2);"), CommandResultYield);
  EXPECT_EQ(a.mode, 0);
  EXPECT_EQ(a.entry, 0);
  EXPECT_EQ(a.lastFrame, 0);
  EXPECT_EQ(a.frames[2].delay, 0);
  EXPECT_TRUE(a.frames[2].picture.empty());
  EXPECT_EQ(RunStatementText("%StopAnime(9);"), CommandResultYield);
}

TEST_F(AnimationCommandsTest, LoadAnimeBufferShowsThePictureInTheAnimationBuffer) {
  WriteScreenPictures(5);
  EXPECT_EQ(RunStatementText("%LoadAnimeBuffer(3);"), CommandResultContinue);
  EXPECT_EQ(gTransitionMask[0], PictureTone(3));
  EXPECT_EQ(gLayers[LayerAnimeBuffer].image, 3);
  ExpectNoBox();
}

TEST_F(AnimationCommandsTest, AnimeSlotCommandsSetTheCharacterLayerAndTheWait) {
  WriteSprites(4);
  // The entry's Anime_SetFrame statements define the slot's frames.
  WriteScreenScripts(
      "@entry 21\n%Anime_SetFrame(0,0,1,100,50,0,0,16,8);\n%Anime_SetFrame(1,1,1,101,50,0,0,16,8);\n"
      "%Anime_SetFrame(2,2,1,102,50,0,0,16,8);\n");
  EXPECT_EQ(RunStatementText("%Anime_Setup(1,21);"), CommandResultYield);
  EXPECT_EQ(gAnimeSlots[1].frames[2].values[0], 102);
  EXPECT_EQ(gLayers[LayerChar1].image, 21);
  EXPECT_EQ(gAnimeDrawParams[1].entry, 21);

  EXPECT_EQ(RunStatementText("%Anime_Srart(1,1,3);"), CommandResultYield);
  EXPECT_EQ(gLayers[LayerChar1].flags, 0x2000);
  EXPECT_EQ(gLayers[LayerChar1].speed, 0) << "the run starts at the first frame";
  EXPECT_EQ(gAnimeSlots[1].frameCount, 3);
  EXPECT_EQ(RunStatementText("%Anime_Srart(0,0,2);"), CommandResultYield);
  EXPECT_EQ(gLayers[LayerChar0].flags, 0x4000);

  gScriptReady = 1;
  EXPECT_EQ(RunStatementText("%Anime_Wait(1);"), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerAnimeWait].flags, LayerEffectAnimeWait);
  EXPECT_EQ(gLayers[LayerAnimeWait].speed, LayerChar1);
  EXPECT_EQ(gActiveLayer, LayerAnimeWait);
  EXPECT_EQ(gScriptReady, 0);
  // The play-once run shows each of its three frames once, then lets the script go on.
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_EQ(gScriptReady, 0) << "tick " << tick;
    TickAnime(gLayers[LayerChar1], 1, gCharImage1, gCharMask1);
    EXPECT_EQ(gLayers[LayerChar1].value0, 100 + tick);
  }
  EXPECT_EQ(gLayers[LayerChar1].flags, 0x60000);
  EXPECT_EQ(gScriptReady, 1);
}

// Slots beyond the classic layers never reach the window layer after them, and a wait that no
// layer could end is not started.
TEST_F(AnimationCommandsTest, AnimeSlotsOutsideTheCharacterLayersTouchNoOtherLayer) {
  const LayerState window = gLayers[LayerWindow];
  RunStatementText("%Anime_Setup(2,8);");
  EXPECT_EQ(gLayers[LayerWindow].image, window.image);
  EXPECT_EQ(gAnimeDrawParams[2].entry, 8);
  RunStatementText("%Anime_Setup(3,8);");
  gScriptReady = 1;
  for (const char* statement : {"%Anime_Wait(2);", "%Anime_Wait(7);"}) {
    SCOPED_TRACE(statement);
    EXPECT_EQ(RunStatementText(statement), CommandResultContinue);
    EXPECT_EQ(gLayers[LayerAnimeWait].flags, 0);
    EXPECT_EQ(gScriptReady, 1);
  }
}

}  // namespace
