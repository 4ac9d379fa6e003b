#include "engine/script/skip_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/char_slots.h"
#include "engine/core/compositor.h"
#include "engine/core/layers.h"
#include "engine/core/presentation.h"
#include "engine/media/audio.h"
#include "engine/media/window_movie.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/interpreter.h"
#include "engine/script/movie_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_control.h"
#include "engine/script/tick_budget.h"
#include "engine/state/object_parts.h"
#include "engine/script/variables.h"
#include "platform/headless_costs.h"
#include "platform/headless_movie.h"
#include "platform/input.h"
#include "engine/screens/confirm_box.h"
#include "platform/text.h"
#include "format/odn_format.h"

namespace {

using frame_fixture::PictureTone;

// Runs one statement given as text through the skip interpreter, leaving the script cursor as it was.
int RunSkipText(const std::string& statement) {
  const uint8_t* cursor = gScriptCursor;
  const uint8_t* end = gScriptBankEnd;
  gScriptCursor = reinterpret_cast<const uint8_t*>(statement.data());
  gScriptBankEnd = gScriptCursor + statement.size();
  const int result = RunSkipCommand(0);
  gScriptCursor = cursor;
  gScriptBankEnd = end;
  return result;
}

class SkipInterpreterTest : public frame_fixture::FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    ResetCharSlotState();
    WriteScreenPictures(6);
    WriteSprites(12);
    // Entry 0 of data06.odn: the part-wait table the extended characters load.
    odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
    const std::string text = "%SetPartsWait(\"2,3,4,5\");$";
    writer.AddEntry(std::vector<uint8_t>(text.begin(), text.end()));
    std::vector<uint8_t> bytes = writer.Build().value();
    uint8_t key = odnkit::kScreenScriptXorStart;
    for (uint8_t& b : bytes) b ^= key--;
    odnkit::WriteFileBytes(folder_ / "data06.odn", bytes);
  }

  // The scenario bank from kit source, selected, at script 0.
  void Scenario(const std::string& source) {
    InstallBankSource(ScriptBankScenario, source);
    SelectScriptBank(ScriptBankScenario);
    gScriptIndex = 0;
    JumpToScript(0);
  }

  // Normal play as the frame ticks run it, without Ctrl, until the page waits for its click.
  void PlayToThePageEnd() {
    for (int tick = 0; tick < 3000; ++tick) {
      if (gClickWait > 0 && !gScriptReady && gActiveLayer == 0) return;
      UpdateFrameLogic();
      RunScriptStep();
      h_->Advance(33);
    }
    ADD_FAILURE() << "the page never waited";
  }
};

// ---- reading a statement --------------------------------------------------------------------------

TEST_F(SkipInterpreterTest, ReadsTheStatementSyntaxWithoutTheMinusSign) {
  struct Case {
    const char* text;
    StatementSigns signs;
    std::array<int32_t, 3> n;
    const char* s0;
  };
  const Case kCases[] = {
      {"%A(5-3,2);", StatementSigns::None, {53, 2, 0}, ""},
      {"%A(5-3,2);", StatementSigns::Minus, {5, -3, 2}, ""},
      {"%SetFlag(-5);", StatementSigns::None, {5, 0, 0}, ""},
      {"%A(\"ab\",7);", StatementSigns::None, {7, 0, 0}, "ab"},
      {"%A(1,\"x-y\",-2);", StatementSigns::None, {1, 2, 0}, "x-y"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    gScriptCursor = reinterpret_cast<const uint8_t*>(text.data());
    gScriptBankEnd = gScriptCursor + text.size();
    ScriptCommand command;
    ASSERT_TRUE(ParseScriptStatement(command, c.signs));
    EXPECT_EQ(*gScriptCursor, ';');
    for (size_t i = 0; i < c.n.size(); ++i) EXPECT_EQ(command.n[i], c.n[i]) << i;
    EXPECT_EQ(command.Str(0), c.s0);
    gScriptCursor = gScriptBankEnd = nullptr;
  }
}

// ---- the loop -------------------------------------------------------------------------------------

// Everything up to the page end in one tick, each command in its final state; what follows does not run.
TEST_F(SkipInterpreterTest, RunsToThePageEndInOneTickWithEveryCommandFinished) {
  MakeFont();
  Scenario(
      "@script 0\n"
      "%SetBackGround(2);\n"
      "%ChangeBackGround(3,2,1);\n"
      "%SetCharactor(7,60,36,0,0,320,560,2,0);\n"
      "%SetCharactor(8,420,36,0,0,320,560,3,1);\n"
      "%EraseCharactor(2,1);\n"
      "%SetWindow(2,10,0);\n"
      "%SetNameWindow(1,5);\n"
      "%SetFlag(-5);\n"
      "%NoSuchCommand(1,2);\n"
      "%SetCount(3,7);\n"
      "%FadeOUT(1,2,0,0);\n"
      "%FadeIN(2);\n"
      "%SetCV(4,1,0);\n"
      "%SetMessage(\"あいう\",255,255,255,0,0);\n"
      "%AddMessage(\"えお\");\n"
      "%MoveAll(1);\n"
      "%SetFlag(9);\n");
  RunSkipLoop();
  const LayerState& background = gLayers[LayerBackground];
  EXPECT_EQ(background.alpha, 255);
  EXPECT_EQ(background.flags, 1);
  EXPECT_EQ(gCurrentBackground, 3);
  EXPECT_EQ(gBackgroundImage[0], PictureTone(3));
  const LayerState& mina = gLayers[LayerChar0];
  EXPECT_EQ(mina.flags, 1);
  EXPECT_EQ(mina.alpha, 255);
  EXPECT_EQ(mina.image, 7);
  EXPECT_EQ(mina.value0, 60);
  EXPECT_EQ(gCharImage0[0], PictureTone(7));
  EXPECT_EQ(gLayers[LayerChar1].flags, 0);
  EXPECT_EQ(gLayers[LayerChar1].image, 0);
  EXPECT_EQ(gWindowState, 1);
  EXPECT_EQ(gLayers[LayerWindow].alpha, 255);
  EXPECT_EQ(gLayers[LayerNamePlate].flags, 1);
  EXPECT_EQ(gLayers[LayerNamePlate].alpha, 255);
  EXPECT_EQ(gFadeKind, 0);
  EXPECT_EQ(gFadeAlpha, 0);
  EXPECT_EQ(gBacklog[0].voice, 4);
  const LayerState& text = gLayers[LayerText];
  EXPECT_EQ(text.flags, LayerEffectShown);
  EXPECT_EQ(text.speed, 5);
  EXPECT_EQ(text.value5, 5);
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_TRUE(FlagSet(5));
  EXPECT_EQ(CounterValue(3), 7);
  EXPECT_EQ(gClickWait, 1);
  EXPECT_EQ(gScriptReady, 0);
  EXPECT_FALSE(FlagSet(9));
  // The unknown name is read and counted like the others.
  EXPECT_EQ(gStatementCount, 16);
  EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 1);  // the click-wait icon
}

