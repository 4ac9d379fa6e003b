/*
 * Sends clicks and cursor moves through HandleLeftClick, HandleRightClick and UpdateMouseHover and
 * compares the engine's global state afterwards. Much of it is table driven: a row starts from
 * known globals, its setup function then changes what differs, one input follows, and the row's
 * expected values are compared. That order matters, because a setup overwrites defaults such as
 * the mode or the click wait and would be lost if it ran first. Where a click chooses an item, the
 * next script statement is run and the number it logs tells where the script cursor went. A
 * derived fixture adds a temporary game folder with flat-coloured pictures, so the picture on show
 * can be read from one byte.
 */
#include "engine/script/mouse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/app/shell.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/jpeg_movie_fixture_for_tests.h"
#include "engine/core/picture_archive.h"
#include "engine/media/counting_sound_for_tests.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/recording_screen_for_tests.h"
#include "engine/screens/save_screens.h"
#include "engine/script/message_fixture_for_tests.h"
#include "engine/script/scene_fades.h"
#include "platform/files.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/picture.h"

namespace fs = std::filesystem;

namespace {

// Each item's statements follow its '#': a choice of item i runs Mark(i) next.
constexpr std::string_view kChoiceScript =
    "@script 0\n%Mark(0);\n#\n%Mark(1);\n#\n%Mark(2);\n#\n%Mark(3);\n#\n%Mark(4);\n";

// Two, so that a click passed on to the page is visible without ending it: the wait drops to 1 and
// the script stays stopped. A button that keeps the click for itself leaves 2.
constexpr int kAwaitedClicks = 2;

// The state under test is global, so the fixture itself holds little more than second references
// to the two interface sounds. The helpers are static where they touch globals alone.
class MouseTest : public MessageTest {
 protected:
  // Fresh() is kept apart from SetUp() because table tests call it again for their rows, while the
  // base SetUp() runs once per test.
  void SetUp() override {
    MessageTest::SetUp();
    Fresh();
  }
  // Clean state with the banks and counting interface sounds.
  void Fresh() {
    // Comes first: the banks, sounds and switches below are laid on top of the clean state.
    Clean();
    // The banks log different numbers, 0 to 4 here and 40 in the scenario bank, so a mark also
    // tells which bank it came from. The system bank stays selected, and a page ended in it leaves
    // no read mark; tests that need one select the scenario bank themselves.
    InstallBankSource(ScriptBankSystem, kChoiceScript);
    InstallBankSource(ScriptBankScenario, "@script 4\n%Mark(40);\n");
    SelectScriptBank(ScriptBankSystem);
    // New buffers on each call, so the play counts start at zero for a table row and don't add up
    // over the rows before it.
    hover = std::make_shared<CountingBuffer>();
    click = std::make_shared<CountingBuffer>();
    gHoverSoundBuffer = hover;
    gClickSoundBuffer = click;
    // As after a scene's SetSaveSysSetup: the window's SAVE and LOAD may open their screen.
    SetupSaveSystem(0, 1);
    // Replays open no archive: music counts as playing and every voice is switched off. A replay
    // still shows as the last voice asked for.
    gCurrentBgm = 1;
    // The voice switches start at index 3 of gSoundOn, one per character, with kLastVoiceCharacter
    // itself included.
    for (int ch = 0; ch <= kLastVoiceCharacter; ++ch) gSoundOn[size_t(3 + ch)] = 0;
    // Without this a voice asked for in the row before would still make Replayed() true.
    // Afterwards gLastVoiceEx reads -1 until a replay is asked for.
    ForgetLastVoiceEx();
  }
  static bool Replayed(int voice) { return gLastVoiceEx == voice; }
  // The globals outlive the fixture, so the buffers are let go here and don't reach the next test.
  void TearDown() override {
    gHoverSoundBuffer.reset();
    gClickSoundBuffer.reset();
    gVoiceBuffer.reset();
    MessageTest::TearDown();
  }
  // The message window of text play with every button of the built-in layout, icons shown.
  static void ShowWindowWithButtons() {
    // Several conditions must hold together before all buttons react: the window state, the shown
    // flag of the icons and their image. Rows switch one of them off to test it; with image 0, for
    // example, QSAVE no longer takes the click.
    gWindowState = 1;
    LayerState& icons = gLayers[LayerWindowIcons];
    icons.flags = LayerEffectShown;
    icons.image = 10;
    icons.value3 = 183;
    gLayers[LayerQuickSave].flags = 1;
    // A record is x, y, width, height, two pairs of numbers and the shown flag. Hovering puts the
    // second pair into the highlight: ERASE gives 232 and 272. The position in the array is the
    // record number that ClickCentreOf() takes, so the two empty records at the front must stay.
    const WindowLayoutItem kButtons[] = {
        {}, {},
        {492, 574, 72, 20, 160, 172, 161, 194, 1},  // SAVE
        {569, 574, 72, 20, 237, 172, 238, 194, 1},  // LOAD
        {735, 479, 64, 20, 0, 172, 68, 172, 1},     // QSAVE
        {735, 503, 64, 20, 0, 196, 68, 196, 1},     // QLOAD
        {646, 574, 72, 20, 314, 172, 315, 194, 1},  // OPTION
        {768, 454, 24, 20, 232, 220, 232, 272, 1},  // ERASE
        {723, 574, 72, 20, 391, 172, 392, 194, 1},  // EXIT
        {743, 454, 24, 20, 206, 220, 206, 272, 1},  // VOICE
        {735, 527, 64, 20, 0, 220, 68, 220, 1},     // AUTO
        {735, 551, 64, 20, 0, 244, 68, 244, 1},     // SKIP
    };
    // Overwrites records 0 to 11 and leaves the later ones alone. Tests that use record 13 (chart
    // button) or 19 (side-menu lock) fill them in after this call.
    std::copy(std::begin(kButtons), std::end(kButtons), gWindowLayout.begin());
  }
  // Aims well inside the button, so that the tests using it don't depend on the edge rule. ERASE,
  // for example, is clicked at 768 + 12, 454 + 10, which is (780, 464).
  static void ClickCentreOf(int record) {
    const WindowLayoutItem& b = gWindowLayout[size_t(record)];
    HandleLeftClick(b.x + b.width / 2, b.y + b.height / 2);
  }
  // Clears gScriptReady along with setting the wait, so that a 1 found later can only have been
  // set by the click.
  static void WaitForClicks(int n = kAwaitedClicks) {
    gClickWait = n;
    gScriptReady = 0;
  }
  // The next statement at the cursor: the Mark of the item the choice skipped to.
  static std::vector<int> NextMark() {
    // The log must exist before the statement runs. Mark(0) stands before the first '#', so 0
    // means that the cursor was never moved, and any other number is the item it skipped to.
    MarkLog log;
    RunScriptCommand();
    return log.marks;
  }
  void Hover(int x, int y) {
    // UpdateMouseHover() takes no point and polls the cursor itself, so the position has to be in
    // place before the call.
    h->SetCursor(x, y);
    UpdateMouseHover();
  }

