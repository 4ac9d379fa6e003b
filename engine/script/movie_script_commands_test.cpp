#include "engine/script/movie_script_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/app/reset.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/jpeg_movie_fixture_for_tests.h"
#include "engine/core/layers.h"
#include "engine/core/settings_files.h"
#include "engine/media/sound_lines.h"
#include "engine/script/interpreter.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_fixture_for_tests.h"
#include "engine/script/temp_movie_commands.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/random.h"

namespace {

class MovieScriptCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = &engine_fixture::StartHeadlessEngine();
    ResetScriptTestState();
  }
  void TearDown() override {
    ClearTestCommands();
    ResetEngineForRun();
  }
  void Install(const std::string& body) {
    InstallBankSource(ScriptBankSystem, "@script 0\n" + body);
    SelectScriptBank(ScriptBankSystem);
  }
  platform::HeadlessBackend* h_ = nullptr;
};

// The seed whose first draw is rand() = 32767.
uint32_t SeedDrawingTheTop() {
  for (uint32_t seed = 0;; ++seed) {
    platform::SeedRandom(seed);
    if (platform::Rand() == platform::kRandMax) return seed;
  }
}

TEST_F(MovieScriptCommandsTest, InitializeLineRunsItsBlockInOneCall) {
  MarkLog log;
  Install(
      "%InitializeLine();\n"
      "%MovieScript_SetSound(3,0,0,0,0,\"se\");\n%MovieScript_SetSound(4,0,1,0,0,\"se\");\n"
      "%MovieScript_SetSound(5,0,2,1,0,\"data04.odn\");\n%MovieScript_SetSound(6,0,3,0,1,\"se\");\n"
      "%MovieScript_SetSound(7,1,4,0,0,\"se\");\n%Mark(1);\n%InitializeLineEnd();\n%Mark(2);\n");
  gSoundLines[2].count = 9;  // cleared by InitializeLine before the block
  EXPECT_EQ(RunScriptCommand(), CommandResultYield);
  EXPECT_EQ(log.marks, std::vector<int>{1});
  EXPECT_EQ(gSoundLines[0].variants[0], 3);
  EXPECT_EQ(gSoundLines[2].count, 1);
  EXPECT_EQ(gSoundLines[2].kind, SoundLineKindRaw);
  EXPECT_EQ(gSoundLines[3].variants[1], 6);
  EXPECT_EQ(gSoundLines[4].playOnce, 1);
  RunScriptCommand();
  EXPECT_EQ(log.marks, (std::vector<int>{1, 2}));
}

TEST_F(MovieScriptCommandsTest, SetSoundIgnoresWhatTheLineRecordCannotHold) {
  const std::string fits(kSoundLineNameLimit - 4, 'a');
  const std::string rawFits(kSoundLineNameLimit, 'r');
  struct Case {
    std::string statement;
    bool defined;
  };
  const Case kCases[] = {
      {"%MovieScript_SetSound(1,0,0,0,0,\"" + fits + "\");", true},
      {"%MovieScript_SetSound(1,0,0,0,0,\"" + fits + "a\");", false},  // "snd\" + name is too long
      {"%MovieScript_SetSound(1,0,0,1,0,\"" + rawFits + "\");", true},
      {"%MovieScript_SetSound(1,0,0,1,0,\"" + rawFits + "r\");", false},
      {"%MovieScript_SetSound(1,0,5,0,0,\"se\");", false},   // line 5
      {"%MovieScript_SetSound(1,0,0,0,32,\"se\");", false},  // variant 32
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    ClearSoundLines();
    EXPECT_EQ(RunStatementText(c.statement), CommandResultContinue);
    EXPECT_EQ(gSoundLines[0].count, c.defined ? 1 : 0);
  }
  // Out-of-range lines stop and start nothing.
  for (const char* statement : {"%LineStart(7);", "%MovieScript_StopLine(-2);", "%MovieScript_StopLine(5);"})
    RunStatementText(statement);
}

