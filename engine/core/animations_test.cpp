#include "engine/core/animations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/system_ini.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/play_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/raw_frames.h"

namespace fs = std::filesystem;
using odnkit::RgbaImage;

namespace {

constexpr int kW = 800, kH = 600;

RgbaImage Flat(uint32_t w, uint32_t h, uint8_t tone, uint8_t alpha = 255) {
  RgbaImage image{w, h, {}};
  for (size_t i = 0; i < size_t(w) * h; ++i) image.pixels.insert(image.pixels.end(), {tone, tone, tone, alpha});
  return image;
}

// Raw frame n of the store is flat in tone RawTone(n).
uint8_t RawTone(int n) { return uint8_t(40 + 30 * n); }
// Sprite n of data01.odn is flat in tone SpriteTone(n).
uint8_t SpriteTone(int n) { return uint8_t(5 + 11 * n); }

class AnimationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pim-anim-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    h_ = &engine_fixture::StartHeadlessEngine(folder_);
    gMainWindow = 1;
    gOptionBackground.assign(LargeImageBytes(kW, kH), 0);
    gTransitionMask.assign(LargeImageBytes(kW, kH), 0xEE);
    gCharImage0.assign(ScreenImageBytes(kW, kH), 0);
    gCharMask0.assign(ScreenImageBytes(kW, kH), 0);
    ClearFrameAnimations();
    ClearAnimeSlots();
    gScriptReady = 0;
    platform::SeedRandom(1234);
  }
  void TearDown() override {
    ClearFrameAnimations();
    ClearAnimeSlots();
    ResetEngineForRun();
    fs::remove_all(folder_);
  }
  void WriteRawStore(int frames) {
    std::vector<RgbaImage> images;
    for (int i = 0; i < frames; ++i) images.push_back(Flat(kW, kH, RawTone(i)));
    ASSERT_TRUE(odnkit::WriteRawFramesFile(folder_ / "data05.odn", images));
  }
  void WriteSprites(int count) {
    odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kAbsolute);
    std::vector<std::vector<uint8_t>> entries;
    for (int i = 0; i < count; ++i)
      entries.push_back(odnkit::EncodeOdnPicture(Flat(4, 1, SpriteTone(i), 200), odnkit::OdnPictureKind::kSprite).value());
    for (const auto& e : entries) writer.AddEntry(std::span<const uint8_t>(e));
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data01.odn", writer.Build().value()));
  }
  platform::HeadlessBackend* h_ = nullptr;
  fs::path folder_;
};

// ---- frame animations ------------------------------------------------------------------------------

// One sample: move the clock on, run the step, then expect the shown frame and the mode. An advance of
// -1 waits the animation's current pause, -2 one millisecond less.
struct Sample {
  int advance;
  int current;
  int mode;
  int rawRead = -1;  // raw frame the animation buffer holds after the step, when set
};

struct ModeCase {
  const char* name;
  int mode;
  int lastFrame;
  std::vector<Sample> samples;
};

