/*
 * Runs choice and picture-list statements through the script interpreter and checks the global
 * play state they leave behind: game mode, layers, box records, backlog and timers. The tests
 * share one fixture that can install a script with numbered branches, so an answer is proved by
 * the Mark that runs next and not only by the mode. Clicks, clock advances and frame updates stand
 * in for the player and the main loop. All of that state is global, so cases call ResetPlayState
 * before their setup, and many fields are first filled with values that the command has to
 * overwrite.
 */
#include "engine/script/choice_commands.h"

#include <gtest/gtest.h>

#include "engine/core/adventure_objects.h"
#include "engine/state/extra_screens.h"

#include <string>
#include <vector>

#include "engine/script/choice_slides.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/mouse.h"
#include "engine/script/scene_fades.h"
#include "platform/input.h"

namespace {

// Items in Shift-JIS: the text walk takes two bytes at a time.
const std::string kItemA = "\x82\xa0\x82\xa0";  // ああ
const std::string kItemI = "\x82\xa2";          // い
const std::string kItemU = "\x82\xa4\x82\xa4";  // うう
const std::string kItemE = "\x82\xa6";          // え
const std::vector<std::string> kItems = {kItemA, kItemI, kItemU, kItemE};

// Puts a comma before each item, so the result can follow numeric arguments directly. Statements
// without numbers drop the first comma with substr(1).
std::string Quoted(const std::vector<std::string>& items, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += ",\"" + items[size_t(k)] + "\"";
  return out;
}

// The text JoinChoiceItems should build: for two items it is kItemA, "/r", kItemI, with no
// separator at either end.
std::string Joined(int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += (k ? "/r" : "") + kItems[size_t(k)];
  return out;
}

class ChoiceCommandTest : public frame_fixture::FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    OpenSound();
    MakeFont();
  }
  // A script whose statements after the k-th branch marker log k; the choice statement first.
  void InstallChoice(const std::string& statement) {
    std::string text = statement;
    // Five markers cover four items and the time-out branch after them. With two items the
    // time-out lands on Mark(3), with four on Mark(5).
    for (int k = 1; k <= 5; ++k) text += "#%Mark(" + std::to_string(k) + ");";
    InstallBankTexts(ScriptBankSystem, {text});
    SelectScriptBank(ScriptBankSystem);
    JumpToScript(0);
  }
  // The Mark that the script runs next.
  int NextMark() {
    // The log is opened just before one command runs, so it is empty unless that command is a
    // Mark. -1 therefore means the script did not stand on a branch.
    MarkLog log;
    RunScriptCommand();
    return log.marks.empty() ? -1 : log.marks.back();
  }
  // After a time limit ran out, the digit phase lets the script go on within a second.
  void RunOutTheDigits() {
    // The loop stops as soon as the script is ready; the cap of 40 ticks, 1320 ms in all, makes a
    // phase that never ends fail the caller's check instead of hanging.
    for (int tick = 0; tick < 40 && !gScriptReady; ++tick) {
      h_->Advance(33);
      UpdateFrameLogic();
    }
  }
  // The slot counter wraps at four, so the difference is taken modulo 4: from slot 3 to slot 0
  // gives (0 - 3 + 4) % 4 = 1. Four sounds would read as none, so this only suits small counts.
  static int Sounds(int before) { return (GetSeSlotCounter() - before + 4) % 4; }
  static ScreenObject& Box(int i) { return gScreenObjects[size_t(i)]; }
};