  // The same buffers as in gHoverSoundBuffer and gClickSoundBuffer, kept here so that the tests
  // can read their play counts.
  std::shared_ptr<CountingBuffer> hover, click;
};

// ---- hit tests -----------------------------------------------------------------------------------

// Buttons include their right and bottom edges; the boxes of the choice graphics need the point
// strictly inside.
TEST_F(MouseTest, ButtonsIncludeTheirEdgesChoiceBoxesDoNot) {
  struct Case {
    int x, y;
    bool hits;
  };
  ShowWindowWithButtons();
  // The points surround ERASE, which is 24 by 20 at (768, 454). Its far corner is (768 + 24, 454 +
  // 20) = (792, 474) and still hits; one pixel further right, one further down or one above the
  // top misses.
  for (const Case& c : {Case{768, 454, true}, Case{792, 474, true}, Case{793, 474, false}, Case{792, 475, false},
                        Case{780, 453, false}}) {
    SCOPED_TRACE(::testing::Message() << "button at " << c.x << "," << c.y);
    // Set again for each point, because a hit leaves the mode at GameModeWindowHidden.
    gGameMode = GameModeText;
    WaitForClicks();
    HandleLeftClick(c.x, c.y);
    EXPECT_EQ(gGameMode, c.hits ? GameModeWindowHidden : GameModeText);
    // A miss isn't lost: it goes on to the page and counts its wait down from 2 to 1.
    EXPECT_EQ(gClickWait, c.hits ? kAwaitedClicks : kAwaitedClicks - 1);
  }
  // Empties the button records, so that the points below can meet nothing but the choice box.
  gWindowLayout.fill(WindowLayoutItem{});
  gLayers[LayerChoice].flags = 1;
  // The box spans x 100 to 300 and y 300 to 340. Being strictly inside means 101 to 299 and 301 to
  // 339, so the points on x = 100, x = 300 and y = 340 all miss.
  gScreenObjects[0] = {100, 300, 200, 40};
  for (const Case& c : {Case{100, 320, false}, Case{101, 301, true}, Case{300, 320, false}, Case{299, 339, true},
                        Case{200, 340, false}}) {
    SCOPED_TRACE(::testing::Message() << "box at " << c.x << "," << c.y);
    // A hit in the round before moved the script cursor past a '#', so it is put back to the start
    // of the script.
    JumpToScript(0);
    // Choosing an item clears this flag, so it is raised again for each point.
    gLayers[LayerChoice].flags = 1;
    gGameMode = GameModeChoice2;
    HandleLeftClick(c.x, c.y);
    EXPECT_EQ(gGameMode, c.hits ? GameModeText : GameModeChoice2);
  }
}

// ---- text play -----------------------------------------------------------------------------------

struct PageEndCase {
  const char* name;
  std::function<void()> setup;
  // Whether the page ended by the click is entered in the read marks.
  bool marked;
  int messageIndex;
  // Whether record 0 moved into the log. When false the live record is still emptied, but the
  // older records stay where they are.
  bool shifted;
};

TEST_F(MouseTest, TheLastClickEndsThePage) {
  // The page starts at script 4, message 7, so 8 is the plain successor. Script 600 and message
  // 1024 lie outside the read marks: the page must still end and the number still go up, to 1025
  // in the last row, but nothing may be marked.
  const PageEndCase kCases[] = {
      {"a scenario page with text", [] {}, true, 8, true},
      {"a system page is not marked", [] { SelectScriptBank(ScriptBankSystem); }, false, 7, true},
      {"a page without text is not pushed", [] { gBacklog[0].text[0] = 0; }, true, 8, false},
      {"text that never showed is not pushed", [] { gLayers[LayerText].flags = LayerEffectTextReveal; }, true, 8,
       false},
      {"a script beyond the read marks", [] { gScriptIndex = 600; }, false, 8, true},
      {"a page beyond the read marks", [] { gMessageIndex = 1024; }, false, 1025, true},
  };
  for (const PageEndCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gBacklog.fill(MessageRecord{});
    gReadMarks.fill(0);
    SelectScriptBank(ScriptBankScenario);
    gScriptIndex = 4;
    gMessageIndex = 7;
    gGameMode = GameModeText;
    SetRecordText(gBacklog[0], kSjisA);
    gBacklog[0].name = 3;
    SetRecordText(gBacklog[1], "older");
    gLayers[LayerText].flags = LayerEffectShown;
    gLayers[LayerMenuHighlight].flags = 1;
    gBacklogIndex = 2;
    gAutoAdvanceFrom = 100;
    gAutoAdvanceDelay = 800;
    // The local pointer keeps the buffer alive after the page end has let go of gVoiceBuffer, so
    // its stop count can still be read.
    auto voice = std::make_shared<CountingBuffer>();
    voice->playing = true;
    gVoiceBuffer = voice;
    c.setup();
    // Taken after the setup, which may move the page, and before the clicks, because the page end
    // raises gMessageIndex and the read mark belongs to the old number.
    const int script = gScriptIndex, page = gMessageIndex;
    WaitForClicks(3);
    for (int click = 1; click <= 3; ++click) {
      HandleLeftClick(400, 300);
      // Three awaited clicks leave 2, 1 and then 0.
      EXPECT_EQ(gClickWait, 3 - click);
      if (click < 3) {
        // Only the last click ends the page.
        EXPECT_EQ(gScriptReady, 0);
        EXPECT_EQ(gMessageIndex, page);
        EXPECT_TRUE(gVoiceBuffer);
      }
    }
    // Counts over the whole table, so that a mark set for a second, wrong page is noticed too;
    // ReadMarkSet() then confirms that the single mark is the right one.
    const size_t marks = size_t(std::count(gReadMarks.begin(), gReadMarks.end(), 1));
    EXPECT_EQ(marks, c.marked ? 1u : 0u);
    EXPECT_EQ(ReadMarkSet(script, page), c.marked);
    EXPECT_EQ(gMessageIndex, c.messageIndex);
    EXPECT_EQ(RecordText(gBacklog[0]), "");
    EXPECT_EQ(gBacklog[0].name, 0);
    // The log shifts by one place: the live text goes from record 0 to 1 and "older" from 1 to 2.
    // Record 0 is empty afterwards either way.
    EXPECT_EQ(RecordText(gBacklog[1]), c.shifted ? kSjisA : "older");
    EXPECT_EQ(RecordText(gBacklog[2]), c.shifted ? "older" : "");
    EXPECT_EQ(gBacklogIndex, 0);
    EXPECT_EQ(gVoiceBuffer, nullptr);
    EXPECT_EQ(voice->stops, 1);
    EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 0);
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gAutoAdvanceFrom, 0);
    EXPECT_EQ(gAutoAdvanceDelay, 0);
  }
}

TEST_F(MouseTest, PageEndRestoresWhatTheWaitSetAside) {
  gGameMode = GameModeText;
  // A waiting MoveAllB keeps the real count here while gStatementCount holds another. The page end
  // must copy 41 back over 38 and then clear this to 0, which means that nothing is set aside.
  gResumeStatementCount = 41;
  gStatementCount = 38;
  gTempMovie.active = 1;
  // A clip whose last frame is 77; the frames are never decoded.
  const MovieGameFolder folder;
  // 78 frames are numbered 0 to 77, which is where the 77 expected in the background layer comes
  // from.
  folder.Write("m.dat", {odnkit::JpegMovieClipStreams(78, std::vector<uint8_t>{0xFF})});
  ASSERT_TRUE(OpenJpegMovie(0, "m.dat"));
  WaitForClicks(1);
  HandleLeftClick(400, 300);
  EXPECT_EQ(gStatementCount, 41);
  EXPECT_EQ(gResumeStatementCount, 0);
  EXPECT_EQ(gLayers[LayerBackground].speed, 77);
  // The open clip is global state, so it is closed before the test ends and while the folder
  // object is still alive.
  CloseJpegMovie();
}

struct FreeClickCase {
  const char* name;
  std::function<void()> setup;
  int x, y;
  bool finished;  // the running effect ended
  // The expected gSkipMode. It doubles as the expected number of SetFocus calls, and auto mode
  // must be off exactly when it is 1.
  int skip;
  bool replays = false;  // the page's voice was replayed
};

// With no click awaited a click finishes the running effect, except on the fixed SKIP and VOICE areas.
TEST_F(MouseTest, ClickWithoutAWaitFinishesTheEffect) {
  const auto icons = [] { gLayers[LayerWindowIcons].flags = LayerEffectShown; };
  // The areas are fixed and include their edges: (799, 571) is the far corner of SKIP, 735 + 64
  // and 551 + 20, and (750, 460) lies within VOICE. The row that moves record 11 shows that a
  // moved SKIP button isn't looked up when no click is awaited.
  const FreeClickCase kCases[] = {
      {"anywhere", icons, 300, 200, true, 0},
      {"the fixed SKIP area toggles skip", icons, 799, 571, true, 1},
      {"the SKIP area without icons", [] {}, 760, 560, true, 0},
      {"a custom SKIP button elsewhere only finishes",
       [] {
         gLayers[LayerWindowIcons].flags = LayerEffectShown;
         gWindowLayout[11] = {100, 100, 64, 20, 0, 0, 0, 0, 1};
       },
       120, 110, true, 0},
      {"the VOICE area replays the page's voice",
       [] {
         gLayers[LayerWindowIcons].flags = LayerEffectShown;
         gBacklog[0].voice = 5;
       },
       750, 460, false, 0, true},
      {"the VOICE area while locked",
       [] {
         gLayers[LayerWindowIcons].flags = LayerEffectShown;
         gBacklog[0].voice = 5;
         gSystemLock = 1;
       },
       750, 460, false, 0},
      {"the VOICE area without a voice", icons, 750, 460, true, 0},
  };
  // Gives the focus call a window to go to. It is set back to none after the loops, because
  // Fresh() isn't relied on to do it.
  gMainWindow = 1;
  for (int mode : {GameModeText, GameModeTextReplay, GameModeTextAlt}) {
    for (const FreeClickCase& c : kCases) {
      SCOPED_TRACE(::testing::Message() << c.name << " in mode " << mode);
      Fresh();
      gGameMode = mode;
      gAutoMode = 1;
      // The running effect that a click may finish: a finished fade changes from LayerEffectFadeIn
      // to LayerEffectShown.
      gLayers[LayerFade].flags = LayerEffectFadeIn;
      gActiveLayer = LayerFade;
      c.setup();
      // Cleared after the setup, so that the SetFocus entries counted below come from the click
      // alone.
      h->ClearTrace();
      EXPECT_TRUE(HandleLeftClick(c.x, c.y));
      EXPECT_EQ(gLayers[LayerFade].flags, c.finished ? LayerEffectShown : LayerEffectFadeIn);
      EXPECT_EQ(gSkipMode, c.skip);
      EXPECT_EQ(gAutoMode, c.skip ? 0 : 1);
      EXPECT_EQ(Replayed(5), c.replays);
      // Skipping from here gives the main window the focus.
      const std::vector<std::string> trace = h->trace();
      EXPECT_EQ(std::count(trace.begin(), trace.end(), "SetFocus"), c.skip);
    }
  }
  gMainWindow = platform::kNoWindow;
}

