/*
 * Runs the parts and animation commands as script text through RunStatementText and checks the
 * result code, the shared records they write and the pixels they decode. The fixtures write small
 * archives of flat pictures, so the first byte of a buffer tells which picture was loaded. Time
 * passes only through h_->Advance, and the tests call the tick and effect functions themselves, so
 * a fade or wait is followed step by step. Since the records are global, many tests first plant a
 * value that the command has to replace or leave alone.
 */
#include "engine/script/parts_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/animations.h"
#include "engine/core/compositor.h"
#include "engine/core/layers.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/layer_effect_step.h"
#include "platform/input.h"
#include "platform/random.h"

namespace {

using frame_fixture::PictureTone;

class AnimationCommandsTest : public frame_fixture::FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    // A fixed seed makes whatever the steps draw from the generator the same on each run.
    platform::SeedRandom(9);
  }
};

TEST_F(AnimationCommandsTest, LoadAnimeFileRunsTheEntryAndStopsTheRecord) {
  // The last two arguments are the delay and the frame index: this entry gives frame 2 a delay of
  // 90 and leaves frame 1 alone.
  WriteScreenScripts("@entry 12\n%SetFrame(0,0,8,8,0,0,90,2);\n");
  FrameAnimation& a = gFrameAnimations[3];
  a.mode = FrameAnimLoop;
  a.current = 2;
  a.frames[1].delay = 70;  // the entry's frame statements fill the frames; the command keeps them
  // Moves the clock on, so that lastStep can match only if the command stores the present time.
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
  // Slot 5 is the first past the end. Frame 2's delay was cleared just before, so a run of the
  // entry would show as 90 in one of the records.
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
  // Each row gives the slot, the repeat and the buffer switch. Repeat 5 stands for any value other
  // than 0 and 1.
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
    // 0xEE marks the buffer as untouched: it must survive where the buffer switch is 0 and give
    // way to picture 2, the raw frame set below, where it is 1.
    std::fill(gTransitionMask.begin(), gTransitionMask.end(), uint8_t(0xEE));
    // Starts away from 0, so that the check on current proves a reset.
    gFrameAnimations[1].current = 4;
    gFrameAnimations[1].frames[0].rawFrame = 2;
    EXPECT_EQ(RunStatementText(c.statement), CommandResultYield);
    EXPECT_EQ(gFrameAnimations[1].mode, c.mode);
    EXPECT_EQ(gFrameAnimations[1].current, 0);
    EXPECT_EQ(gLayers[LayerAnimeBuffer].flags, 1);
    EXPECT_EQ(gTransitionMask[0], c.bufferLoaded ? PictureTone(2) : 0xEE);
  }
  // The last row ran with repeat 5, and its record is still in place after the loop.
  EXPECT_EQ(gFrameAnimations[1].pause, 5);
  ExpectNoBox();
}

// With the buffer and repeat 5 the raw frames are read once, 5 ms pass, then the loop with pauses.
TEST_F(AnimationCommandsTest, RawOnceWaitsItsRepeatThenLoopsWithPauses) {
  WriteScreenPictures(1);
  FrameAnimation& a = gFrameAnimations[0];
  for (FrameAnimationFrame& f : a.frames) f.delay = 50;
  // Frames 0 and 1 take part, at 50 ms each, so the raw run lasts 100 ms.
  a.lastFrame = 1;
  // StartAnime does not set lastStep, so the test does; otherwise the first tick would measure
  // from an older time.
  a.lastStep = int32_t(platform::TimeMs());
  RunStatementText("%StartAnime(0,5,1);");
  h_->Advance(50);
  TickFrameAnimations();
  h_->Advance(50);
  TickFrameAnimations();
  // At 100 ms both raw frames are through and the wait of 5 ms begins.
  EXPECT_EQ(a.mode, FrameAnimAfterOnce);
  h_->Advance(4);
  TickFrameAnimations();
  // 4 of the 5 ms have passed, so the mode must not change yet; the next millisecond completes the
  // wait.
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
  // Fills every part of a frame, picture included, so that a reset of the outer fields alone would
  // be caught.
  a.frames[2] = {90, PixelBuffer(10, 1), 7, {1, 2, 3, 4, 5, 6}};
  EXPECT_EQ(RunStatementText("%StopAnime(2);"), CommandResultYield);
  EXPECT_EQ(a.mode, 0);
  EXPECT_EQ(a.entry, 0);
  EXPECT_EQ(a.lastFrame, 0);
  EXPECT_EQ(a.frames[2].delay, 0);
  EXPECT_TRUE(a.frames[2].picture.empty());
  // A slot out of range is passed over without a message, and the script yields as usual.
  EXPECT_EQ(RunStatementText("%StopAnime(9);"), CommandResultYield);
}