// The answer moves the script past as many markers as its item's number; the time limit takes the
// branch after the last item. Text play answers on the text rows, replayed scenes on the boxes (the
// 800-wide layout takes only boxes there).
TEST_F(ChoiceCommandTest, EachAnswerSkipsItsMarkers) {
  for (int from : {GameModeText, GameModeTextReplay}) {
    for (int n = 2; n <= 4; ++n) {
      // One answer more than there are items stands for the time limit running out.
      for (int answer = 1; answer <= n + 1; ++answer) {
        SCOPED_TRACE(::testing::Message() << "from mode " << from << ", " << n << " items, answer " << answer);
        const bool timeout = answer == n + 1;
        const bool rows = from == GameModeText;
        InstallChoice(timeout ? "%SetSelect++(0,0,0,1000" + Quoted(kItems, n) + ");"
                      : rows  ? "%SetSelect(" + Quoted(kItems, n).substr(1) + ");"
                              : "%SetSelectEx(0" + Quoted(kItems, n) + ");");
        ResetPlayState();
        gGameMode = from;
        RunScriptCommand();
        // Choice modes are numbered by item count: two to four items give 9 to 11 from text play
        // and 33 to 35 from a replayed scene.
        const int32_t choiceMode = (from == GameModeText ? 7 : 31) + n;
        ASSERT_EQ(gGameMode, choiceMode);
        EXPECT_EQ(gScriptReady, 0);
        if (timeout) {
          // One millisecond past the limit of 1000, because the choice still waits when exactly
          // the limit has passed.
          h_->Advance(1001);
          UpdateFrameLogic();
          RunOutTheDigits();
        } else if (rows) {
          // The rows are 32 pixels apart and the click lands 10 pixels into one: answer 3 is
          // clicked at 489 + 64 + 10 = 563.
          HandleLeftClick(400, 489 + 32 * (answer - 1) + 10);
        } else {
          // Half of the 48-pixel box height. Style 0 boxes already stand in their rows, so the
          // record's y can be used at once: the first of two is clicked at 206 + 24 = 230.
          HandleLeftClick(400, Box(answer - 1).y + 24);
        }
        EXPECT_EQ(gGameMode, from);
        EXPECT_EQ(gScriptReady, 1);
        // The mode and the ready flag are the same for every answer; only the mark tells which
        // branch was taken.
        EXPECT_EQ(NextMark(), answer);
      }
    }
  }
  ExpectNoBox();
}

struct SetSelectCase {
  int32_t from;
  int n;
  int32_t mode;
};

TEST_F(ChoiceCommandTest, SetSelectShowsTheRowsAndWaitsInItsMode) {
  // Text rows count only modes 0, 9 and 10 as live text play. Mode 11 is not among them, so it
  // leads to 33, a replay mode, where the box choices would stay live.
  const SetSelectCase kCases[] = {{0, 2, 9}, {1, 2, 33}, {11, 2, 33}, {10, 3, 10}, {9, 4, 11}, {22, 3, 34}};
  for (const SetSelectCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "from mode " << c.from << ", " << c.n << " items");
    ResetPlayState();
    gGameMode = c.from;
    // Everything from here to the highlight flag is set to a value the command must replace, so a
    // missed reset shows up as a leftover.
    gClickWait = 2;
    gSkipMode = 1;
    gAutoAdvanceFrom = 77;
    gChoiceKeyCursor = 1;
    gBacklog[0].voice = 5;
    gBacklog[0].colour = {1, 2, 3};
    gLayers[LayerMenuHighlight].flags = 1;
    EXPECT_EQ(RunStatementText("%SetSelect(" + Quoted(kItems, c.n).substr(1) + ");"), CommandResultYield);
    EXPECT_EQ(gGameMode, c.mode);
    EXPECT_EQ(gReturnMode, c.from);
    const LayerState& text = gLayers[LayerText];
    EXPECT_EQ(text.value0, 128);
    EXPECT_GT(text.value5, 0);
    EXPECT_EQ(text.speed, text.value5);
    EXPECT_EQ(text.flags, LayerEffectShown);
    EXPECT_EQ(text.alpha, 255);
    EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 0);
    EXPECT_EQ(std::string(gBacklog[0].text.data()), Joined(c.n));
    // The live page is replaced by a blank record before its text and colour are written, so the
    // voice of the previous message does not stay attached to the choice.
    EXPECT_EQ(gBacklog[0].voice, 0);
    EXPECT_EQ(gBacklog[0].colour, (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(gClickWait, 0);
    EXPECT_EQ(gScriptReady, 0);
    EXPECT_EQ(gAutoAdvanceFrom, 0);
    EXPECT_EQ(gChoiceKeyCursor, -1);
    EXPECT_EQ(gSkipMode, 0) << "a choice ends skipping";
  }
}

