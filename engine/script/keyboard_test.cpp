/*
 * Drives keyboard polling and menu commands through simulated keys and checks the global state
 * they leave behind. Most tests are tables: each row sets up globals, one poll or command runs,
 * and the mode, counters, cursor or recorded screen calls are compared. The rows share globals, so
 * the loops put back what the rows change before the next setup runs, and a row's setup can
 * override those defaults. Two flags recur: gKeyReleaseLatch lets a held key act once until a poll
 * without handled keys, and gKeyReleased, set by a key-up message, does the same for Enter in
 * screens. The later tests take the log, the screens and voice replay through HandleMenuCommand or
 * direct calls.
 */
#include "engine/script/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/blit.h"
#include "engine/media/sound_lines.h"
#include "engine/media/window_movie.h"
#include "engine/screens/backlog_screen.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/recording_screen_for_tests.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/window_layout.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/movie_commands.h"
#include "engine/script/scene_fades.h"
#include "engine/state/backlog_screen_state.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/key_presses.h"
#include "platform/window.h"

namespace {

// Packs both client coordinates into a pair, so one comparison checks the whole point and a
// failure prints x and y together.
std::pair<int, int> CursorAt() {
  int x = 0, y = 0;
  platform::GetCursorClientPos(x, y);
  return {x, y};
}

using frame_fixture::SetRecordText;
using namespace platform;

// Remembers which keys the last poll held, so a test names just the keys it wants down and the
// earlier ones come up by themselves.
class KeyboardTest : public frame_fixture::FrameTest {
 protected:
  // One poll with exactly these keys down.
  void PollWith(std::initializer_list<int> keys) {
    // The old keys must go up before the list is replaced, or a key missing from the new list
    // would stay down in later polls. A key in both lists goes up and down again with no poll in
    // between, so repeated calls still act as a held key.
    for (int vk : down_) h_->SetKey(vk, false);
    down_.assign(keys);
    for (int vk : down_) h_->SetKey(vk, true);
    PollKeyboard();
  }
  // Records 1 to `count` of the history hold pages.
  static void FillHistory(int count) {
    // Starts at 1 because record 0 is the live page in text play. A record without text ends the
    // history, so a test must fill as many records as it wants to page through.
    for (int i = 1; i <= count; ++i) SetRecordText(gBacklog[size_t(i)], 3);
  }
  // Keys currently down in the harness. A test that presses keys through h_ directly must release
  // them itself, since PollWith does not know about them.
  std::vector<int> down_;
};

// ---- key polling ----------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::vector<int> keys;
  // Runs after the loop has reset the globals and set its defaults, so it needs to write just what
  // differs from a text page with the window shown and the latch armed.
  std::function<void()> setup;
  std::vector<std::string> want;  // what reaches the screen of mode 60
  // Runs straight after the poll, before the next row's reset, and compares the globals the poll
  // changed.
  std::function<void()> check;
};

// The window's hide button under a point of a waiting page: a click there hides the window, a click
// anywhere else counts the page down.
void HideButtonAt(int x, int y) {
  // The box starts 5 left of and above the point and is 10 wide and high: for (30, 40) it starts
  // at (25, 35), with the point in its middle. A click at a wrong position misses the button and
  // leaves the window shown, so the resulting mode tells where the click landed.
  gLayers[LayerWindowIcons].flags = LayerEffectShown;
  gWindowLayout[7] = {x - 5, y - 5, 10, 10, 0, 0, 0, 0, 1};
  gClickWait = 1;
}