TEST_F(AnimationCommandsTest, LoadAnimeBufferShowsThePictureInTheAnimationBuffer) {
  WriteScreenPictures(5);
  EXPECT_EQ(RunStatementText("%LoadAnimeBuffer(3);"), CommandResultContinue);
  // The decoded pixels are checked as well as the number, since the command sets the two
  // separately.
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
  // Slot 1 belongs to LayerChar1. Its frames carry x positions 100, 101 and 102, which later tell
  // which frame is shown.
  EXPECT_EQ(RunStatementText("%Anime_Setup(1,21);"), CommandResultYield);
  EXPECT_EQ(gAnimeSlots[1].frames[2].values[0], 102);
  EXPECT_EQ(gLayers[LayerChar1].image, 21);
  EXPECT_EQ(gAnimeDrawParams[1].entry, 21);

  EXPECT_EQ(RunStatementText("%Anime_Srart(1,1,3);"), CommandResultYield);
  // 0x2000 is the play-once flag and 0x4000, further down, the loop flag; the wait accepts only
  // the first.
  EXPECT_EQ(gLayers[LayerChar1].flags, 0x2000);
  EXPECT_EQ(gLayers[LayerChar1].speed, 0) << "the run starts at the first frame";
  EXPECT_EQ(gAnimeSlots[1].frameCount, 3);
  EXPECT_EQ(RunStatementText("%Anime_Srart(0,0,2);"), CommandResultYield);
  EXPECT_EQ(gLayers[LayerChar0].flags, 0x4000);

  // Set to 1 first, so that the 0 checked below must come from the wait.
  gScriptReady = 1;
  EXPECT_EQ(RunStatementText("%Anime_Wait(1);"), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerAnimeWait].flags, LayerEffectAnimeWait);
  EXPECT_EQ(gLayers[LayerAnimeWait].speed, LayerChar1);
  EXPECT_EQ(gActiveLayer, LayerAnimeWait);
  EXPECT_EQ(gScriptReady, 0);
  // The play-once run shows each of its three frames once, then lets the script go on.
  for (int tick = 0; tick < 3; ++tick) {
    // Checked before the tick: the script is still held ahead of the third tick, and that tick
    // releases it. Position 100 on tick 0 proves that the first frame is not skipped.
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
  // A copy, not a reference, so it keeps the picture number from before the command.
  const LayerState window = gLayers[LayerWindow];
  RunStatementText("%Anime_Setup(2,8);");
  EXPECT_EQ(gLayers[LayerWindow].image, window.image);
  EXPECT_EQ(gAnimeDrawParams[2].entry, 8);
  // Slot 3 is past the last slot, so this must do nothing at all.
  RunStatementText("%Anime_Setup(3,8);");
  gScriptReady = 1;
  // A looping slot and one never started end no wait either.
  gLayers[LayerChar0].flags = 0x4000;
  gLayers[LayerChar1].flags = 0;
  // Slots 2 and 7 fail the range test, slot 0 is looping and slot 1 was never started, so all four
  // statements must pass straight through.
  for (const char* statement : {"%Anime_Wait(2);", "%Anime_Wait(7);", "%Anime_Wait(0);", "%Anime_Wait(1);"}) {
    SCOPED_TRACE(statement);
    EXPECT_EQ(RunStatementText(statement), CommandResultContinue);
    EXPECT_EQ(gLayers[LayerAnimeWait].flags, 0);
    EXPECT_EQ(gScriptReady, 1);
  }
}

}  // namespace

namespace {

// Starts each test without overlay or free-parts buffers, because they are globals that an earlier
// test may have filled. Both archives get the same four pictures, so a number from 0 to 3 is valid
// for either kind of parts.
class PartsCommandsTest : public frame_fixture::FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    gObjPartsImage = PixelBuffer();
    gObjPartsMask = PixelBuffer();
    gFreePartsImage = PixelBuffer();
    gFreePartsMask = PixelBuffer();
    // Four 64 x 32 overlay pictures in data05.odn and free-parts pictures in data08.odn.
    for (const char* name : {"data05.odn", "data08.odn"}) {
      odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kAbsolute);
      for (int i = 0; i < 4; ++i)
        writer.AddEntry(odnkit::EncodeOdnPicture(Flat(64, 32, i), odnkit::OdnPictureKind::kSprite).value());
      ASSERT_TRUE(writer.WriteFile(folder_ / name));
    }
  }
  // Pixels of the free-parts picture that hold picture i's colour, from the start.
  static size_t FreePixelsOf(int i) {
    // Compares the first byte of each pixel and stops at the first mismatch or at the end of the
    // buffer; an empty buffer gives 0. The count is exact only if what follows holds another
    // value, hence the 0xEE fills in the test that uses it.
    size_t n = 0;
    while (n * 3 < gFreePartsImage.size() && gFreePartsImage[n * 3] == PictureTone(i)) ++n;
    return n;
  }
};