// The same page played normally, every effect waited out, leaves the layers as the skip does.
TEST_F(SkipInterpreterTest, LeavesTheLayersAsNormalPlayDoes) {
  MakeFont();
  const std::string page =
      "@script 0\n"
      "%SetCharaMode();\n"
      "%SetBackGround(1,0);\n"
      "%ChangeBackGround(2,2,0);\n"
      "%SetCharactor(7,60,36,0,0,320,560,2,0);\n"
      "%SetCharEffect(300,20,320,560,0,0,1,2,8,1);\n"
      "%SetCharactorEx(4,5,300,20,320,560,0,0,0);\n"
      "%SetCharaPartsEx(4,100,80,48,24,0,10,0);\n"
      "%ShowCharactor(0,2,1,3,0,0);\n"
      "%ChangeCharactorEx(8,9,360,24,320,560,0,0,0);\n"
      "%ChangeCharaPartsEx(3,30,40,48,24,0,10,0);\n"
      "%ShowCharactorChange(0,2,1,3,0,0);\n"
      "%SetWindow(2,10,0);\n"
      "%SetNameWindow(2,0);\n"
      "%SetMessage(\"あいう\",255,255,255,0,0);\n"
      "%MoveAll(1);\n";
  Scenario(page);
  PlayToThePageEnd();
  const std::array<LayerState, 50> played = [] {
    std::array<LayerState, 50> copy;
    for (size_t i = 0; i < copy.size(); ++i) copy[i] = gLayers[i];
    return copy;
  }();
  const PixelBuffer playedBody = gCharPartBuffers[CharBodyColour];
  const int32_t playedWait = gClickWait;

  TearDown();
  SetUp();
  MakeFont();
  Scenario(page);
  RunSkipLoop();
  EXPECT_EQ(gClickWait, playedWait);
  for (const int id : {int(LayerBackground), int(LayerChar0), int(LayerChar1), int(LayerWindow), int(LayerNamePlate),
                       int(LayerCharEx0), int(LayerCharExParts0), int(LayerCharExChange), int(LayerCharExEffect)}) {
    SCOPED_TRACE(id);
    const LayerState& a = played[size_t(id)];
    const LayerState& b = gLayers[size_t(id)];
    EXPECT_EQ(b.flags, a.flags);
    EXPECT_EQ(b.alpha, a.alpha);
    EXPECT_EQ(b.image, a.image);
    EXPECT_EQ(b.value0, a.value0);
    EXPECT_EQ(b.value1, a.value1);
    EXPECT_EQ(b.value2, a.value2);
    EXPECT_EQ(b.value3, a.value3);
    EXPECT_EQ(b.value4, a.value4);
    EXPECT_EQ(b.value5, a.value5);
  }
  EXPECT_EQ(gLayers[LayerText].flags, played[LayerText].flags);
  EXPECT_EQ(gLayers[LayerText].speed, played[LayerText].speed);
  // The staged body went into slot 0, as the change's end puts it there.
  EXPECT_EQ(gCharPartBuffers[CharBodyColour], playedBody);
  EXPECT_EQ(gCharPartBuffers[CharBodyColour][0], PictureTone(8));
}