// The polled keys are checked in a fixed order and the first one found down decides the poll. Each
// row gives the starting state, the keys and the outcome, and the whole table runs once with held
// keys and once with taps.
TEST_F(KeyboardTest, FirstKeyDownDecides) {
  const auto none = [] {};
  const auto hidden = [] { EXPECT_EQ(gGameMode, GameModeWindowHidden); };
  const KeyCase kCases[] = {
      {"Enter clicks at the polled cursor in text play", {kVkReturn}, [] { HideButtonAt(30, 40); }, {},
       [] {
         EXPECT_EQ(gGameMode, GameModeWindowHidden);
         // A press of Enter sets the delay to 8, and later polls count it down before a held Enter
         // may click again.
         EXPECT_EQ(gEnterRepeatDelay, 8);
       }},
      {"Enter while skipping only ends skip mode", {kVkReturn}, [] { gSkipMode = 1; }, {},
       [] {
         // The press is used up by ending skip mode, yet it still starts the repeat delay, so
         // holding Enter does not click in the very next poll.
         EXPECT_EQ(gSkipMode, 0);
         EXPECT_EQ(gEnterRepeatDelay, 8);
       }},
      {"Enter in mode 22 clicks", {kVkReturn},
       [] {
         gGameMode = GameModeTextAlt;
         gClickWait = 2;
       },
       {}, [] { EXPECT_EQ(gClickWait, 1); }},
      {"Enter in a screen clicks after a key release", {kVkReturn}, [] { gGameMode = GameModeBacklog; },
       {"LeftClick 30,40"}, [] { EXPECT_EQ(gKeyReleased, 0); }},
      {"Enter in a screen without a release does nothing", {kVkReturn},
       [] {
         // With no key release since the last click the screen gets nothing, but the delay is
         // still set to 8. Refusing a press and starting the delay are separate steps.
         gGameMode = GameModeBacklog;
         gKeyReleased = 0;
       },
       {}, [] { EXPECT_EQ(gEnterRepeatDelay, 8); }},
      {"Enter waits out its repeat delay", {kVkReturn}, [] { gEnterRepeatDelay = 5; }, {},
       [] { EXPECT_EQ(gEnterRepeatDelay, 4); }},
      {"Enter is polled before Ctrl", {kVkReturn, kVkControl}, [] { HideButtonAt(30, 40); }, {}, hidden},
      {"Ctrl clicks on the game origin", {kVkControl}, [] { HideButtonAt(0, 0); }, {}, hidden},
      {"Ctrl in the scaled full screen clicks on the picture's left edge", {kVkControl},
       [] {
         // The picture starts 160 pixels into the window here. The click has to be made at that
         // offset to come out as game x 0; the window's own left edge would map to a point left of
         // the button.
         HideButtonAt(0, 0);
         gFullScreen = 1;
         gD3DScaled = 1;
         gD3DOffsetX = 160.0f;
       },
       {}, hidden},
      {"Ctrl in a click wait", {kVkControl},
       [] {
         gGameMode = GameModeClickWait;
         gClickWait = 2;
       },
       {}, [] { EXPECT_EQ(gClickWait, 1); }},
      {"Ctrl in a menu does nothing", {kVkControl}, [] { gGameMode = GameModeMenu; }, {}, none},
      {"Ctrl in caption mode", {kVkControl},
       [] {
         gGameMode = GameModeAnimating;
         gClickWait = 1;
       },
       {}, [] { EXPECT_EQ(gClickWait, 0); }},
      {"Ctrl on a held caption does nothing", {kVkControl},
       [] {
         gGameMode = GameModeAnimating;
         // A nonzero value2 on this layer marks the caption as held. Ctrl then leaves the wait at
         // 1, where the row before counts it down to 0.
         gLayers[LayerTelop].value2 = 1;
         gClickWait = 1;
       },
       {}, [] { EXPECT_EQ(gClickWait, 1); }},
      {"Esc asks whether to quit", {kVkEscape}, none, {},
       [] {
         EXPECT_EQ(gGameMode, GameModeConfirm);
         // Action 2 is the quit question, the same one that the quit menu command opens.
         EXPECT_EQ(gConfirmAction, 2);
       }},
      {"Esc in the confirm box does nothing", {kVkEscape}, [] { gGameMode = GameModeConfirm; }, {}, none},
      {"Esc while minimised does nothing", {kVkEscape}, [] { ShowWindow(gMainWindow, ShowCommand::Minimize); }, {},
       none},
      {"F1 ends the poll with the latch as it was", {kVkF1, kVkSpace},
       [] {
         // The latch starts at 0 to make a re-arm visible: a poll that finds no handled key sets
         // it to 1. F1 returns before that step, and before the one that sets the Enter delay to
         // 0, which is why the delay is expected at -1.
         gKeyReleaseLatch = 0;
         gClickWait = 1;
       },
       {},
       [] {
         EXPECT_EQ(gKeyReleaseLatch, 0);
         EXPECT_EQ(gGameMode, GameModeText);
         EXPECT_EQ(gEnterRepeatDelay, -1);
       }},
      {"Space hides the window of a waiting page", {kVkSpace}, [] { gClickWait = 1; }, {},
       [] {
         EXPECT_EQ(gGameMode, GameModeWindowHidden);
         // The mode that was hidden is kept in gReturnMode, from which a later Space brings the
         // window back.
         EXPECT_EQ(gReturnMode, GameModeText);
         EXPECT_EQ(gKeyReleaseLatch, 0);
       }},
      {"Space without a waiting page only clears the latch", {kVkSpace}, [] { gSkipMode = 1; }, {},
       [] {
         EXPECT_EQ(gGameMode, GameModeText);
         // Space ends skip mode even when there is no waiting page to hide, and it uses up the
         // latch as well.
         EXPECT_EQ(gSkipMode, 0);
         EXPECT_EQ(gKeyReleaseLatch, 0);
       }},
      {"Space without the message window does nothing", {kVkSpace},
       [] {
         gClickWait = 1;
         gWindowState = 0;
       },
       {}, [] { EXPECT_EQ(gGameMode, GameModeText); }},
      {"Space hides the window over a choice", {kVkSpace}, [] { gGameMode = GameModeReplayChoice3; }, {},
       [] {
         EXPECT_EQ(gGameMode, GameModeWindowHidden);
         EXPECT_EQ(gReturnMode, GameModeReplayChoice3);
       }},
      {"Space brings the hidden window back", {kVkSpace},
       [] {
         gGameMode = GameModeWindowHidden;
         gReturnMode = GameModeSingleChoice;
       },
       {}, [] { EXPECT_EQ(gGameMode, GameModeSingleChoice); }},
      {"Space keeps a window hidden over a menu", {kVkSpace},
       [] {
         gGameMode = GameModeWindowHidden;
         gReturnMode = GameModeMenu;
       },
       {}, [] { EXPECT_EQ(gGameMode, GameModeWindowHidden); }},
      {"Space acts only once per press", {kVkSpace},
       [] {
         // A cleared latch stands for a Space that is still held from an earlier poll. The page is
         // waiting and could be hidden, so the unchanged mode comes from the latch alone.
         gKeyReleaseLatch = 0;
         gClickWait = 1;
       },
       {}, [] { EXPECT_EQ(gGameMode, GameModeText); }},
      {"PageUp pages the log back", {kVkPrior},
       [] {
         // Paging back from text play needs three things: message text shown, a page that waits
         // and a record 1 with text. Take one away and the mode stays as it was.
         gLayers[LayerText].flags = LayerEffectShown;
         gClickWait = 1;
         SetRecordText(gBacklog[1], 3);
       },
       {}, [] {
         EXPECT_EQ(gKeyReleaseLatch, 0);
         EXPECT_EQ(gGameMode, GameModeBacklogView);
         // Empties record 1 again so that its text does not stay behind as history for the rows
         // after this one.
         gBacklog[1] = MessageRecord{};
       }},
      {"PageDown pages the log forward", {kVkNext},
       [] {
         gGameMode = GameModeBacklogView;
         // One step forward from record 1 reaches record 0, the live page of text play, and that
         // ends the view.
         gBacklogIndex = 1;
       },
       {}, [] { EXPECT_EQ(gGameMode, GameModeText); }},
      {"Left in the confirm box goes to yes", {kVkLeft},
       [] {
         gGameMode = GameModeConfirm;
         gEnterRepeatDelay = 5;
       },
       {}, [] {
         // The arrow press also drops the remaining Enter delay of 5, so Enter can confirm the
         // chosen button at once.
         EXPECT_EQ(gEnterRepeatDelay, 0);
         EXPECT_EQ(CursorAt(), (std::pair{295, 320}));
       }},
      {"Right in the confirm box goes to no", {kVkRight}, [] { gGameMode = GameModeConfirm; }, {},
       [] { EXPECT_EQ(CursorAt(), (std::pair{503, 320})); }},
      {"Right elsewhere only clears the Enter delay", {kVkRight}, [] { gEnterRepeatDelay = 5; }, {},
       [] { EXPECT_EQ(gEnterRepeatDelay, 0); }},
      {"W clears the Enter delay and does not re-arm the latch", {'W'},
       [] {
         // W counts as a handled key, so the latch stays at 0 while the Enter delay is cleared. An
         // unhandled key such as A clears the delay too, but sets the latch to 1.
         gEnterRepeatDelay = 5;
         gKeyReleaseLatch = 0;
       },
       {},
       [] {
         EXPECT_EQ(gEnterRepeatDelay, 0);
         EXPECT_EQ(gKeyReleaseLatch, 0);
       }},
      {"E with the icons of window style 2 clears the latch", {'E'},
       [] {
         // E acts when the icon layer is shown with image 2. The next row differs in the image
         // alone and finds the latch untouched.
         gLayers[LayerWindowIcons].flags = LayerEffectShown;
         gLayers[LayerWindowIcons].image = 2;
         gEnterRepeatDelay = 5;
       },
       {},
       [] {
         EXPECT_EQ(gKeyReleaseLatch, 0);
         EXPECT_EQ(gEnterRepeatDelay, 0);
       }},
      {"E with other icons leaves the latch", {'E'},
       [] {
         gLayers[LayerWindowIcons].flags = LayerEffectShown;
         gLayers[LayerWindowIcons].image = 1;
       },
       {}, [] { EXPECT_EQ(gKeyReleaseLatch, 1); }},
      {"no polled key re-arms the latch", {'A'},
       [] {
         gKeyReleaseLatch = 0;
         gEnterRepeatDelay = 5;
       },
       {},
       [] {
         EXPECT_EQ(gKeyReleaseLatch, 1);
         EXPECT_EQ(gEnterRepeatDelay, 0);
       }},
  };
  // Each key held at the poll, and tapped: down and up again between two polls, as a key typed
  // quickly or a touchpad tap is. The tap counts as down once.
  for (const bool tapped : {false, true}) {
    for (const KeyCase& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (tapped ? ", tapped" : ", held"));
      // One row minimises the window, and a minimised window makes Esc do nothing, so it has to be
      // restored before each row.
      ShowWindow(gMainWindow, ShowCommand::Restore);
      ResetPlayState();
      ResetPresentationModuleState();
      ResetKeyboardState();
      ResetConfirmBox();
      gLayers.fill(LayerState{});
      gWindowLayout.fill(WindowLayoutItem{});
      gFullScreen = 0;
      gMouseX = 30;
      gMouseY = 40;
      gKeyReleaseLatch = 1;
      gKeyReleased = 1;
      gWindowState = 1;
      // Must come after the resets and defaults above, which would otherwise wipe out what the row
      // sets.
      c.setup();
      // Stands in for the screen of the log mode and records the calls that reach it. It is built
      // anew for each row, so no calls carry over from the row before.
      const RecordingScreen screen(GameModeBacklog);
      for (int vk : down_) h_->SetKey(vk, false);
      // Setting keys also leaves presses on record, which can count as taps. They are dropped here
      // so that a key of the last row does not reach this one.
      ClearKeyPresses();
      down_ = c.keys;
      for (int vk : down_) h_->SetKey(vk, true);
      if (tapped) {
        for (int vk : down_) h_->SetKey(vk, false);
        // A tapped key is already up, so the list is emptied and the next row has nothing to
        // release.
        down_.clear();
      }
      // PollKeys has to run first: it takes in the presses made since the last poll, and without
      // it a key that is already up again would be missed by PollKeyboard.
      PollKeys();
      PollKeyboard();
      EXPECT_EQ(screen.Calls(), c.want);
      c.check();
    }
  }
  ClearKeyPresses();
}

