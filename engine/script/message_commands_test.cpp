/*
 * Runs script statements of the message group through the interpreter and checks the globals they
 * leave behind: layers, message log, window layout and click wait. Each test puts the globals in a
 * known state, passes one statement as text to Run and compares the command's result and the
 * fields it wrote. Page text is followed from SetMessage or AddMessage into record 0, the cell
 * grid and the reveal on LayerText, then to the MoveAll family, which opens the wait. Many tests
 * loop over a case table and share globals between rounds, so a new case must reset whatever an
 * earlier one changed.
 */
#include "engine/script/message_commands.h"
#include "engine/screens/backlog_screen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/message_fixture_for_tests.h"
#include "platform/files.h"
#include "platform/input.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/screen_script_writer.h"

namespace {

// The helper takes the start glyph before the per-character switch, but the statement carries them
// the other way round. 10, 20, 30 are red, green and blue, three different values so that a
// swapped channel shows.
std::string SetMessage(const std::string& text, int startGlyph = 0, int perChar = 0) {
  return "%SetMessage(\"" + text + "\"," + Args({10, 20, 30, perChar, startGlyph}) + ");";
}

// Adds two script banks and a current page to the message fixture. The script and message numbers
// matter for the read rule: a test that calls SetReadMark(2, 3) marks exactly the page set here.
class MessageCommandsTest : public MessageTest {
 protected:
  // The base set-up has to come first, since the lines after it overwrite globals. Script 2 exists
  // in the scenario bank and script 0 in the system bank.
  void SetUp() override {
    MessageTest::SetUp();
    InstallBankSource(ScriptBankSystem, "@script 0\n%Mark(0);\n");
    InstallBankSource(ScriptBankScenario, "@script 2\n%Mark(0);\n");
    gScriptIndex = 2;
    gMessageIndex = 3;
  }
  // The layer's generic fields carry the reveal: value5 is the number of glyphs, speed the glyphs
  // already shown, value2 the pace in tens of milliseconds per glyph, and value4 the start time.
  static LayerState& Text() { return gLayers[LayerText]; }
};

// ---- SetMessage ----------------------------------------------------------------------------------

struct PaceCase {
  // Goes into SCOPED_TRACE, so a failure in the shared loop names its case.
  const char* name;
  // Runs after the common reset and just before the statement, so it can override any default the
  // loop sets up.
  std::function<void(MessageCommandsTest&)> setup;
  // Tens of milliseconds per glyph: 6 means 60 ms for each glyph, 1 means the page is shown at
  // once.
  int value2;
  bool allShown;  // the page shows whole at once
  bool effect;    // the reveal runs as LayerText's effect, the script held
};

// Three kinds of outcome are told apart. Skipping or Ctrl shows the page whole and leaves the
// script ready; a read page, replay, a called script with font flag 0, or text speed 0 also shows
// it whole but still goes through the layer effect; the rest reveal glyph by glyph at 3, 6 or 12
// ticks.
TEST_F(MessageCommandsTest, SetMessageChoosesTheRevealPace) {
  const auto none = [](MessageCommandsTest&) {};
  // Marks script 2, page 3, the same numbers the loop puts in gScriptIndex and gMessageIndex.
  const auto read = [](MessageCommandsTest&) { SetReadMark(2, 3); };
  const PaceCase kCases[] = {
      {"skip mode: all at once, no effect", [](MessageCommandsTest&) { gSkipMode = 1; }, 1, true, false},
      {"Ctrl: all at once, no effect",
       [](MessageCommandsTest& t) { t.h->SetKey(platform::kVkControl, true); }, 1, true, false},
      {"font flag 0 on a read scenario page",
       [&](MessageCommandsTest& t) {
         // The mark counts only while the scenario bank is selected; the next case sets the same
         // mark without this call and gets the normal pace of 6.
         SelectScriptBank(ScriptBankScenario);
         read(t);
         gOptFontFlag = 0;
       },
       1, true, true},
      {"font flag 0, the same mark in the system bank", [&](MessageCommandsTest& t) {
         read(t);
         gOptFontFlag = 0;
       },
       6, false, true},
      {"font flag 1 on a read scenario page",
       [&](MessageCommandsTest& t) {
         SelectScriptBank(ScriptBankScenario);
         read(t);
       },
       6, false, true},
      {"font flag 0 in replay mode",
       [](MessageCommandsTest&) {
         // No read mark is set here: replay mode together with font flag 0 is enough to show the
         // page whole.
         gGameMode = GameModeTextReplay;
         gOptFontFlag = 0;
       },
       1, true, true},
      {"text speed 0", [](MessageCommandsTest&) { gOptTextSpeed = 0; }, 1, true, true},
      {"text speed 1", [](MessageCommandsTest&) { gOptTextSpeed = 1; }, 3, false, true},
      {"text speed 2", none, 6, false, true},
      {"text speed 3", [](MessageCommandsTest&) { gOptTextSpeed = 3; }, 12, false, true},
      {"other text speeds", [](MessageCommandsTest&) { gOptTextSpeed = 9; }, 12, false, true},
      {"called script with font flag 0",
       [](MessageCommandsTest&) {
         // A called script needs no read mark either, but the last case shows that font flag 1
         // still brings back the normal pace.
         gInCalledScript = 1;
         gOptFontFlag = 0;
       },
       1, true, true},
      {"called script with font flag 1", [](MessageCommandsTest&) { gInCalledScript = 1; }, 6, false, true},
  };
  for (const PaceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a full reset, so the font, the banks and the page numbers that the
    // fixture provides have to be put back before the statement runs.
    Clean();
    CreateMessageFont(1);
    InstallBankSource(ScriptBankSystem, "@script 0\n%Mark(0);\n");
    InstallBankSource(ScriptBankScenario, "@script 2\n%Mark(0);\n");
    gScriptIndex = 2;
    gMessageIndex = 3;
    // Released explicitly, or the Ctrl case would make the cases after it skip too.
    h->SetKey(platform::kVkControl, false);
    c.setup(*this);
    EXPECT_EQ(Run(SetMessage(RepeatText(kSjisA, 5))), CommandResultContinue);
    EXPECT_EQ(Text().value5, 5);
    EXPECT_EQ(Text().value2, c.value2);
    EXPECT_EQ(Text().speed, c.allShown ? 5 : 0);
    // With start glyph 0 a running reveal starts now; a page shown whole has no start time and
    // keeps 0.
    EXPECT_EQ(Text().value4, c.allShown ? 0 : Now());
    EXPECT_EQ(Text().flags, c.effect ? LayerEffectTextReveal : LayerEffectShown);
    // 0 means that no layer effect is running.
    EXPECT_EQ(gActiveLayer, c.effect ? LayerText : 0);
    // Without an effect nothing would ever let the script go on.
    EXPECT_EQ(gScriptReady, c.effect ? 0 : 1);
  }
}

// The reveal shows at most 78 glyphs; a start glyph begins the reveal there, never past the page.
TEST_F(MessageCommandsTest, SetMessageCapsTheRevealAndStartsAtTheStartGlyph) {
  // count is the glyph total the reveal works with, shown the number already visible when it
  // starts.
  struct Case {
    int glyphs, startGlyph;
    int count, shown;
  };
  // Speed 1 gives 3 ticks, or 30 ms per glyph, which is the factor 10 * 3 in the start time below.
  gOptTextSpeed = 1;
  for (const Case& c : {Case{78, 0, 78, 0}, Case{79, 0, 78, 0}, Case{20, 10, 20, 10}, Case{5, 100, 5, 5},
                        Case{5, -3, 5, 0}}) {
    SCOPED_TRACE(std::to_string(c.glyphs) + " glyphs from " + std::to_string(c.startGlyph));
    Run(SetMessage(RepeatText(kSjisA, c.glyphs), c.startGlyph));
    EXPECT_EQ(Text().value5, c.count);
    EXPECT_EQ(Text().speed, c.shown);
    EXPECT_EQ(Text().value3, c.shown);
    // The start is dated back by the time the shown glyphs would have taken. For 20 glyphs from
    // glyph 10 that is 300 ms ago; for 5 glyphs from 100 the start is held to 5, so 150 ms ago;
    // from -3 it is held to 0, so now.
    EXPECT_EQ(Text().value4, Now() - 10 * 3 * c.shown);
  }
}

// A new page replaces the text, the colour and the per-character positions of record 0, but the
// name, voice, pan and sound fields must survive, because other commands fill those for the same
// page before its text arrives.
TEST_F(MessageCommandsTest, SetMessageFillsTheColourTheRecordAndTheCells) {
  MessageRecord& page = gBacklog[0];
  page.name = 4;
  page.voice = 12;
  page.voiceCharacter = 1;
  page.pan = 1;
  page.se = 7;
  page.seState = 2;
  // A position left from an earlier page; the new page has to clear it.
  page.charX[3] = 99;
  SetRecordText(page, "old");
  // Record 15 is the text origin, with x 40 and y 70; the last field is shown, and the record is
  // used only while that is set.
  gWindowLayout[15] = {40, 70, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(Run(SetMessage(kSjisA + "/r" + kSjisI, 0, 1)), CommandResultContinue);
  // Red 10, green 20, blue 30: the buffer holds blue first.
  EXPECT_EQ(gTextImage[0], 30);
  EXPECT_EQ(gTextImage[1], 20);
  EXPECT_EQ(gTextImage[2], 10);
  // The last byte of the buffer is the red of the last pixel, which proves that the fill reaches
  // the end.
  EXPECT_EQ(gTextImage[kTextImageWidth * kTextImageHeight * 3 - 1], 10);
  EXPECT_EQ(page.name, 4);
  EXPECT_EQ(page.voice, 12);
  EXPECT_EQ(page.voiceCharacter, 1);
  EXPECT_EQ(page.pan, 1);
  EXPECT_EQ(page.se, 7);
  EXPECT_EQ(page.seState, 2);
  EXPECT_EQ(page.charX[3], 0);
  EXPECT_EQ(page.perCharLayout, 1);
  EXPECT_EQ(gMessagePerCharMode, 1);
  // The record keeps the text with its marks, while the grid checked below holds the expanded
  // form.
  EXPECT_EQ(RecordText(page), kSjisA + "/r" + kSjisI);
  // Stored blue, green, red, the order of the colour buffer.
  EXPECT_EQ(page.colour, (std::array<uint8_t, 3>{30, 20, 10}));
  EXPECT_EQ(Text().value0, 40);
  EXPECT_EQ(Text().value1, 70);
  EXPECT_EQ(Text().value5, 27);  // the line break jumps to the second line
  EXPECT_EQ(std::string(gMessageCells.data()), kSjisA + "/r" + RepeatText(kSjisSpace, 26) + kSjisI);
  // The pixel at column 2, row 2, at three bytes a pixel: something was really drawn into the
  // alpha buffer and not just counted.
  EXPECT_NE(gTextAlpha[(2 * kTextImageWidth + 2) * 3], 0);

  // Without a text-origin record only x goes back to the window's.
  gWindowLayout[15].shown = 0;
  // The per-character switch is left at 0 this time, so both the record's flag and the global mode
  // must drop back from 1.
  Run(SetMessage(kSjisA));
  EXPECT_EQ(Text().value0, 55);
  EXPECT_EQ(Text().value1, 70);
  EXPECT_EQ(page.perCharLayout, 0);
  EXPECT_EQ(gMessagePerCharMode, 0);
}

// A text that renders nothing shows the box, which the lock must not hold while it is open.
TEST_F(MessageCommandsTest, SetMessageWithoutTextShowsTheBoxAndStopsThere) {
  // Different numbers in every value field, so that any write by the failing command would show;
  // value5 is the 6 checked below.
  Text() = LayerState{1, 2, 3, 4, 5, 6, 7, 8, LayerEffectShown, 9};
  gBacklog[0].name = 3;
  SetRecordText(gBacklog[0], "old");
  gScriptReady = 1;
  // The old text is already gone when the box appears, but the name, the reveal and gScriptReady
  // stay as they were, so the script is not left waiting for an effect that never starts.
  EXPECT_EQ(Run(SetMessage("")), CommandResultContinue);
  const std::vector<platform::RecordedDialog> dialogs = h->dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "SetMessage命令の文字列がありません。");
  EXPECT_EQ(dialogs[0].caption, "文字数エラー");
  EXPECT_EQ(Text().value5, 6);
  EXPECT_EQ(Text().flags, LayerEffectShown);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gBacklog[0].name, 3);
  EXPECT_EQ(RecordText(gBacklog[0]), "");
  EXPECT_TRUE(gEngineLock.try_lock());
  gEngineLock.unlock();
}

