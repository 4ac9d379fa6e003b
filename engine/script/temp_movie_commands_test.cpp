/*
 * Runs temp-movie statements as script text against a headless engine and checks the global
 * records they leave, such as gJpegClips, gRandomMovie, gTempMovie and gFakePoint. The fixture
 * writes two small movie files whose clips are flat colours, so decoding frame 0 and looking at
 * one pixel tells which clip is really open. The later tests drive the per-step counters, through
 * RunScriptStep or directly, and check that a statement position still works after its bank is
 * loaded again. Tests that loop over cases put the records they depend on back before each case,
 * because these are shared.
 */
#include "engine/script/temp_movie_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/jpeg_movie_fixture_for_tests.h"
#include "engine/core/layers.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_fixture_for_tests.h"
#include "platform/headless.h"
#include "platform/random.h"

namespace {

// SetUp copies these into gFrameWidth and gFrameHeight, so the encoded frames, the engine's frame
// size and the decode buffer agree.
constexpr int kW = 32, kH = 16;
// The index is the clip number within a.dat. The single clip of b.dat has colour 3, so clip 0 of
// one file cannot pass for clip 0 of the other.
const MovieColour kClipColours[] = {{230, 0, 0}, {0, 230, 0}, {0, 0, 230}, {230, 230, 0}};

class TempMovieCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_fixture::StartHeadlessEngine();
    ResetScriptTestState();
    folder_.emplace();
    gFrameWidth = kW;
    gFrameHeight = kH;
    // Clip k: two frames of its colour.
    std::vector<odnkit::JpegMovieClipStreams> clips;
    for (const MovieColour& c : kClipColours) clips.push_back({FlatJpegFrame(c, kW, kH), FlatJpegFrame(c, kW, kH)});
    // Clips 0 to 3 in a.dat, only clip 0 in b.dat.
    folder_->Write("a.dat", clips);
    folder_->Write("b.dat", {{FlatJpegFrame(kClipColours[3], kW, kH)}});
    frame_.assign(ScreenImageBytes(kW, kH), 0);
  }
  void TearDown() override {
    // The engine is reset while the movie files still exist; the folder object is destroyed after
    // that.
    ResetEngineForRun();
    folder_.reset();
  }
  // The open clip's first frame is of the colour (a closed movie decodes nothing).
  bool OpenClipShows(MovieColour c) {
    // Clearing first leaves black when nothing is decoded, so a pixel from an earlier call cannot
    // give a false match.
    frame_.assign(frame_.size(), 0);
    DecodeJpegMovieFrame(frame_, 0);
    return ScreenPixelIs(frame_, 1, 1, c);
  }
  // Optional so that SetUp can build it after the engine has started and TearDown can destroy it
  // at a chosen point.
  std::optional<MovieGameFolder> folder_;
  PixelBuffer frame_;
};

TEST_F(TempMovieCommandsTest, LoadJpegMovieKeepsTheTableOfTheSameFileAndForgetsAnother) {
  struct Case {
    const char* what;
    const char* second;  // the statement after LoadJpegMovie(1,"a.dat")
    int32_t clip;
    MovieColour shows;
  };
  const Case kCases[] = {
      {"the same file: clip 2 of it", "%LoadJpegMovie(2,\"a.dat\");", 2, kClipColours[2]},
      {"another file", "%LoadJpegMovie(0,\"b.dat\");", 0, kClipColours[3]},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    gJpegClips.fill(0);
    EXPECT_EQ(RunStatementText("%LoadJpegMovie(1,\"a.dat\");"), CommandResultYield);
    EXPECT_TRUE(OpenClipShows(kClipColours[1]));
    // Leftovers are planted: a state byte of 2, the first byte of clip pair 1 and a layer speed.
    // Zeros afterwards show that the second load cleared them, for the same file as well as for
    // another.
    gJpegClips[0] = 2;
    gJpegClips[12] = 9;
    gLayers[LayerBackground].speed = 2800;
    EXPECT_EQ(RunStatementText(c.second), CommandResultYield);
    EXPECT_EQ(gJpegClips[0], 0);
    // The state byte and the clip table go with every open by name.
    EXPECT_EQ(gJpegClips[12], 0);
    EXPECT_EQ(JpegClipNumber(), c.clip);
    EXPECT_EQ(gLayers[LayerBackground].speed, 0);
    EXPECT_TRUE(OpenClipShows(c.shows));
  }
  // A name the 48-byte field cannot hold changes nothing: not the table, not the movie.
  const std::string open = JpegClipFileName();
  // 48 characters and the NUL need 49 bytes, one more than the field has. The last case left clip
  // 0 of b.dat open, and that is what must still show.
  EXPECT_EQ(RunStatementText("%LoadJpegMovie(3,\"" + std::string(48, 'x') + "\");"), CommandResultYield);
  EXPECT_EQ(JpegClipFileName(), open);
  EXPECT_EQ(JpegClipNumber(), 0);
  EXPECT_TRUE(OpenClipShows(kClipColours[3]));
  // 47 characters just fit with their NUL. No file of that name was written, so only the stored
  // name is checked, not a picture.
  EXPECT_EQ(RunStatementText("%LoadJpegMovie(0,\"" + std::string(47, 'x') + "\");"), CommandResultYield);
  EXPECT_EQ(JpegClipFileName(), std::string(47, 'x'));
}