// A tap counts for the poll after it only: the poll after that sees the key up.
TEST_F(KeyboardTest, ATapCountsForOnePollOnly) {
  // Everything Space needs to hide the window is in place, so the unchanged mode and latch can
  // only mean that the key was seen as up.
  gClickWait = 1;
  gWindowState = 1;
  gKeyReleaseLatch = 1;
  h_->SetKey(kVkSpace, true);
  h_->SetKey(kVkSpace, false);
  PollKeys();
  // The first PollKeys takes in the tap, and this second one replaces it with the current state,
  // in which Space is up.
  PollKeys();
  PollKeyboard();
  EXPECT_EQ(gGameMode, GameModeText) << "a tap before the last poll still counted";
  EXPECT_EQ(gKeyReleaseLatch, 1);
}

TEST_F(KeyboardTest, CtrlStopsOnUnreadScenarioPagesOnlyWhenAsked) {
  struct CtrlCase {
    int mode;
    int skipReadOnly;
    ScriptBankId bank;
    bool called;
    bool read;
    bool clicks;
  };
  // Ctrl is refused when five conditions hold together: mode 0, the read-only option on, the
  // scenario bank, no called script and an unread page. The first row has them all, and each later
  // row changes exactly one, after which the click goes through.
  const CtrlCase kCases[] = {
      {0, 1, ScriptBankScenario, false, false, false}, {0, 1, ScriptBankScenario, false, true, true},
      {0, 0, ScriptBankScenario, false, false, true},  {0, 1, ScriptBankSystem, false, false, true},
      {0, 1, ScriptBankScenario, true, false, true},   {1, 1, ScriptBankScenario, false, false, true},
      {22, 1, ScriptBankScenario, false, false, true},
  };
  // Both banks get a script 3, the index that every row selects.
  InstallBankSource(ScriptBankSystem, "@script 3\n%Mark(1);\n");
  InstallBankSource(ScriptBankScenario, "@script 3\n%Mark(1);\n");
  // Held for the whole loop without a release. The rows after the first still click, so Ctrl needs
  // neither the latch nor a repeat delay to run out.
  h_->SetKey(kVkControl, true);
  for (const CtrlCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " skip-read-only " << c.skipReadOnly << " bank "
                                      << c.bank << " called " << c.called << " read " << c.read);
    gGameMode = c.mode;
    gOptSkipReadOnly = uint8_t(c.skipReadOnly);
    SelectScriptBank(c.bank);
    gInCalledScript = c.called;
    gScriptIndex = 3;
    gMessageIndex = 9;
    // Read marks lie in blocks of 1024 per script, so message 9 of script 3 is entry 3 * 1024 + 9
    // = 3081.
    gReadMarks[3 * 1024 + 9] = c.read;
    gClickWait = 2;
    PollKeyboard();
    EXPECT_EQ(gClickWait, c.clicks ? 1 : 2);
  }
}

