// The system commands that reach the save files, the confirm box and the timed wait, against a
// headless machine with a game folder.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/shell.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/screens/confirm_box.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/skip_interpreter.h"
#include "engine/script/system_commands.h"
#include "platform/input.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/save_dump.h"

namespace {

using frame_fixture::FrameTest;

// Each test runs one script statement at a time through the interpreter, or a small bank through
// the skip loop, then reads the engine's globals and the headless machine's records.
class SystemCommandsPlayTest : public FrameTest {
 public:
  // The base SetUp has to be called by hand, since this override replaces it, and it comes first
  // because the lines below build on the fixture's folder.
  void SetUp() override {
    FrameTest::SetUp();
    // The auto save writes into this subfolder, so it has to exist before a test runs the command.
    std::filesystem::create_directories(folder_ / "data");
    gDibBits.assign(ScreenImageBytes(800, 600), 0);
    WriteScreenPictures(30);  // the confirm box's picture is 29
    OpenSound();  // the box plays its sound
    InstallBankSource(ScriptBankScenario, "@script 0\n%A();\n");
  }
};

// The command returns the same result in all three rows, so the mode afterwards is what tells a
// started wait from a skipped one.
TEST_F(SystemCommandsPlayTest, SetWaitWaitsItsTimeUnlessSkippingOrCtrl) {
  struct Case {
    const char* name;
    bool ctrl, skip;
    int32_t mode;  // after the command
  };
  const Case kCases[] = {{"plain", false, false, GameModeWait},
                         {"Ctrl held", true, false, GameModeText},
                         {"skipping", false, true, GameModeText}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gGameMode = GameModeText;
    gSkipMode = c.skip;
    // Set to 1 beforehand so that the 0 expected below can only come from the command.
    gScriptReady = 1;
    h_->SetKey(platform::kVkControl, c.ctrl);
    EXPECT_EQ(RunStatementText("%SetWait(1500,0);"), CommandResultContinue);
    EXPECT_EQ(gGameMode, c.mode);
    // Released before the early continue, or the key would still be down in the skipping row and
    // that row would pass without testing gSkipMode.
    h_->SetKey(platform::kVkControl, false);
    if (c.mode != GameModeWait) continue;
    // An exact match works because the test clock stands still between the command and this line.
    // The end time is kept as a signed 32-bit value, hence the cast.
    EXPECT_EQ(gLayers[LayerScreenEffect].alpha, int32_t(platform::TimeMs() + 1500));
    EXPECT_EQ(gReturnMode, GameModeText);
    EXPECT_EQ(gScriptReady, 0);
    // At 1400 ms the wait of 1500 has 100 ms left and must hold. The next step makes it 1600 ms,
    // 100 past the end, and the update goes back to the mode kept in gReturnMode.
    h_->Advance(1400);
    UpdateLayerEffect();
    EXPECT_EQ(gGameMode, GameModeWait);
    h_->Advance(200);
    UpdateLayerEffect();
    EXPECT_EQ(gGameMode, GameModeText);
  }
}

// The auto save stores the position of its own statement and leaves the count as it was.
TEST_F(SystemCommandsPlayTest, AutoSaveWritesTheCountOfItsStatement) {
  // CmdAutoSave lowers the count to 8 while the file is written and then puts 9 back, so the file
  // and the global must differ by one.
  gStatementCount = 9;
  EXPECT_EQ(RunStatementText("%AutoSave();"), CommandResultYield);
  EXPECT_EQ(gStatementCount, 9);
  const auto file = odnkit::ReadFileBytes(folder_ / "data" / "Auto.odn");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), 11968u);
  const auto fields = odnkit::ReadSaveFields(*file);
  ASSERT_TRUE(fields);
  for (const odnkit::SaveField& f : *fields) {
    if (f.name == "statements") {
      EXPECT_EQ(f.value, 8);
    }
  }
}