TEST_F(TempMovieCommandsTest, RandomClipsStartWithAnotherClipThanTheCurrentOne) {
  struct Case {
    const char* what;
    std::string statement;
    int32_t current;
    bool starts;
    std::vector<int32_t> allowed;  // table indexes the first pick may be
  };
  // The arguments are the clip count, the repeat limit, one clip number per clip and the file
  // name: (2,3,0,3,"a.dat") lists clips 0 and 3 with limit 3. The table index is a position in
  // that list, so with index 1 (clip 3) current, only index 0 may start.
  const Case kCases[] = {
      {"one clip: always the first listed", "%SetBackGroundRandMovie(1,3,2,\"a.dat\");", 0, true, {0}},
      {"two clips, the current index 1", "%SetBackGroundRandMovie(2,3,0,3,\"a.dat\");", 1, true, {0}},
      {"three clips, the current index 0", "%SetBackGroundRandMovie(3,3,0,1,2,\"a.dat\");", 0, true, {1, 2}},
      {"no clips", "%SetBackGroundRandMovie(0,3,\"a.dat\");", 0, false, {}},
      {"more clips than a statement carries", "%SetBackGroundRandMovie(9,3,0,1,2,3,0,1,2,3,\"a.dat\");", 0, false, {}},
      {"a name too long", "%SetBackGroundRandMovie(1,3,2,\"" + std::string(60, 'n') + "\");", 0, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Twenty seeds vary the draw, giving a forbidden index many chances to turn up. The allowed
    // ones need not all occur.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      CloseJpegMovie();
      gJpegClips.fill(0);
      gRandomMovie = {};
      gBackgroundMode = 1;
      // The clip number stored is what step 2 takes as the current index.
      std::memcpy(&gJpegClips[96], &c.current, 4);
      std::strcpy(reinterpret_cast<char*>(&gJpegClips[48]), "a.dat");
      // A nonzero speed is planted so that the 0 expected after a start must come from the
      // statement.
      gLayers[LayerBackground].speed = 1;
      platform::SeedRandom(seed);
      EXPECT_EQ(RunStatementText(c.statement), CommandResultYield);
      if (!c.starts) {
        EXPECT_EQ(gBackgroundMode, 1);
        EXPECT_EQ(gRandomMovie.count, 0);
        continue;
      }
      EXPECT_EQ(gBackgroundMode, 0x2000);
      EXPECT_EQ(gJpegClips[0], 2);
      EXPECT_EQ(gRandomMovie.repeatLimit, 3);
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), int32_t(gCurrentBackground)), c.allowed.end());
      // gCurrentBackground holds the table index, not the clip number: for (1,3,2,"a.dat") it is 0
      // while the clip is 2. RandomClipNumber turns one into the other.
      const int32_t clip = RandomClipNumber(gCurrentBackground);
      EXPECT_EQ(JpegClipNumber(), clip);
      EXPECT_EQ(gLayers[LayerBackground].speed, 0);
      EXPECT_TRUE(OpenClipShows(kClipColours[clip]));
    }
  }
  // While random clips run, CheckRandMovie goes on at once and changes nothing.
  RunStatementText("%SetBackGroundRandMovie(2,3,0,1,\"a.dat\");");
  // The statement below names another file and clip, so any effect it had would show as a
  // difference from this copy.
  const auto before = gJpegClips;
  EXPECT_EQ(RunStatementText("%CheckRandMovie(1,5,3,\"b.dat\");"), CommandResultContinue);
  EXPECT_EQ(gJpegClips, before);
  // Without the random-clip mode the same command starts its list: one clip, number 3, which is
  // picked whatever the draw.
  gBackgroundMode = 1;
  EXPECT_EQ(RunStatementText("%CheckRandMovie(1,5,3,\"a.dat\");"), CommandResultYield);
  EXPECT_EQ(JpegClipNumber(), 3);
}