// ---- the cell grid -------------------------------------------------------------------------------

TEST_F(MessageCommandsTest, MessageCellsFollowTheLineBreakRules) {
  // A line of the grid is 27 cells. A break keeps its own two bytes and is followed by spaces up
  // to the line's end: 17 after ten cells, 26 after one. After 27 cells and 。 the break is
  // swallowed, since the mark closes the line; after 「 the new line already holds one cell, so 26
  // spaces follow.
  const std::string a26 = RepeatText(kSjisA, 26), a27 = RepeatText(kSjisA, 27);
  struct Case {
    const char* name;
    std::string text, cells;
  };
  const Case kCases[] = {
      {"a break at the start is dropped", "/r" + kSjisA, kSjisA},
      {"a break after 10 cells fills 17", RepeatText(kSjisA, 10) + "/r" + kSjisI,
       RepeatText(kSjisA, 10) + "/r" + RepeatText(kSjisSpace, 17) + kSjisI},
      {"a break in the last cell becomes a space", a26 + "/r" + kSjisI, a26 + kSjisSpace + kSjisI},
      {"a break after 。 that ran over is dropped", a27 + kSjisMaru + "/r" + kSjisI, a27 + kSjisMaru + kSjisI},
      {"after 「 that ran over it stays", a27 + kSjisOpenQuote + "/r" + kSjisI,
       a27 + kSjisOpenQuote + "/r" + RepeatText(kSjisSpace, 26) + kSjisI},
      {"/s is a full-width space", kSjisA + "/s" + kSjisI, kSjisA + kSjisSpace + kSjisI},
      {"a wait mark takes no cell", kSjisA + "/w" + kSjisI, kSjisA + kSjisI},
      {"single-byte characters are copied", "ab" + kSjisA, "ab" + kSjisA},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BuildMessageCells(c.text);
    // Bounded by the array's size, because a full grid need not end in a zero byte.
    EXPECT_EQ(std::string(gMessageCells.data(), strnlen(gMessageCells.data(), gMessageCells.size())), c.cells);
  }
  // Twenty breaks would need over 1,100 bytes: the grid stops at its end.
  BuildMessageCells(RepeatText(kSjisA + "/r", 20));
  // One round of a glyph, the break and 26 spaces takes 2 + 2 + 52 = 56 bytes, so twenty need
  // 1,120; the last bytes up to 511 are filled with the tenth line and the rest is dropped.
  EXPECT_NE(gMessageCells[511], 0);
  EXPECT_EQ(std::string(gMessageCells.data(), 4), kSjisA + "/r");
}