// The auto save, from the script and from the Ctrl skip alike: written, it takes the settings and the
// read marks with it; failed, it is said in a box as a failed slot save is, with the reason.
TEST_F(SystemCommandsPlayTest, TheAutoSaveKeepsTheMarksOrSaysWhyNot) {
  struct Case {
    const char* name;
    bool skip, blocked;
  };
  // Two routes to the save, script and skip, are crossed with two outcomes, so both routes must
  // report and store alike.
  const Case kCases[] = {{"script, written", false, false},
                         {"script, a folder in the way", false, true},
                         {"skip, written", true, false},
                         {"skip, a folder in the way", true, true}};
  const std::filesystem::path data = folder_ / "data";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Emptied for each row, so that files left by an earlier successful save cannot satisfy the
    // checks below.
    std::filesystem::remove_all(data);
    // A directory that bears the save file's name makes writing the file fail. Creating it also
    // creates the data folder above it.
    std::filesystem::create_directories(c.blocked ? data / "Auto.odn" : data);
    gReadMarks[7] = 1;
    // Recorded boxes pile up over the rows, so the check is on the growth and not on the total.
    const size_t boxes = h_->dialogs().size();
    gGameMode = GameModeText;
    if (c.skip) {
      // The skip loop reads statements from the selected bank, so the command is placed in one and
      // the position set to script 0 before the loop starts.
      InstallBankSource(ScriptBankScenario, "@script 0\n%AutoSave();\n%MoveAll(1);\n");
      SelectScriptBank(ScriptBankScenario);
      JumpToScript(0);
      RunSkipLoop();
    } else {
      EXPECT_EQ(RunStatementText("%AutoSave();"), CommandResultYield);
    }
    const std::vector<platform::RecordedDialog> dialogs = h_->dialogs();
    EXPECT_EQ(dialogs.size(), boxes + (c.blocked ? 1 : 0));
    // A failed EXPECT_EQ does not end the test, so the size is checked again before back() is
    // used. Otherwise it could read an earlier row's box or an empty list.
    if (c.blocked && dialogs.size() > boxes) {
      EXPECT_NE(dialogs.back().text.find("ゲームをセーブできませんでした。"), std::string::npos) << dialogs.back().text;
      EXPECT_NE(dialogs.back().text.find("data\\Auto.odn"), std::string::npos) << dialogs.back().text;
    }
    if (c.blocked) continue;
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "Auto.odn"));
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "System.odn"));
    const auto flags = odnkit::ReadFileBytes(data / "Flag.odn");
    // The first byte is stored XORed with the title's first byte. Undoing that leaves 0x80, the
    // bit for mark 7, with marks 0 to 6 clear.
    EXPECT_TRUE(flags && flags->size() == 65'920u && ((*flags)[0] ^ uint8_t(GetTitleByte(0))) == 0x80)
        << "no flag file with the read mark of page 7";
  }
}