TEST_F(MovieScriptCommandsTest, RandmizeRunsOneBlockNeverTheSameTwiceInARowForItsSlot) {
  // Three blocks of two statements: block k marks 10k + 1 and 10k + 2; Mark(99) follows them.
  const std::string body =
      "%MovieScript_Randmize(3,2,4);\n%Mark(1);\n%Mark(2);\n%Mark(11);\n%Mark(12);\n%Mark(21);\n%Mark(22);\n"
      "%Mark(99);\n";
  platform::SeedRandom(3);
  int last = -1;
  for (int round = 0; round < 40; ++round) {
    // Each round plays the scene again in the same run: the slot's memory of its last pick stays.
    const auto lastPicks = gRandomizeLastPick;
    ResetScriptTestState();
    gRandomizeLastPick = lastPicks;
    MarkLog log;
    Install(body);
    EXPECT_EQ(RunScriptCommand(), CommandResultYield);
    ASSERT_EQ(log.marks.size(), 2u);
    const int block = log.marks[0] / 10;
    EXPECT_EQ(log.marks[1], log.marks[0] + 1);
    EXPECT_NE(block, last) << round;
    EXPECT_EQ(gRandomizeLastPick[4], block);
    last = block;
    // The two statements run are counted, the skipped ones are not.
    EXPECT_EQ(gStatementCount, 3);
    RunScriptCommand();
    EXPECT_EQ(log.marks.back(), 99);
  }
  // rand() = 32767 draws the last block, not one past it.
  ResetScriptTestState();
  MarkLog log;
  Install(body);
  gRandomizeLastPick[4] = 0;
  platform::SeedRandom(SeedDrawingTheTop());
  RunScriptCommand();
  EXPECT_EQ(log.marks, (std::vector<int>{21, 22}));
}