// A choice of fewer than two items has no branch to wait for: nothing is shown and the script goes on.
TEST_F(ChoiceCommandTest, FewerThanTwoItemsShowNoChoice) {
  // The statements cover each path to the item check: text rows, the timed rows, boxes, timed
  // boxes and the custom screen. The last two have no item strings at all.
  const std::string kStatements[] = {"%SetSelect(\"" + kItemA + "\");", "%SetSelect++(0,0,0,500,\"" + kItemA + "\");",
                                     "%SetSelectEx(2,\"" + kItemA + "\");", "%SetSelectTM(1,3);",
                                     "%SetSelectCst(1,2,0,10);"};
  for (const std::string& statement : kStatements) {
    SCOPED_TRACE(statement);
    ResetPlayState();
    gGameMode = GameModeText;
    gScriptReady = 1;
    gChoiceTextOrigins[1] = {7, 9};  // loading the custom screen clears it
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunStatementText(statement), CommandResultContinue);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("two to four items"), std::string::npos) << err;
    EXPECT_EQ(gGameMode, GameModeText);
    EXPECT_EQ(gScriptReady, 1);
    // The boxes would have made LayerChoice the active layer, so 0 shows that the check comes
    // before any slide is started.
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gTimedChoice.flags, 0);
    EXPECT_EQ(gChoiceTextOrigins[1], (std::array<int32_t, 2>{7, 9})) << "the custom screen is not loaded either";
  }
}

// Four items of 199 bytes each do not fit the 256-byte text: it is cut at 255 bytes, never inside a
// two-byte character, and renders within the strip.
TEST_F(ChoiceCommandTest, LongItemsAreCutOnACharacterBoundary) {
  // 99 two-byte characters make 198 bytes; the added x brings each item to 199 and decides whether
  // the pairs start at even or odd offsets.
  std::string wide;
  for (int i = 0; i < 99; ++i) wide += kItemI;
  const std::string kOdd = "x" + wide;  // 199 bytes, so that each two-byte character starts at an odd offset
  // The first item and "/r" take 201 bytes, leaving 54. The even item fills them with 27
  // characters; in the odd one, x and 26 characters take 53, and the next pair does not fit in the
  // last byte.
  for (const std::string& item : {wide + "x", kOdd}) {
    ScriptCommand c;
    for (int k = 0; k < 4; ++k) std::copy(item.begin(), item.end(), c.s[size_t(k)].begin());
    const ChoiceText joined = JoinChoiceItems(c, 4);
    const std::string text(joined.text.data());
    // Items are counted by their non-empty strings, not by what fitted: the third and fourth count
    // although the second has used up the room.
    EXPECT_EQ(joined.items, 4);
    EXPECT_LE(text.size(), 255u);
    EXPECT_GE(text.size(), 254u);
    // Steps over the text as pairs by their lead byte. If the cut had left a lone lead byte at the
    // end, the last step would carry i one past the size.
    size_t i = 0;
    while (i < text.size()) i += (uint8_t(text[i]) >= 0x81 && uint8_t(text[i]) <= 0x9F) ? 2 : 1;
    EXPECT_EQ(i, text.size()) << "the last character is whole";
  }
  ResetPlayState();
  EXPECT_EQ(RunStatementText("%SetSelectEx(1" + Quoted({wide, wide, wide, wide}, 4) + ");"), CommandResultYield);
  EXPECT_EQ(gGameMode, GameModeAnimating);
  EXPECT_EQ(RunStatementText("%SetSelect(" + Quoted({wide, wide, wide, wide}, 4).substr(1) + ");"),
            CommandResultYield);
  // This choice starts while the boxes before it are still animating. That mode is not live text
  // play, so the rows wait in the replay mode for four items.
  EXPECT_EQ(gGameMode, GameModeReplayChoice4);
  ExpectNoBox();
}