TEST_F(KeyboardTest, HeldEnterClicksEveryEightPollsInTextPlayAndOncePerPressElsewhere) {
  // Three clicks in 20 polls take the wait from 10 to 7. The large start value keeps the page
  // waiting, so no click ends it early.
  gClickWait = 10;
  for (int i = 0; i < 20; ++i) PollWith({kVkReturn});
  EXPECT_EQ(gClickWait, 7);  // polls 1, 9 and 17

  const RecordingScreen screen(GameModeBacklog);
  gGameMode = GameModeBacklog;
  gKeyReleased = 1;
  // A poll without keys clears the delay left from text play, so the first Enter below counts at
  // once. That click uses up gKeyReleased, and the later polls of the loop find it 0.
  PollWith({});
  for (int i = 0; i < 20; ++i) PollWith({kVkReturn});
  EXPECT_EQ(screen.Calls(), std::vector<std::string>{"LeftClick 0,0"});
  // A key-release message re-arms it; the poll alone does not.
  PollWith({});
  for (int i = 0; i < 10; ++i) PollWith({kVkReturn});
  EXPECT_EQ(screen.Calls(), std::vector<std::string>{"LeftClick 0,0"});
  // The window procedure sets gKeyReleased on a key-up message. The ten polls after it are enough
  // to run out a delay of at most 8 left by the loop before, and they give one more click, not
  // two.
  MainWindowProc(gMainWindow, kMsgKeyUp, kVkReturn, 0);
  for (int i = 0; i < 10; ++i) PollWith({kVkReturn});
  EXPECT_EQ(screen.Calls(), (std::vector<std::string>{"LeftClick 0,0", "LeftClick 0,0"}));
}

TEST_F(KeyboardTest, HeldPageUpPagesOncePerPressAndWKeepsTheLatch) {
  gLayers[LayerText].flags = LayerEffectShown;
  gClickWait = 1;
  FillHistory(8);
  // The poll without keys arms the latch. The first PageUp clears it, so five polls with the key
  // held move by one record.
  PollWith({});
  for (int i = 0; i < 5; ++i) PollWith({kVkPrior});
  EXPECT_EQ(gBacklogIndex, 1);
  PollWith({});
  PollWith({kVkPrior});
  EXPECT_EQ(gBacklogIndex, 2);
  // W sits between two presses of PageUp without re-arming the latch, so the next PageUp is
  // refused and the index stays at 2. An empty poll is needed before it moves to 3.
  for (int i = 0; i < 3; ++i) PollWith({'W'});
  PollWith({kVkPrior});
  EXPECT_EQ(gBacklogIndex, 2);
  PollWith({});
  PollWith({kVkPrior});
  EXPECT_EQ(gBacklogIndex, 3);
  // The history is global and is emptied here, so that a later test does not start with pages to
  // browse.
  gBacklog.fill(MessageRecord{});
}

// ---- keyboard cursor over choices -------------------------------------------------------------------

struct CursorCase {
  const char* name;
  int mode;
  // Sets the flag of the choice layer. With it the items are screen objects placed by their own y;
  // without it the multiple choices use fixed text rows.
  bool graphics;
  int screenWidth;
  // The item chosen before the key press, counted from 0, or -1 when none has been chosen yet.
  int before;
  int key;
  int after;
  int x, y;  // the game point written, or -1 when the cursor does not move
};

// Modes 9, 10 and 11 have two, three and four items. Text rows in the 800 layout are 32 apart:
// 502, 534, 566. From -1, Down goes straight to item 1 as if the first were already chosen, while
// Up goes to item 0. An index left over from a longer choice is cut to the last item: 3 with Up
// gives 2, which becomes 1 in a two-item choice.
TEST_F(KeyboardTest, ArrowKeysMoveTheCursorOverTheChoiceItems) {
  const CursorCase kCases[] = {
      {"Down from none goes to the second item", 9, false, 800, -1, kVkDown, 1, 264, 534},
      {"Up from none goes to the first item", 9, false, 800, -1, kVkUp, 0, 264, 502},
      {"Up at the first item stays", 10, false, 800, 0, kVkUp, 0, -1, -1},
      {"Down at the last item stays", 10, false, 800, 2, kVkDown, 2, -1, -1},
      {"Down moves on", 11, false, 800, 1, kVkDown, 2, 264, 566},
      {"Up moves back", 11, false, 800, 3, kVkUp, 2, 264, 566},
      {"rows of the 640 layout", 9, false, 640, -1, kVkDown, 1, 264, 424},
      {"choice objects", 10, true, 800, 0, kVkDown, 1, 400, 170},
      {"replay choice", 34, false, 800, -1, kVkUp, 0, 264, 502},
      {"a cursor left from a longer choice comes back within this one", 9, false, 800, 3, kVkUp, 1, 264, 534},
      {"single choice, Up", 28, false, 800, -1, kVkUp, 0, 400, 110},
      {"single choice, Down without graphics", 28, false, 800, -1, kVkDown, -1, -1, -1},
      {"single choice, Down with graphics", 28, true, 800, -1, kVkDown, 0, 400, 110},
      {"text play has no items", 0, false, 800, -1, kVkDown, -1, -1, -1},
  };
  for (const CursorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gGameMode = c.mode;
    gScreenWidth = c.screenWidth;
    gLayers[LayerChoice].flags = c.graphics ? 1 : 0;
    // The objects stand at y 100, 160, 220 and 280. The cursor goes 10 below an object's y, so
    // item 1 is expected at 170 and the single choice at 110.
    for (int k = 0; k < 4; ++k) gScreenObjects[size_t(k)].y = 100 + 60 * k;
    gChoiceKeyCursor = c.before;
    // Both the game point and the real cursor start at -1, the value the rows expect when nothing
    // moves. A write to just one of them would show up as a difference.
    gMouseX = gMouseY = -1;
    SetCursorClientPos(-1, -1);
    gKeyReleaseLatch = 1;
    PollWith({c.key});
    EXPECT_EQ(gChoiceKeyCursor, c.after);
    EXPECT_EQ(gMouseX, c.x);
    EXPECT_EQ(gMouseY, c.y);
    int cx = 0, cy = 0;
    GetCursorClientPos(cx, cy);
    EXPECT_EQ(cx, c.x);
    EXPECT_EQ(cy, c.y);
    // Releases the arrow key and re-arms the latch before the next row.
    PollWith({});
  }
}

TEST_F(KeyboardTest, CursorOverChoicesIsPlacedOnTheScaledPicture) {
  gGameMode = GameModeChoice2;
  gChoiceKeyCursor = -1;
  gD3DScaled = 1;
  gD3DScale = 1.2f;
  gD3DOffsetX = 160.0f;
  PollWith({});
  PollWith({kVkDown});
  // The game point stays in unscaled coordinates; just the real cursor is moved onto the scaled
  // picture.
  EXPECT_EQ(gMouseX, 264);
  EXPECT_EQ(gMouseY, 534);
  int x = 0, y = 0;
  GetCursorClientPos(x, y);
  // 264 * 1.2 + 160 = 476.8 is cut to 476, and 534 * 1.2 = 640.8 to 640. The offset applies to x
  // alone.
  EXPECT_EQ(x, int(264 * 1.2f + 160.0f));
  EXPECT_EQ(y, int(534 * 1.2f));
}