TEST_F(SkipInterpreterTest, EachStopEndsTheLoopBeforeTheNextCommand) {
  struct Case {
    const char* statement;
    bool stops;
  };
  const Case kCases[] = {
      {"%SetMode(0);", true},
      {"%SetMode(1);", true},
      {"%MoveAll(1);", true},
      {"%LoadAdvScript(1);", true},
      {"%LoadSysScript(0);", true},
      {"%CP_End();", true},
      {"%Game_END(1);", true},
      {"%Game_END(0);", true},
      {"%Reset();", true},
      {"%LoadMovieEx(0,0,0,0,\"op.mpg\");", true},
      // A choice waits for the player, as in normal play.
      {"%SetSelect(2,\"a\",\"b\");", true},
      {"%SetSelectEx(2,\"a\",\"b\");", true},
      {"%SetChartMode(0,0);", true},
      {"%EraseTelopMode();", true},
      {"%SetTelopMode(2,200,0);", false},
      {"%SetTelopMode(2,200,1);", false},
      {"%SetTitle(\"a\");", false},
      {"%StartMovieEx();", false},
      {"%System_Lock();", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    const std::string scenario =
        std::string("@script 0\n") + c.statement + "\n%SetFlag(7);\n%MoveAll(1);\n@script 1\n%SetFlag(6);\n";
    for (const bool loop : {false, true}) {
      ResetScriptTestState();
      gQuitRequested = 0;
      gGameMode = 0;
      InstallBankSource(ScriptBankSystem, "@script 0\n%SetFlag(8);\n");
      Scenario(scenario);
      if (!loop) {
        std::lock_guard lock(gEngineLock);
        EXPECT_EQ(RunSkipCommand(0) == SkipStepStop, c.stops);
        continue;
      }
      RunSkipLoop();
      EXPECT_EQ(FlagSet(7), !c.stops);
      EXPECT_FALSE(FlagSet(6) || FlagSet(8)) << "the jump's target ran in the same loop";
    }
  }
  gQuitRequested = 0;
  gGameMode = 0;
}

// A page that asks for no click goes on by itself under Ctrl, as it does without; the next page still
// waits for its click.
TEST_F(SkipInterpreterTest, APageOfNoClicksGoesOnUnderCtrl) {
  h_->SetKey(platform::kVkControl, true);
  gOptSkipReadOnly = 0;
  Scenario("@script 0\n%SetFlag(1);\n%MoveAll(0);\n%SetFlag(2);\n%MoveAll(1);\n%SetFlag(3);\n%MoveAll(1);\n");
  for (int tick = 0; tick < 20 && !FlagSet(2); ++tick) {
    RunFrameTick();
    h_->Advance(16);
  }
  EXPECT_TRUE(FlagSet(1));
  EXPECT_TRUE(FlagSet(2)) << "the fast-forward stopped for good at a page of no clicks";
  h_->SetKey(platform::kVkControl, false);
}

// Skip mode (the window's SKIP) ends where the fast-forward says so: when Ctrl takes over, and at
// the text modes SetMode names. Once Ctrl is let go the player's click turns the page.
TEST_F(SkipInterpreterTest, SkipModeEndsWhereTheFastForwardEndsIt) {
  struct Case {
    const char* statement;
    int32_t skipMode;  // afterwards
  };
  const Case kCases[] = {
      {"%SetFlag(1);", 0},  // the loop itself
      {"%SetMode(1);", 0},
      {"%SetMode(22);", 0},
      {"%System_Skip(0);", 0},
  };
  const auto fresh = [] {
    ResetGameVariables();
    gGameMode = GameModeText;
    gScriptReady = 1;
    gClickWait = 0;
    gSkipForbidden = 0;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    fresh();
    Scenario(std::string("@script 0\n") + c.statement + "\n%MoveAll(1);\n%SetFlag(9);\n%MoveAll(1);\n");
    gSkipMode = 1;
    RunSkipLoop();
    EXPECT_EQ(gSkipMode, c.skipMode);
  }

  fresh();
  Scenario("@script 0\n%SetFlag(1);\n%MoveAll(1);\n%SetFlag(9);\n%MoveAll(1);\n");
  gSkipMode = 1;
  h_->SetKey(platform::kVkControl, true);
  RunFrameTick();
  ASSERT_TRUE(FlagSet(1));
  h_->SetKey(platform::kVkControl, false);
  RunFrameTick();
  EXPECT_FALSE(FlagSet(9));
  // The player's first click turns the page; left on, skip mode would take the click for itself.
  gMouseX = 400;
  gMouseY = 300;
  MainWindowProc(gMainWindow, platform::kMsgLButtonDown, 0, 0);
  for (int tick = 0; tick < 20 && !FlagSet(9); ++tick) {
    RunFrameTick();
    h_->Advance(16);
  }
  EXPECT_TRUE(FlagSet(9)) << "the click after the fast-forward only ended skip mode";
}

// Each skipped command leaves its layer as the main command finished at once would: the picture, and
// the six values in the layer's order (x, y, source x, source y, width, height) from the arguments
// in the command's own order. Every value here differs, so no two can be mistaken for each other.
TEST_F(SkipInterpreterTest, SkippedCommandsPlaceTheirLayersValueByValue) {
  struct Case {
    std::vector<const char*> statements;
    int layer;
    int32_t image;
    std::array<int32_t, 6> values;
  };
  const Case kCases[] = {
      {{"%SetCharactor(7,61,37,5,9,320,560,2,0);"}, LayerChar0, 7, {61, 37, 5, 9, 320, 560}},
      {{"%ChangeCharactor(8,62,38,6,10,328,568,2,1);"}, LayerChar1, 8, {62, 38, 6, 10, 328, 568}},
      // SetCharEffect gives width and height before the source position.
      {{"%SetCharEffect(300,20,320,560,6,11,1,2,8,1);"}, LayerChar1, 8, {300, 20, 6, 11, 320, 560}},
      // The extended commands: width and height, then the source position.
      {{"%SetCharactorEx(4,5,300,20,320,560,7,13,0);"}, LayerCharEx0, 4, {300, 20, 7, 13, 320, 560}},
      {{"%SetCharaPartsEx(4,100,80,48,24,6,10,1);"}, LayerCharExParts0 + 1, 0, {100, 80, 6, 10, 48, 24}},
      {{"%ChangeCharactorEx(8,9,360,24,320,560,3,17,0);"}, LayerCharExChange, 8, {360, 24, 3, 17, 320, 560}},
      {{"%ChangeCharactorEx(8,9,360,24,320,560,3,17,0);", "%ShowCharactorChange(0,2,1,3,0,0);"},
       LayerCharEx0, 8, {360, 24, 3, 17, 320, 560}},
      {{"%ChangeCharaPartsEx(3,30,40,48,24,5,12,0);", "%ShowCharactorParts(0,2,1,3,0,2);"},
       LayerCharExParts0 + 2, 0, {30, 40, 5, 12, 48, 24}},
      // The plate's cell 7 of five to a row: column 2, row 1, each 136 x 34.
      {{"%SetNameWindow(7,5);"}, LayerNamePlate, 7, {9, 435, 272, 34, 136, 34}},
      // A fade-out through a sprite keeps the sprite's number, not the picture's, as its cover.
      {{"%FadeOUT(2,0,0,4);"}, LayerFade, 4, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statements.back());
    for (LayerState& layer : gLayers) layer = LayerState{};
    ResetCharSlotState();
    AllocCharPartBuffers();
    for (const char* statement : c.statements) RunSkipText(statement);
    const LayerState& l = gLayers[size_t(c.layer)];
    EXPECT_EQ(l.image, c.image);
    EXPECT_EQ((std::array<int32_t, 6>{l.value0, l.value1, l.value2, l.value3, l.value4, l.value5}), c.values);
  }
}

// A caption while Ctrl is held: the plate fades in over real time at one of three paces while the loop
// goes on, and its text shows whole. EndTelopMode ends it at once, back to the mode it names with the
// text's origin and the window buttons back; EraseTelopMode, which normal play passes over, stops.
TEST_F(SkipInterpreterTest, ACaptionShowsItsTextAtOnceAndEraseTelopModeEndsIt) {
  MakeFont();
  h_->SetKey(platform::kVkControl, true);
  struct Case {
    int code, speed;
  };
  for (const Case c : {Case{1, 1593}, Case{2, 2800}, Case{3, 4500}, Case{5, 4500}}) {
    SCOPED_TRACE(c.code);
    ResetScriptTestState();
    gGameMode = 0;
    Scenario("@script 0\n%SetFontPosition(60,70);\n%SetTelopMode(2,200," + std::to_string(c.code) +
             ");\n"
             "%SetTelopMessage(255,255,255,100,300,24,30,4,0,\"あいう\");\n"
             "%MoveAll(1);\n"
             "%SetFlag(3);\n"
             "%EndTelopMode(0,1);\n"
             "%EraseTelopMode();\n"
             "%SetFlag(9);\n");
    RunSkipLoop();
    const LayerState& telop = gLayers[LayerTelop];
    const LayerState& text = gLayers[LayerText];
    EXPECT_EQ(telop.flags, LayerEffectFadeIn);
    EXPECT_EQ(telop.speed, c.speed);
    EXPECT_EQ(telop.image, 200);
    EXPECT_EQ(gGameMode, GameModeAnimating);
    EXPECT_EQ(gSystemLock, 1);
    EXPECT_EQ(text.flags, LayerEffectShown);
    EXPECT_EQ(text.speed, 3) << "the caption's text is not whole";
    EXPECT_EQ(gClickWait, 1);

    gClickWait = 0;
    RunSkipLoop();
    EXPECT_TRUE(FlagSet(3));
    EXPECT_EQ(telop.flags, 0);
    EXPECT_EQ(text.flags, 0);
    EXPECT_EQ(gGameMode, GameModeText);
    EXPECT_EQ(gSystemLock, 0);
    EXPECT_EQ(text.value1, gFrameHeight - gGlyphPitch - 70) << "the text's origin is not the page's";
    EXPECT_FALSE(FlagSet(9)) << "the loop went on past EraseTelopMode";
  }
  h_->SetKey(platform::kVkControl, false);
}

// A script that jumps to itself with nothing that stops gives the tick up when its budget is spent.
TEST_F(SkipInterpreterTest, AScriptThatLoopsForEverGivesTheTickUp) {
  Scenario("@script 0\n%SetFlag(1);\n%LoadScript(0);\n");
  RunSkipLoop();
  EXPECT_TRUE(FlagSet(1));
  EXPECT_LE(gStatementCount, 2);
  // The bank's end stops the loop as well.
  Scenario("@script 0\n%SetFlag(2);\n");
  RunSkipLoop();
  EXPECT_EQ(gScriptCursor, gScriptBankEnd);
}

// On a slow disc each picture costs time; the fast-forward of either interpreter then never holds a
// tick past its time budget (beyond the one statement that spent it), and still ends where it ends at
// once. A loop of background changes decodes only the picture that stays.
TEST_F(SkipInterpreterTest, APageOfSlowPicturesIsSpreadOverTicksAndEndsWhereItWould) {
  constexpr uint32_t kOpenCostMs = 5;
  struct Case {
    const char* what;
    const char* statement;  // %d: picture 1 to 5 in turn
    int count;
    bool skipInterpreter;
    int ticksAtMost;  // a replaced background is never decoded, so the loop costs one picture a tick
  };
  const Case kCases[] = {
      {"background loop, skip interpreter", "%%SetBackGround(%d);\n", 2000, true, 2},
      {"characters, skip interpreter", "%%SetCharactor(%d,60,36,0,0,320,560,2,0);\n", 60, true, 500},
      {"backgrounds, skip-mode interpreter", "%%SetBackGround(%d);\n", 60, false, 500},
  };
  struct End {
    ptrdiff_t cursor;
    int32_t background, character, statements;
    uint8_t backgroundTone, characterTone;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string source = "@script 0\n";
    char line[80];
    for (int i = 0; i < c.count; ++i) {
      std::snprintf(line, sizeof line, c.statement, 1 + i % 5);
      source += line;
    }
    source += "%SetFlag(9);\n";
    const auto play = [&](uint32_t cost, uint32_t* longestTick, int* ticks) {
      ResetGameVariables();
      Scenario(source);
      gStatementCount = 0;
      gCurrentBackground = 0;
      gGameMode = GameModeText;
      gScriptReady = 1;
      gClickWait = 0;
      gSkipMode = c.skipInterpreter ? 0 : 1;
      platform::SetHeadlessDiscOpenCost(cost);
      for (*ticks = 0; *ticks < 500 && !FlagSet(9); ++*ticks) {
        const uint32_t start = platform::TimeMs();
        if (c.skipInterpreter)
          RunSkipLoop();
        else
          RunScriptStep();
        *longestTick = std::max(*longestTick, platform::TimeMs() - start);
        h_->Advance(16);
      }
      platform::SetHeadlessDiscOpenCost(0);
      EXPECT_TRUE(FlagSet(9)) << "the skip never reached the end";
      return End{gScriptCursor - gScriptBankBase, gCurrentBackground, gLayers[LayerChar0].image, gStatementCount,
                 gBackgroundImage[0], gCharImage0[0]};
    };
    uint32_t atOnce = 0, slow = 0;
    int ticks = 0;
    const End expected = play(0, &atOnce, &ticks);
    const End got = play(kOpenCostMs, &slow, &ticks);
    EXPECT_LE(slow, kTickTimeBudgetMs + kOpenCostMs);
    EXPECT_LE(ticks, c.ticksAtMost);
    EXPECT_EQ(got.cursor, expected.cursor);
    EXPECT_EQ(got.background, expected.background);
    EXPECT_EQ(got.character, expected.character);
    EXPECT_EQ(got.statements, expected.statements);
    EXPECT_EQ(got.backgroundTone, expected.backgroundTone);
    EXPECT_EQ(got.characterTone, expected.characterTone);
  }
}

TEST_F(SkipInterpreterTest, MusicAlreadyPlayingIsNotRestarted) {
  OpenSound();
  ASSERT_EQ(RunSkipText("%SetBGM(1);"), 1);
  ASSERT_TRUE(gBgmBuffer);
  const platform::SoundBuffer* playing = gBgmBuffer.get();
  EXPECT_EQ(gCurrentBgm, 1);
  RunSkipText("%SetBGM(1);");
  EXPECT_EQ(gBgmBuffer.get(), playing);
  EXPECT_TRUE(gBgmBuffer->IsPlaying());
  RunSkipText("%StopBGM(1);");
  EXPECT_EQ(gCurrentBgm, 0);
  EXPECT_FALSE(gBgmBuffer && gBgmBuffer->IsPlaying());
  // Nothing is played for a voice or a sound effect: the page keeps the voice for its log.
  RunSkipText("%SetCV(3,0,1);");
  EXPECT_EQ(gBacklog[0].voice, 3);
  EXPECT_EQ(gBacklog[0].pan, 1);
  EXPECT_FALSE(gVoiceBuffer && gVoiceBuffer->IsPlaying());
}

// ---- bad data from the script ---------------------------------------------------------------------

TEST_F(SkipInterpreterTest, IndexesOutsideTheTablesDoNothing) {
  gLayers[LayerNamePlate].alpha = 255;
  gLayers[LayerNamePlate].image = 4;
  gLayers[LayerNamePlate].flags = 1;
  gLayers[LayerWindow].alpha = 77;
  struct Case {
    const char* statement;
  };
  const Case kCases[] = {
      {"%SetCharactor(7,60,36,0,0,320,560,0,7);"},  // layer 3 + 7 is the name plate's neighbour
      {"%SetCharEffect(0,0,320,560,0,0,1,2,8,2);"},
      {"%EraseCharactor(0,5);"},
      {"%EraseCharEffect(2,0,0);"},
      {"%SetCharactorEx(4,5,300,20,320,560,0,0,3);"},
      {"%ShowCharactor(0,0,1,3,0,5);"},
      {"%EraseCharactorEx(0,9);"},
      {"%SetFlag(100);"},
      {"%SetOmake(3,2);"},
      {"%LoadScript(77);"},
  };
  const std::array<LayerState, 50> before = [] {
    std::array<LayerState, 50> copy;
    for (size_t i = 0; i < copy.size(); ++i) copy[i] = gLayers[i];
    return copy;
  }();
  Scenario("@script 0\n%SetFlag(1);\n");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    RunSkipText(c.statement);
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(gLayers[i].flags, before[i].flags) << i;
      EXPECT_EQ(gLayers[i].image, before[i].image) << i;
      EXPECT_EQ(gLayers[i].alpha, before[i].alpha) << i;
    }
  }
  EXPECT_EQ(gScriptIndex, 0);
  EXPECT_EQ(TextAtCursor().substr(0, 9), "%SetFlag(");
  // A counter outside the table holds nothing: the test is false and passes two markers.
  Scenario("@script 0\n%GetMultiFlag(500,0);\n#\n%SetFlag(1);\n#\n%SetFlag(2);\n");
  RunSkipLoop();
  EXPECT_FALSE(FlagSet(1));
  EXPECT_TRUE(FlagSet(2));
}