TEST_F(AnimationsTest, FrameAnimationModesAtSampledTimes) {
  WriteRawStore(4);
  // Every frame waits 100 ms; frame k's raw picture is raw frame 3 - k, so the table is what is read.
  const std::vector<ModeCase> cases = {
      {"loop", FrameAnimLoop, 3,
       {{99, 0, 0x1}, {1, 1, 0x1}, {100, 2, 0x1}, {100, 3, 0x1}, {100, 0, 0x1}, {100, 1, 0x1}}},
      {"loop with pauses", FrameAnimLoopPauses, 1,
       {{100, 1, 0x2}, {100, 0, 0x4}, {-2, 0, 0x4}, {1, 0, 0x2}, {99, 0, 0x2}, {1, 1, 0x2}}},
      {"raw loop reads up to the frame before the last", FrameAnimRawLoop, 3,
       {{99, 0, 0x100}, {1, 1, 0x100, 3}, {100, 2, 0x100, 2}, {100, 0, 0x100, 1}, {100, 1, 0x100, 3}}},
      {"raw loop with pauses", FrameAnimRawLoopPauses, 1,
       {{100, 1, 0x200, 3}, {100, 0, 0x400, 2}, {-1, 0, 0x200, 2}, {100, 1, 0x200, 3}}},
      {"raw once then a pause", FrameAnimRawOnce, 1,
       {{100, 1, 0x800, 3}, {100, 0, 0x1000, 2}, {-1, 0, 0x200, 2}, {100, 1, 0x200, 3}}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearFrameAnimations();
    FrameAnimation& a = gFrameAnimations[2];
    for (int k = 0; k < kFrameAnimationFrames; ++k) a.frames[size_t(k)] = {100, {}, 3 - k, {}};
    a.mode = c.mode;
    a.lastFrame = c.lastFrame;
    a.pause = 500;  // the pause a raw-once animation waits after its last frame
    a.lastStep = int32_t(platform::TimeMs());
    for (size_t i = 0; i < c.samples.size(); ++i) {
      const Sample& s = c.samples[i];
      SCOPED_TRACE("sample " + std::to_string(i));
      h_->Advance(uint32_t(s.advance == -1 ? a.pause : s.advance == -2 ? a.pause - 1 : s.advance));
      TickFrameAnimations();
      EXPECT_EQ(a.current, s.current);
      EXPECT_EQ(a.mode, s.mode);
      if (s.rawRead >= 0) {
        EXPECT_EQ(gTransitionMask[0], RawTone(s.rawRead));
        EXPECT_EQ(gTransitionMask[size_t(kW) * kH * 3 - 1], RawTone(s.rawRead));
      }
      if (a.mode == FrameAnimPause || a.mode == FrameAnimRawPause) {
        EXPECT_GE(a.pause, 32);
        EXPECT_LE(a.pause, 3032);
      }
    }
    // The other records stay stopped.
    EXPECT_EQ(gFrameAnimations[0].current, 0);
    EXPECT_EQ(gFrameAnimations[0].lastStep, 0);
  }
}

TEST_F(AnimationsTest, RandomPausesSpanTheirRange) {
  int low = 1'000'000, high = 0;
  for (int i = 0; i < 20000; ++i) {
    const int p = RandomAnimationPause();
    low = std::min(low, p);
    high = std::max(high, p);
  }
  EXPECT_EQ(low, 32);
  EXPECT_GE(high, 3000);
  EXPECT_LE(high, 3032);
}

// Indexes that scripts set never reach outside the frame table or the raw store.
TEST_F(AnimationsTest, FrameAnimationIndexesStayBounded) {
  WriteRawStore(2);
  FrameAnimation& a = gFrameAnimations[4];
  a.mode = FrameAnimRawLoop;
  a.lastFrame = 100000;
  a.current = -7;
  a.frames[0].rawFrame = 2;  // past the end of the store: the buffer is cleared
  h_->Advance(1);
  TickFrameAnimations();
  EXPECT_EQ(a.current, 1);
  EXPECT_EQ(gTransitionMask[0], 0);
  EXPECT_EQ(gTransitionMask[size_t(kW) * kH * 3 + 5], 0xEE);  // nothing beyond one frame is written

  a.current = kFrameAnimationFrames - 1;
  h_->Advance(1);
  TickFrameAnimations();
  EXPECT_EQ(a.current, 0);  // the clamped last frame wraps at the table's end

  // A mode without a known bit does nothing.
  a.mode = 0x40000;
  a.lastStep = 5;
  h_->Advance(1000);
  TickFrameAnimations();
  EXPECT_EQ(a.lastStep, 5);
}

TEST_F(AnimationsTest, ClearStopsEveryAnimationAndDropsItsPictures) {
  for (FrameAnimation& a : gFrameAnimations) {
    a.mode = FrameAnimLoop;
    a.current = 3;
    a.frames[1].picture.assign(100, 1);
  }
  ClearFrameAnimations();
  h_->Advance(5000);
  TickFrameAnimations();
  for (const FrameAnimation& a : gFrameAnimations) {
    EXPECT_EQ(a.mode, 0);
    EXPECT_EQ(a.current, 0);
    EXPECT_TRUE(a.frames[1].picture.empty());
  }
}

// ---- Anime slots -----------------------------------------------------------------------------------

void DefineFrames(int slot, int frames, int ticksPerFrame) {
  for (int f = 0; f < frames; ++f)
    DefineAnimeFrame(slot, {f, f, ticksPerFrame, {f * 10, f * 10 + 1, f * 10 + 2, f * 10 + 3, f * 10 + 4, f * 10 + 5}});
  SetAnimeFrameCount(frames, slot);
}

TEST_F(AnimationsTest, PlayOnceSlotShowsEachFrameThenReleasesTheScript) {
  WriteSprites(5);
  DefineFrames(0, 5, 2);
  LayerState record{};
  record.flags = 0x2000;
  for (int tick = 0; tick < 10; ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    const int shown = tick / 2;
    EXPECT_EQ(gScriptReady, 0);
    TickAnime(record, 0, gCharImage0, gCharMask0);
    EXPECT_EQ(record.value0, shown * 10);
    EXPECT_EQ(record.value5, shown * 10 + 5);
    EXPECT_EQ(gAnimeDrawParams[0].picture, shown);
    EXPECT_EQ(gCharImage0[0], SpriteTone(shown));
    EXPECT_EQ(gCharMask0[0], 200);
  }
  EXPECT_EQ(record.flags, 0x60000);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gAnimeDrawParams[0].colour, &gCharImage0);
  EXPECT_EQ(gAnimeDrawParams[0].mask, &gCharMask0);
}