TEST_F(ChoiceCommandTest, TimedChoiceExpiresAfterItsLimit) {
  struct Case {
    int32_t limit, divisor;
  };
  // The divisor is the limit over the 488-pixel track, rounded down but at least 1: 5000 / 488
  // gives 10, 4000 / 488 gives 8, and 100 or 0 give 1, which keeps the later division valid.
  const Case kCases[] = {{5000, 10}, {4000, 8}, {100, 1}, {0, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.limit);
    InstallChoice("%SetSelect++(0,0,0," + std::to_string(c.limit) + Quoted(kItems, 2) + ");");
    ResetPlayState();
    for (int r = 0; r <= 64; ++r) gBacklog[size_t(r)] = MessageRecord{};
    // Each record carries its own number, so the checks below can tell where it was moved. Records
    // 0 to 62 go up by one and the old record 63 drops out.
    for (int r = 0; r <= 64; ++r) gBacklog[size_t(r)].name = r;
    gKeyReleased = 1;
    gSkipMode = 1;
    // Unlike the other choices, this one lets the interpreter continue.
    EXPECT_EQ(RunScriptCommand(), CommandResultContinue);
    EXPECT_EQ(gSkipMode, 0) << "a choice ends skipping";
    EXPECT_EQ(gTimedChoice.flags, 1);
    EXPECT_EQ(gTimedChoice.limit, c.limit);
    EXPECT_EQ(gTimedChoice.digit, c.divisor) << "the marker's divisor";
    // Holds because the clock is not advanced between the command and this check.
    EXPECT_EQ(gTimedChoice.start, int32_t(platform::TimeMs()));
    EXPECT_EQ(gKeyReleased, 0);
    EXPECT_EQ(gBacklog[1].name, 0);
    EXPECT_EQ(gBacklog[63].name, 62);
    EXPECT_EQ(gBacklog[64].name, 64) << "record 64 is left alone";
    EXPECT_EQ(std::string(gBacklog[0].text.data()), Joined(2));
    // Up to the limit the choice waits; the tick after it takes the branch after the last item.
    h_->Advance(uint32_t(c.limit));
    UpdateFrameLogic();
    EXPECT_EQ(gTimedChoice.flags, 1);
    EXPECT_EQ(gGameMode, GameModeChoice2);
    h_->Advance(1);
    UpdateFrameLogic();
    // The time-out has two stages: the mode goes back at once and flags becomes 2, but the script
    // is released only after the digit phase.
    EXPECT_EQ(gTimedChoice.flags, 2);
    EXPECT_EQ(gGameMode, GameModeText);
    RunOutTheDigits();
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(NextMark(), 3);
  }
}

struct BoxCase {
  int32_t style;
  int n;
  int32_t kind;           // LayerChoice alpha
  int32_t x, y0, width1;  // box 0's x and y, box 1's width
  // sourceX1 is read from box 1, because the boxes that come from the sides differ there; state is
  // read from the last box placed.
  int32_t sourceX1, state;
  bool sound;
  int32_t mode;  // at once: 21 while the boxes slide
};

TEST_F(ChoiceCommandTest, SetSelectExPlacesTheBoxesOfEachStyle) {
  // Unrolling boxes get a width of -120 * k, so box 1 starts at -120. From the sides, box 1 starts
  // with no width at source column 80. Style 9 is unknown and falls back to the still style,
  // standing at once in mode 10.
  const BoxCase kCases[] = {
      {0, 2, 0, 76, 206, 664, 76, 1, false, 9},  {0, 4, 0, 76, 128, 664, 76, 1, false, 11},
      {1, 3, 1, 76, 246, 664, 76, 1, true, 21},  {2, 2, 2, 0, 206, -120, 76, 0, false, 21},
      {2, 4, 2, 0, 128, -120, 76, 0, false, 21}, {3, 3, 3, 76, 0, 664, 76, 1, true, 21},
      {4, 2, 4, 0, 206, 0, 80, 1, false, 21},    {4, 4, 4, 0, 128, 0, 80, 1, false, 21},
      {9, 3, 0, 76, 168, 664, 76, 1, false, 10}};
  for (const BoxCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "style " << c.style << ", " << c.n << " items");
    ResetPlayState();
    gGameMode = GameModeText;
    gSkipMode = 1;
    // A record far beyond the four boxes, to prove that the whole table is cleared and not just
    // the part in use.
    gScreenObjects[20].state = 1;
    gBacklog[1].name = 3;
    gBacklogIndex = 0;
    const int before = GetSeSlotCounter();
    EXPECT_EQ(RunStatementText("%SetSelectEx(" + std::to_string(c.style) + Quoted(kItems, c.n) + ");"),
              CommandResultYield);
    // Only the split and drop styles play the box sound during setup.
    EXPECT_EQ(Sounds(before), c.sound ? 1 : 0);
    const LayerState& choice = gLayers[LayerChoice];
    EXPECT_EQ(choice.alpha, c.kind);
    EXPECT_EQ(choice.image, c.n - 2);
    EXPECT_GT(choice.value5, 0);
    EXPECT_EQ(gGameMode, c.mode);
    EXPECT_EQ(gReturnMode, GameModeText);
    EXPECT_EQ(gSkipMode, 0);
    EXPECT_EQ(Box(0).x, c.x);
    EXPECT_EQ(Box(0).y, c.y0);
    EXPECT_EQ(Box(1).width, c.width1);
    EXPECT_EQ(Box(1).sourceX, c.sourceX1);
    EXPECT_EQ(Box(0).sourceY, 48);
    EXPECT_EQ(Box(0).height, 48);
    EXPECT_EQ(Box(c.n - 1).state, c.state);
    EXPECT_EQ(Box(c.n).state, 0) << "only n boxes";
    EXPECT_EQ(gScreenObjects[20].state, 0) << "every record is cleared first";
    if (c.mode == GameModeAnimating) {
      EXPECT_EQ(choice.flags, LayerEffectChoiceSlide);
      // A sliding choice keeps its layer active so that the slide can be stepped; a still one has
      // nothing to step and releases it.
      EXPECT_EQ(gActiveLayer, LayerChoice);
    } else {
      EXPECT_EQ(choice.flags, LayerEffectShown);
      EXPECT_EQ(choice.speed, c.n);
      EXPECT_EQ(gActiveLayer, 0);
    }
    // The page on show is copied to record 66 and the index points at record 1, so that page
    // remains visible under the boxes.
    EXPECT_EQ(gBacklog[66].name, 3);
    EXPECT_EQ(gBacklogIndex, 1);
    EXPECT_EQ(gScriptReady, 0);
    EXPECT_EQ(gChoiceKeyCursor, -1);
  }
}