TEST_F(SkipInterpreterTest, GetMultiFlagTestsTheCounterAndItsFlags) {
  struct Case {
    const char* test;
    bool truth;
  };
  const Case kCases[] = {
      {"%GetMultiFlag(4,3,10,11);", true},  {"%GetMultiFlag(4,3,10,12);", false},
      {"%GetMultiFlag(4,2,10);", false},    {"%GetMultiFlag(4,3);", true},
      {"%GetMultiFlag(4,3,0,12);", true},   {"%GetMultiFlag(4,3,10,0,12);", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.test);
    ResetGameVariables();
    gCounters[4] = 3;
    gFlags[10] = gFlags[11] = 1;
    Scenario(std::string("@script 0\n") + c.test + "\n#\n%SetFlag(1);\n%MoveAll(1);\n#\n%SetFlag(2);\n");
    RunSkipLoop();
    EXPECT_EQ(FlagSet(1), c.truth);
    EXPECT_EQ(FlagSet(2), !c.truth);
  }
}

TEST_F(SkipInterpreterTest, LongTitlesAndStringsAreCut) {
  const std::string ascii(60, 'a');
  RunSkipText("%SetTitle(\"" + ascii + "\");");
  EXPECT_EQ(std::strlen(gSceneTitle.data()), 47u);
  // 46 bytes, then a two-byte character that would not fit whole.
  RunSkipText("%SetTitle(\"" + std::string(46, 'b') + "\x82\xa0\");");
  EXPECT_EQ(std::string(gSceneTitle.data()), std::string(46, 'b'));
  // A string longer than its buffer is cut, and the arguments after it are still read.
  RunSkipText("%SetCV(\"" + std::string(400, 'x') + "\",5,1,2);");
  EXPECT_EQ(gBacklog[0].voice, 5);
  EXPECT_EQ(gBacklog[0].pan, 2);
}