// ---- AddMessage ----------------------------------------------------------------------------------

struct AddCase {
  // Goes into SCOPED_TRACE as the name of the case.
  const char* name;
  int messageIndex;
  std::string page, previous;  // records 0 and 1 before
  std::string added;
  std::string want;  // record 0 after
  // gMessageIndex after the command: one less if the ended page came back, but never below 0.
  int wantIndex;
  bool shifted;  // the ended page came back as record 0
};

// An empty record 0 with text in record 1 means that a page has just ended. The command then
// undoes that shift of the log, steps the page number back and adds to the returned page; the page
// number alone cannot tell, since it may be 0 in both states.
TEST_F(MessageCommandsTest, AddMessageExtendsThePageOrBringsTheEndedOneBack) {
  const AddCase kCases[] = {
      {"extends the page", 4, kSjisA, kSjisU, kSjisI, kSjisA + kSjisI, 4, false},
      {"right after a page end", 4, "", kSjisA, kSjisI, kSjisA + kSjisI, 3, true},
      // The system bank's pages are all page 0, and a scene's first page may follow the last scene's.
      {"right after a page end at page 0", 0, "", kSjisA, kSjisI, kSjisA + kSjisI, 0, true},
      {"an empty history is no ended page", 4, "", "", kSjisI, kSjisI, 4, false},
  };
  for (const AddCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The log is wiped for each case, because a shift in one round moves the records that the next
    // one sets.
    gBacklog.fill(MessageRecord{});
    SetRecordText(gBacklog[0], c.page);
    SetRecordText(gBacklog[1], c.previous);
    gBacklog[1].name = 5;
    SetRecordText(gBacklog[2], "two");
    SetRecordText(gBacklog[63], "last");
    gMessageIndex = c.messageIndex;
    // One glyph shown since time 1234 stands for a reveal under way; the checks at the end expect
    // both numbers untouched.
    Text().speed = 1;
    Text().value4 = 1234;
    gScriptReady = 1;
    EXPECT_EQ(Run("%AddMessage(\"" + c.added + "\");"), CommandResultYield);
    EXPECT_EQ(RecordText(gBacklog[0]), c.want);
    EXPECT_EQ(gMessageIndex, c.wantIndex);
    EXPECT_EQ(gBacklog[0].name, c.shifted ? 5 : 0);
    EXPECT_EQ(RecordText(gBacklog[1]), c.shifted ? "two" : c.previous);
    // Bringing the page back moves each record down by one, so the last one is copied to 62.
    // Nothing lies behind 63 to replace it, and it keeps its text.
    EXPECT_EQ(RecordText(gBacklog[62]), c.shifted ? "last" : "");
    EXPECT_EQ(RecordText(gBacklog[63]), "last");
    // Each glyph is two bytes in these texts, so half the length is the glyph count.
    EXPECT_EQ(Text().value5, int(c.want.size() / 2));
    EXPECT_EQ(Text().flags, LayerEffectTextReveal);
    EXPECT_EQ(gActiveLayer, LayerText);
    EXPECT_EQ(gScriptReady, 0);
    // The reveal goes on from the glyphs already shown.
    EXPECT_EQ(Text().speed, 1);
    EXPECT_EQ(Text().value4, 1234);
    EXPECT_EQ(Text().value2, 6);
  }
}