// Without the sprites' archive the render thread's step raises no box (it would hold the frame until
// answered, and come again each frame); the main thread's tick raises it once and the game ends.
TEST_F(AnimationsTest, AMissingSpriteArchiveIsReportedOnceFromTheMainThread) {
  DefineFrames(0, 3, 1);
  LayerState record{};
  record.flags = 0x4000;
  std::thread([&] {
    for (int frame = 0; frame < 3; ++frame) TickAnime(record, 0, gCharImage0, gCharMask0);
  }).join();
  EXPECT_TRUE(h_->dialogs().empty()) << "a box from the render thread";
  EXPECT_EQ(gQuitRequested, 0);
  for (int tick = 0; tick < 3; ++tick) {
    TickFrameAnimations();
    TickAnime(record, 0, gCharImage0, gCharMask0);
  }
  ASSERT_EQ(h_->dialogs().size(), 1u);
  EXPECT_EQ(h_->dialogs()[0].text, "エラーコード[0x18569501]");
  EXPECT_EQ(gQuitRequested, 1);
}

TEST_F(AnimationsTest, LoopingSlotWrapsAndTheClickFinishShowsTheLastFrame) {
  WriteSprites(3);
  DefineFrames(1, 3, 1);
  LayerState record{};
  record.flags = 0x4000;
  std::vector<int> shown;
  for (int tick = 0; tick < 7; ++tick) {
    TickAnime(record, 1, gCharImage0, gCharMask0);
    shown.push_back(record.value0 / 10);
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
  EXPECT_EQ(record.flags, 0x4000);
  EXPECT_EQ(gScriptReady, 0);

  SetAnimeFrameCount(5, 1);
  GetAnimeLastFrame(1, record);
  EXPECT_EQ(record.speed, 4);
}

// Anime_Wait's click finish through the layer-effect step: the watched play-once slot ends at its next step.
TEST_F(AnimationsTest, AnimeWaitClickEndsAPlayOnceSlot) {
  WriteSprites(5);
  DefineFrames(1, 5, 3);
  ClearLayers();
  gLayers[LayerChar1].flags = 0x2000;
  gLayers[LayerAnimeWait].flags = LayerEffectAnimeWait;
  gLayers[LayerAnimeWait].speed = LayerChar1;
  gActiveLayer = LayerAnimeWait;
  TickAnime(gLayers[LayerChar1], 1, gCharImage0, gCharMask0);
  EXPECT_EQ(gLayers[LayerChar1].speed, 0);
  FinishLayerEffect();
  EXPECT_EQ(gLayers[LayerChar1].speed, 4);
  for (int tick = 0; tick < 3 && gScriptReady == 0; ++tick) TickAnime(gLayers[LayerChar1], 1, gCharImage0, gCharMask0);
  EXPECT_EQ(gLayers[LayerChar1].flags, 0x60000);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gLayers[LayerChar1].value0, 40);
  ResetLayerState();
}