struct ButtonCase {
  const char* name;
  std::function<void()> setup;
  int record;  // the button clicked; -1 the chart button, -2 the mode-flag button
  // The confirm box expected to be open after the click, as "OpenConfirmBox action,argument";
  // empty when none should be.
  std::vector<std::string> calls;
  std::function<void()> check;
  bool counted = false;  // the click went on to count the page's wait down
};

TEST_F(MouseTest, WindowButtonsOfTextPlay) {
  const auto none = [] {};
  // Auto mode counts as unchanged at 1 because the loop switches it on before each row. That way a
  // button that wrongly touches it shows up.
  const auto nothingChanged = [] {
    EXPECT_EQ(gSkipMode, 0);
    EXPECT_EQ(gAutoMode, 1);
    EXPECT_EQ(gGameMode, GameModeText);
  };
  // The page was never marked as read, so skip-read-only must refuse to skip it. The scenario bank
  // is selected because system pages have no read marks.
  const auto unread = [] {
    gOptSkipReadOnly = 1;
    SelectScriptBank(ScriptBankScenario);
  };
  // Setups run after the loop's defaults and may replace even the mode. AUTO starts at 1, so a
  // working toggle leaves 0. The unread page blocks SKIP in text play and in mode 22 but not in
  // replay, and a refused SKIP keeps the click: the wait stays at 2.
  const ButtonCase kCases[] = {
      // The click that SKIP and AUTO give the page counts it down.
      {"SKIP toggles skip and advances", none, 11, {},
       [] {
         EXPECT_EQ(gSkipMode, 1);
         EXPECT_EQ(gAutoMode, 0);
       },
       true},
      {"SKIP on an unread page with skip-read-only does nothing", unread, 11, {}, nothingChanged},
      {"the same in mode 22", [&] { unread(); gGameMode = GameModeTextAlt; }, 11, {}, [] { EXPECT_EQ(gSkipMode, 0); }},
      {"the same page in replay skips", [&] { unread(); gGameMode = GameModeTextReplay; }, 11, {},
       [] { EXPECT_EQ(gSkipMode, 1); }, true},
      {"SKIP under the system lock", [] { gSystemLock = 1; }, 11, {}, nothingChanged},
      {"AUTO toggles auto and advances", [] { gSkipMode = 1; }, 10, {},
       [] {
         EXPECT_EQ(gSkipMode, 0);
         EXPECT_EQ(gAutoMode, 0);
       },
       true},
      {"VOICE replays the page's voice", [] { gBacklog[0].voice = 9; }, 9, {}, [] { EXPECT_TRUE(Replayed(9)); }},
      {"VOICE without a voice", none, 9, {}, [] { EXPECT_EQ(gLastVoiceEx, -1); }},
      {"ERASE hides the window", none, 7, {},
       [] {
         EXPECT_EQ(gGameMode, GameModeWindowHidden);
         EXPECT_EQ(gReturnMode, GameModeText);
       }},
      {"QSAVE saves and shows the notice", none, 4, {},
       [] {
         EXPECT_TRUE(platform::GameFileExists("data\\save99.odn"));
         EXPECT_EQ(gLayers[LayerQuickSave].image, 1);
         EXPECT_EQ(gLayers[LayerQuickSaveNotice].flags, 1);
         EXPECT_EQ(gLayers[LayerQuickSaveNotice].alpha, 255);
       }},
      {"a quick save that failed claims nothing",
       [] {
         // A file where the data folder should be: nothing can be written into it.
         std::filesystem::remove_all(platform::GameFolder() / "data");
         std::FILE* f = std::fopen((platform::GameFolder() / "data").c_str(), "wb");
         ASSERT_NE(f, nullptr);
         std::fclose(f);
       },
       4, {},
       [] {
         EXPECT_FALSE(platform::GameFileExists("data\\save99.odn"));
         EXPECT_EQ(gLayers[LayerQuickSave].image, 0);
         EXPECT_EQ(gLayers[LayerQuickSaveNotice].flags, 0);
       }},
      {"QSAVE of a hidden window", [] { gWindowState = 0; }, 4, {}, nothingChanged},
      {"QLOAD asks first", [] { gLayers[LayerQuickSave].image = 1; }, 5, {"OpenConfirmBox 24,0"},
       [] { EXPECT_EQ(gGameMode, GameModeConfirm); }},
      {"QLOAD without a quick save", none, 5, {}, nothingChanged},
      {"QSAVE needs the window style", [] { gLayers[LayerWindowIcons].image = 0; }, 4, {}, nothingChanged, true},
      {"OPTION opens the settings", none, 6, {}, [] { EXPECT_EQ(gGameMode, GameModeSettings); }},
      {"SAVE hides the notice and opens the save screen", [] { gLayers[LayerQuickSaveNotice].flags = 1; }, 2, {},
       [] {
         EXPECT_EQ(gLayers[LayerQuickSaveNotice].flags, 0);
         EXPECT_EQ(gGameMode, GameModeSaveScreen);
       }},
      {"LOAD opens the load screen", none, 3, {}, [] { EXPECT_EQ(gGameMode, GameModeLoadScreen); }},
      {"EXIT asks about the title", none, 8, {"OpenConfirmBox 1,0"}, [] { EXPECT_EQ(gGameMode, GameModeConfirm); }},
      {"EXIT under the system lock", [] { gSystemLock = 1; }, 8, {}, nothingChanged},
      {"the chart button opens the chart",
       [] {
         gWindowLayout[13] = {415, 574, 72, 20, 3, 244, 469, 194, 1};
         gLayers[LayerChartButton] = LayerState{416, 576, 469, 174, 72, 18, 0, 5, 1, 0};
         gScreenPartsMask.assign(gScreenPartsMask.size(), 9);
       },
       -1, {},
       [] {
         EXPECT_EQ(gGameMode, GameModeChartTransition);
         EXPECT_EQ(gOverlayReturnMode, GameModeText);
         EXPECT_EQ(gFadeKind, 2);
         EXPECT_EQ(gFadeAlpha, 0);
         EXPECT_EQ(gFadeSpeed, 9500);
         EXPECT_EQ(gLayerEffectStart, int64_t(platform::TimeMs()));
         EXPECT_EQ(gScreenPartsMask[0], 0);
         EXPECT_EQ(gScreenPartsMask[800 * 600 * 3 - 1], 0);
       }},
      {"the chart button needs its marker record",
       [] { gLayers[LayerChartButton] = LayerState{416, 576, 469, 174, 72, 18, 0, 5, 1, 0}; }, -1, {},
       nothingChanged, true},
      {"the side-menu lock toggles", [] { gWindowLayout[19] = {10, 10, 20, 20, 0, 0, 0, 0, 1}; }, 19, {},
       [] { EXPECT_EQ(gWindowLayout[19].extra, 1); }},
      {"the mode-flag button", [] { gModeFlagButton = LayerState{10, 10, 378, 183, 24, 24, 0, 1, 30}; }, -2, {},
       [] {
         EXPECT_EQ(gModeFlag, 0);
         EXPECT_EQ(gModeFlagButton.speed, 0);
       }},
      {"no button", none, 0, {}, nothingChanged, true},
  };
  // The quick save writes into a game folder of the test's own.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pim-mouse-buttons-" + std::to_string(::getpid()));
  // The process id in the folder name keeps test runs going on side by side out of each other's
  // files.
  platform::SetGameFolder(folder);
  for (const ButtonCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Rebuilt for each row: one row leaves a quick save behind and another puts a plain file where
    // the data folder belongs, and either would change the rows after it.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "data");
    Fresh();
    ShowWindowWithButtons();
    gModeFlag = 1;
    gAutoMode = 1;
    gGameMode = GameModeText;
    WaitForClicks();
    c.setup();
    // The fixed points match what the rows set up. (420, 580) lies in the chart button that starts
    // at (415, 574), (20, 20) in the 24 by 24 mode-flag button at (10, 10), and (300, 200) is away
    // from all the buttons.
    if (c.record == -1)
      HandleLeftClick(420, 580);
    else if (c.record == -2)
      HandleLeftClick(20, 20);
    else if (c.record == 0)
      HandleLeftClick(300, 200);
    else
      ClickCentreOf(c.record);
    // The real confirm box opens here, so the call is put together from the state it leaves. EXIT,
    // for example, gives action 1 with argument 0.
    std::vector<std::string> calls;
    // The box that opened, with its action and argument.
    if (gGameMode == GameModeConfirm)
      calls.push_back("OpenConfirmBox " + std::to_string(gConfirmAction) + "," + std::to_string(gConfirmArg));
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(gClickWait, c.counted ? kAwaitedClicks - 1 : kAwaitedClicks);
    c.check();
  }
  std::filesystem::remove_all(folder);
}