TEST_F(TempMovieCommandsTest, LoadJpegMovieExOpensADrawnClipAndWritesNoTable) {
  // A nonzero fill makes any write to the record visible, a clearing one included.
  gJpegClips.fill(5);
  const auto before = gJpegClips;
  // A range of 0 draws the base itself.
  EXPECT_EQ(RunStatementText("%LoadJpegMovieEx(2,0,\"a.dat\");"), CommandResultYield);
  EXPECT_TRUE(OpenClipShows(kClipColours[2]));
  EXPECT_EQ(gJpegClips, before);
  // Base 1, range 2: clip 1, 2 or 3 (3 only when rand() is at its top).
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    platform::SeedRandom(seed);
    RunStatementText("%LoadJpegMovieEx(1,2,\"a.dat\");");
    // For example, a draw of 20000 gives 20000 x 2 / 32767 + 1 = 2.22, cut to clip 2.
    EXPECT_TRUE(OpenClipShows(kClipColours[1]) || OpenClipShows(kClipColours[2]) || OpenClipShows(kClipColours[3]));
  }
}

TEST_F(TempMovieCommandsTest, ClipPairsCarryNumbersBeyondOneByte) {
  // 300 is stored as 1 and 45 (1 x 255 + 45), and 65279 as 255 and 254, the largest number whose
  // quotient and remainder by 255 both fit a byte. a.dat has no such clips, so only the table is
  // checked.
  EXPECT_EQ(RunStatementText("%SetBackGroundRandMovie(2,1,300,65279,\"a.dat\");"), CommandResultYield);
  EXPECT_EQ(gJpegClips[10], 1);
  EXPECT_EQ(gJpegClips[11], 45);
  EXPECT_EQ(RandomClipNumber(0), 300);
  EXPECT_EQ(RandomClipNumber(1), 65279);
  // Slot 10 is past the last one, 9, and reads as 0.
  EXPECT_EQ(RandomClipNumber(10), 0);
}

TEST_F(TempMovieCommandsTest, CreateJpegDataTurnsOnlyRandomClipsIntoAMovieScript) {
  // The mode must equal 0x2000 exactly: with 0x800 set beside it the mode and the object layer's
  // flags stay as they were. The state byte becomes 1 in every case.
  for (int32_t mode : {0x2000, 0x2000 | 0x800, 1, 0x4000}) {
    SCOPED_TRACE(mode);
    gBackgroundMode = mode;
    gLayers[LayerObjects].flags = 0;
    EXPECT_EQ(RunStatementText("%CreateJpegData();"), CommandResultYield);
    EXPECT_EQ(gJpegClips[0], 1);
    EXPECT_EQ(gBackgroundMode, mode == 0x2000 ? 0x800 : mode);
    EXPECT_EQ(gLayers[LayerObjects].flags, mode == 0x2000 ? 1 : 0);
  }
}

TEST_F(TempMovieCommandsTest, FakePointHoldsTheStatementAfterIt) {
  RunStatementText("%LoadJpegMovie(2,\"a.dat\");");
  // Set after the load so that the count is known. RunStatementText leaves it at 41, so the stored
  // 42 comes from the command adding one.
  gStatementCount = 41;
  RunStatementText("%SaveFakePoint();");
  EXPECT_EQ(gFakePoint.statementCount, 42);
  EXPECT_EQ(gFakePoint.set, 1);
  EXPECT_EQ(gFakePoint.clip, 2);
  EXPECT_EQ(gStatementCount, 41);
  RunStatementText("%ReleaseFakePoint();");
  EXPECT_EQ(gFakePoint.set, 0);
  EXPECT_EQ(gFakePoint.statementCount, 0);
}

TEST_F(TempMovieCommandsTest, ReleaseJpegDataClosesTheMovie) {
  RunStatementText("%LoadJpegMovie(2,\"a.dat\");");
  gBackgroundMode = 0x800;
  gLayers[LayerBackground].speed = 1;
  RunStatementText("%ReleaseJpegData();");
  EXPECT_EQ(gBackgroundMode, 1);
  EXPECT_EQ(gLayers[LayerBackground].speed, 0);
  EXPECT_EQ(JpegClipFileName(), "");
  // Filled with 7 rather than 0, so a decode that blanked the buffer would be noticed. With the
  // movie closed it returns 0 and writes nothing.
  frame_.assign(frame_.size(), 7);
  EXPECT_EQ(DecodeJpegMovieFrame(frame_, 0), 0);
  EXPECT_EQ(frame_[0], 7);
}