// A page of 511 bytes and a string of 199 fit no buffer together: the text is cut at 511 bytes,
// never inside a character.
TEST_F(MessageCommandsTest, AddMessageCutsTheTextOnACharacterBoundary) {
  // The limit of 511 bytes is tried from three sides. A page of 509 has room for one two-byte
  // glyph; a page of 510 has one byte left, which must neither take half a glyph nor the closing
  // z; a page of 511 is already full.
  struct Case {
    std::string page, added;
    size_t length;
  };
  const Case kCases[] = {
      {RepeatText(kSjisA, 254) + "x", RepeatText(kSjisI, 99) + "z", 511},
      {RepeatText(kSjisA, 255), RepeatText(kSjisI, 99) + "z", 510},
      {RepeatText(kSjisA, 255) + "x", RepeatText(kSjisI, 99) + "z", 511},
  };
  for (const Case& c : kCases) {
    SetRecordText(gBacklog[0], c.page);
    Run("%AddMessage(\"" + c.added + "\");");
    const std::string text = RecordText(gBacklog[0]);
    EXPECT_EQ(text.size(), c.length);
    EXPECT_EQ(text.substr(0, c.page.size()), c.page);
    // Only the 509-byte page gets here: exactly one added glyph fits.
    if (text.size() > c.page.size()) {
      EXPECT_EQ(text.substr(c.page.size()), kSjisI);
    }
  }
}

// The count shown covers the old glyph and the two new ones, 3 in all, not only the added part.
TEST_F(MessageCommandsTest, AddMessageWhileSkippingShowsTheWholePage) {
  SetRecordText(gBacklog[0], kSjisA);
  gSkipMode = 1;
  Run("%AddMessage(\"" + kSjisI + kSjisU + "\");");
  EXPECT_EQ(Text().speed, 3);
  EXPECT_EQ(Text().value2, 1);
}

// The read rule of AddMessage is SetMessage's: the marks are the scenario's, so a system script's page
// of the same number added to is not taken as read.
TEST_F(MessageCommandsTest, AddMessageTakesOnlyAScenarioPageAsRead) {
  // Both banks hold a script 2 here, so the script number, the page number and the read mark are
  // the same in both rounds and only the selected bank differs.
  for (const bool scenario : {true, false}) {
    SCOPED_TRACE(scenario ? "scenario bank" : "system bank");
    Clean();
    CreateMessageFont(1);
    InstallBankSource(ScriptBankSystem, "@script 2\n%Mark(0);\n");
    InstallBankSource(ScriptBankScenario, "@script 2\n%Mark(0);\n");
    SelectScriptBank(scenario ? ScriptBankScenario : ScriptBankSystem);
    gScriptIndex = 2;
    gMessageIndex = 3;
    SetReadMark(2, 3);
    gOptFontFlag = 0;
    SetRecordText(gBacklog[0], kSjisA);
    Run("%AddMessage(\"" + kSjisI + kSjisU + "\");");
    EXPECT_EQ(Text().value2, scenario ? 1 : 6);
    // A read page is shown whole: one old glyph and two added make 3. Otherwise the reveal keeps
    // its count of 0.
    EXPECT_EQ(Text().speed, scenario ? 3 : 0);
  }
}

// ---- MoveAll -------------------------------------------------------------------------------------

struct MoveAllCase {
  // Skip mode and the held Ctrl key are separate inputs that must give the same result.
  bool skip, ctrl;
  int mode;
  // read sets the mark of the current page; skipReadOnly is the option that lets skipping run only
  // through read pages.
  bool read, skipReadOnly;
  int result;
};

// Without skipping the result is a page end in either mode tried. While skipping, mode 9 yields
// and mode 1 ends the page even if it is unread. In mode 0 an unread page stops the skip when only
// read pages may be skipped; a read page, or the option switched off, ends the page as usual.
TEST_F(MessageCommandsTest, MoveAllResultTellsTheSkipLoopWhatToDo) {
  const MoveAllCase kCases[] = {
      {false, false, 0, false, true, CommandResultPageEnd},
      {false, false, 9, false, true, CommandResultPageEnd},
      {true, false, 9, true, false, CommandResultYield},
      {false, true, 9, true, false, CommandResultYield},
      {true, false, 1, false, true, CommandResultPageEnd},
      {false, true, 1, false, true, CommandResultPageEnd},
      {true, false, 0, false, true, CommandResultStopSkip},
      {false, true, 0, false, true, CommandResultStopSkip},
      {true, false, 0, true, true, CommandResultPageEnd},
      {false, true, 0, false, false, CommandResultPageEnd},
  };
  for (const MoveAllCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "skip " << c.skip << " ctrl " << c.ctrl << " mode " << c.mode << " read "
                                      << c.read << " skip-read-only " << c.skipReadOnly);
    gSkipMode = c.skip;
    h->SetKey(platform::kVkControl, c.ctrl);
    gGameMode = c.mode;
    // Clears the mark of the previous case, which would otherwise make an unread case look read.
    gReadMarks.fill(0);
    if (c.read) SetReadMark(2, 3);
    gOptSkipReadOnly = c.skipReadOnly;
    EXPECT_EQ(Run("%MoveAll(1);"), c.result);
  }
}

// The argument is the number of clicks to wait for. With 0 the script stays ready and no wait
// opens, though the icon is still set up; mode 9 waits as usual but shows no icon.
TEST_F(MessageCommandsTest, MoveAllOpensTheClickWait) {
  struct Case {
    int mode, clicks;
    bool icon;
    int wait;
    bool ready;
  };
  for (const Case& c : {Case{0, 2, true, 2, false}, Case{1, 1, true, 1, false}, Case{12, 1, true, 1, false},
                        Case{13, 1, true, 1, false}, Case{9, 1, false, 1, false}, Case{0, 0, true, 0, true}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " clicks " << c.clicks);
    // Emptied each round, so that the case without an icon does not see the previous one's.
    gLayers[LayerMenuHighlight] = LayerState{};
    gGameMode = c.mode;
    gScriptReady = 1;
    Run("%MoveAll(" + std::to_string(c.clicks) + ");");
    EXPECT_EQ(gClickWait, c.wait);
    EXPECT_EQ(gScriptReady, c.ready ? 1 : 0);
    EXPECT_EQ(gLayers[LayerMenuHighlight].flags, c.icon ? 1 : 0);
    EXPECT_EQ(gLayers[LayerMenuHighlight].value5, c.icon ? 32 : 0);
    // For this layer the image field holds the time the icon started, not a picture number.
    EXPECT_EQ(gLayers[LayerMenuHighlight].image, c.icon ? Now() : 0);
  }
}

