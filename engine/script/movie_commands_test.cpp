#include "engine/script/movie_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "engine/script/keyboard_hook.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/media/sound_fixtures_for_tests.h"
#include "engine/media/texture_movie.h"
#include "engine/script/frame_logic.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_fixture_for_tests.h"
#include "engine/state/menu_records.h"
#include "platform/headless_audio.h"
#include "platform/headless_movie.h"

namespace {

using sound_fixtures::SoundTest;

class MovieCommandTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ResetPlayState();
    gLayers.fill(LayerState{});
    gMoviePath.fill(0);
    gFullScreen = 0;
    ASSERT_TRUE(InitAudio(gMainWindow));
    CreateMovieTexture(512, 256);
    WriteBytes("snd/op.mpg", {0});
    platform::SetHeadlessMovie({3000, 320, 240, 0xFF204060, true});
  }
  void TearDown() override {
    ResetTextureMovieState();
    SoundTest::TearDown();
  }
  static uint32_t TexturePixel(int x, int y) {
    uint32_t p;
    std::memcpy(&p, gMovieTexture.pixels.data() + (size_t(y) * size_t(gMovieTexture.width) + size_t(x)) * 4, 4);
    return p;
  }
};

// The wait kinds: each keeps bit 1 (the presenter draws the small movie by it) beside its own bit;
// kind 3 holds the script. The deadline is the wait's length from now.
TEST_F(MovieCommandTest, StartMovieSetsTheWaitKind) {
  struct Case {
    int kind;
    int32_t wantFlags;
    uint8_t wantReady;
  };
  const Case kCases[] = {{0, 1, 1}, {1, 1 | 2, 1}, {2, 1 | 4, 1}, {3, 1 | 8, 0}, {9, 1, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    gScriptReady = 1;
    ASSERT_EQ(RunStatementText("%LoadMovie(\"op.mpg\");"), CommandResultContinue);
    const uint32_t now = platform::TimeMs();
    ASSERT_EQ(RunStatementText("%StartMovie(240,80,320,240," + std::to_string(c.kind) + ",5000);"),
              CommandResultContinue);
    const LayerState& movie = gLayers[LayerMovie];
    EXPECT_EQ(gMovieFlags, c.wantFlags);
    EXPECT_EQ(gScriptReady, c.wantReady);
    EXPECT_EQ(std::tie(movie.value0, movie.value1, movie.value4, movie.value5, movie.alpha),
              std::make_tuple(240, 80, 320, 240, 5000));
    EXPECT_EQ(uint32_t(int32_t(movie.speed)), now + 5000);
    EXPECT_EQ(TexturePixel(0, 0), 0xFF204060u);  // the movie runs
  }
  EXPECT_EQ(std::string(gMoviePath.data()), "snd\\op.mpg");
  EXPECT_EQ(platform::HeadlessMoviesAlive(), 1);  // every load stopped the one before
}

// Kind 3 with 5 s: the wait ends at the deadline, or sooner on Enter; then StopMovie clears.
TEST_F(MovieCommandTest, AWaitOfKindThreeEndsAtItsDeadlineOrOnEnter) {
  for (bool enter : {false, true}) {
    SCOPED_TRACE(enter ? "Enter" : "deadline");
    RunStatementText("%LoadMovie(\"op.mpg\");");
    RunStatementText("%StartMovie(240,80,320,240,3,5000);");
    h_->Advance(1000);
    UpdateFrameLogic();
    EXPECT_EQ(gScriptReady, 0);
    if (enter) h_->SetKey(0x0D, true);
    h_->Advance(enter ? 100 : 4100);
    UpdateFrameLogic();
    h_->SetKey(0x0D, false);
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gMovieFlags, 0);
    EXPECT_EQ(RunStatementText("%StopMovie();"), CommandResultContinue);
    EXPECT_EQ(TexturePixel(0, 0), 0u);
    EXPECT_EQ(platform::HeadlessMoviesAlive(), 0);
  }
}