// ---- the per-step counters --------------------------------------------------------------------------

// Script 0: Mark(1), SetScriptState(...), Mark(2), Mark(3), Mark(4), Mark(5) ...
struct CounterCase {
  const char* what;
  // The first two arguments of SetScriptState; a stop step of 0 sets no end.
  int32_t stopStep, interval;
  std::vector<int> marks;  // what ten script steps run
  int32_t activeAfter;
};

TEST_F(TempMovieCommandsTest, ScriptStepsReturnToTheLoopPointEveryInterval) {
  const CounterCase kCases[] = {
      // The interval counter passes 2 on the 3rd step: that step runs the loop point's statement again.
      {"interval 2, no stop step", 0, 2, {2, 3, 2, 3, 2, 3, 2, 3, 2, 3}, 1},
      {"interval 0: every step returns", 0, 0, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 1},
      // The second return reaches stop step 2: the movie state ends and the script runs on.
      {"stop step 2", 2, 1, {2, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
  };
  for (const CounterCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ResetScriptTestState();
    MarkLog log;
    std::string source = "@script 0\n%Mark(1);\n%SetScriptState(" + std::to_string(c.stopStep) + "," +
                         std::to_string(c.interval) + ",0);\n";
    // Twelve marks are enough for the case that leaves the loop and runs on to Mark(10) within ten
    // steps.
    for (int m = 2; m <= 12; ++m) source += "%Mark(" + std::to_string(m) + ");\n";
    InstallBankSource(ScriptBankSystem, source);
    SelectScriptBank(ScriptBankSystem);
    gBackgroundMode = 0x800;
    // Runs Mark(1) and SetScriptState, which leaves the cursor at Mark(2), the loop point.
    RunStatements(2);
    EXPECT_EQ(gScriptReady, 0);
    EXPECT_EQ(gTempMovie.active, 1);
    // SetScriptState left the script not ready, so the test makes it ready by hand before
    // stepping. Clearing the log then drops Mark(1).
    gScriptReady = 1;
    log.marks.clear();
    // The frame tick's script step, which counts the movie's steps before it runs one.
    for (int step = 0; step < 10; ++step) RunScriptStep();
    // With stop step 2 and interval 1, step 1 runs Mark(2), step 2 returns and runs it again, and
    // step 3 would return a second time but ends the movie state and goes on to Mark(3).
    EXPECT_EQ(log.marks, c.marks);
    EXPECT_EQ(gTempMovie.active, c.activeAfter);
  }
}

TEST_F(TempMovieCommandsTest, ACountedMovieEndsAtItsPlayLimit) {
  for (int32_t limit : {1, 3}) {
    SCOPED_TRACE(limit);
    gBackgroundMode = 0x1000;
    gTempMovie = {};
    gTempMovie.active = 1;
    gTempMovie.playLimit = limit;
    gScriptReady = 1;
    // The first limit - 1 ticks must keep the movie active. For limit 1 the loop is empty and the
    // very first tick ends it.
    for (int step = 1; step < limit; ++step) {
      TickJpegMovieCounters();
      ASSERT_EQ(gTempMovie.active, 1);
    }
    TickJpegMovieCounters();
    EXPECT_EQ(gTempMovie.active, 0);
    EXPECT_EQ(gScriptReady, 0);
  }
}

TEST_F(TempMovieCommandsTest, StatementPositionsOutliveTheBankInMemory) {
  const std::string source = "@script 0\n%Mark(0);\n@script 1\n%Mark(1);\n%Mark(2);\n%Mark(3);\n%Mark(4);\n";
  InstallBankSource(ScriptBankSystem, source);
  SelectScriptBank(ScriptBankSystem);
  gScriptIndex = 1;
  ASSERT_TRUE(JumpToScript(1));
  RunStatements(2);
  // Counted from the start of script 1, so Mark(0) of script 0 does not add to it.
  const int32_t position = CursorStatementPosition();
  EXPECT_EQ(position, 2);
  // Loaded again (a load puts the bank elsewhere): the position still names the statement after Mark(2).
  InstallBankSource(ScriptBankSystem, source);
  MarkLog log;
  MoveCursorToStatementPosition(position);
  RunStatements(1);
  EXPECT_EQ(log.marks, std::vector<int>{3});
  // A script index the bank does not hold leaves the cursor.
  gScriptIndex = 40;
  // The raw pointer can be compared here because the bank is not loaded again in between.
  const uint8_t* cursor = gScriptCursor;
  MoveCursorToStatementPosition(1);
  EXPECT_EQ(gScriptCursor, cursor);
}

}  // namespace