// ---- the in-window log ------------------------------------------------------------------------------

struct LogBackCase {
  const char* name;
  std::function<void()> setup;
  // The history record shown after the command. It stays at its old value when the command is
  // refused or the full-screen log handles it.
  int wantIndex;
  int wantMode;
  int wantLogTop = 1;  // the newest page the full-screen log shows
};

// The starting state allows browsing: text play, a waiting page, shown text and a full history. A
// refused row breaks one of these or picks a mode that does not allow it. Choices reverse the wait
// rule and browse when gClickWait is 0, starting from record 1 instead of 0.
TEST_F(KeyboardTest, LogBackBrowsesOnlyWhereItMay) {
  const LogBackCase kCases[] = {
      {"a waiting page enters the view", [] {}, 1, GameModeBacklogView},
      {"not while Ctrl is held", [this] { h_->SetKey(kVkControl, true); }, 0, GameModeText},
      {"not in the viewer", [] { gGameMode = GameModeViewer; }, 0, GameModeViewer},
      {"not without message text", [] { gLayers[LayerText].flags = 0; }, 0, GameModeText},
      {"not while the page is being revealed", [] { gLayers[LayerText].flags = LayerEffectTextReveal; }, 0,
       GameModeText},
      {"not without a history", [] { gBacklog[1].text[0] = 0; }, 0, GameModeText},
      {"not at the oldest page that can be shown", [] { gBacklogIndex = 63; }, 63, GameModeText},
      {"the full-screen log opens instead", [] { InitBacklogScreen(-1); }, 0, GameModeBacklog, 1},
      {"the full-screen log pages back in its own mode",
       [] {
         InitBacklogScreen(-1);
         gGameMode = GameModeBacklog;
       },
       0, GameModeBacklog, 2},
      {"the full-screen log does not open from the replay choices",
       [] {
         InitBacklogScreen(-1);
         gGameMode = GameModeReplayChoice2;
       },
       0, GameModeReplayChoice2, 1},
      {"a page that does not wait", [] { gClickWait = 0; }, 0, GameModeText},
      {"replayed text waiting", [] { gGameMode = GameModeTextReplay; }, 1, GameModeBacklogView},
      {"a four-item choice only browses without a wait", [] { gGameMode = GameModeChoice4; }, 0, GameModeChoice4},
      {"a choice's live page is record 1",
       [] {
         gGameMode = GameModeChoice4;
         gClickWait = 0;
         gBacklogIndex = 1;
       },
       2, GameModeBacklogView},
      {"a replay choice", [] {
         gGameMode = GameModeReplayChoice4;
         gClickWait = 0;
         gBacklogIndex = 1;
       },
       2, GameModeBacklogView},
      {"the view itself pages on", [] {
         gGameMode = GameModeBacklogView;
         gReturnMode = GameModeText;
         gBacklogIndex = 4;
       },
       5, GameModeBacklogView},
      {"the custom choice", [] {
         gGameMode = GameModeCustomChoice;
         gClickWait = 0;
         gBacklogIndex = 1;
       },
       2, GameModeBacklogView},
  };
  for (const LogBackCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // One row holds Ctrl down, which blocks paging back, so it is released before every row.
    h_->SetKey(kVkControl, false);
    ResetPlayState();
    ResetKeyboardState();
    gBacklog.fill(MessageRecord{});
    // Record 64 is filled as well. The row that starts at record 63 is therefore stopped by the
    // limit and not by an empty next record.
    FillHistory(64);
    gLayers[LayerText].flags = LayerEffectShown;
    gClickWait = 1;
    // While the full-screen log is set up, the command goes to it and leaves gBacklogIndex alone.
    // It is freed here so that the other rows reach the in-window log.
    FreeBacklogScreen();
    gBacklogTop = 1;
    c.setup();
    HandleMenuCommand(gMainWindow, MenuCommandLogBack);
    EXPECT_EQ(gBacklogIndex, c.wantIndex);
    EXPECT_EQ(gGameMode, c.wantMode);
    EXPECT_EQ(gBacklogTop, c.wantLogTop);
  }
  FreeBacklogScreen();
}

// Follows one round trip: entering the view saves the parts sheet and draws a history page, paging
// on redraws, and coming forward to record 0 restores the sheet and the live page. The three
// records have different lengths (5, 30 and 100), so value5 tells which page is loaded.
TEST_F(KeyboardTest, LogViewShowsTheHistoryAndGivesBackTheLivePage) {
  MakeFont();
  SetRecordText(gBacklog[0], 5);
  gBacklog[0].colour = {1, 2, 3};
  SetRecordText(gBacklog[1], 30);
  gBacklog[1].name = 7;
  SetRecordText(gBacklog[2], 100);
  gLayers[LayerNamePlate].value4 = 136;
  gLayers[LayerNamePlate].value5 = 34;
  gLayers[LayerText].flags = LayerEffectShown;
  std::fill(gPartsImage.begin(), gPartsImage.end(), uint8_t(0x5A));
  gClickWait = 1;
  gSkipMode = 1;
  gAutoMode = 1;
  // Moves the clock on before the command, because entering the view stores the current time in
  // the highlight layer's image field.
  h_->Advance(1234);

  HandleMenuCommand(gMainWindow, MenuCommandLogBack);
  EXPECT_EQ(gGameMode, GameModeBacklogView);
  EXPECT_EQ(gReturnMode, GameModeText);
  EXPECT_EQ(gBacklogIndex, 1);
  // A history page gets one fixed colour over the whole text image instead of the colour kept in
  // its record.
  for (size_t i = 0; i < gTextImage.size(); i += 3) {
    ASSERT_EQ(gTextImage[i], 115);
    ASSERT_EQ(gTextImage[i + 1], 232);
    ASSERT_EQ(gTextImage[i + 2], 253);
  }
  // The parts sheet is copied to the transition image on entry. Checking the last byte shows that
  // the copy covers the whole screen size.
  EXPECT_EQ(gTransitionImage[ScreenBytes() - 1], 0x5A);
  EXPECT_EQ(gLayers[LayerMenuHighlight].image, int32_t(TimeMs()));
  EXPECT_EQ(gSkipMode, 0);
  EXPECT_EQ(gAutoMode, 0);
  const LayerState& text = gLayers[LayerText];
  EXPECT_EQ(text.value5, 30);
  EXPECT_EQ(text.speed, 30);
  EXPECT_EQ(text.alpha, 255);
  EXPECT_EQ(text.value4, 0);
  EXPECT_NE(std::count(gTextAlpha.begin(), gTextAlpha.end(), 255), 0);
  EXPECT_EQ(gLayers[LayerNamePlate].value2, 2 * 136);  // cell 7: column 2, row 1
  EXPECT_EQ(gLayers[LayerNamePlate].value3, 34);

  // The view draws over the parts sheet; leaving it brings the saved sheet back.
  std::fill(gPartsImage.begin(), gPartsImage.end(), uint8_t(0x11));
  HandleMenuCommand(gMainWindow, MenuCommandLogBack);
  EXPECT_EQ(gBacklogIndex, 2);
  EXPECT_EQ(gLayers[LayerText].value5, 78);  // the reveal limit
  HandleMenuCommand(gMainWindow, MenuCommandLogForward);
  EXPECT_EQ(gBacklogIndex, 1);
  EXPECT_EQ(gGameMode, GameModeBacklogView);
  HandleMenuCommand(gMainWindow, MenuCommandLogForward);
  EXPECT_EQ(gBacklogIndex, 0);
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gLayers[LayerText].value5, 5);
  // The live page takes its colour from its record again, 1, 2, 3, in place of the fixed log
  // colour.
  EXPECT_EQ(gTextImage[0], 1);
  EXPECT_EQ(gTextImage[1], 2);
  EXPECT_EQ(gTextImage[2], 3);
  EXPECT_EQ(gPartsImage[0], 0x5A);
  EXPECT_EQ(gPartsImage[ScreenBytes() - 1], 0x5A);
  EXPECT_EQ(gLayers[LayerNamePlate].value2, 0);
  // Outside the view PageDown does nothing.
  HandleMenuCommand(gMainWindow, MenuCommandLogForward);
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gBacklogIndex, 0);
}