TEST_F(MovieScriptCommandsTest, RandmizeWithoutBlocksOrWithAStraySlotStaysSafe) {
  struct Case {
    const char* statement;
    std::vector<int> marks;  // what this and the next statement run
  };
  const Case kCases[] = {
      {"%MovieScript_Randmize(0,2,1);\n", {1}},   // no blocks: nothing skipped, nothing run
      {"%MovieScript_Randmize(-3,2,1);\n", {1}},
      {"%MovieScript_Randmize(1,1,11);\n", {1, 2}},  // slot 11 has no memory; the only block runs
      {"%MovieScript_Randmize(1,1,-1);\n", {1, 2}},
      // A block longer than the bank: what there is runs once, and the script ends.
      {"%MovieScript_Randmize(1,2000000000,0);\n", {1, 2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    ResetScriptTestState();
    MarkLog log;
    Install(std::string(c.statement) + "%Mark(1);\n%Mark(2);\n");
    RunScriptCommand();
    RunScriptCommand();
    EXPECT_EQ(log.marks, c.marks);
  }
}

TEST_F(MovieScriptCommandsTest, SelectPlayGoesToTheAlternativeItDraws) {
  MarkLog log;
  const std::string body = "%MovieScript_SelectPlay(3,4);\n#\n%Mark(1);\n#\n%Mark(2);\n#\n%Mark(3);\n#\n%Mark(4);\n";
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    ResetScriptTestState();
    MarkLog marks;
    Install(body);
    platform::SeedRandom(seed);
    const int want = platform::Rand() * 10 % 4 + 1;
    platform::SeedRandom(seed);
    RunScriptCommand();
    RunScriptCommand();
    EXPECT_EQ(marks.marks, std::vector<int>{want});
    EXPECT_EQ(gRandomMovie.on, 1);
    EXPECT_EQ(gRandomMovie.count, 4);
    EXPECT_EQ(gRandomMovie.repeatLimit, 3);
  }
  // No alternatives: the cursor stays and the record is not armed.
  ResetScriptTestState();
  gRandomMovie = {};
  MarkLog marks;
  Install("%MovieScript_SelectPlay(3,0);\n%Mark(7);\n");
  RunScriptCommand();
  RunScriptCommand();
  EXPECT_EQ(marks.marks, std::vector<int>{7});
  EXPECT_EQ(gRandomMovie.on, 0);
}

// A scene: two alternatives, each ending in EndLoop, and the end after MovieScript_EndPlay.
const char* kScene =
    "%MovieScript_SelectPlay(3,2);\n#\n%Mark(1);\n%MovieScript_EndLoop();\n#\n%Mark(2);\n%MovieScript_EndLoop();\n"
    "%Mark(50);\n%MovieScript_EndPlay();\n%Mark(99);\n";

TEST_F(MovieScriptCommandsTest, EndLoopLoopsUntilTheRepeatLimitAndThenPlaysOut) {
  const MovieGameFolder folder;
  const MovieColour kLast{0, 0, 240};
  folder.Write("m.dat", {{FlatJpegFrame({240, 0, 0}, 16, 16), FlatJpegFrame(kLast, 16, 16)}});
  for (uint8_t loopStop : {uint8_t(1), uint8_t(0)}) {
    SCOPED_TRACE(int(loopStop));
    ResetScriptTestState();
    gFrameWidth = 16;
    gFrameHeight = 16;
    gBackgroundImage.assign(ScreenImageBytes(16, 16), 0);
    ASSERT_TRUE(OpenJpegMovie(0, "m.dat"));
    MarkLog log;
    Install(kScene);
    gMovieLoopStop = loopStop;
    gBackgroundMode = 0x800;
    platform::SeedRandom(11);
    // Each step runs one statement: an alternative's Mark, then its EndLoop.
    for (int step = 0; step < 40; ++step) {
      RunScriptCommand();
      if (gRandomMovie.on == 0) break;
    }
    // The branch picks of EndLoop never repeat the one before with two branches.
    for (size_t i = 2; i < log.marks.size(); ++i) EXPECT_NE(log.marks[i], log.marks[i - 1]) << i;
    if (loopStop == 1) {
      EXPECT_EQ(log.marks.size(), 3u);
      // The third EndLoop leaves: the cursor on MovieScript_EndPlay's '(' and the last frame shown.
      EXPECT_EQ(gRandomMovie.on, 0);
      EXPECT_EQ(gRandomMovie.count, 0);
      EXPECT_EQ(gBackgroundMode, 1);
      EXPECT_TRUE(ScreenPixelIs(gBackgroundImage, 3, 3, kLast));
      EXPECT_EQ(TextAtCursor().rfind("();\n%Mark(99);", 0), 0u);
      RunScriptCommand();
      EXPECT_EQ(log.marks.back(), 99);
    } else {
      EXPECT_EQ(gRandomMovie.on, 1);
      EXPECT_NE(log.marks.back(), 99);
    }
  }
  CloseJpegMovie();
}

TEST_F(MovieScriptCommandsTest, EndLoopWithoutAnEndPlayStopsAtTheBankEnd) {
  MarkLog log;
  Install("%MovieScript_SelectPlay(1,1);\n#\n%MovieScript_EndLoop();\n%Mark(5);\n");
  gMovieLoopStop = 1;
  RunScriptCommand();
  EXPECT_EQ(RunScriptCommand(), CommandResultContinue);
  EXPECT_EQ(gScriptCursor, gScriptBankEnd);
  EXPECT_EQ(RunScriptCommand(), CommandResultYield);
  EXPECT_TRUE(log.marks.empty());
}

TEST_F(MovieScriptCommandsTest, ScriptStateArmsTheLoopAndOnlySetScriptStateHolds) {
  MarkLog log;
  Install("%Mark(1);\n%SetScriptState(4,2,7);\n%RandScriptState(10,0,3,9);\n%Mark(2);\n");
  RunStatements(2);
  EXPECT_EQ(gScriptReady, 0);
  EXPECT_EQ(gTempMovie.active, 1);
  EXPECT_EQ(gTempMovie.stopStep, 4);
  EXPECT_EQ(gTempMovie.interval, 2);
  EXPECT_EQ(gTempMovie.playLimit, 7);
  EXPECT_EQ(gTempMovie.playCounter, -1);
  EXPECT_EQ(gTempMovie.loopPoint, 2);
  gScriptReady = 1;
  gTempMovie.stepCounter = 3;
  RunScriptCommand();
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gTempMovie.stopStep, 10);
  EXPECT_EQ(gTempMovie.stepCounter, 0);
  EXPECT_EQ(gTempMovie.loopPoint, 3);
}

TEST_F(MovieScriptCommandsTest, WaitsEndWithTheirLineOrTheirDeadline) {
  // SetWait on a line without a buffer ends at the next step; so does one on a line outside the table.
  for (const char* statement : {"%MovieScript_SetWait(2,0);", "%MovieScript_SetWait(9,0);",
                                "%MovieScript_SetWait(-1,0);"}) {
    SCOPED_TRACE(statement);
    gScriptReady = 1;
    RunStatementText(statement);
    EXPECT_EQ(gScriptReady, 0);
    UpdateLayerEffect();
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gLayers[LayerScreenEffect].flags, 0);
  }
  // Wait holds the script for its time, whatever line an earlier SetWait named.
  gLayers[LayerScreenEffect].image = 2;
  RunStatementText("%MovieScript_Wait(500);");
  for (int ms = 0; ms < 480; ms += 40) {
    UpdateLayerEffect();
    ASSERT_EQ(gScriptReady, 0) << ms;
    h_->Advance(40);
  }
  h_->Advance(40);
  UpdateLayerEffect();
  EXPECT_EQ(gScriptReady, 1);
}

}  // namespace