TEST_F(SkipInterpreterTest, RandomBackgroundOfNoPicturesDoesNothing) {
  gCurrentBackground = 4;
  EXPECT_EQ(RunSkipText("%SetBGRandam(0,1,0,0,0);"), 1);
  EXPECT_EQ(gCurrentBackground, 4);
  RunSkipText("%SetBGRandam(0,2,0,1,0);");
  EXPECT_EQ(gCurrentBackground, 2);
  EXPECT_EQ(gBackgroundImage[0], PictureTone(2));
}

TEST_F(SkipInterpreterTest, MovieNamesStayInTheGameFolder) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case kCases[] = {
      {"op.mpg", "snd\\op.mpg"}, {"movie\\op.mpg", "snd\\movie\\op.mpg"}, {"a..b.mpg", "snd\\a..b.mpg"},
      {"..\\Data00.odn", ""},     {"a\\..\\..\\x", ""},                     {"a/../x", ""},
      {"C:\\x.mpg", ""},          {"\\x.mpg", ""},                          {"/etc/passwd", ""},
      {"", ""},                   {"..", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(MoviePathOf(c.name), c.path) << c.name;
  gMoviePath.fill(0);
  EXPECT_EQ(RunSkipText("%LoadMovieEx(0,0,0,0,\"..\\..\\x.mpg\");"), SkipStepStop);
  EXPECT_EQ(gMoviePath[0], 0);
  RunSkipText("%LoadMovieEx(0,0,0,0,\"op.mpg\");");
  EXPECT_EQ(std::string(gMoviePath.data()), "snd\\op.mpg");
}

// The overlays of a page skipped with Ctrl end as their effects would leave them: the sign shown, moved
// to its target and erased, the free part shown in the free space made while skipping.
TEST_F(SkipInterpreterTest, ObjectAndFreePartsEndAtOnce) {
  struct Pictures {
    const char* archive;
    int w, h;
  };
  for (const Pictures p : {Pictures{"data05.odn", 64, 32}, Pictures{"data08.odn", 200, 60}}) {
    odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kAbsolute);
    for (int i = 0; i < 2; ++i)
      writer.AddEntry(odnkit::EncodeOdnPicture(Flat(p.w, p.h, i), odnkit::OdnPictureKind::kSprite).value());
    ASSERT_TRUE(writer.WriteFile(folder_ / p.archive));
  }
  gFreePartsImage = PixelBuffer();
  gFreePartsMask = PixelBuffer();
  Scenario(
      "@script 0\n"
      "%SetObjParts(1,600,80,64,32,0,0,2,0,1);\n"
      "%CreateFreeSpace(200,60);\n"
      "%SetFreeParts(0,40,40,200,60,0,0,2);\n"
      "%MoveAll(1);\n"
      "%MoveObjParts(340,90,10,0);\n"
      "%MoveAll(1);\n"
      "%EraseObjParts(2);\n"
      "%MoveAll(1);\n");
  const LayerState& sign = gLayers[LayerObjParts];
  const LayerState& motion = gLayers[LayerObjPartsMotion];
  RunSkipLoop();
  EXPECT_EQ(sign.flags, LayerEffectShown | 0x2000000);
  EXPECT_EQ(sign.alpha, 255);
  EXPECT_EQ(sign.value0, 600);
  EXPECT_EQ(gFreeParts.flags, LayerEffectShown);
  EXPECT_EQ(gFreeParts.alpha, 255);
  EXPECT_EQ(gFreeParts.value4, 200);
  EXPECT_EQ(gFreePartsImage.size(), size_t(200) * 60 * 3);
  gClickWait = 0;
  RunSkipLoop();
  EXPECT_EQ(sign.value0, 340);
  EXPECT_EQ(sign.value1, 90);
  EXPECT_EQ(sign.alpha, 255);
  gClickWait = 0;
  RunSkipLoop();
  EXPECT_EQ(sign.flags, 0);
  EXPECT_EQ(sign.alpha, 0);
  for (const LayerState* layer : {&sign, &motion}) EXPECT_EQ(layer->image, 0);
  EXPECT_EQ(motion.flags, 0);
  EXPECT_NE(gActiveLayer, LayerObjPartsMotion);
}