// The movie's sound follows the music level from its first sample, small or full screen, and is
// heard at -3150 with music off.
TEST_F(MovieCommandTest, TheMovieSoundFollowsTheMusicSetting) {
  const std::tuple<uint8_t, int32_t, int32_t> kCases[] = {{1, 20, 0}, {1, 10, -1500}, {0, 10, -3150}, {1, 0, -3000}};
  const std::pair<const char*, const char*> kStarts[] = {{"%LoadMovie(\"op.mpg\");", "%StartMovie(0,0,320,240,0,0);"},
                                                        {"%LoadMovieEx(\"op.mpg\");", "%StartMovieEx(0,0,800,600,0,0);"}};
  for (auto [load, start] : kStarts)
    for (auto [on, level, want] : kCases) {
      SCOPED_TRACE(testing::Message() << start << " at level " << level << (on ? "" : ", music off"));
      gSoundOn[1] = on;
      gSoundLevel[1] = level;
      RunStatementText(load);
      RunStatementText(start);
      const std::vector<platform::SoundBufferPtr> buffers = platform::HeadlessAudioBuffers();
      ASSERT_FALSE(buffers.empty());
      EXPECT_EQ(buffers.back()->Volume(), want);
      const std::vector<int32_t> started = platform::HeadlessMovieStartVolumes();
      ASSERT_FALSE(started.empty());
      EXPECT_EQ(started.back(), want) << "the first samples were heard at another level";
      RunStatementText("%StopMovie();");
      gGameMode = GameModeScript;
    }
}

// The full-screen movie: an 800 x 600 texture, mode 53 holding the script until the movie's end,
// then EndMovie clears the screen objects and yields.
TEST_F(MovieCommandTest, TheFullScreenMovieHoldsTheScriptUntilItsEnd) {
  gGameMode = GameModeScript;
  gScriptReady = 1;
  ASSERT_EQ(RunStatementText("%LoadMovieEx(\"op.mpg\");"), CommandResultContinue);
  EXPECT_EQ(gMovieTexture.width, 800);
  EXPECT_EQ(gMovieTexture.height, 600);
  ASSERT_EQ(RunStatementText("%StartMovieEx(0,0,800,600,7,0);"), CommandResultContinue);
  EXPECT_EQ(gGameMode, GameModeMovieSkippable);
  EXPECT_EQ(gMovieFlags, 0x1000);
  EXPECT_EQ(gScriptReady, 0);
  h_->Advance(2990);
  UpdateFrameLogic();
  EXPECT_EQ(gGameMode, GameModeMovieSkippable);
  h_->Advance(20);
  UpdateFrameLogic();
  EXPECT_EQ(gGameMode, GameModeScript);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gMovieFlags, 0);
  EXPECT_EQ(platform::HeadlessMoviesAlive(), 0);
  for (ScreenObject& o : gScreenObjects) o = {1, 2, 3, 4, 5, 6, 7, 8, 1, 9, 10, 11};
  gGameMode = GameModeMovieSkippable;
  EXPECT_EQ(RunStatementText("%EndMovie();"), CommandResultYield);
  EXPECT_EQ(gGameMode, GameModeScript);
  for (const ScreenObject& o : gScreenObjects)
    ASSERT_EQ(std::tie(o.x, o.y, o.width, o.height, o.sourceX, o.sourceY, o.kindValue0, o.kindValue1, o.state, o.number,
                       o.kindValue2, o.extra),
              std::make_tuple(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// A full-screen movie that cannot be played ends at once: the script is not held.
TEST_F(MovieCommandTest, AMissingFullScreenMovieLetsTheScriptGoOn) {
  testing::internal::CaptureStderr();
  RunStatementText("%LoadMovieEx(\"missing.mpg\");");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("missing.mpg"), std::string::npos);
  RunStatementText("%StartMovieEx(0,0,800,600,0,0);");
  UpdateFrameLogic();
  EXPECT_EQ(gGameMode, GameModeScript);
  EXPECT_EQ(gScriptReady, 1);
}

// The hook is set again only in full screen, which clears the key lock; AltRock sets the lock.
TEST_F(MovieCommandTest, LoadMovieExResetsTheHookOnlyInFullScreen) {
  for (uint8_t full : {0, 1}) {
    SCOPED_TRACE(int(full));
    gFullScreen = full;
    ASSERT_TRUE(InstallKeyboardHook(GetMainWindow()));
    SetKeyLock(1);
    RunStatementText("%LoadMovieEx(\"op.mpg\");");
    EXPECT_EQ(gKeyLock, full ? 0 : 1);
    EXPECT_EQ(platform::KeyFilterCount(), 1u);
    RunStatementText("%AltRock(2);");
    EXPECT_EQ(gKeyLock, 1);
    RunStatementText("%AltRock(0);");
    EXPECT_EQ(gKeyLock, 0);
  }
  gFullScreen = 0;
}

}  // namespace