// ---- choices -------------------------------------------------------------------------------------

struct ChoiceCase {
  const char* name;
  int mode;
  // narrow selects the 640 by 480 screen and its row positions; graphics raises the choice layer's
  // flag, which switches from text rows to boxes.
  bool narrow, graphics;
  int x, y;
  // Items count from 1, like the marks of the script. The single choices keep 0 although they are
  // chosen, because they skip no '#'.
  int item;  // 0 none
  int modeAfter;
  // The box moves out first, so the mode becomes GameModeAnimating and the script isn't released
  // yet.
  bool slides = false;
  std::function<void()> setup = [] {};
};

TEST_F(MouseTest, ChoicesAreRoutedByModeLayoutAndGraphics) {
  // Boxes are 50 apart from y = 280, so 340 falls in the second (330 to 378). Text rows are 32
  // high in the 800 layout and 24 in the 640 one: 393 + 48 + 5 is two full rows down, which is
  // item 3. In a choice of two, y = 558 would be a third row and therefore chooses nothing.
  const ChoiceCase kCases[] = {
      {"boxes, 800 layout", GameModeChoice2, false, true, 400, 340, 2, GameModeText},
      {"text rows, 800 layout", GameModeChoice2, false, false, 400, 521 + 10, 2, GameModeText},
      {"a row below the items", GameModeChoice2, false, false, 400, 489 + 64 + 5, 0, GameModeChoice2},
      {"text rows, 640 layout", GameModeChoice3, true, false, 300, 393 + 48 + 5, 3, GameModeText},
      {"640 layout ignores the graphics", GameModeChoice3, true, true, 300, 393 + 5, 1, GameModeText},
      {"replay choices in 800 always use boxes", GameModeReplayChoice2, false, false, 400, 300, 1,
       GameModeTextReplay},
      {"so their rows do nothing", GameModeReplayChoice2, false, false, 400, 495, 0, GameModeReplayChoice2},
      {"replay choices, 640 rows", GameModeReplayChoice4, true, false, 300, 393 + 72 + 2, 4, GameModeTextReplay},
      {"a sliding box slides out", GameModeChoice3, false, true, 400, 400, 3, GameModeAnimating, true,
       [] { gLayers[LayerChoice].alpha = 2; }},
      {"the single box always slides", GameModeSingleChoice, false, true, 400, 300, 0, GameModeAnimating, true},
      {"the single row", GameModeSingleChoice, false, false, 400, 500, 0, GameModeText},
      {"the single row of replay", GameModeSingleChoiceReplay, true, false, 400, 500, 0, GameModeTextReplay},
  };
  for (const ChoiceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // The buffers depend on the screen size: the old ones are dropped first, the size is changed,
    // and new ones are made after that.
    ResetFrameBuffers();
    gScreenWidth = c.narrow ? 640 : 800;
    gScreenHeight = c.narrow ? 480 : 600;
    ASSERT_TRUE(InitFrameBuffers(1));
    gLayers[LayerChoice].flags = c.graphics ? 1 : 0;
    for (int k = 0; k < 4; ++k) gScreenObjects[size_t(k)] = {68, 280 + 50 * k, 664, 48};
    // Raised so that the slide can be seen to clear it; the box that slides gets state 4 in record
    // 0.
    gScreenObjects[4].state = 1;
    gGameMode = c.mode;
    gScriptReady = 0;
    gTimedChoice.flags = 1;
    c.setup();
    HandleLeftClick(c.x, c.y);
    EXPECT_EQ(gGameMode, c.modeAfter);
    // In this table a chosen item always changes the mode and an ignored click never does, so
    // comparing the two modes is enough.
    const bool chosen = c.modeAfter != c.mode;
    EXPECT_EQ(click->plays, chosen ? 1 : 0);
    if (!chosen) continue;
    const bool single = c.mode == GameModeSingleChoice || c.mode == GameModeSingleChoiceReplay;
    // The script cursor has moved by the time the click returns, even when the box still has to
    // slide out.
    EXPECT_EQ(NextMark(), std::vector<int>{c.item});
    if (c.slides) {
      EXPECT_EQ(gActiveLayer, LayerChoice);
      EXPECT_EQ(gLayers[LayerChoice].flags, LayerEffectChoiceSlide);
      EXPECT_EQ(gLayers[LayerChoice].alpha, single ? 33 : 5);
      EXPECT_EQ(gLayers[LayerChoice].image, single ? 0 : 1);
      EXPECT_EQ(gReturnMode, c.mode);
      EXPECT_EQ(gScreenObjects[0].state, 4);
      EXPECT_EQ(gScreenObjects[4].state, 0);
      // A sliding choice leaves the timed choice running; a choice that ends at once clears it.
      EXPECT_EQ(gTimedChoice.flags, 1);
    } else {
      EXPECT_EQ(gScriptReady, 1);
      EXPECT_EQ(gLayers[LayerChoice].flags, 0);
      EXPECT_EQ(gTimedChoice.flags, 0);
    }
  }
}

TEST_F(MouseTest, ABoxChoiceGivesBackTheSavedName) {
  gLayers[LayerChoice].flags = 1;
  gScreenObjects[0] = {68, 280, 664, 48};
  // Record 65 holds the name and voice set aside. Choosing copies the name into record 1 and
  // clears both fields here, so that a later choice can't pick them up again.
  gBacklog[65].name = 6;
  gBacklog[65].voice = 1;
  gBacklogIndex = 1;
  gSkipMode = 1;
  ShowWindowWithButtons();
  gGameMode = GameModeChoice2;
  HandleLeftClick(400, 300);
  EXPECT_EQ(gBacklog[1].name, 6);
  EXPECT_EQ(gBacklog[65].name, 0);
  EXPECT_EQ(gBacklog[65].voice, 0);
  EXPECT_EQ(gBacklogIndex, 0);
  // Skipping goes on after the choice: its indicator is shown again.
  const LayerState indicator = gLayers[LayerWindowHighlight];
  EXPECT_EQ(indicator.flags, LayerEffectShown);
  EXPECT_EQ(indicator.value0, 552 + 136);
  EXPECT_EQ(indicator.value1, 353 + 102);
  EXPECT_EQ(indicator.value3, 183);
  EXPECT_EQ(gLayers[LayerWindowIcons].value2, 28);
}

struct ChoiceButtonCase {
  const char* name;
  std::function<void()> setup;
  int record;
  // Whether the box below took the click as well. Then the next mark is 1, otherwise it is still
  // 0.
  bool chosen;
  int modeAfter;
};