TEST_F(PartsCommandsTest, SetObjPartsShowsTheOverlayAtItsDepth) {
  struct Case {
    int overlay, depth;
    int32_t bits;
  };
  // Depths 0 and 3 share the default bits, and overlay 1 adds 0x10000000 to the same depth bits.
  const Case kCases[] = {{0, 0, 0x1000000}, {0, 1, 0x2000000}, {0, 2, 0x4000000}, {0, 3, 0x1000000},
                         {1, 0, 0x11000000}, {1, 1, 0x12000000}, {1, 2, 0x14000000}, {1, 3, 0x11000000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.overlay << "," << c.depth);
    // Cleared for each case, so that the 1 checked below comes from the command.
    gScriptReady = 0;
    const std::string statement =
        "%SetObjParts(2,100,200,64,32,0,0,0," + std::to_string(c.overlay) + "," + std::to_string(c.depth) + ");";
    EXPECT_EQ(RunStatementText(statement), CommandResultYield);
    const LayerState& parts = gLayers[LayerObjParts];
    EXPECT_EQ(parts.flags, LayerEffectShown | c.bits);
    EXPECT_EQ(parts.alpha, 255);
    EXPECT_EQ(parts.image, 2);
    EXPECT_EQ(parts.value0, 100);
    EXPECT_EQ(parts.value4, 64);
    EXPECT_EQ(gLayers[LayerObjPartsMotion].flags, 0);
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gActiveLayer, 0);
    // Entry 2 of data05.odn, at the overlay's size.
    ASSERT_EQ(gObjPartsImage.size(), 64u * 32u * 3u);
    EXPECT_EQ(gObjPartsImage[0], PictureTone(2));
    // The last byte shows that the picture was decoded right to the end of the buffer and not just
    // at its start.
    EXPECT_EQ(gObjPartsImage.back(), 200);
    EXPECT_EQ(gObjPartsMask[0], 255);
  }
  ExpectNoBox();
}

// Script sizes never size a buffer beyond the screen, nor one of no pixels.
TEST_F(PartsCommandsTest, SetObjPartsRefusesSizesOutsideTheScreen) {
  // A valid overlay goes in first; after each refusal it must still be there, both its number and
  // its buffer.
  RunStatementText("%SetObjParts(1,0,0,64,32,0,0,0,0,0);");
  for (const char* statement :
       {"%SetObjParts(2,0,0,0,32,0,0,0,0,0);", "%SetObjParts(2,0,0,64,-1,0,0,0,0,0);",
        "%SetObjParts(2,0,0,801,32,0,0,0,0,0);", "%SetObjParts(2,0,0,64,601,0,0,0,0,0);",
        "%SetObjParts(2,0,0,2147483647,2147483647,0,0,0,0,0);"}) {
    // The cases cover no width, a negative height, a size beyond the screen on either axis, and a
    // pair whose product would be enormous.
    SCOPED_TRACE(statement);
    EXPECT_EQ(RunStatementText(statement), CommandResultYield);
    EXPECT_EQ(gLayers[LayerObjParts].image, 1);
    EXPECT_EQ(gObjPartsImage.size(), 64u * 32u * 3u);
  }
}