TEST_F(KeyboardTest, LogBrowsingStopsAtRecord63) {
  FillHistory(64);
  gLayers[LayerText].flags = LayerEffectShown;
  gClickWait = 1;
  // Seventy steps are more than the 63 that can be made, so both loops run past their end. On the
  // way back the last seven commands come after the view has closed and change nothing.
  for (int i = 0; i < 70; ++i) HandleMenuCommand(gMainWindow, MenuCommandLogBack);
  EXPECT_EQ(gBacklogIndex, 63);
  for (int i = 0; i < 70; ++i) HandleMenuCommand(gMainWindow, MenuCommandLogForward);
  EXPECT_EQ(gBacklogIndex, 0);
  EXPECT_EQ(gGameMode, GameModeText);
}

TEST_F(KeyboardTest, ReturningToALivePageWithPerGlyphLayoutRebuildsItsOffsets) {
  MakeFont();
  // "あ/rい": widths 23, 100 (the line break), 23 with the 20-pixel boxes of the test font.
  const char kText[] = "\x82\xA0/r\x82\xA2";
  // The end of the array includes the terminating zero, so the copied text is closed whatever the
  // record held before.
  std::copy(std::begin(kText), std::end(kText), gBacklog[0].text.begin());
  gBacklog[0].perCharLayout = 1;
  // The value 7 is a marker that the rebuilt tables do not contain, so an entry that was not
  // rewritten can be told apart.
  gBacklog[0].charX.fill(7);
  gBacklog[0].charLine.fill(7);
  SetRecordText(gBacklog[1], 4);
  // The history page uses the same layout kind, so its widths are worked out too and could end up
  // in the live record's tables if both shared them.
  gBacklog[1].perCharLayout = 1;
  gLayers[LayerText].flags = LayerEffectShown;
  gClickWait = 1;

  HandleMenuCommand(gMainWindow, MenuCommandLogBack);
  // A history page's widths never reach the live page's tables.
  EXPECT_EQ(gBacklog[0].charX[0], 7);
  HandleMenuCommand(gMainWindow, MenuCommandLogForward);
  EXPECT_EQ(gBacklogIndex, 0);
  EXPECT_EQ(gLayers[LayerText].value5, 3);
  EXPECT_EQ((std::vector<int32_t>(gBacklog[0].charX.begin(), gBacklog[0].charX.begin() + 4)),
            (std::vector<int32_t>{0, 23, 0, 0}));
  EXPECT_EQ((std::vector<int32_t>(gBacklog[0].charLine.begin(), gBacklog[0].charLine.begin() + 4)),
            (std::vector<int32_t>{0, 0, 1, 0}));
}

// In a choice the live page is record 1, and its text is kept in record 66. Coming forward
// therefore ends at index 1 and not 0, and goes back to the mode in gReturnMode.
TEST_F(KeyboardTest, LogForwardInAChoiceEndsAtRecord1WithTheSavedLivePage) {
  MakeFont();
  FillHistory(5);
  // Its length of 12 differs from the 3 of the other records, so value5 shows that the text came
  // from here. The colour still comes from record 1.
  SetRecordText(gBacklog[66], 12);
  gBacklog[1].colour = {9, 8, 7};
  // Starts the name plate on another cell, so the two zeros expected at the end show that it was
  // set again.
  gLayers[LayerNamePlate].value2 = 136;
  gLayers[LayerNamePlate].value3 = 34;
  gGameMode = GameModeBacklogView;
  gReturnMode = GameModeChoice2;
  gBacklogIndex = 3;
  HandleMenuCommand(gMainWindow, MenuCommandLogForward);
  EXPECT_EQ(gBacklogIndex, 2);
  EXPECT_EQ(gGameMode, GameModeBacklogView);
  HandleMenuCommand(gMainWindow, MenuCommandLogForward);
  EXPECT_EQ(gBacklogIndex, 1);
  EXPECT_EQ(gGameMode, GameModeChoice2);
  EXPECT_EQ(gLayers[LayerText].value5, 12);
  EXPECT_EQ(gLayers[LayerNamePlate].value2, 0);
  EXPECT_EQ(gLayers[LayerNamePlate].value3, 0);
  EXPECT_EQ(gTextImage[0], 9);
  // In the view at the live page of a choice there is nothing further forward.
  gGameMode = GameModeBacklogView;
  HandleMenuCommand(gMainWindow, MenuCommandLogForward);
  EXPECT_EQ(gBacklogIndex, 1);
  EXPECT_EQ(gGameMode, GameModeBacklogView);
}