// Between 22 and 40 glyphs the delay grows by 75 a glyph at speed 1 (1600 to 2950), by 125 at
// speed 2 and by 25 at other speeds. It is 0 only if the page has a voice, the option waits for
// voices and that voice's character is switched on.
TEST_F(MessageCommandsTest, AutoModeDelayFollowsTheGlyphsAndTheVoice) {
  struct Case {
    const char* name;
    int autoSpeed, glyphs;
    bool voice, waitForVoice, characterOn;
    int delay;
  };
  const Case kCases[] = {
      {"speed 1, 22 glyphs", 1, 22, false, false, true, 1600},
      {"speed 1, 40 glyphs", 1, 40, false, false, true, 2950},
      {"speed 2, 22 glyphs", 2, 22, false, false, true, 2400},
      {"speed 2, 40 glyphs", 2, 40, false, false, true, 4650},
      {"other speed, 22 glyphs", 0, 22, false, false, true, 800},
      {"other speed, 40 glyphs", 3, 40, false, false, true, 1250},
      {"waits for the voice", 1, 40, true, true, true, 0},
      {"the voice's character is off", 1, 40, true, true, false, 2950},
      {"auto mode does not wait for voices", 1, 40, true, false, true, 2950},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gOptAutoSpeed = uint8_t(c.autoSpeed);
    gOptAutoWaitVoice = c.waitForVoice;
    gBacklog[0].voice = c.voice ? 12 : 0;
    gBacklog[0].voiceCharacter = 2;
    // The switches of the voice characters begin at index 3 of gSoundOn, so character 2 has entry
    // 5.
    gSoundOn[3 + 2] = c.characterOn;
    Text().value5 = c.glyphs;
    // 0 means not armed; MoveAll fills in the current time only then.
    gAutoAdvanceFrom = 0;
    Run("%MoveAll(1);");
    EXPECT_EQ(gAutoAdvanceDelay, c.delay);
    EXPECT_EQ(gAutoAdvanceFrom, Now());
  }
  // An armed start stays.
  gAutoAdvanceFrom = 77;
  Run("%MoveAll(1);");
  EXPECT_EQ(gAutoAdvanceFrom, 77);
  // A voice character beyond the settings is never switched on.
  gBacklog[0].voiceCharacter = 400;
  EXPECT_EQ(AutoAdvanceDelayFor(40), 2950);
}

// The count at the command, 40, is kept in gResumeStatementCount while gStatementCount itself goes
// back by two to 38.
TEST_F(MessageCommandsTest, MoveAllBKeepsTheSavePointBack) {
  gStatementCount = 40;
  gGameMode = 0;
  EXPECT_EQ(Run("%MoveAllB(2,3);"), CommandResultContinue);
  EXPECT_EQ(gResumeStatementCount, 40);
  EXPECT_EQ(gStatementCount, 38);
  EXPECT_EQ(gClickWait, 2);
  EXPECT_EQ(gCurrentBackground, 8);
  EXPECT_EQ(gTempMovie.active, 1);
  EXPECT_EQ(gLayers[LayerMenuHighlight].value5, 24);
  EXPECT_EQ(gScriptReady, 0);
  // With no clicks to wait for, the command sets gScriptReady itself: it goes from the 0 of the
  // first call to 1.
  Run("%MoveAllB(0,1);");
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gClickWait, 0);
}

// The one argument serves twice, as the movie's play limit and as the click wait.
TEST_F(MessageCommandsTest, MoveAllExWaitsOnTheBackgroundMovie) {
  EXPECT_EQ(Run("%MoveAllEx(90);"), CommandResultYield);
  EXPECT_EQ(gBackgroundMode, 0x1000);
  EXPECT_EQ(gLayers[LayerObjects].flags, 1);
  EXPECT_EQ(gTempMovie.active, 1);
  EXPECT_EQ(gTempMovie.playLimit, 90);
  EXPECT_EQ(gClickWait, 90);
  EXPECT_EQ(gLayers[LayerMenuHighlight].alpha, 255);
  EXPECT_EQ(gScriptReady, 0);
}

// ---- name plate ----------------------------------------------------------------------------------