// The still boxes stand in the mode of the slides' standing rule: from a replayed scene they answer
// back into it.
TEST_F(ChoiceCommandTest, StillBoxesFromAReplayedSceneWaitInAReplayMode) {
  // For boxes, mode 11 counts as live and gives 9, unlike for the text rows. Modes 1, 22 and 35
  // give the replay mode for two items, whichever of them the choice came from.
  const std::pair<int32_t, int32_t> kCases[] = {{0, 9}, {9, 9}, {11, 9}, {1, 33}, {22, 33}, {35, 33}};
  for (const auto& [from, mode] : kCases) {
    SCOPED_TRACE(from);
    ResetPlayState();
    gGameMode = from;
    RunStatementText("%SetSelectEx(0" + Quoted(kItems, 2) + ");");
    EXPECT_EQ(gGameMode, mode);
  }
}

TEST_F(ChoiceCommandTest, BoxLooksFollowTheirFlags) {
  // Set once before the loop, so these flags have to outlast the ResetPlayState of each case.
  gFlags[5] = 1;
  gOmakeFlags[0][1000] = 1;
  struct Case {
    std::string args;
    std::vector<int32_t> sourceY;
  };
  // The arguments are style, flag table, then one flag index per box. In the second case index 5
  // is looked up in the first unlock page, so the game flag 5 set above does not count. Table 4
  // does not exist and reads clear.
  const Case kCases[] = {{"1,0,5,6", {96, 48}},
                         {"1,1,1000,5", {96, 48}},
                         {"1,4,5,5", {48, 48}},
                         {"1,0,5000,100", {48, 48}},
                         {"1,0,0,0,0,5", {48, 48, 48, 96}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    ResetPlayState();
    RunStatementText("%SetSelectEx+(" + c.args + Quoted(kItems, int(c.sourceY.size())) + ");");
    for (size_t k = 0; k < c.sourceY.size(); ++k) EXPECT_EQ(Box(int(k)).sourceY, c.sourceY[k]) << "box " << k;
  }
  // This variant takes no flags: its one number is the style, and each box gets the other look.
  RunStatementText("%SetSelectExM(1" + Quoted(kItems, 3) + ");");
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Box(k).sourceY, 96);
}