// ---- screens --------------------------------------------------------------------------------------

struct CommandCase {
  const char* name;
  int id;
  std::function<void()> setup;
  std::vector<std::string> want;  // the screen and sound-line calls
  // The mode after the command; a refused command leaves the mode that the setup chose.
  int wantMode;
};

// Checks from which states each command may open its screen, and what it stops on the way. With
// saving closed, the title question becomes action 5 instead of 1. From the save screen it opens
// even while an effect runs, which blocks it in text play.
TEST_F(KeyboardTest, MenuCommandsOpenTheirScreens) {
  const CommandCase kCases[] = {
      {"title from text play", MenuCommandTitle, [] {}, {"OpenConfirmBox 1,0"}, GameModeConfirm},
      {"title while saving is closed", MenuCommandTitle, [] { gSaveMenuClosed = 1; }, {"OpenConfirmBox 5,0"},
       GameModeConfirm},
      {"title not while an effect runs", MenuCommandTitle, [] { gActiveLayer = LayerFade; }, {}, GameModeText},
      {"title from the save screen whatever runs", MenuCommandTitle,
       [] {
         gGameMode = GameModeSaveScreen;
         gActiveLayer = LayerFade;
       },
       {"OpenConfirmBox 1,0"}, GameModeConfirm},
      {"title not over the temp movie", MenuCommandTitle, [] { gGameMode = GameModeTempMovie; }, {}, GameModeTempMovie},
      {"quit", MenuCommandQuit, [] { gGameMode = GameModeMenu; }, {"OpenConfirmBox 2,0"}, GameModeConfirm},
      {"settings", MenuCommandSettings, [] {}, {"StopAllSoundLines", "OpenOptionScreen"}, GameModeSettings},
      {"settings not in a click wait", MenuCommandSettings, [] { gGameMode = GameModeClickWait; }, {},
       GameModeClickWait},
      {"settings not over the load screen", MenuCommandSettings, [] { gGameMode = GameModeLoadScreen; }, {},
       GameModeLoadScreen},
      {"settings not in the window movie without a movie", MenuCommandSettings, [] { gGameMode = GameModeMovie; }, {},
       GameModeMovie},
      {"settings stop a playing window movie", MenuCommandSettings,
       [] {
         gGameMode = GameModeMovie;
         gMovieFlags = 1;
         CreateWindowMovieGraph();
         // The shown flag is set under the texture's mutex. The lock ends with this function,
         // before the command runs.
         std::lock_guard lock(gWindowMovieTexture.mutex);
         gWindowMovieView.shown = true;
       },
       {"StopAllSoundLines", "OpenOptionScreen"}, GameModeSettings},
      {"save from a waiting page", MenuCommandSaveScreen, [] { gClickWait = 1; },
       {"StopAllSoundLines"}, GameModeSaveScreen},
      {"save not from a page that does not wait", MenuCommandSaveScreen, [] {}, {}, GameModeText},
      {"save not before the save screen is set up", MenuCommandSaveScreen,
       [] {
         gClickWait = 1;
         // Undoes the setup made by the loop just before, which leaves the save screen missing for
         // this row alone.
         FreeSaveSystem();
       },
       {}, GameModeText},
      {"save not while saving is closed", MenuCommandSaveScreen,
       [] {
         gClickWait = 1;
         gSaveMenuClosed = 1;
       },
       {}, GameModeText},
      {"load from a choice", MenuCommandLoadScreen, [] { gGameMode = GameModeChoice3; },
       {"StopAllSoundLines"}, GameModeLoadScreen},
      {"load from the single choice", MenuCommandLoadScreen, [] { gGameMode = GameModeSingleChoice; },
       {"StopAllSoundLines"}, GameModeLoadScreen},
      {"load from the custom choice", MenuCommandLoadScreen, [] { gGameMode = GameModeCustomChoice; },
       {"StopAllSoundLines"}, GameModeLoadScreen},
      {"load not from replayed text", MenuCommandLoadScreen,
       [] {
         gGameMode = GameModeTextReplay;
         gClickWait = 1;
       },
       {}, GameModeTextReplay},
      {"save over the temp movie stops the lines after opening", MenuCommandSaveScreen,
       [] { gGameMode = GameModeTempMovie; }, {"StopAllSoundLines"},
       GameModeSaveScreen},
      {"load over the temp movie leaves the lines", MenuCommandLoadScreen, [] { gGameMode = GameModeTempMovie; },
       {}, GameModeLoadScreen},
      {"not over a temp movie shown as a still", MenuCommandSaveScreen,
       [] {
         gGameMode = GameModeTempMovie;
         // With this set, the temp movie counts as a still picture, and the save command that the
         // rows above allow over it is refused.
         gBackgroundMode = 1;
       },
       {}, GameModeTempMovie},
      {"an id of the unattached menu bar does nothing", 40005, [] {}, {}, GameModeText},
  };
  for (const CommandCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetPlayState();
    ResetKeyboardState();
    ResetConfirmBox();
    gLayers.fill(LayerState{});
    gActiveLayer = 0;
    gSaveMenuClosed = 0;
    // Skip mode, auto mode and both highlights start switched on, so the checks at the end can see
    // which of them the command switched off.
    gSkipMode = 1;
    gAutoMode = 1;
    gLayers[LayerWindowHighlight].flags = LayerEffectShown;
    gLayers[LayerMenuHighlight].flags = LayerEffectShown;
    // A playing sound line shows where the command stops the lines among the calls it makes.
    ASSERT_TRUE(OpenAudioDevice());
    const SoundBufferPtr line = gSoundLines[0].buffer = CreateSoundBuffer(88'200, 1);
    line->Play(true);
    int stoppedBefore = -1, callsSeen = 0;
    const auto observe = [&](int result) {
      if (stoppedBefore < 0 && !line->IsPlaying()) stoppedBefore = callsSeen;
      ++callsSeen;
      return result;
    };
    // Has to come before the row's setup, because one row frees the save system again.
    SetupSaveSystem(0, 1);
    c.setup();
    HandleMenuCommand(gMainWindow, c.id);
    observe(0);
    // The window movie that one case shows is gone when the settings open.
    EXPECT_FALSE(gWindowMovieView.shown);
    std::vector<std::string> calls;
    // The buffer's playing state is read once the command has returned. A stopped line gives index
    // 0 and puts the entry at the front of the list; a line still playing leaves -1 and adds
    // nothing.
    if (stoppedBefore >= 0) calls.insert(calls.begin() + stoppedBefore, "StopAllSoundLines");
    if (gGameMode == GameModeSettings) calls.push_back("OpenOptionScreen");
    // The box that opened, with its action and argument.
    if (gGameMode == GameModeConfirm)
      calls.push_back("OpenConfirmBox " + std::to_string(gConfirmAction) + "," + std::to_string(gConfirmArg));
    EXPECT_EQ(calls, c.want);
    // Stopped, not released.
    EXPECT_EQ(gSoundLines[0].buffer, line);
    // Done after the buffer comparison, which needs the line as the command left it.
    StopSoundLine(0);
    EXPECT_EQ(gGameMode, c.wantMode);
    // Save and load end skip mode even when they are refused. Auto mode and the two highlights are
    // cleared just when the screen opens, so a refused command leaves them on.
    if (c.id == MenuCommandSaveScreen || c.id == MenuCommandLoadScreen) {
      EXPECT_EQ(gSkipMode, 0);
      const bool opened = c.wantMode == GameModeSaveScreen || c.wantMode == GameModeLoadScreen;
      EXPECT_EQ(gAutoMode, opened ? 0 : 1);
      EXPECT_EQ(gLayers[LayerWindowHighlight].flags, opened ? 0 : 1);
      EXPECT_EQ(gLayers[LayerMenuHighlight].flags, opened ? 0 : 1);
    }
  }
}

// Opening the settings saves four globals and then clears the script flag and the active layer.
// They are kept in the order ready flag, log index, mode, layer, and the return state goes back to
// its defaults once it is cleared.
TEST_F(KeyboardTest, SettingsKeepWhatTheyRestore) {
  gScriptReady = 1;
  gBacklogIndex = 3;
  gGameMode = GameModeChoice2;
  gActiveLayer = LayerText;
  HandleMenuCommand(gMainWindow, MenuCommandSettings);
  EXPECT_EQ(gSettingsReturn, (SettingsReturn{1, 3, GameModeChoice2, LayerText}));
  EXPECT_EQ(gScriptReady, 0);
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gGameMode, GameModeSettings);
  ClearSettingsReturn();
  EXPECT_EQ(gSettingsReturn, SettingsReturn{});
}