TEST_F(MessageCommandsTest, SetNameWindowPlacesThePlate) {
  // positionRecord switches on layout record 16, whose x and y then replace the built-in place; v
  // is the second argument, 0 for at once.
  struct Case {
    const char* name;
    int width, height;
    bool positionRecord;
    int v;
    LayerState want;
    int result;
  };
  const Case kCases[] = {
      {"800 layout, at once", 800, 600, false, 0, {9, 435, 272, 34, 136, 34, 255, 7, 1, 255}, 1},
      {"640 layout", 640, 480, false, 0, {0, 345, 240, 30, 120, 30, 255, 7, 1, 255}, 1},
      {"name-position record", 800, 600, true, 0, {300, 200, 272, 34, 136, 34, 255, 7, 1, 255}, 1},
      {"a fade at the raw rate v + 1", 800, 600, false, 3, {9, 435, 272, 34, 136, 34, 0, 7, 2, 4}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The buffers depend on the screen size, so they are dropped before the size changes and built
    // again after it.
    ResetFrameBuffers();
    gScreenWidth = c.width;
    gScreenHeight = c.height;
    ASSERT_TRUE(InitFrameBuffers(1));
    gWindowLayout[16] = {300, 200, 0, 0, 0, 0, 0, 0, c.positionRecord};
    gScriptReady = 1;
    gActiveLayer = 0;
    // A leftover start time: showing the plate at once must reset it to 0, a fade must replace it
    // with the current time.
    gLayerEffectStart = 5;
    EXPECT_EQ(Run("%SetNameWindow(7," + std::to_string(c.v) + ");"), c.result);
    const LayerState plate = gLayers[LayerNamePlate];
    EXPECT_EQ(plate.value0, c.want.value0);
    EXPECT_EQ(plate.value1, c.want.value1);
    EXPECT_EQ(plate.value2, c.want.value2);
    EXPECT_EQ(plate.value3, c.want.value3);
    EXPECT_EQ(plate.value4, c.want.value4);
    EXPECT_EQ(plate.value5, c.want.value5);
    EXPECT_EQ(plate.alpha, c.want.alpha);
    EXPECT_EQ(plate.image, 7);
    EXPECT_EQ(plate.flags, c.want.flags);
    // A fade with v = 3 is stored as rate 4 and starts from alpha 0; at once the speed is 255.
    EXPECT_EQ(plate.speed, c.want.speed);
    EXPECT_EQ(gBacklog[0].name, 7);
    EXPECT_EQ(gActiveLayer, c.v ? LayerNamePlate : 0);
    EXPECT_EQ(gScriptReady, c.v ? 0 : 1);
    EXPECT_EQ(gLayerEffectStart, c.v ? int64_t(platform::TimeMs()) : 0);
  }
}

// The argument reads the opposite way from SetNameWindow: 0 fades and a nonzero value hides at
// once. Image and name are cleared on both paths, even while the fade still runs.
TEST_F(MessageCommandsTest, EraseNameWindowFadesOrHides) {
  for (int instant : {0, 1}) {
    gLayers[LayerNamePlate] = LayerState{1, 2, 3, 4, 5, 6, 7, 8, 1, 9};
    gBacklog[0].name = 8;
    gScriptReady = 1;
    EXPECT_EQ(Run("%EraseNameWindow(" + std::to_string(instant) + ");"), instant ? 1 : 0);
    EXPECT_EQ(gLayers[LayerNamePlate].flags, instant ? 0 : LayerEffectFadeOut);
    EXPECT_EQ(gLayers[LayerNamePlate].alpha, 255);
    EXPECT_EQ(gLayers[LayerNamePlate].image, 0);
    EXPECT_EQ(gBacklog[0].name, 0);
    EXPECT_EQ(gScriptReady, instant ? 1 : 0);
    if (!instant) {
      EXPECT_EQ(gLayers[LayerNamePlate].speed, 6200);
    }
  }
}

// The name position leaves its record's shown at 0, while the font position sets it to 1, which
// makes later pages take their origin from that record.
TEST_F(MessageCommandsTest, NamePositionAndFontPositionFillTheirRecords) {
  Run("%SetNamePosition(20,410);");
  EXPECT_EQ(gLayers[LayerNamePlate].value0, 20);
  EXPECT_EQ(gLayers[LayerNamePlate].value1, 410);
  EXPECT_EQ(gWindowLayout[16].x, 20);
  EXPECT_EQ(gWindowLayout[16].y, 410);
  EXPECT_EQ(gWindowLayout[16].shown, 0);
  Run("%SetFontPosition(90,460);");
  EXPECT_EQ(gLayers[LayerText].value0, 90);
  // The y argument is turned over: 460 is stored as 600 - 24 - 460 = 116, so a larger argument
  // gives a smaller y.
  EXPECT_EQ(gLayers[LayerText].value1, 600 - 24 - 460);
  EXPECT_EQ(gWindowLayout[15].y, 600 - 24 - 460);
  EXPECT_EQ(gWindowLayout[15].shown, 1);
}

// ---- window --------------------------------------------------------------------------------------

struct StyleCase {
  // Goes into SCOPED_TRACE as the name of the case.
  const char* name;
  int style, mode;
  // The value of gModeFlag before the command; it affects only the speed of the mode-flag button.
  bool modeFlag;
  int image;
  std::array<int32_t, 6> strip;  // x, y, source x, source y, width, height; all 0: unchanged
  int modeFlagX;                 // 0: no mode-flag button
  bool quickSave, chart;
};

// The statement's arguments are the fade (0 for at once), the style and the chart image. Styles 1
// to 4 place an icon strip, 3 and 4 add the mode-flag button, 10, 11 and 20 show the quick-save
// place, and 20 alone uses the chart image.
TEST_F(MessageCommandsTest, SetWindowBuildsTheStyle) {
  const StyleCase kCases[] = {
      {"style 1", 1, 0, false, 1, {666, 455, 28, 183, 80, 24}, 0, false, false},
      {"style 2", 2, 0, false, 2, {638, 455, 0, 183, 112, 24}, 0, false, false},
      {"style 3", 3, 0, false, 4, {666, 455, 28, 183, 80, 24}, 638, false, false},
      {"style 3 with the mode flag", 3, 0, true, 4, {666, 455, 28, 183, 80, 24}, 638, false, false},
      {"style 4", 4, 0, false, 8, {638, 455, 0, 183, 112, 24}, 610, false, false},
      {"style 10", 10, 0, false, 10, {}, 0, true, false},
      {"style 10 in replay counts as 11", 10, 1, false, 0, {}, 0, true, false},
      {"style 11", 11, 0, false, 0, {}, 0, true, false},
      {"style 20", 20, 0, false, 20, {}, 0, true, true},
      {"another style", 7, 0, false, 0, {}, 0, false, false},
  };
  for (const StyleCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // All layers start empty, so a field that a style does not set reads as 0 in the checks.
    gLayers.fill(LayerState{});
    gModeFlagButton = {};
    // A marker speed, to tell a button left alone (5) from one with the mode flag set (30).
    gModeFlagButton.speed = 5;
    gModeFlag = c.modeFlag;
    gGameMode = c.mode;
    // Set beforehand, because styles 1 and 2 must switch the highlight off and the others must
    // leave it.
    gLayers[LayerWindowHighlight].flags = 1;
    EXPECT_EQ(Run("%SetWindow(0," + std::to_string(c.style) + ",33);"), CommandResultContinue);
    // The built-in layout's buttons.
    EXPECT_EQ(gWindowLayout[6].shown, 1);
    EXPECT_EQ(gWindowLayout[6].x, 646);
    const LayerState icons = gLayers[LayerWindowIcons];
    EXPECT_EQ(icons.image, c.image);
    const bool shown = c.style == 1 || c.style == 2 || c.style == 3 || c.style == 4 || c.quickSave;
    EXPECT_EQ(icons.flags, shown ? 1 : 0);
    EXPECT_EQ((std::array<int32_t, 6>{icons.value0, icons.value1, icons.value2, icons.value3, icons.value4,
                                      icons.value5}),
              c.strip);
    EXPECT_EQ(gModeFlagButton.flags, c.modeFlagX ? 1 : 0);
    if (c.modeFlagX) {
      EXPECT_EQ(gModeFlagButton.value0, c.modeFlagX);
      EXPECT_EQ(gModeFlagButton.value1, 455);
      EXPECT_EQ(gModeFlagButton.value2, 378);
      EXPECT_EQ(gModeFlagButton.value4, 24);
      // The state is left as it was unless the mode flag is set.
      EXPECT_EQ(gModeFlagButton.speed, c.modeFlag ? 30 : 5);
    }
    EXPECT_EQ(gLayers[LayerWindowHighlight].flags, c.style == 1 || c.style == 2 ? 0 : 1);
    const LayerState place = gLayers[LayerQuickSave];
    EXPECT_EQ(place.flags, c.quickSave ? 1 : 0);
    EXPECT_EQ(place.value0, c.quickSave ? 670 : 0);
    EXPECT_EQ(place.value3, c.quickSave ? 270 : 0);
    EXPECT_EQ(place.value4, c.quickSave ? 128 : 0);
    const LayerState chart = gLayers[LayerChartButton];
    EXPECT_EQ(chart.flags, c.chart ? 1 : 0);
    EXPECT_EQ(chart.image, c.chart ? 33 : 0);
    EXPECT_EQ(chart.value0, c.chart ? 416 : 0);
    EXPECT_EQ(chart.value2, c.chart ? 469 : 0);
    EXPECT_EQ(gLayers[LayerWindow].value2, c.chart ? 33 : 0);
    EXPECT_EQ(gLayers[LayerMenuHighlight].value5, 24);
    EXPECT_EQ(gWindowState, 1);
    EXPECT_EQ(gLayers[LayerWindow].alpha, 255);
  }
}

// A fade argument of 2 starts the window at alpha 0 with speed 2800 and holds the script until the
// effect ends.
TEST_F(MessageCommandsTest, SetWindowFadesInOrLeavesAShownWindow) {
  gScriptReady = 1;
  EXPECT_EQ(Run("%SetWindow(2,1,0);"), CommandResultContinue);
  EXPECT_EQ(gWindowState, LayerEffectFadeIn);
  EXPECT_EQ(gLayers[LayerWindow].alpha, 0);
  EXPECT_EQ(gLayers[LayerWindow].speed, 2800);
  EXPECT_EQ(gActiveLayer, LayerWindow);
  EXPECT_EQ(gScriptReady, 0);
  // Shown (or fading): only the colour is painted again.
  gLayers[LayerWindowIcons].image = 1;
  gLayers[LayerBackgroundChange].image = 1;
  int r = 30, g = 20, b = 10, a = 200;
  InitWindowColor(r, g, b, a);
  // Blanks the first three pixels, so that the colour found in the third can only come from the
  // repaint.
  std::fill(gPartsImage.begin(), gPartsImage.begin() + 9, uint8_t(0));
  EXPECT_EQ(Run("%SetWindow(0,2,0);"), CommandResultContinue);
  // Blue comes first in the buffer: red 30, green 20, blue 10 are stored as 10, 20, 30.
  EXPECT_EQ((std::vector<uint8_t>(gPartsImage.begin() + 6, gPartsImage.begin() + 9)),
            (std::vector<uint8_t>{10, 20, 30}));
  // Style 2 would have set image 2; the marker 1 shows that the style was not built again.
  EXPECT_EQ(gLayers[LayerWindowIcons].image, 1);
}

// The frame keeps the plate's geometry on both paths, in the layout record's field order, so that a
// save restores what was drawn.
TEST_F(MessageCommandsTest, CustomWindowKeepsItsGeometryForTheSave) {
  // The process number in the name keeps test processes that run side by side out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pim-window-geometry-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  platform::SetGameFolder(folder);
  for (int speed : {0, 3}) {
    SCOPED_TRACE(speed);
    gWindowFrame = LayerState{};
    // Entry 12 is the one SetWindowEx asks for with its second argument. The script counts source
    // y from 1, so the 6 here arrives as 5.
    ASSERT_TRUE(odnkit::WriteFileBytes(
        folder / "data06.odn", odnkit::CompileScreenScripts("@entry 12\n%SetWindowPos(10,400,780,190,0,6,0,1);\n").value()));
    EXPECT_EQ(Run("%SetWindowEx(1600,12," + std::to_string(speed) + ");"), CommandResultContinue);
    EXPECT_EQ(gWindowFrame.flags, 1);
    EXPECT_EQ(gWindowFrame.image, 12);
    EXPECT_EQ(gWindowFrame.speed, 1600);
    EXPECT_EQ(gLayers[LayerWindowIcons].image, 255);
    EXPECT_EQ(gWindowState, speed ? LayerEffectFadeIn : 1);
    // Wiped, so that the values checked next can come only from gWindowFrame.
    gWindowLayout[0] = {};
    RestoreWindowFrameGeometry();
    EXPECT_EQ(gWindowLayout[0].x, 10);
    EXPECT_EQ(gWindowLayout[0].y, 400);
    EXPECT_EQ(gWindowLayout[0].width, 780);
    EXPECT_EQ(gWindowLayout[0].height, 190);
    EXPECT_EQ(gWindowLayout[0].sourceY, 5);
  }
  // The change goes to the layout record and the frame together, again with source y one less (9
  // becomes 8), while the frame keeps its speed of 1600.
  EXPECT_EQ(Run("%ChangeWindow(0,20,410,760,180,4,9);"), CommandResultYield);
  EXPECT_EQ(gWindowLayout[0].sourceY, 8);
  EXPECT_EQ(gWindowFrame.value2, 760);
  EXPECT_EQ(gWindowFrame.value5, 8);
  EXPECT_EQ(gWindowFrame.speed, 1600);
  // Without a custom window there is nothing to change.
  gWindowFrame.flags = 0;
  EXPECT_EQ(Run("%ChangeWindow(0,1,1,1,1,1,1);"), CommandResultContinue);
  EXPECT_EQ(gWindowLayout[0].x, 20);
  std::filesystem::remove_all(folder);
}

// The last argument is the object number. The table has entries 0 to 47, so 48 is the first number
// past the end; such a call must change nothing.
TEST_F(MessageCommandsTest, SetWindowPartsIgnoresObjectsOutsideTheTable) {
  for (int n : {-1, 48, 1000}) {
    Run("%SetWindowParts(" + Args({1, 2, 3, 4, 5, 6, n}) + ");");
  }
  for (const ScreenObject& o : gScreenObjects) EXPECT_EQ(o.state, 0);
  Run("%SetWindowParts(1,2,3,4,5,6,47);");
  EXPECT_EQ(gScreenObjects[47].x, 1);
  // Unlike the window's source y, this one is stored as given.
  EXPECT_EQ(gScreenObjects[47].sourceY, 6);
  EXPECT_EQ(gScreenObjects[47].state, 1);
}

struct EraseCase {
  const char* name;
  std::string statement;
  // Runs after the common state is set, so it can hide the window or switch effects off for its
  // case.
  std::function<void()> setup;
  int result;
  int windowState;
  // The layer whose effect holds the script; 0 when the window goes at once or nothing happens.
  int activeLayer;
};

// The two commands fade on different layers: EraseMessageWindow on the background with its speed
// in gAuxLayers[1], EraseWindow on the window itself. Skip mode and the effects-off option turn
// the timed EraseMessageWindow into one at once.
TEST_F(MessageCommandsTest, EraseMessageWindowAndEraseWindow) {
  const auto none = [] {};
  const EraseCase kCases[] = {
      {"hidden window: nothing", "%EraseMessageWindow(2);", [] { gWindowState = 0; }, 1, 0, 0},
      {"timed", "%EraseMessageWindow(2);", none, 0, LayerEffectFadeOut, LayerBackground},
      {"at once", "%EraseMessageWindow(0);", none, 1, 0, 0},
      {"skipping: at once", "%EraseMessageWindow(2);", [] { gSkipMode = 1; }, 1, 0, 0},
      {"effects off: at once", "%EraseMessageWindow(2);", [] { gOptEffectsOff = 1; }, 1, 0, 0},
      {"EraseWindow at once", "%EraseWindow(0);", none, 1, 0, 0},
      {"EraseWindow timed", "%EraseWindow(1);", none, 0, LayerEffectFadeOut, LayerWindow},
      {"EraseWindow of a hidden window", "%EraseWindow(1);", [] { gWindowState = 0; }, 1, 0, 0},
  };
  for (const EraseCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gLayers.fill(LayerState{});
    gAuxLayers.fill(LayerState{});
    gSkipMode = 0;
    gOptEffectsOff = 0;
    gActiveLayer = 0;
    gScriptReady = 1;
    gWindowState = 1;
    gLayers[LayerWindow].alpha = 255;
    // Everything that belongs to the window is switched on first, so that the checks see it being
    // taken away.
    for (int id : {LayerWindowIcons, LayerQuickSave, LayerQuickSaveNotice, LayerChartButton, LayerNamePlate, LayerText})
      gLayers[size_t(id)].flags = 1;
    gWindowFrame.flags = 1;
    gWindowFrame.image = 3;
    c.setup();
    // Read after the setup, since that is what hides the window in two of the cases.
    const bool wasShown = gWindowState != 0;
    EXPECT_EQ(Run(c.statement), c.result);
    EXPECT_EQ(gWindowState, c.windowState);
    EXPECT_EQ(gActiveLayer, c.activeLayer);
    EXPECT_EQ(gScriptReady, c.activeLayer ? 0 : 1);
    // For a hidden window the commands stop early, so the icons and the frame set above are not
    // cleared.
    if (!wasShown) continue;
    EXPECT_EQ(gLayers[LayerWindowIcons].flags, 0);
    EXPECT_EQ(gLayers[LayerQuickSave].flags, 0);
    EXPECT_EQ(gWindowFrame.image, 0);
    if (c.activeLayer == LayerBackground) {
      EXPECT_EQ(gAuxLayers[1].speed, 2800);
    }
    if (c.activeLayer == LayerWindow) {
      EXPECT_EQ(gLayers[LayerWindow].speed, 1593);
    }
    if (c.activeLayer == 0) {
      EXPECT_EQ(gLayers[LayerWindow].alpha, 0);
      // Erased at once, the custom frame is switched off as well as losing its image.
      EXPECT_EQ(gWindowFrame.flags, 0);
    }
  }
}

// A nonzero argument fades and yields; 0 hides the text at once and goes on.
TEST_F(MessageCommandsTest, EraseMessageFadesTheText) {
  Text().flags = 1;
  Text().alpha = 255;
  EXPECT_EQ(Run("%EraseMessage(3);"), CommandResultYield);
  EXPECT_EQ(Text().flags, LayerEffectTextFadeOut);
  // During the fade the text layer's image field holds the fade's rate, 4500 for an argument of 3.
  EXPECT_EQ(Text().image, 4500);
  EXPECT_EQ(gActiveLayer, LayerText);
  EXPECT_EQ(Run("%EraseMessage(0);"), CommandResultContinue);
  EXPECT_EQ(Text().flags, 0);
  EXPECT_EQ(Text().alpha, 0);
}

TEST_F(MessageCommandsTest, WindowOptionColourAndLogCommands) {
  // The window option replaces the menu with its entry of data06.odn.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pim-window-option-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  platform::SetGameFolder(folder);
  // The entry number must match the argument of SetWindowOption. In SetMenu the last number picks
  // the button, 3, and the 9 before it becomes that button's target.
  ASSERT_TRUE(odnkit::WriteFileBytes(folder / "data06.odn",
                                     odnkit::CompileScreenScripts("@entry 14\n%SetMenu(1,2,3,4,0,0,9,3);\n").value()));
  // A button of the old menu; it must be off afterwards, because the option replaces the menu and
  // does not add to it.
  gMenuButtons[5].flags = 1;
  EXPECT_EQ(Run("%SetWindowOption(14);"), CommandResultContinue);
  EXPECT_EQ(gMenuButtons[5].flags, 0);
  EXPECT_EQ(gMenuButtons[3].flags, 1);
  EXPECT_EQ(gMenuButtons[3].target, 9);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(gLayers[LayerWindowOption].flags, 1);
  EXPECT_EQ(gLayers[LayerWindow].image, 14);
  EXPECT_EQ(Run("%EraseWindowOption();"), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerWindowOption].flags, 0);
  EXPECT_EQ(Run("%SetWindowColor(1,2,3,4);"), CommandResultContinue);
  EXPECT_EQ(Run("%SetFullLogMode(1700);"), CommandResultYield);
  EXPECT_TRUE(HasBacklogScreen());
  // The log screen is held globally, so it is freed here and does not reach later tests.
  FreeBacklogScreen();
  // Checks the fourth argument of the earlier SetWindowColor; opening the log screen in between
  // must not disturb it.
  EXPECT_EQ(GetWindowAlpha(), 4);
  SetRecordText(gBacklog[5], "page");
  // The two arguments become the voice and the sound effect of record 0.
  EXPECT_EQ(Run("%WriteLogFile(31,6);"), CommandResultYield);
  EXPECT_EQ(gBacklog[0].voice, 31);
  EXPECT_EQ(gBacklog[0].se, 6);
  // The reset has to reach old records as well as the current one, so both record 5 and the voice
  // just written are checked.
  EXPECT_EQ(Run("%LogReset();"), CommandResultYield);
  EXPECT_EQ(RecordText(gBacklog[5]), "");
  EXPECT_EQ(gBacklog[0].voice, 0);
}

}  // namespace