TEST_F(AnimationsTest, SlotIndexesFromScriptsStayBounded) {
  WriteSprites(2);
  DefineFrames(2, 2, 1);
  // Frames outside the table and slots outside the three are ignored.
  DefineAnimeFrame(2, {1, kAnimeFrames, 9, {7, 7, 7, 7, 7, 7}});
  DefineAnimeFrame(2, {1, -1, 9, {7, 7, 7, 7, 7, 7}});
  DefineAnimeFrame(3, {1, 0, 9, {}});
  SetAnimeFrameCount(9, -1);
  EXPECT_EQ(gAnimeSlots[2].ticksPerFrame, 1);
  LayerState record{};
  record.flags = 0x4000;
  TickAnime(record, 3, gCharImage0, gCharMask0);
  EXPECT_EQ(record.speed, 0);

  // A frame index out of the table is taken as frame 0.
  record.speed = 100000;
  TickAnime(record, 2, gCharImage0, gCharMask0);
  EXPECT_EQ(record.value0, 0);
  EXPECT_EQ(record.speed, 1);

  // A frame count beyond the table wraps at the table's end.
  SetAnimeFrameCount(1000, 2);
  record.speed = kAnimeFrames - 1;
  TickAnime(record, 2, gCharImage0, gCharMask0);
  EXPECT_EQ(record.speed, 0);
  GetAnimeLastFrame(2, record);
  EXPECT_EQ(record.speed, kAnimeFrames - 1);
  SetAnimeFrameCount(0, 2);
  GetAnimeLastFrame(2, record);
  EXPECT_EQ(record.speed, 0);
  GetAnimeLastFrame(7, record);
  EXPECT_EQ(record.speed, 0);
}

TEST_F(AnimationsTest, SaveAndLoadTheFirstFourWordsOfEachSlot) {
  for (int s = 0; s < kAnimeSlotCount; ++s) gAnimeSlots[size_t(s)] = {s + 1, 10 * s, -3, 0x01020304 + s, {}};
  gAnimeSlots[0].frames[0].picture = 9;
  const fs::path path = folder_ / "anime.bin";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(SaveAnimeState(out));
  std::fclose(out);
  const std::vector<uint8_t> bytes = odnkit::ReadFileBytes(path).value();
  ASSERT_EQ(bytes.size(), 48u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[12], 0x04);
  EXPECT_EQ(bytes[15], 0x01);
  EXPECT_EQ(bytes[16 + 4], 10);
  EXPECT_EQ(bytes[8], 0xFD);
  EXPECT_EQ(bytes[11], 0xFF);

  ClearAnimeSlots();
  std::FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(LoadAnimeState(in));
  std::fclose(in);
  for (int s = 0; s < kAnimeSlotCount; ++s) {
    EXPECT_EQ(gAnimeSlots[size_t(s)].tick, s + 1);
    EXPECT_EQ(gAnimeSlots[size_t(s)].frameCount, 10 * s);
    EXPECT_EQ(gAnimeSlots[size_t(s)].ticksPerFrame, -3);
    EXPECT_EQ(gAnimeSlots[size_t(s)].saved, 0x01020304 + s);
  }
  EXPECT_EQ(gAnimeSlots[0].frames[0].picture, 0);  // frames are not saved

  // A short file leaves the slots as they were.
  ASSERT_TRUE(odnkit::WriteFileBytes(path, std::vector<uint8_t>(47, 0x55)));
  in = std::fopen(path.c_str(), "rb");
  EXPECT_FALSE(LoadAnimeState(in));
  std::fclose(in);
  EXPECT_EQ(gAnimeSlots[2].frameCount, 20);
}

}  // namespace