// A button over a choice box acts; it is then taken as a choice too, unless it opened a screen or
// hid the window.
TEST_F(MouseTest, ChoiceModeButtonsOverTheBoxes) {
  const auto none = [] {};
  // What decides is whether the button changed the mode. QLOAD without a quick save and SAVE with
  // the menu closed change nothing, so the click goes on to the box.
  const ChoiceButtonCase kCases[] = {
      {"SKIP, then the choice", none, 11, true, GameModeText},
      {"QSAVE, then the choice", none, 4, true, GameModeText},
      {"QLOAD with a quick save ends the click", [] { gLayers[LayerQuickSave].image = 1; }, 5, false,
       GameModeConfirm},
      {"QLOAD without one is a choice", none, 5, true, GameModeText},
      {"ERASE ends the click", none, 7, false, GameModeWindowHidden},
      {"SAVE that opened its screen ends the click", none, 2, false, GameModeSaveScreen},
      {"SAVE refused is a choice", [] { gSaveMenuClosed = 1; }, 2, true, GameModeText},
  };
  for (const ChoiceButtonCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ShowWindowWithButtons();
    gLayers[LayerChoice].flags = 1;
    // One box under every button of the window's bottom right.
    gScreenObjects[0] = {400, 440, 400, 160};
    // The box spans 400 to 800 and 440 to 600, which puts the centre of every button clicked here
    // strictly inside it.
    gGameMode = GameModeChoice2;
    c.setup();
    ClickCentreOf(c.record);
    EXPECT_EQ(gGameMode, c.modeAfter);
    // The interpreter reads nothing on a screen: the cursor shows from text play.
    gGameMode = GameModeText;
    EXPECT_EQ(NextMark(), std::vector<int>{c.chosen ? 1 : 0});
  }
}

TEST_F(MouseTest, ReplayChoicesTestTheItemsBeforeTheButtons) {
  ShowWindowWithButtons();
  gScreenObjects[0] = {400, 440, 400, 160};
  gGameMode = GameModeReplayChoice2;
  gBacklogIndex = 1;
  // The centre of OPTION is (682, 584), which is inside the box as well. The settings don't open,
  // because in a replay the item comes first; in a normal choice the button would have acted
  // before it.
  ClickCentreOf(6);
  EXPECT_EQ(gGameMode, GameModeTextReplay);
  EXPECT_EQ(gBacklogIndex, 0);
  // Off the items, the buttons act.
  gGameMode = GameModeReplayChoice2;
  // An empty rectangle has no point strictly inside, so no item can take the click any more.
  gScreenObjects[0] = {};
  ClickCentreOf(6);
  EXPECT_EQ(gGameMode, GameModeSettings);
  gGameMode = GameModeReplayChoice2;
  ClickCentreOf(7);
  EXPECT_EQ(gGameMode, GameModeWindowHidden);
  EXPECT_EQ(gReturnMode, GameModeReplayChoice2);
}

// ---- leaving the in-window log -------------------------------------------------------------------

struct LeaveCase {
  const char* name;
  int returnMode;
  bool right;
  bool perChar;
  // The number of glyphs shown when the page is back, expected both as the total and as the count
  // already revealed: the page returns complete, without a new reveal.
  int glyphs;
  std::array<uint8_t, 3> colour;
  int plateX, plateY;
  // The value of gBacklogIndex after leaving: 0 for the live page, 1 when a choice is waiting on
  // top of it.
  int index;
};

TEST_F(MouseTest, LeavingTheLogViewShowsTheLivePageAgain) {
  // The same text counts 27 glyphs in the normal layout and 3 with per-character cells. From a
  // choice the text comes from record 66, which has three characters, and the colour from record
  // 1. With name plate cells of 136 by 34, the expected 272 and 34 are two cells across and one
  // down.
  const LeaveCase kCases[] = {
      {"left click", GameModeText, false, false, 27, {1, 2, 3}, 272, 34, 0},
      {"right click restores the parts sheet", GameModeText, true, false, 27, {1, 2, 3}, 272, 34, 0},
      {"a per-glyph page keeps its cells", GameModeTextReplay, false, true, 3, {1, 2, 3}, 272, 34, 0},
      {"from a choice: the saved live page", GameModeChoice3, false, false, 3, {4, 5, 6}, 0, 0, 1},
  };
  for (const LeaveCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gGameMode = GameModeBacklogView;
    gReturnMode = c.returnMode;
    // The browsed record must not be the one that is shown after leaving.
    gBacklogIndex = 4;
    SetRecordText(gBacklog[0], kSjisA + "/r" + kSjisI);
    gBacklog[0].colour = {1, 2, 3};
    gBacklog[0].name = 7;
    gBacklog[0].perCharLayout = c.perChar;
    gBacklog[0].charX[0] = 55;
    gBacklog[1].colour = {4, 5, 6};
    SetRecordText(gBacklog[66], kSjisA + kSjisI + kSjisU);
    gLayers[LayerNamePlate].value4 = 136;
    gLayers[LayerNamePlate].value5 = 34;
    // This and the alpha below are stale values that the return has to replace with 0 and 255.
    gLayers[LayerText].value4 = 99;
    gLayers[LayerText].alpha = 10;
    // The two images get different fillings, so that a copy shows: after a right click the parts
    // image starts with 9, while a left click leaves it at 0.
    std::fill(gTransitionImage.begin(), gTransitionImage.end(), uint8_t(9));
    std::fill(gPartsImage.begin(), gPartsImage.end(), uint8_t(0));
    if (c.right)
      HandleRightClick(300, 300);
    else
      HandleLeftClick(300, 300);
    EXPECT_EQ(gGameMode, c.returnMode);
    EXPECT_EQ(gBacklogIndex, c.index);
    EXPECT_EQ(gLayers[LayerText].value5, c.glyphs);
    EXPECT_EQ(gLayers[LayerText].speed, c.glyphs);
    EXPECT_EQ(gLayers[LayerText].alpha, 255);
    EXPECT_EQ(gLayers[LayerText].value4, 0);
    EXPECT_EQ(gLayers[LayerNamePlate].value2, c.plateX);
    EXPECT_EQ(gLayers[LayerNamePlate].value3, c.plateY);
    EXPECT_EQ((std::array<uint8_t, 3>{gTextImage[0], gTextImage[1], gTextImage[2]}), c.colour);
    EXPECT_EQ(gPartsImage[0], c.right ? 9 : 0);
    // The live page's glyph offsets are not overwritten by the render.
    EXPECT_EQ(gBacklog[0].charX[0], 55);
  }
}

TEST_F(MouseTest, TheVoiceAreaOfTheLogViewReplaysTheBrowsedVoice) {
  gGameMode = GameModeBacklogView;
  gBacklogIndex = 3;
  gBacklog[3].voice = 4;
  // The VOICE area is tested before the click that leaves the view, so the mode stays and the
  // result is false. The voice is that of record 3, the one being browsed, not of the live page.
  EXPECT_FALSE(HandleLeftClick(750, 460));
  EXPECT_EQ(gGameMode, GameModeBacklogView);
  EXPECT_TRUE(Replayed(4));
}

// ---- other modes ---------------------------------------------------------------------------------

TEST_F(MouseTest, AClickAtAWaitMarkResumesTheReveal) {
  gGameMode = GameModeSceneChange;
  gReturnMode = GameModeText;
  gLayers[LayerText].flags = LayerEffectShown;
  gLayers[LayerMenuHighlight].flags = 1;
  // The first click only counts down and the mode stays. The second reaches 0, goes back to
  // gReturnMode and starts the text reveal again.
  WaitForClicks(2);
  HandleLeftClick(10, 10);
  EXPECT_EQ(gGameMode, GameModeSceneChange);
  HandleLeftClick(10, 10);
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gClickWait, 0);
  EXPECT_EQ(gLayers[LayerText].flags, LayerEffectTextReveal);
  EXPECT_EQ(gActiveLayer, LayerText);
  EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 0);
  // A scene fade awaits no click.
  gGameMode = GameModeSceneChange;
  // With no click awaited the wait must stay at 0 and not run below it.
  HandleLeftClick(10, 10);
  EXPECT_EQ(gClickWait, 0);
}

TEST_F(MouseTest, CaptionClicks) {
  gGameMode = GameModeAnimating;
  // Marks a caption as holding. The last awaited click clears it, stops the voice and releases the
  // script.
  gLayers[LayerTelop].value2 = 1;
  WaitForClicks(1);
  auto voice = std::make_shared<CountingBuffer>();
  gVoiceBuffer = voice;
  HandleLeftClick(10, 10);
  EXPECT_EQ(gClickWait, 0);
  EXPECT_EQ(gLayers[LayerTelop].value2, 0);
  EXPECT_EQ(gVoiceBuffer, nullptr);
  EXPECT_EQ(gScriptReady, 1);
  // No wait left: the click finishes the running reveal.
  LayerState& text = gLayers[LayerText];
  // A reveal stopped halfway, with 2 of 7 glyphs shown. Finishing it has to bring speed up to the
  // 7 in value5.
  const auto reveal = [&] {
    text.flags = LayerEffectTextReveal;
    text.value5 = 7;
    text.speed = 2;
    gActiveLayer = LayerText;
    gScriptReady = 0;
  };
  reveal();
  HandleLeftClick(10, 10);
  EXPECT_EQ(text.flags, LayerEffectShown);
  EXPECT_EQ(text.speed, 7);
  EXPECT_EQ(gScriptReady, 1);
  // A caption that holds waits for its own end.
  reveal();
  // Set after reveal(), with no click awaited: while the caption holds, a click must not finish
  // the reveal.
  gLayers[LayerTelop].value2 = 1;
  HandleLeftClick(10, 10);
  EXPECT_EQ(text.flags, LayerEffectTextReveal);
}