TEST_F(ChoiceCommandTest, TimedBoxesSetUpTheirCountdown) {
  for (int32_t style : {1, 2}) {
    SCOPED_TRACE(style);
    ResetPlayState();
    gLastCountdownTick = 0;
    EXPECT_EQ(RunStatementText("%SetSelectTM(" + std::to_string(style) + ",3" + Quoted(kItems, 2) + ");"),
              CommandResultYield);
    // The timed look starts at source column 80, but the unroll style overwrites it with 76. That
    // style also resets x and width, so these are compared for the split style only.
    EXPECT_EQ(Box(0).sourceX, style == 2 ? 76 : 80);
    if (style == 1) {
      EXPECT_EQ(Box(0).x, 80);
      EXPECT_EQ(Box(1).width, 656);
    }
    const ScreenObject& countdown = gScreenObjects[4];
    EXPECT_EQ(countdown.y, 400);
    EXPECT_EQ(countdown.width, 800);
    EXPECT_EQ(countdown.height, 32);
    EXPECT_EQ(countdown.sourceY, 340);
    EXPECT_EQ(countdown.state, 1);
    EXPECT_EQ(countdown.kindValue1, 30);
    EXPECT_EQ(countdown.number, 0);
    EXPECT_EQ(countdown.extra, 3);
    // The mark starts as a copy of the count-down, which is why the width matches; only its source
    // row, height and state are then changed to keep it hidden until the time is up.
    const ScreenObject& mark = gScreenObjects[5];
    EXPECT_EQ(mark.sourceY, 372);
    EXPECT_EQ(mark.height, 0);
    EXPECT_EQ(mark.state, 0);
    EXPECT_EQ(mark.width, 800);
    EXPECT_EQ(gLastCountdownTick, 30);
    EXPECT_EQ(gGameMode, GameModeAnimating);
  }
  // Stood and left alone, the count-down runs out on the composed frames and takes the timeout branch.
  InstallChoice("%SetSelectTM(0,2" + Quoted(kItems, 2) + ");");
  ResetPlayState();
  RunScriptCommand();
  // Style 0 stands without a slide, so the count can begin right away.
  ASSERT_EQ(gGameMode, GameModeChoice2);
  // Thirty steps of two frames each, and one step more to run out: 62 frames.
  for (int frame = 0; frame < 31 * 2; ++frame) TickChoiceTimers();
  // Expiry takes two calls in this order: the timer ticks bring the count-down to state 16, and
  // UpdateTimedEffects then shows the mark.
  EXPECT_EQ(gScreenObjects[4].state, 16);
  UpdateTimedEffects();
  EXPECT_EQ(gScreenObjects[5].state, 1) << "the expired mark; the still boxes wait for the player";
  ExpectNoBox();
}

TEST_F(ChoiceCommandTest, SingleBoxUnrollsFromTheMiddleRow) {
  gFlags[7] = 1;
  // Flag table and index: 7 is set in the game flags and 8 is not, while table 5 does not exist
  // and reads clear even for index 7.
  for (const std::string args : {"0,7", "0,8", "5,7"}) {
    SCOPED_TRACE(args);
    ResetPlayState();
    gGameMode = GameModeTextReplay;
    EXPECT_EQ(RunStatementText("%SetSelectSingle(" + args + ",\"" + kItemA + "\");"), CommandResultYield);
    // The command sets neither x nor width; both are 0 from clearing the record, and the slide
    // opens the box from there.
    EXPECT_EQ(Box(0).x, 0);
    EXPECT_EQ(Box(0).y, 246);
    EXPECT_EQ(Box(0).width, 0);
    EXPECT_EQ(Box(0).height, 48);
    EXPECT_EQ(Box(0).sourceX, 76);
    EXPECT_EQ(Box(0).sourceY, args == "0,7" ? 96 : 48);
    EXPECT_EQ(Box(0).state, 1);
    EXPECT_EQ(gLayers[LayerChoice].alpha, 32);
    EXPECT_EQ(gLayers[LayerChoice].image, 0);
    EXPECT_EQ(gGameMode, GameModeAnimating);
    EXPECT_EQ(gReturnMode, GameModeTextReplay);
  }
  int steps = 0;
  // Steps until the slide gives up the active layer; the limit of 20 keeps a slide that never ends
  // from hanging the test.
  while (gActiveLayer == LayerChoice && steps < 20) {
    StepChoiceSlide();
    ++steps;
  }
  EXPECT_EQ(gGameMode, GameModeSingleChoiceReplay);
}