TEST_F(SystemCommandsPlayTest, GameEndAndTheQuickLoadQuestion) {
  struct Case {
    const char* name;
    const char* statement;
    int32_t mode;
    bool quickSave, minimised, quitting;
    int32_t modeAfter, action;
    bool quit;
  };
  // The expected action is 2 for ConfirmAction::Quit and 24 for ConfirmAction::QuickLoad, while 0
  // means that no box was opened.
  const Case kCases[] = {
      {"end now", "%Game_END(1);", GameModeText, false, false, false, GameModeText, 0, true},
      {"ask first", "%Game_END(0);", GameModeText, false, false, false, GameModeConfirm, 2, false},
      {"no box over a box", "%Game_END(0);", GameModeConfirm, false, false, false, GameModeConfirm, 0, false},
      {"no box while minimised", "%Game_END(0);", GameModeText, false, true, false, GameModeText, 0, false},
      {"already quitting", "%Game_END(0);", GameModeText, false, false, true, GameModeText, 0, true},
      {"quick load asks", "%SetQldDialog();", GameModeText, true, false, false, GameModeConfirm, 24, false},
      {"no quick save, no question", "%SetQldDialog();", GameModeText, false, false, false, GameModeText, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gGameMode = c.mode;
    // Cleared in each row because the mode alone is not enough: in the row that starts in
    // GameModeConfirm the mode stays the same either way, and an action still at 0 shows that no
    // second box was opened.
    gConfirmAction = 0;
    gQuitRequested = c.quitting;
    gLayers[LayerQuickSave].image = c.quickSave;
    if (c.minimised) platform::ShowWindow(gMainWindow, platform::ShowCommand::Minimize);
    RunStatementText(c.statement);
    EXPECT_EQ(gGameMode, c.modeAfter);
    EXPECT_EQ(gConfirmAction, c.action);
    EXPECT_EQ(gQuitRequested != 0, c.quit);
    // Restored so that the rows after the minimised one start with a normal window.
    if (c.minimised) platform::ShowWindow(gMainWindow, platform::ShowCommand::Restore);
  }
}

// Only existing files of the game folder reach the desktop.
TEST_F(SystemCommandsPlayTest, OpenFilePassesOnlyFilesOfTheGameFolder) {
  std::filesystem::create_directories(folder_ / "doc");
  // An empty file is enough, since the test looks at whether the request is passed on and not at
  // the contents.
  std::FILE* f = std::fopen((folder_ / "doc" / "readme.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct Case {
    const char* path;
    bool opened;
  };
  // Paths with a colon are stopped by the command itself, even file:doc\readme.txt, whose
  // remainder names a real file. The other refused paths get as far as platform::ShellOpen, which
  // turns them down. The upper-case row shows that letter case does not matter.
  const Case kCases[] = {{"doc\\readme.txt", true},     {"DOC\\README.TXT", true},       {"..\\x.txt", false},
                         {"doc\\..\\..\\x.txt", false}, {"C:\\x.txt", false},            {"/etc/passwd", false},
                         {"cmd.exe", false},             {"http://example.com/", false}, {"file:doc\\readme.txt", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const size_t before = h_->shellRequests().size();
    // Cleared first, because the script must be made ready again after a refused path as well as
    // after an opened one.
    gScriptReady = 0;
    EXPECT_EQ(RunStatementText(std::string("%OpenFile(\"") + c.path + "\");"), CommandResultContinue);
    EXPECT_EQ(h_->shellRequests().size(), before + (c.opened ? 1 : 0));
    EXPECT_EQ(gScriptReady, 1);
  }
}

// Web addresses only; in full screen the window comes back and is minimised before the browser opens.
TEST_F(SystemCommandsPlayTest, SetURLOpensOnlyWebAddresses) {
  struct Case {
    const char* address;
    bool fullScreen;
    bool opened;
  };
  // The upper-case scheme passes because the prefix is compared in lower case. The address with a
  // space also passes that test, and it is platform::ShellOpen that refuses it.
  const Case kCases[] = {{"https://example.com/a", false, true},  {"HTTP://example.com/", false, true},
                         {"https://example.com/", true, true},    {"file:///etc/passwd", false, false},
                         {"javascript:alert(1)", false, false},   {"doc\\readme.txt", false, false},
                         {"http://exa mple.com/", false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.address);
    gFullScreen = c.fullScreen;
    const size_t before = h_->shellRequests().size();
    gScriptReady = 0;
    EXPECT_EQ(RunStatementText(std::string("%SetURL(\"") + c.address + "\");"), CommandResultContinue);
    EXPECT_EQ(h_->shellRequests().size(), before + (c.opened ? 1 : 0));
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gFullScreen, 0);
    if (c.fullScreen) {
      EXPECT_TRUE(h_->windowMinimized());
    }
    // Undoes the minimising of the full-screen row before the next address is tried.
    platform::ShowWindow(gMainWindow, platform::ShowCommand::Restore);
  }
}

// The title keeps 99 bytes and each name 47, cut between characters.
TEST_F(SystemCommandsPlayTest, SetInitializeBoundsItsTexts) {
  std::string longName(46, 'a');
  // With 46 letters before it, the character would take bytes 47 and 48. It is dropped whole,
  // which leaves 46 bytes and not a 47th holding half a character.
  longName += "\x82\xA0\x82\xA0";  // the first two-byte character would end past byte 47
  const std::string title(150, 't');
  RunStatementText("%SetInitialize(\"" + title + "\",\"" + longName + "\",\"Sora\",\"\");");
  // Reading the field as a C string relies on CopyCut, which zeroes the whole field before copying
  // and so ends even a full 99-byte title.
  EXPECT_EQ(std::string(gWindowTitle.data()), std::string(99, 't'));
  EXPECT_EQ(std::string(gCharacterNames[0].data()), std::string(46, 'a'));
  EXPECT_EQ(std::string(gCharacterNames[1].data()), "Sora");
  EXPECT_EQ(gCharacterNames[2][0], 0);
}

}  // namespace