// LoadMovieEx opens the named movie in a window movie of its own, at the place it names or over the
// whole screen; StartMovieEx skips it, and lets go of it, so that no later movie start runs it.
TEST_F(SkipInterpreterTest, LoadMovieExOpensTheMovieInAWindowMovieAndStartMovieExLetsGo) {
  ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "snd" / "op.mpg", std::vector<uint8_t>{0}));
  struct Case {
    const char* statement;
    int x, y, width, height;
  };
  const Case kCases[] = {
      {"%LoadMovieEx(0,0,0,0,\"op.mpg\");", 0, 0, 800, 600},
      {"%LoadMovieEx(40,30,320,240,\"op.mpg\");", 40, 30, 320, 240},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    StopWindowMovie();
    platform::ResetHeadlessMovies();
    EXPECT_EQ(RunSkipText(c.statement), SkipStepStop);
    EXPECT_EQ(platform::HeadlessMoviesOpened(), std::vector<std::string>{"op.mpg"});
    EXPECT_EQ(platform::HeadlessMoviesAlive(), 1);
    const WindowMovieView view = gWindowMovieView;
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(view.x, c.x);
    EXPECT_EQ(view.y, c.y);
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
    EXPECT_NE(RunSkipText("%StartMovieEx(0,0,800,600,0,0);"), SkipStepStop);
    EXPECT_EQ(platform::HeadlessMoviesAlive(), 0);
    EXPECT_FALSE(gWindowMovieView.shown);
    RunWindowMovie();  // as the next StartMovie calls it
    EXPECT_EQ(PollWindowMovieEnd(1), 1);
    EXPECT_FALSE(gWindowMovieView.shown);
  }
  StopWindowMovie();
}