TEST_F(PartsCommandsTest, ObjectPartsFadeMoveAndEraseUnderTheController) {
  const LayerState& parts = gLayers[LayerObjParts];
  const LayerState& motion = gLayers[LayerObjPartsMotion];
  // Speed code 2 starts a fade, for which the rate 2800 is expected below.
  RunStatementText("%SetObjParts(1,10,20,64,32,0,0,2,0,0);");
  EXPECT_EQ(parts.alpha, 0);
  EXPECT_EQ(motion.alpha, 1);
  EXPECT_EQ(motion.flags, LayerEffectPartsMotion);
  EXPECT_EQ(motion.speed, 2800);
  EXPECT_EQ(gActiveLayer, LayerObjPartsMotion);
  EXPECT_EQ(gScriptReady, 0);
  // Ctrl ends the fade at once.
  h_->SetKey(platform::kVkControl, true);
  // Reads the key state itself, so the key has to be down during the call. It is released
  // afterwards, or the later moves could be skipped too.
  FinishLayerEffectForSkip();
  h_->SetKey(platform::kVkControl, false);
  EXPECT_EQ(parts.alpha, 255);
  EXPECT_EQ(motion.flags, 0);
  EXPECT_EQ(gScriptReady, 1);

  // A step pointing away from the target moves toward it all the same, and a step of 0 jumps.
  RunStatementText("%MoveObjParts(40,20-10,0);");  // the minus also ends the argument before it
  // The statement is read as 40, 20, -10 and 0: target x 40 and y 20, with an x step of -10 that
  // is stored as 10.
  EXPECT_EQ(motion.value0, 40);
  EXPECT_EQ(motion.value2, 10);
  EXPECT_EQ(motion.alpha, 2);
  EXPECT_EQ(motion.flags, LayerEffectPartsMotion);
  // From x = 10 in steps of 10 the target is 30 pixels away. The limit of 10 ticks keeps a move
  // that never ends from hanging the test.
  for (int tick = 0; tick < 10 && !gScriptReady; ++tick) UpdateLayerEffect();
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(parts.value0, 40);
  // With both steps 0 the overlay has to arrive within the few ticks allowed, although it is
  // hundreds of pixels away.
  RunStatementText("%MoveObjParts(500,300,0,0);");
  for (int tick = 0; tick < 3 && !gScriptReady; ++tick) UpdateLayerEffect();
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(parts.value0, 500);
  EXPECT_EQ(parts.value1, 300);
  // Ctrl puts a move straight on its target too.
  RunStatementText("%MoveObjParts(7,8,1,1);");
  // At a step of 1 the way from x = 500 to 7 would take hundreds of ticks; the skip covers it in
  // one call.
  h_->SetKey(platform::kVkControl, true);
  FinishLayerEffectForSkip();
  h_->SetKey(platform::kVkControl, false);
  EXPECT_EQ(parts.value0, 7);
  EXPECT_EQ(parts.value1, 8);
  EXPECT_EQ(gScriptReady, 1);

  EXPECT_EQ(RunStatementText("%EraseObjParts(2);"), CommandResultYield);
  EXPECT_EQ(motion.alpha, 3);
  EXPECT_EQ(motion.flags, LayerEffectPartsMotion);
  // The picture number goes at once, while the fade itself is still to run.
  EXPECT_EQ(parts.image, 0);
  EXPECT_EQ(gScriptReady, 0);
  // 2000 ms is enough for the fade at code 2, so a single update finishes it.
  h_->Advance(2000);
  UpdateLayerEffect();
  EXPECT_EQ(parts.flags, 0);
  EXPECT_EQ(gScriptReady, 1);

  // Puts an overlay back, so that the immediate erase has something to remove.
  RunStatementText("%SetObjParts(1,10,20,64,32,0,0,0,0,0);");
  EXPECT_EQ(RunStatementText("%EraseObjParts(0);"), CommandResultContinue);
  EXPECT_EQ(parts.flags, 0);
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gScriptReady, 1);
}