TEST_F(ChoiceCommandTest, CustomChoiceScreenGetsItsTexts) {
  ResetPlayState();
  gGameMode = GameModeTextReplay;
  gSkipMode = 1;
  // The numbers are entry, picture, look, flag table and four flag indexes. Look 2 becomes layer
  // flag 4.
  EXPECT_EQ(RunStatementText("%SetSelectCst(3,40,2,1,11,12,13,14" + Quoted(kItems, 3) + ");"), CommandResultYield);
  EXPECT_EQ(std::string(gChoiceTexts[1].data()), kItemA);
  EXPECT_EQ(std::string(gChoiceTexts[2].data()), kItemI);
  EXPECT_EQ(std::string(gChoiceTexts[3].data()), kItemU);
  // All four texts are written even for three items, so an unused one is emptied.
  EXPECT_EQ(std::string(gChoiceTexts[4].data()), "");
  EXPECT_EQ(gAuxLayers[15].image, 3);
  EXPECT_EQ(gAuxLayers[15].speed, 40);
  EXPECT_EQ(gAuxLayers[15].flags, 4);
  EXPECT_EQ(gGameMode, GameModeCustomChoice);
  EXPECT_EQ(gReturnMode, GameModeTextReplay);
  EXPECT_GT(gLayers[LayerChoice].value5, 0);
  EXPECT_EQ(gBacklogIndex, 1);
  EXPECT_EQ(gSkipMode, 0) << "a choice ends skipping";

  // Runs on top of the first screen without a reset, so the third text has to be cleared by the
  // command itself. Look 7 is unknown and gives flag 1; table 10 skips the read marks.
  RunStatementText("%SetSelectCst(3,40,7,10,11,12,13,14" + Quoted(kItems, 2) + ");");
  EXPECT_EQ(std::string(gChoiceTexts[3].data()), "");
  EXPECT_EQ(gAuxLayers[15].flags, 1);
}

TEST_F(ChoiceCommandTest, PictureListKeepsItsEnd) {
  struct Case {
    std::string args;
    std::vector<int32_t> want;
  };
  // The first zero ends the list, so the 9 is not taken. Of ten numbers only seven are stored,
  // because the eighth entry stays the end mark.
  const Case kCases[] = {{"3,4,0,9", {3, 4, 0, 0, 0, 0, 0, 0}},
                         {"1,2,3,4,5,6,7,8,9,10", {1, 2, 3, 4, 5, 6, 7, 0}},
                         {"0,5", {0, 0, 0, 0, 0, 0, 0, 0}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    // Fills each entry, including the end mark, so that anything the command does not clear is
    // visible.
    for (PictureListEntry& e : gPictureList) e = {9, 1};
    gPendingScript = 3;
    EXPECT_EQ(RunStatementText("%SetButton(" + c.args + ");"), CommandResultContinue);
    for (size_t i = 0; i < gPictureList.size(); ++i) {
      EXPECT_EQ(gPictureList[i].picture, c.want[i]) << i;
      EXPECT_EQ(gPictureList[i].flag, 0) << i;
    }
    EXPECT_EQ(gPendingScript, 0);
  }
}

TEST_F(ChoiceCommandTest, EraseButtonSwapsBackOnlyFromAPictureOfTheList) {
  WriteScreenPictures(3);
  for (int32_t position : {0, 2}) {
    SCOPED_TRACE(position);
    ResetPlayState();
    gActiveLayer = 0;
    RunStatementText("%SetButton(1,2);");
    // Has to follow SetButton, which sets this to 0. The value says whether a picture of the list
    // is on the screen: 0 for none, 2 for one that must be swapped away.
    gPendingScript = position;
    // The button layer's image field holds the game mode to go back to, not a picture.
    gLayers[LayerPictureButton].image = GameModeTextReplay;
    gLayers[LayerPictureButton].flags = 1;
    gLayers[LayerBackgroundChange] = {};
    gCurrentBackground = 1;
    gGameMode = GameModePictureView;
    gScriptReady = 1;
    EXPECT_EQ(RunStatementText("%EraseButton();"), CommandResultContinue);
    EXPECT_EQ(gPictureList[0].picture, 0);
    EXPECT_EQ(gGameMode, GameModeTextReplay);
    EXPECT_EQ(gLayers[LayerPictureButton].flags, 0);
    EXPECT_EQ(gPendingScript, 0);
    // The swap runs alongside the script; erasing the buttons does not make it wait.
    EXPECT_EQ(gScriptReady, 1);
    const LayerState& swap = gLayers[LayerBackgroundChange];
    if (position == 0) {
      EXPECT_EQ(swap.flags, 0);
      EXPECT_EQ(gActiveLayer, 0);
    } else {
      EXPECT_EQ(swap.flags, LayerEffectSwapPicture);
      EXPECT_EQ(swap.alpha, 0);
      EXPECT_EQ(swap.speed, 4500);
      EXPECT_EQ(gActiveLayer, LayerBackgroundChange);
      // The transition image must hold the scene's background, picture 1, and not the list picture
      // at position 2.
      EXPECT_EQ(gTransitionImage[0], frame_fixture::PictureTone(1));
    }
  }
  ExpectNoBox();
}

}  // namespace