// The staged change of an extended slot stays in the change record whatever the slot; the record
// after it is the parts change's.
TEST_F(SkipInterpreterTest, ExtendedChangesKeepTheirOwnRecords) {
  AllocCharPartBuffers();
  gLayers[LayerCharExEffect] = LayerState{.value0 = 11};
  RunSkipText("%ChangeCharactorEx(8,9,360,24,320,560,0,0,1);");
  EXPECT_EQ(gLayers[LayerCharExChange].value0, 360);
  EXPECT_EQ(gLayers[LayerCharExEffect].value0, 11);
  EXPECT_EQ(gLayers[LayerCharEx0 + 1].image, 8);
  EXPECT_EQ(gLayers[LayerCharExParts0 + 1].image, 9);
  RunSkipText("%ShowCharactorChange(0,2,1,3,0,1);");
  EXPECT_EQ(gCharPartBuffers[1 * 4 + CharBodyColour][0], PictureTone(8));
  EXPECT_EQ(gCharPartBuffers[1 * 4 + CharPartsColour][0], PictureTone(9));
  EXPECT_EQ(gLayers[LayerCharEx0 + 1].value0, 360);
  EXPECT_EQ(gLayers[LayerCharExChange].flags, 0);
}

// Skipped changes take a frame count for the parts only when ChangeCharaPartsEx staged one: the rate
// an earlier parts fade left in the pending record stays out of the parts layer.
TEST_F(SkipInterpreterTest, SkippedChangesTakeOnlyAStagedFrameCount) {
  AllocCharPartBuffers();
  RunSkipText("%SetCharaPartsEx(4,100,80,48,24,0,10,0);");
  const LayerState& parts = gLayers[LayerCharExParts0];
  const struct {
    std::vector<std::string> statements;
    int32_t frames;
  } kSteps[] = {
      {{"%ChangeCharactorEx(8,9,360,24,320,560,0,0,0);", "%ShowCharactorChange(0,2,1,3,0,0);"}, 4},
      {{"%ShowCharactorParts(0,2,1,3,0,0);"}, 4},
      {{"%ChangeCharaPartsEx(6,30,40,48,24,0,10,0);", "%ShowCharactorParts(0,2,1,3,0,0);"}, 6},
      {{"%ChangeCharactorEx(8,9,360,24,320,560,0,0,0);", "%ChangeCharaPartsEx(3,30,40,48,24,0,10,0);",
        "%ShowCharactorChange(0,2,1,3,0,0);"},
       3},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.statements.back());
    gLayers[LayerCharExEffect].speed = 2800;  // a parts fade's rate, as normal play leaves it
    for (const std::string& statement : step.statements) RunSkipText(statement);
    EXPECT_EQ(parts.speed, step.frames);
  }
}