TEST_F(MouseTest, HiddenWindowComesBackOnAnyClick) {
  for (bool right : {false, true}) {
    gGameMode = GameModeWindowHidden;
    gReturnMode = GameModeChoice2;
    right ? HandleRightClick(1, 1) : HandleLeftClick(1, 1);
    EXPECT_EQ(gGameMode, GameModeChoice2);
  }
}

class PictureViewTest : public MouseTest {
 protected:
  // The base fixture goes first; the folder, the mode and the button set here are then left as
  // they are for the test.
  void SetUp() override {
    MouseTest::SetUp();
    folder = fs::temp_directory_path() / ("pim-mouse-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    platform::SetGameFolder(folder);
    // Pictures 0 to 9, each one flat colour: red = the picture number.
    odnkit::OdnArchiveWriter data00(odnkit::OdnOffsetMode::kRelative);
    for (int n = 0; n < 10; ++n) {
      odnkit::RgbaImage picture{800, 600, {}};
      // The new bytes are zero, and the loop writes only the first of every four, the red one.
      picture.pixels.resize(800 * 600 * 4);
      for (size_t i = 0; i < picture.pixels.size(); i += 4) picture.pixels[i] = uint8_t(n);
      data00.AddEntry(odnkit::EncodeOdnPicture(picture, odnkit::OdnPictureKind::kScreen).value());
    }
    ASSERT_TRUE(data00.WriteFile(folder / "Data00.odn"));
    gGameMode = GameModePictureView;
    // The button covers (30, 30) to (150, 60), so the clicks at (150, 60) below land on its far
    // corner, which still counts.
    gLayers[LayerPictureButton] = LayerState{30, 30, 0, 200, 120, 30, 255, 0, 1, 0};
    // The picture to go back to at the end of the list. It differs from the list entries used
    // below, so the two can't be mixed up.
    gCurrentBackground = 9;
  }
  void TearDown() override {
    MouseTest::TearDown();
    // Removal through an error code doesn't throw if the folder can't be deleted.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // The pixels hold blue first and red third, so byte 2 of the first pixel is the picture number.
  static int ShownPicture() { return gTransitionImage[2]; }
  fs::path folder;
};

TEST_F(PictureViewTest, TheButtonStepsThroughTheListAndBack) {
  gPictureList[0].picture = 5;
  gPictureList[1].picture = 6;
  // The two entries are followed by a 0, which ends the list: after 5 and 6 the background 9
  // returns, and the next click starts again at 5.
  for (int want : {5, 6, 9, 5}) {
    // A step uses up the awaited click, so the wait is set again before each one.
    WaitForClicks(1);
    HandleLeftClick(150, 60);
    EXPECT_EQ(ShownPicture(), want);
    EXPECT_EQ(gLayers[LayerBackgroundChange].flags, LayerEffectSwapPicture);
    EXPECT_EQ(gLayers[LayerBackgroundChange].speed, 4500);
    EXPECT_EQ(gActiveLayer, LayerBackgroundChange);
    EXPECT_EQ(gClickWait, 0);
  }
  // A full list has no 0 end: its ninth step goes back to the background.
  for (PictureListEntry& e : gPictureList) e.picture = 3;
  // In the picture view this holds the position in the list. From 7 the next click shows the
  // eighth entry, and the one after it finds the end, brings back the background and resets the
  // position to 0.
  gPendingScript = 7;
  WaitForClicks(1);
  HandleLeftClick(150, 60);
  EXPECT_EQ(ShownPicture(), 3);
  WaitForClicks(1);
  HandleLeftClick(150, 60);
  EXPECT_EQ(ShownPicture(), 9);
  EXPECT_EQ(gPendingScript, 0);
  EXPECT_TRUE(h->dialogs().empty());
}

// In the plain view the button is not shown: neither its empty rectangle at (0, 0), where the clicks
// of Ctrl and the wheel land, nor the one a picture view before left behind may take a click.
TEST_F(PictureViewTest, AButtonNotShownTakesNoClick) {
  struct Case {
    const char* name;
    LayerState button;
    int x, y;
  };
  const Case kCases[] = {
      {"never set, clicked at (0, 0)", LayerState{}, 0, 0},
      {"left behind by the view before", LayerState{30, 30, 0, 200, 120, 30, 255, 0, 0, 0}, 150, 60},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gGameMode = GameModePictureViewPlain;
    gLayers[LayerPictureButton] = c.button;
    // Cleared so that a picture change made by the button can't be confused with one left from
    // before.
    gLayers[LayerBackgroundChange] = LayerState{};
    gActiveLayer = 0;
    // Script 50 is outside the range whose pages advance by two, so ending the page takes message
    // 4 to 5.
    gScriptIndex = 50;
    gMessageIndex = 4;
    WaitForClicks(1);
    HandleLeftClick(c.x, c.y);
    EXPECT_EQ(gLayers[LayerBackgroundChange].flags, 0) << "the button changed the picture";
    EXPECT_EQ(gMessageIndex, 5) << "the click did not end the page";
    EXPECT_EQ(gScriptReady, 1);
  }
}

TEST_F(PictureViewTest, PagesOfThePictureViewAdvanceTwoNumbers) {
  struct Case {
    int script;
    bool marked;
    int next;
  };
  // Scripts 100 to 163 are marked as read and advance by two, from 4 to 6. Both ends of the range
  // are in the table, with 164 just past it and 50 well below.
  for (const Case& c : {Case{120, true, 6}, Case{100, true, 6}, Case{163, true, 6}, Case{164, false, 5},
                        Case{50, false, 5}}) {
    SCOPED_TRACE(c.script);
    gReadMarks.fill(0);
    gBacklog.fill(MessageRecord{});
    SetRecordText(gBacklog[1], "older");
    gScriptIndex = c.script;
    gMessageIndex = 4;
    WaitForClicks(1);
    // Away from the picture button, so that the click ends the page instead of changing the
    // picture.
    HandleLeftClick(500, 400);
    EXPECT_EQ(ReadMarkSet(c.script, 4), c.marked);
    EXPECT_EQ(gMessageIndex, c.next);
    // The log moves on even for a page without text.
    EXPECT_EQ(RecordText(gBacklog[2]), "older");
    EXPECT_EQ(gScriptReady, 1);
  }
  // No click awaited: the running effect finishes.
  gLayers[LayerFade].flags = LayerEffectFadeIn;
  gActiveLayer = LayerFade;
  // The point is on the button, but with no click awaited it isn't asked: the click goes to the
  // running effect.
  HandleLeftClick(150, 60);
  EXPECT_EQ(gLayers[LayerFade].flags, LayerEffectShown);
}

// ---- right click ---------------------------------------------------------------------------------

struct RightCase {
  const char* name;
  int mode;
  std::function<void()> setup;
  // The return value of HandleRightClick(). Switching skip or auto off in text play gives false;
  // the other rows give true, even where nothing happens.
  bool result;
  int modeAfter;
  std::function<void()> check = [] {};
};

TEST_F(MouseTest, RightClickByMode) {
  // Both conditions are needed to hide the window from text play; two rows below set one of them
  // alone and expect no change.
  const auto waiting = [] {
    gClickWait = 1;
    gWindowState = 1;
  };
  const RightCase kCases[] = {
      {"skip goes off", GameModeText, [] { gSkipMode = 1; }, false, GameModeText,
       [] { EXPECT_EQ(gSkipMode, 0); }},
      {"auto goes off", GameModeTextReplay, [] { gAutoMode = 1; }, false, GameModeTextReplay,
       [] { EXPECT_EQ(gAutoMode, 0); }},
      {"a waiting page hides the window", GameModeText, waiting, true, GameModeWindowHidden,
       [] { EXPECT_EQ(gReturnMode, GameModeText); }},
      {"in the picture view too", GameModePictureViewPlain, waiting, true, GameModeWindowHidden,
       [] { EXPECT_EQ(gReturnMode, GameModePictureViewPlain); }},
      {"no click awaited", GameModeText, [] { gWindowState = 1; }, true, GameModeText},
      {"the window not shown", GameModeText, [] { gClickWait = 1; }, true, GameModeText},
      {"a choice while skipping", GameModeChoice3, [] {
         gSkipMode = 1;
         gLayers[LayerWindowHighlight].flags = 1;
       },
       true, GameModeChoice3,
       [] {
         EXPECT_EQ(gSkipMode, 0);
         EXPECT_EQ(gLayers[LayerWindowHighlight].flags, 0);
       }},
      {"a choice hides the window", GameModeSingleChoice, [] {}, true, GameModeWindowHidden,
       [] { EXPECT_EQ(gReturnMode, GameModeSingleChoice); }},
      {"the replayed single choice has none", GameModeSingleChoiceReplay, [] {}, true,
       GameModeSingleChoiceReplay},
      {"mode 22 has none", GameModeTextAlt, waiting, true, GameModeTextAlt},
  };
  for (const RightCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    gGameMode = c.mode;
    c.setup();
    EXPECT_EQ(HandleRightClick(300, 300), c.result);
    EXPECT_EQ(gGameMode, c.modeAfter);
    c.check();
  }
}

// Both clicks are mapped to the game picture in the scaled full screen; outside it they do nothing.
TEST_F(MouseTest, ClicksAreMappedToTheGamePicture) {
  gD3DScaled = 1;
  // The game picture starts 160 to the right, so x = 100 lies beside it and both clicks there are
  // dropped. For x = 400 the remaining 240 is scaled to 200 and y = 60 to 50, a factor of 5/6 on
  // both axes.
  gD3DOffsetX = 160.0f;
  const RecordingScreen screen(GameModeBacklog);
  gGameMode = GameModeBacklog;
  HandleLeftClick(100, 60);
  HandleRightClick(100, 60);
  HandleLeftClick(400, 60);
  HandleRightClick(400, 60);
  EXPECT_EQ(screen.Calls(), (std::vector<std::string>{"LeftClick 200,50", "RightClick 200,50"}));
}

// ---- waits ----------------------------------------------------------------------------------------

struct WaitCase {
  const char* name;
  int mode;
  bool right;
  int clicks;  // gClickWait before the click
  std::function<void()> setup;
  bool result;
  std::function<void()> check;
};

// Modes 24, 25 and 27 wait for clicks: each one counts down and the last lets the script go on.
TEST_F(MouseTest, WaitsCountClicksAndTheLastOneGoesOn) {
  // Rows switch rendering off, so the value found at the start is kept and put back after the last
  // row.
  const uint8_t rendering = gRenderEnabled;
  // Builds a check for a number of clicks left: the script may go on at 0 and must still stand at
  // anything above it.
  const auto released = [](int clicksLeft) {
    return [clicksLeft] {
      EXPECT_EQ(gClickWait, clicksLeft);
      EXPECT_EQ(gScriptReady, clicksLeft == 0 ? 1 : 0);
    };
  };
  const auto fadeActive = [] {
    gLayers[LayerFade].flags = LayerEffectFadeIn;
    gActiveLayer = LayerFade;
  };
  // A timed wait in the screen effect layer. The alpha of 77 is there to show that the last click
  // clears the record and doesn't just lower its flags.
  const auto setWait = [] {
    gReturnMode = GameModeTextReplay;
    gLayers[LayerScreenEffect].flags = LayerEffectTimedWait;
    gLayers[LayerScreenEffect].alpha = 77;
    gActiveLayer = LayerScreenEffect;
  };
  // The last click ends each wait differently: a click wait drops the active effect but keeps its
  // mode, a movie wait turns rendering back on, and SetWait clears its layer and returns to
  // gReturnMode with the result false. Right clicks count for the first two only.
  const WaitCase kCases[] = {
      {"a click wait counts down", GameModeClickWait, false, 2, fadeActive, true,
       [&] {
         released(1)();
         EXPECT_EQ(gActiveLayer, LayerFade);
       }},
      {"its last click drops the effect and goes on", GameModeClickWait, false, 1, fadeActive, true,
       [&] {
         released(0)();
         EXPECT_EQ(gActiveLayer, 0);
         EXPECT_EQ(gGameMode, GameModeClickWait);
       }},
      {"with no click left a click finishes the effect", GameModeClickWait, false, 0, fadeActive, true,
       [] {
         EXPECT_EQ(gLayers[LayerFade].flags, LayerEffectShown);
         EXPECT_EQ(gClickWait, 0);
       }},
      {"a right click counts a click wait down too", GameModeClickWait, true, 1, fadeActive, true,
       [&] {
         released(0)();
         EXPECT_EQ(gActiveLayer, 0);
       }},
      {"a right click with no click left does nothing", GameModeClickWait, true, 0, fadeActive, true,
       [] {
         EXPECT_EQ(gClickWait, 0);
         EXPECT_EQ(gActiveLayer, LayerFade);
       }},
      {"a movie wait counts down", GameModeMovie, false, 2, [] { gRenderEnabled = 0; }, true,
       [&] {
         released(1)();
         EXPECT_EQ(gRenderEnabled, 0);
       }},
      {"its last click turns rendering back on", GameModeMovie, false, 1, [] { gRenderEnabled = 0; }, true,
       [&] {
         released(0)();
         EXPECT_EQ(gRenderEnabled, 1);
       }},
      {"so does its last right click", GameModeMovie, true, 1, [] { gRenderEnabled = 0; }, true,
       [&] {
         released(0)();
         EXPECT_EQ(gRenderEnabled, 1);
       }},
      {"a movie click with no click awaited does nothing", GameModeMovie, false, 0, [] { gRenderEnabled = 0; },
       true, [] { EXPECT_EQ(gRenderEnabled, 0); }},
      {"SetWait counts down", GameModeWait, false, 2, setWait, true,
       [&] {
         released(1)();
         EXPECT_EQ(gGameMode, GameModeWait);
         EXPECT_EQ(gLayers[LayerScreenEffect].flags, LayerEffectTimedWait);
       }},
      {"its last click ends the effect and goes back", GameModeWait, false, 1, setWait, false,
       [&] {
         released(0)();
         EXPECT_EQ(gGameMode, GameModeTextReplay);
         EXPECT_EQ(gActiveLayer, 0);
         EXPECT_EQ(gLayers[LayerScreenEffect].flags, 0);
         EXPECT_EQ(gLayers[LayerScreenEffect].alpha, 0);
       }},
      {"a pseudo layer active has no record to clear", GameModeWait, false, 1,
       [] {
         gReturnMode = GameModeText;
         gActiveLayer = LayerIdCharMotion;
       },
       false,
       [&] {
         released(0)();
         EXPECT_EQ(gGameMode, GameModeText);
       }},
      {"SetWait takes no right click", GameModeWait, true, 1, setWait, true,
       [] {
         EXPECT_EQ(gClickWait, 1);
         EXPECT_EQ(gGameMode, GameModeWait);
       }},
  };
  for (const WaitCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    gGameMode = c.mode;
    gScriptReady = 0;
    gClickWait = c.clicks;
    c.setup();
    // Made for the row's own mode, so that a click wrongly passed on to a screen is recorded.
    const RecordingScreen screen(c.mode);
    EXPECT_EQ(c.right ? HandleRightClick(400, 300) : HandleLeftClick(400, 300), c.result);
    c.check();
    // A right click in SetWait is not the wait's: it goes on to the screen of the mode (the real
    // table has none there).
    if (!(c.right && c.mode == GameModeWait)) {
      EXPECT_TRUE(screen.Calls().empty()) << "a wait is no menu: nothing is handed on";
    }
  }
  gRenderEnabled = rendering;
}

TEST_F(MouseTest, ModesWithoutAHandlerTakeNoClick) {
  // Modes no handler treats, and menus without buttons.
  for (int mode : {7, 18, 26, 31, 42, 53, 54, 58, 62, 99, 2, 4, 14, 17, 30, 32, 40}) {
    // Nothing is compared in this loop; it is enough that both handlers return for these modes.
    gGameMode = mode;
    HandleLeftClick(5, 6);
    HandleRightClick(5, 6);
  }
  // The confirm box takes its own clicks: a right click anywhere is no.
  gGameMode = GameModeConfirm;
  gOverlayReturnMode = GameModeText;
  // Answering no has to clear this action and go back to the mode in gOverlayReturnMode. The right
  // click gets there by being passed to the box as a click at a fixed point, wherever the cursor
  // is.
  gConfirmAction = 2;
  HandleRightClick(5, 6);
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gConfirmAction, 0);
}

// ---- hover ---------------------------------------------------------------------------------------

TEST_F(MouseTest, HoverOverChoiceRowsSoundsOnlyWhenTheItemChanges) {
  gGameMode = GameModeChoice3;
  const LayerState& highlight = gLayers[LayerMenuHighlight];
  struct Step {
    int y;
    int item;  // -1 none
    int sounds;
  };
  // Rows are 32 high from y = 488: 495 is item 0, 530 is item 1 and 555 is item 2. Moving within a
  // row makes no sound. Leaving the rows at 300 resets the item to -1 silently, which is why
  // coming back to item 1 sounds again.
  for (const Step& s : {Step{495, 0, 1}, Step{500, 0, 1}, Step{530, 1, 2}, Step{300, -1, 2}, Step{530, 1, 3},
                        Step{555, 2, 4}}) {
    SCOPED_TRACE(s.y);
    Hover(400, s.y);
    EXPECT_EQ(gMouseY, s.y);
    EXPECT_EQ(gLastHoverItem, s.item);
    EXPECT_EQ(hover->plays, s.sounds);
    EXPECT_EQ(highlight.flags, s.item >= 0 ? LayerEffectShown : 0);
    if (s.item < 0) continue;
    EXPECT_EQ(highlight.value1, 488 + 32 * s.item);
    EXPECT_EQ(highlight.value4, 800);
    EXPECT_EQ(highlight.value5, 32);
    EXPECT_EQ(highlight.speed, s.item);
  }
  // The boxes of the choice graphics, strictly inside.
  gLayers[LayerChoice].flags = 1;
  // The left edge is x = 68, so hovering there hits nothing and 69 is the first column inside.
  gScreenObjects[1] = {68, 330, 664, 48};
  Hover(68, 340);
  EXPECT_EQ(gLastHoverItem, -1);
  Hover(69, 340);
  EXPECT_EQ(gLastHoverItem, 1);
  EXPECT_EQ(highlight.value0, 68);
  EXPECT_EQ(highlight.value1, 330);
  EXPECT_EQ(highlight.value2, 76);
  EXPECT_EQ(highlight.value4, 664);
}

TEST_F(MouseTest, HoverRowsOfThe640LayoutDependOnTheChoiceKind) {
  // The row layout follows the screen width, so the buffers are made anew for 640 by 480.
  ResetFrameBuffers();
  gScreenWidth = 640;
  gScreenHeight = 480;
  ASSERT_TRUE(InitFrameBuffers(1));
  for (int mode : {GameModeChoice2, GameModeReplayChoice2}) {
    gGameMode = mode;
    // Forgets the item of the mode before, so that a value left from it can't pass for a result.
    gLastHoverItem = -1;
    Hover(300, 390);
    // The rows of a normal choice of two start lower than those of its replay. At y = 390 the
    // first has no row yet and the replay is on row 0; at 415 they are on rows 0 and 1.
    EXPECT_EQ(gLastHoverItem, mode == GameModeChoice2 ? -1 : 0);
    Hover(300, 415);
    EXPECT_EQ(gLastHoverItem, mode == GameModeChoice2 ? 0 : 1);
    EXPECT_EQ(gLayers[LayerMenuHighlight].value4, 640);
  }
}

struct ButtonHoverCase {
  const char* name;
  std::function<void()> setup;
  int x, y;
  // The order is x, y, the two source numbers, width and height. All ones means that the stale
  // highlight must still be there because the step ended before hiding it.
  std::array<int32_t, 6> highlight;  // all 0: hidden
};

TEST_F(MouseTest, HoverHighlightsTheWindowButtonsOfTextPlay) {
  const auto none = [] {};
  // The chart button's highlight sits at (415, 574), not at the layer's own (416, 576). The lock
  // button with its state at 1 takes its highlight one width further on, 300 + 20 = 320.
  const ButtonHoverCase kCases[] = {
      {"ERASE while a click is awaited", none, 770, 460, {768, 454, 232, 272, 24, 20}},
      {"ERASE needs the wait", [] { gClickWait = 0; }, 770, 460, {}},
      {"QSAVE without a wait", [] { gClickWait = 0; }, 740, 485, {735, 479, 68, 172, 64, 20}},
      {"QSAVE needs the style", [] { gLayers[LayerWindowIcons].image = 0; }, 740, 485, {}},
      {"VOICE only with a voice", none, 750, 460, {}},
      {"VOICE of the browsed record", [] { gBacklog[0].voice = 3; }, 750, 460, {743, 454, 206, 272, 24, 20}},
      {"the chart button's fixed highlight",
       [] {
         gWindowLayout[13].shown = 1;
         gLayers[LayerChartButton] = LayerState{416, 576, 469, 174, 72, 18, 0, 0, 1, 0};
       },
       420, 580, {415, 574, 469, 194, 72, 20}},
      {"the lock button shows its state",
       [] { gWindowLayout[19] = {10, 10, 20, 20, 0, 0, 300, 40, 1, 0, 0, 1}; }, 15, 15, {10, 10, 320, 40, 20, 20}},
      {"nothing while skipping", [] { gSkipMode = 1; }, 770, 460, {1, 1, 1, 1, 1, 1}},
      {"nothing under the system lock", [] { gSystemLock = 1; }, 770, 460, {1, 1, 1, 1, 1, 1}},
      {"nothing off the buttons", none, 300, 300, {}},
  };
  for (const ButtonHoverCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ShowWindowWithButtons();
    gGameMode = GameModeText;
    gClickWait = 1;
    // A stale highlight: the step hides it before it looks.
    gLayers[LayerWindowHighlight] = LayerState{1, 1, 1, 1, 1, 1, 255, 0, LayerEffectShown, 0};
    // A second sign that the step ran: it sets this to 0, so 24 remains only when skipping or the
    // system lock ended it early.
    gModeFlagButton.alpha = 24;
    c.setup();
    const RecordingScreen screen(GameModeText);
    Hover(c.x, c.y);
    const LayerState l = gLayers[LayerWindowHighlight];
    const std::array<int32_t, 6> got{l.value0, l.value1, l.value2, l.value3, l.value4, l.value5};
    const bool untouched = c.highlight == std::array<int32_t, 6>{1, 1, 1, 1, 1, 1};
    const bool hidden = c.highlight == std::array<int32_t, 6>{};
    EXPECT_EQ(l.flags, hidden ? 0 : LayerEffectShown);
    if (!hidden) {
      EXPECT_EQ(got, c.highlight);
    }
    EXPECT_EQ(gModeFlagButton.alpha, untouched ? 24 : 0);
    EXPECT_EQ(screen.Calls(), std::vector<std::string>{}) << "text play's buttons are the mouse's own";
    // The window buttons highlight without a sound, unlike the items of a choice.
    EXPECT_EQ(hover->plays, 0);
  }
}

TEST_F(MouseTest, HoverOfTheOtherAdventureModes) {
  // The log view highlights its fixed VOICE area while the browsed record has a voice.
  gGameMode = GameModeBacklogView;
  gBacklogIndex = 2;
  gBacklog[2].voice = 1;
  Hover(750, 460);
  EXPECT_EQ(gLayers[LayerWindowHighlight].flags, LayerEffectShown);
  EXPECT_EQ(gLayers[LayerWindowHighlight].value2, 206);
  Hover(300, 300);
  EXPECT_EQ(gLayers[LayerWindowHighlight].flags, 0);
  // The picture view's button.
  gGameMode = GameModePictureView;
  gLayers[LayerPictureButton] = LayerState{30, 30, 0, 200, 120, 30, 255, 0, 1, 0};
  // The far corner still counts as on the button and moves the picture source from 200 to 230. One
  // pixel further out, it goes back to 200.
  Hover(150, 60);
  EXPECT_EQ(gLayers[LayerPictureButton].value3, 230);
  Hover(151, 61);
  EXPECT_EQ(gLayers[LayerPictureButton].value3, 200);
  // Mode 22 clicks but has no hover.
  ShowWindowWithButtons();
  // Text play would highlight ERASE at this point with a click awaited, so a hidden highlight here
  // is due to the mode.
  gClickWait = 1;
  gGameMode = GameModeTextAlt;
  Hover(770, 460);
  EXPECT_EQ(gLayers[LayerWindowHighlight].flags, 0);
  // Menus and screens are handed on; outside the scaled picture nothing happens.
  const RecordingScreen screen(GameModeBacklog);
  gGameMode = GameModeBacklog;
  Hover(12, 34);
  // From here x = 12 lies left of the picture, which starts at 160. The second move isn't handed
  // on, and the list below holds just the first one.
  gD3DScaled = 1;
  gD3DOffsetX = 160.0f;
  Hover(12, 34);
  EXPECT_EQ(screen.Calls(), std::vector<std::string>{"Hover 12,34"});
}

}  // namespace