// ---- voice replay -----------------------------------------------------------------------------------

struct VoiceCase {
  const char* name;
  // Either calls the replay directly or presses Backspace; both end in the same checks.
  std::function<void()> act;
  bool voice;  // a voice was played
  bool music;  // music entry 0 was started
};

// Record 2 holds voice 3 of character 1 and is the record shown at the start of every row.
// Replaying it also starts music entry 0, but just when no music is current.
TEST_F(KeyboardTest, VoiceReplayPlaysTheShownRecordsVoice) {
  OpenSound();
  WritePack("snd/data01.odn", 4);
  const VoiceCase kCases[] = {
      {"the shown record's voice, with music 0 when none plays", [] { ReplayBacklogVoice(); }, true, true},
      {"music already current", [] {
         // A nonzero current entry means music is already chosen, so the voice plays and entry 0
         // is not started.
         gCurrentBgm = 5;
         ReplayBacklogVoice();
       },
       true, false},
      {"not under the system lock", [] {
         gSystemLock = 1;
         ReplayBacklogVoice();
       },
       false, false},
      {"not for a record without a voice", [] {
         // Record 1 was left empty by the loop, so there is no voice to play, and the music is not
         // started either.
         gBacklogIndex = 1;
         ReplayBacklogVoice();
       },
       false, false},
      {"the full-screen log's replay", [] { ReplayVoice(1, 3); }, true, true},
      {"the full-screen log's replay not under the system lock", [] {
         gSystemLock = 1;
         ReplayVoice(1, 3);
       },
       false, false},
      {"Backspace in the log view", [this] {
         gGameMode = GameModeBacklogView;
         PollWith({kVkBack});
       },
       true, true},
      {"Backspace not while skipping", [this] {
         gSkipMode = 1;
         PollWith({kVkBack});
       },
       false, false},
      {"Backspace not in a menu", [this] {
         gGameMode = GameModeMenu;
         PollWith({kVkBack});
       },
       false, false},
  };
  for (const VoiceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The checks test whether buffers exist. A voice or music left from the row before would make
    // a refused replay look as if it had played.
    StopSoundChannels(SoundChannelVoice);
    StopBgm();
    ForgetLastVoice();
    ForgetLastVoiceEx();
    ResetPlayState();
    gSystemLock = 0;
    gCurrentBgm = 0;
    gBacklog.fill(MessageRecord{});
    gBacklog[2].voice = 3;
    gBacklog[2].voiceCharacter = 1;
    gBacklogIndex = 2;
    // Backspace needs an armed latch, and rows before this one may have used it up.
    gKeyReleaseLatch = 1;
    c.act();
    // Releases Backspace if the row pressed it, so that the next row does not begin with the key
    // down.
    PollWith({});
    EXPECT_EQ(gVoiceBuffer != nullptr, c.voice);
    if (c.voice) {
      EXPECT_EQ(gVoiceHolds.index, 3);
      EXPECT_EQ(gVoiceHolds.character, 1);
    }
    EXPECT_EQ(gBgmBuffer != nullptr, c.music);
  }
  ExpectNoBox();
}

TEST_F(KeyboardTest, SmallEntryPoints) {
  EXPECT_EQ(SetBacklogIndex(5), 5);
  EXPECT_EQ(GetBacklogIndex(), 5);
  ResetBacklogIndex();
  EXPECT_EQ(GetBacklogIndex(), 0);
  SetReturnMenuText("title", 1);
  EXPECT_EQ(gPendingScript, 1);
  EXPECT_TRUE(UpdateMenuItemsNoOp(gMainWindow, 3));
  EXPECT_TRUE(RefreshNoOp());
  // In a screen the click is handed on at its game point: the scaled full screen's left edge is the
  // picture's, and unscaled the window's left edge is.
  const RecordingScreen screen(GameModeBacklog);
  gGameMode = GameModeBacklog;
  // With the scaled picture 160 pixels into the window, the click is made at that offset and
  // arrives as game point 0,0. The unscaled click below arrives at the same point from the
  // window's own edge.
  gFullScreen = 1;
  gD3DScaled = 1;
  gD3DOffsetX = 160.0f;
  AdvanceAsClick();
  gFullScreen = 0;
  gD3DScaled = 0;
  AdvanceAsClick();
  EXPECT_EQ(screen.Calls(), (std::vector<std::string>{"LeftClick 0,0", "LeftClick 0,0"}));
}

}  // namespace