// ---- SkipToEndSkip --------------------------------------------------------------------------------

TEST_F(SkipInterpreterTest, SkipToEndSkipAppliesOnlyTheBookkeeping) {
  Scenario(
      "@script 0\n"
      "%SetFlag(-3);\n"
      "%SetOmake(1,5);\n"
      "%SetTitle(\"終章\");\n"
      "%GetFlag(3);\n"
      "#\n  %SetFlag(4);\n"
      "#\n  %SetFlag(5);\n"
      "%GetFlag(8);\n"
      "#\n  %SetFlag(10);\n"
      "#\n  %SetFlag(11);\n"
      "%SetBackGround(2);\n"
      "%SetBGM(1);\n"
      "%SetCount(2,9);\n"
      "%EndSkip();\n"
      "%SetFlag(6);\n");
  EXPECT_TRUE(SkipToEndSkip());
  EXPECT_TRUE(FlagSet(3));
  EXPECT_TRUE(FlagSet(4));
  EXPECT_FALSE(FlagSet(10));
  EXPECT_TRUE(FlagSet(11));
  EXPECT_TRUE(OmakeFlagSet(1, 5));
  EXPECT_EQ(platform::SjisToUtf8(gSceneTitle.data()), "終章");
  EXPECT_EQ(gCurrentBackground, 0);
  EXPECT_EQ(gCurrentBgm, 0);
  EXPECT_EQ(CounterValue(2), 0);
  EXPECT_FALSE(FlagSet(6));
  EXPECT_EQ(TextAtCursor().substr(0, 3), ";\n%");

  // LoadScript moves on into the script it names, counting from 0 there.
  Scenario("@script 0\n%LoadScript(1);\n%SetFlag(20);\n@script 1\n%SetFlag(21);\n%EndSkip();\n");
  SkipToEndSkip();
  EXPECT_FALSE(FlagSet(20));
  EXPECT_TRUE(FlagSet(21));
  EXPECT_EQ(gScriptIndex, 1);
  EXPECT_EQ(gStatementCount, 2);
  EXPECT_EQ(gMessageIndex, 0);

  // Without an EndSkip the scan stops at the bank's end; an unknown script does not move it.
  Scenario("@script 0\n%LoadScript(40);\n%SetFlag(22);\n");
  EXPECT_TRUE(SkipToEndSkip());
  EXPECT_TRUE(FlagSet(22));
  EXPECT_EQ(gScriptCursor, gScriptBankEnd);

  // Nor does a LoadScript that never reaches one hang.
  Scenario("@script 0\n%SetFlag(23);\n%LoadScript(0);\n");
  EXPECT_TRUE(SkipToEndSkip());
  EXPECT_EQ(gScriptCursor, gScriptBankEnd);
}

}  // namespace