// The next picture is decoded at the size the record holds, never at one the buffers cannot hold.
TEST_F(PartsCommandsTest, FreePartsDecodeAtTheSizeTheyStandAt) {
  // Without a free space there is nothing to decode into.
  RunStatementText("%SetFreeParts(1,0,0,64,32,0,0,0);");
  EXPECT_EQ(gFreeParts.flags, 0);

  EXPECT_EQ(RunStatementText("%CreateFreeSpace(64,32);"), CommandResultYield);
  // CreateFreeSpace enters its size in the record, which makes it the decode size of the first
  // picture.
  EXPECT_EQ(gFreeParts.value4, 64);
  EXPECT_EQ(gFreeParts.value5, 32);
  EXPECT_EQ(RunStatementText("%SetFreeParts(1,50,60,64,32,0,0,0);"), CommandResultContinue);
  EXPECT_EQ(FreePixelsOf(1), 64u * 32u);
  EXPECT_EQ(gFreeParts.flags, LayerEffectShown);
  EXPECT_EQ(gFreeParts.alpha, 255);
  EXPECT_EQ(gFreeParts.value0, 50);

  // Overwrites the old pixels, so that the count below sees only what the next statement decodes.
  std::fill(gFreePartsImage.begin(), gFreePartsImage.end(), uint8_t(0xEE));
  RunStatementText("%SetFreeParts(2,50,60,32,32,0,0,0);");
  EXPECT_EQ(FreePixelsOf(2), 64u * 32u) << "decoded at the previous size";
  EXPECT_EQ(gFreeParts.value4, 32);
  std::fill(gFreePartsImage.begin(), gFreePartsImage.end(), uint8_t(0xEE));
  RunStatementText("%SetFreeParts(3,50,60,32,32,0,0,0);");
  // The record has held 32 by 32 since the previous statement, so now 1024 pixels are written and
  // the rest keep 0xEE.
  EXPECT_EQ(FreePixelsOf(3), 32u * 32u);

  // A size beyond the free space is refused whole.
  for (const char* statement : {"%SetFreeParts(1,0,0,64,64,0,0,0);", "%SetFreeParts(1,0,0,0,32,0,0,0);",
                                "%SetFreeParts(1,0,0,-64,-32,0,0,0);"}) {
    // 64 by 64 needs 4096 pixels where the space holds 2048. The pair of negative sizes has a
    // product of 2048, so only the sign tests can refuse it.
    SCOPED_TRACE(statement);
    RunStatementText(statement);
    EXPECT_EQ(gFreeParts.image, 3);
    EXPECT_EQ(gFreeParts.value4, 32);
  }
  // And so is a free space larger than the screen, which keeps the one made before.
  RunStatementText("%CreateFreeSpace(801,32);");
  // The old buffers keep their size, so free parts can still be placed after the refusal.
  EXPECT_EQ(gFreePartsImage.size(), 64u * 32u * 3u);
}

TEST_F(PartsCommandsTest, FreePartsFadeInAndOut) {
  RunStatementText("%CreateFreeSpace(64,32);");
  // Speed code 3 starts a fade-in, for which the rate 4500 is expected below; the script is held
  // until alpha reaches 255.
  EXPECT_EQ(RunStatementText("%SetFreeParts(1,0,0,64,32,0,0,3);"), CommandResultContinue);
  EXPECT_EQ(gFreeParts.flags, LayerEffectFadeIn);
  EXPECT_EQ(gFreeParts.speed, 4500);
  EXPECT_EQ(gFreeParts.alpha, 0);
  EXPECT_EQ(gActiveLayer, LayerIdFreeParts);
  EXPECT_EQ(gScriptReady, 0);
  h_->Advance(1000);
  // One pass of the frame logic after 1000 ms has to finish the fade and release the script.
  UpdateFrameLogic();
  EXPECT_EQ(gFreeParts.alpha, 255);
  EXPECT_EQ(gScriptReady, 1);

  EXPECT_EQ(RunStatementText("%EraseFreeParts(1);"), CommandResultContinue);
  EXPECT_EQ(gFreeParts.flags, LayerEffectFadeOut);
  EXPECT_EQ(gFreeParts.image, 0);
  EXPECT_EQ(gActiveLayer, LayerIdFreeParts);
  // Sent while the fade-out is still running: code 0 must end it at once, without any time
  // passing.
  EXPECT_EQ(RunStatementText("%EraseFreeParts(0);"), CommandResultContinue);
  EXPECT_EQ(gFreeParts.flags, 0);
  EXPECT_EQ(gFreeParts.alpha, 0);
}

TEST_F(PartsCommandsTest, ScreenObjectSwitches) {
  EXPECT_EQ(RunStatementText("%StartPatrsEffect(100);"), CommandResultYield);
  EXPECT_EQ(gLayers[LayerObjects].flags, 1);
  // 100 is cut down to the 48 objects of the table, because the effect reads as many objects as
  // this field says.
  EXPECT_EQ(gLayers[LayerObjects].speed, 48) << "no more objects than the table holds";
  EXPECT_EQ(gGameMode, GameModePartsEffect);
  EXPECT_EQ(gScriptReady, 0);
  EXPECT_EQ(RunStatementText("%StartObjectAnime();"), CommandResultYield);
  EXPECT_EQ(gLayers[LayerObjectAnime].flags, 1);
  // Both fields start at 9, so that the zeros below prove the command cleared them.
  gLayers[LayerMenuHighlight].flags = gLayers[LayerMenuHighlight].alpha = 9;
  EXPECT_EQ(RunStatementText("%EraseRoll();"), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 0);
  EXPECT_EQ(gLayers[LayerMenuHighlight].alpha, 0);
}

}  // namespace
