// The extra-menu screens and the custom choice screen: their entries of data06.odn read into bounded
// tables, hover and clicks on the shared hit test, and the compositors' clipped drawing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/media/audio.h"
#include "engine/screens/custom_choice.h"
#include "engine/screens/process_screens.h"
#include "engine/screens/screen_table.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "engine/state/extra_screens.h"
#include "engine/state/object_parts.h"
#include "engine/state/window_layout.h"
#include "platform/headless.h"
#include "platform/files.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/screen_script_writer.h"
#include "tools/odnkit/script_bank_writer.h"

namespace fs = std::filesystem;

namespace {

class ExtraScreensTest : public engine_fixture::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) return;
    gCpuFeatures = 1u << 23;
  }
  // Entry 0 of data06.odn.
  void WriteEntry(const std::string& text) {
    const std::optional<std::vector<uint8_t>> file = odnkit::BuildScreenScripts(std::vector<std::string>{text});
    ASSERT_TRUE(file);
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", *file));
  }
  static std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }
  // The frame's pixel (blue, green, red) at a screen point.
  static const uint8_t* Pixel(int x, int y) { return &gFrameBuffer[(size_t(599 - y) * 800 + size_t(x)) * 3]; }

};

// ---- extra-menu screens ------------------------------------------------------------------------------

TEST_F(ExtraScreensTest, ExtraMenuEntryStaysInsideItsTables) {
  gOmakeFlags[1][3] = 1;
  WriteEntry("%CreateProcess(0,7,10,20,80,30,100,200);" + Repeat("%SetMouseArea(0,0,10,10,0);", 16) +
             "%SetMouseArea(50,50,10,10,0);"  // a seventeenth area
             "%SetMouseArea(0,0,10,10,99);%CreateProcess(40,1,0,0,8,8,0,0);%SetSoundMode(-1,3);"
             "%CreateProcess(1,0,0,0,8,8,0,0);%SetFlagMode(1,1,3);"   // page 1, byte 3: clear
             "%CreateProcess(2,0,0,0,8,8,0,0);%SetFlagMode(2,2,3);"   // page 2, byte 3: set
             "%CreateProcess(3,0,0,0,8,8,0,0);%SetFlagMode(3,7,3);"   // no such kind
             "%CreateProcess(4,0,0,0,8,8,0,0);%SetFlagMode(4,0,5000);"  // a flag past the table
             "%CreateProcess(5,9,0,0,8,8,0,0);%SetSoundMode(5,4);%SetSelectAct(1,2,3,4,5,6,5);"
             "%CreateProcess(30,1,200,200,8,8,0,0);%SetMouseArea(200,200,10,10,30);" +
             Repeat("%SetSpriteParts(1,1,8,8,0,0);", 16) + "%SetSpriteParts(9,9,8,8,0,0);");
  ASSERT_TRUE(LoadProcessScreen(0));
  const ScreenProcess& first = gScreenProcesses[0];
  EXPECT_EQ(first.kind, ProcessKindJump);
  EXPECT_EQ(first.target, 7);
  EXPECT_EQ(first.sourceY, 200);
  EXPECT_EQ(first.areas[15].width, 10) << "the sixteenth area";
  EXPECT_TRUE(std::none_of(first.areas.begin(), first.areas.end(), [](const MouseArea& a) { return a.x == 50; }));
  EXPECT_EQ(gScreenProcesses[1].kind, ProcessKindNone);
  EXPECT_EQ(gScreenProcesses[2].kind, ProcessKindReplay);
  EXPECT_EQ(gScreenProcesses[3].kind, ProcessKindNone);
  EXPECT_EQ(gScreenProcesses[4].kind, ProcessKindNone);
  EXPECT_EQ(gScreenProcesses[5].kind, ProcessKindSound);
  EXPECT_EQ(gScreenProcesses[5].target, 4);
  EXPECT_EQ(gScreenProcesses[5].select.height, 4);
  EXPECT_EQ(gSpriteParts[15].x, 1);
  EXPECT_TRUE(std::none_of(gSpriteParts.begin(), gSpriteParts.end(), [](const PictureRect& p) { return p.x == 9; }));
  EXPECT_EQ(gProcessHoverIndex, -1);
  EXPECT_EQ(gSoundModeTrack, -1);

  // Items 30 and 31 neither light up nor react; neither does an item whose flag is clear.
  EXPECT_FALSE(ProcessScreenMouseMove(205, 205));
  EXPECT_FALSE(gProcessHover.set);
  gGameMode = GameModeProcessMenu;
  EXPECT_FALSE(ProcessScreenClick(205, 205));
  EXPECT_EQ(gGameMode, GameModeProcessMenu);
  EXPECT_TRUE(ProcessScreenMouseMove(5, 5));
  EXPECT_TRUE(gProcessHover.set);
  EXPECT_EQ(gProcessHover.x, 10);
  EXPECT_EQ(gProcessHoverIndex, 0);
  // Off every item: the highlight goes, the item is remembered.
  EXPECT_FALSE(ProcessScreenMouseMove(700, 500));
  EXPECT_FALSE(gProcessHover.set);
  EXPECT_EQ(gProcessHoverIndex, 0);

  // Mode 62 is drawn the same and takes no input.
  const ScreenHandlers* alt = ScreenForMode(GameModeProcessMenuAlt);
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(alt->compose, ScreenForMode(GameModeProcessMenu)->compose);
  EXPECT_EQ(alt->leftClick, nullptr);
  EXPECT_EQ(alt->hover, nullptr);
}

TEST_F(ExtraScreensTest, ExtraMenuClicksActByKind) {
  InstallScriptBank(ScriptBankSystem, *odnkit::CompileScriptBank("@script 0\n%SetTitle(\"a\");\n@script 3\n%SetTitle(\"b\");\n"));
  SelectScriptBank(ScriptBankSystem);
  struct Case {
    const char* name;
    int32_t kind;
    bool snapshot;
    int32_t modeAfter;
  };
  const Case kCases[] = {
      {"jump", ProcessKindJump, true, GameModeProcessMenu},
      {"page", ProcessKindPage, false, GameModeProcessMenu},
      {"replay", ProcessKindReplay, true, GameModeSceneChange},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetProcessScreenState();
    ScreenProcess& item = gScreenProcesses[0];
    item = ScreenProcess{};
    item.kind = c.kind;
    item.target = 3;
    item.areas[0] = MouseArea{1, 0, 0, 100, 100};
    gGameMode = GameModeProcessMenu;
    gScriptIndex = 0;
    gStatementCount = 7;
    gScriptReady = 0;
    gLayers[LayerCharEx1] = LayerState{.alpha = 255, .image = 4, .flags = 1};
    std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0));
    std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), uint8_t(90));
    gLayers[LayerBackground].alpha = 255;
    ASSERT_TRUE(ProcessScreenClick(100, 100)) << "the edges belong to the area";
    EXPECT_EQ(gScriptIndex, 3);
    EXPECT_EQ(gStatementCount, 0);
    EXPECT_EQ(gGameMode, c.modeAfter);
    // The snapshot is the screen composed over the background, which the blend leaves one step short.
    EXPECT_EQ(gBackgroundImage[0], c.snapshot ? 89 : 90);
    if (c.kind == ProcessKindReplay) {
      EXPECT_EQ(gFadeKind, LayerEffectFadeIn);
      EXPECT_EQ(gActiveLayer, LayerFade);
      EXPECT_EQ(gLayers[LayerCharEx1].flags, 0);
      EXPECT_EQ(gLayers[LayerCharEx1].image, 0);
      EXPECT_EQ(gTransitionImage[0], 0);
    } else {
      EXPECT_EQ(gScriptReady, 1);
    }
  }
  // The music room: the playing track clicked again does nothing.
  ResetProcessScreenState();
  ScreenProcess& sound = gScreenProcesses[1];
  sound.kind = ProcessKindSound;
  sound.target = 2;
  sound.select = PictureRect{1, 40, 50, 16, 16, 0, 0};
  sound.areas[0] = MouseArea{1, 0, 0, 10, 10};
  gGameMode = GameModeProcessMenu;
  ASSERT_TRUE(ProcessScreenClick(5, 5));
  EXPECT_EQ(gSoundModeTrack, 2);
  EXPECT_TRUE(gSoundModeDisplay.set);
  EXPECT_EQ(gSoundModeDisplay.x, 40);
  gSoundModeDisplay.x = 41;
  gBgmFadeState = 1;
  ASSERT_TRUE(ProcessScreenClick(5, 5));
  EXPECT_EQ(gSoundModeDisplay.x, 41) << "nothing is done again";
  EXPECT_EQ(gBgmFadeState, 1);
}

// The preview needs the free-parts area that CreateFreeSpace makes: without it the hover loads and
// draws nothing, and a roll rectangle larger than the area is drawn only where it lies inside it.
TEST_F(ExtraScreensTest, PreviewsNeedTheFreePartsAreaAndStayInsideIt) {
  ScreenProcess& item = gScreenProcesses[0];
  item.kind = ProcessKindJump;
  item.areas[0] = MouseArea{1, 0, 0, 50, 50};
  item.rollKind = kRollFile;
  item.roll = PictureRect{1, 100, 100, 400, 400, 0, 0};
  item.rollPicture = 3;
  EXPECT_TRUE(ProcessScreenMouseMove(10, 10));
  EXPECT_EQ(gProcessHoverIndex, 0);
  EXPECT_TRUE(gFreePartsImage.empty());
  std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0));
  ComposeProcessScreen();
  EXPECT_EQ(Pixel(150, 150)[0], 0) << "no preview without its area";

  // A 16 x 8 preview, white and opaque.
  gFreeParts.value4 = 16;
  gFreeParts.value5 = 8;
  gFreePartsImage.assign(16 * 8 * 3, 255);
  gFreePartsMask.assign(16 * 8 * 3, 255);
  ComposeProcessScreen();
  EXPECT_GT(Pixel(100, 100)[0], 200);
  EXPECT_GT(Pixel(115, 107)[0], 200);
  EXPECT_EQ(Pixel(116, 100)[0], 0);
  EXPECT_EQ(Pixel(100, 108)[0], 0);
  // A buffer roll has nothing to show.
  item.rollKind = kRollBuffer;
  std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0));
  ComposeProcessScreen();
  EXPECT_EQ(Pixel(100, 100)[0], 0);
}

// ---- custom choice -------------------------------------------------------------------------------------

TEST_F(ExtraScreensTest, ChoiceEntryStaysInsideChoicesOneToFour) {
  WriteEntry("%SetSelectWindow(0,1,1,8,8,0,0);%SetSelectWindow(5,1,1,8,8,0,0);%SetRollWindow(7,1,1,8,8,0,0);"
             "%SetSelectWindow(1,10,20,32,40,5,6);%SetRollWindow(1,10,20,32,40,5,60);"
             "%SetReadedWindow(4,11,21,32,40,5,120);%SetSelectFont(2,30,40);%SetSelectFont(9,1,1);" +
             Repeat("%SetMouseArea(0,0,10,10,3);", 16) +
             "%SetMouseArea(60,60,10,10,3);%SetMouseArea(0,0,10,10,0);%SetMouseArea(0,0,10,10,5);");
  ASSERT_TRUE(LoadCustomChoiceScreen(0, 0));
  EXPECT_FALSE(gChoiceWindows[0].defined);
  EXPECT_EQ((std::vector<int32_t>{gChoiceWindows[1].x, gChoiceWindows[1].height, gChoiceWindows[1].sourceY,
                                  gChoiceWindows[1].defined, gChoiceWindows[1].roll}),
            (std::vector<int32_t>{10, 40, 6, 1, 0}));
  EXPECT_EQ(gChoiceRollWindows[1].roll, 1);
  EXPECT_EQ(gChoiceReadWindows[4].sourceY, 120);
  EXPECT_EQ(gChoiceTextOrigins[2][1], 40);
  EXPECT_EQ(gChoiceAreas[3][15].used, 1);
  EXPECT_TRUE(std::none_of(gChoiceAreas[3].begin(), gChoiceAreas[3].end(), [](const MouseArea& a) { return a.x == 60; }));
  EXPECT_FALSE(gChoiceAreas[0][0].used);

  // The read look: a set flag with a read window takes it; without one the window has no size.
  gFlags[4] = 1;
  gOmakeFlags[2][9] = 1;
  gChoiceWindows[4] = ChoiceWindow{1, 2, 3, 4, 5, 6, 1, 0};
  gChoiceWindows[2] = ChoiceWindow{1, 2, 3, 4, 5, 6, 1, 0};
  ApplyReadChoiceWindow(0, 4, 4);
  EXPECT_EQ(gChoiceWindows[4].sourceY, 120);
  ApplyReadChoiceWindow(3, 9, 2);
  EXPECT_EQ(gChoiceWindows[2].width, 0);
  EXPECT_EQ(gChoiceWindows[2].defined, 1);
  gChoiceWindows[1].sourceY = 6;
  ApplyReadChoiceWindow(0, 5, 1);   // a clear flag
  ApplyReadChoiceWindow(0, 500, 1);  // a flag past the table
  ApplyReadChoiceWindow(0, 4, 9);    // no such choice
  EXPECT_EQ(gChoiceWindows[1].sourceY, 6);

  // Texts: 99 bytes at most, never half a character.
  const struct {
    std::string text;
    size_t kept;
  } kTexts[] = {{std::string(98, 'a') + "\x82\xA0", 98}, {std::string(97, 'a') + "\x82\xA0", 99},
                {std::string(150, 'b'), 99}, {"\x82", 0}, {"ab", 2}};
  for (const auto& t : kTexts) {
    EXPECT_TRUE(SetCustomChoiceText(t.text, 2));
    EXPECT_EQ(std::string(gChoiceTexts[2].data()).size(), t.kept) << t.text.size();
    EXPECT_EQ(gChoiceTexts[2].back(), 0);
  }
  EXPECT_TRUE(SetCustomChoiceText("x", 0));
  EXPECT_TRUE(SetCustomChoiceText("x", 5));
  EXPECT_EQ(gChoiceTexts[0][0], 0);
}

TEST_F(ExtraScreensTest, ChoiceHoverAndClickTakeTheAreasAfterTheButtons) {
  InstallScriptBank(ScriptBankSystem, *odnkit::CompileScriptBank("@script 0\n%SetTitle(\"a\");\n#%SetTitle(\"b\");\n#%SetTitle(\"c\");\n"));
  SelectScriptBank(ScriptBankSystem);
  // Choice 2's area lies over choice 3's window.
  gChoiceWindows[3] = ChoiceWindow{0, 0, 200, 200, 0, 0, 1, 0};
  gChoiceAreas[3][0] = MouseArea{1, 0, 0, 200, 200};
  gChoiceAreas[2][0] = MouseArea{1, 50, 50, 20, 20};
  gChoiceRollWindows[2] = ChoiceWindow{50, 50, 64, 20, 0, 60, 1, 1};
  EXPECT_TRUE(CustomChoiceMouseMove(55, 55));
  EXPECT_TRUE(gChoiceHover.shown);
  EXPECT_EQ(gChoiceHover.choice, 2);
  EXPECT_EQ(gChoiceHover.sourceY, 60);
  EXPECT_TRUE(CustomChoiceMouseMove(500, 500));
  EXPECT_FALSE(gChoiceHover.shown);

  struct Case {
    const char* name;
    void (*setup)();
    int32_t modeAfter;
    bool chosen;
  };
  const Case kCases[] = {
      {"the area of choice 2", [] {}, GameModeText, true},
      {"QLOAD without a quick save goes on to the areas",
       [] {
         gLayers[LayerQuickSave].flags = 1;
         gWindowLayout[5] = WindowLayoutItem{.x = 50, .y = 50, .width = 10, .height = 10, .shown = 1};
       },
       GameModeText, true},
      {"QSAVE saves, then the areas still choose",
       [] {
         gLayers[LayerQuickSave].flags = 1;
         gWindowLayout[4] = WindowLayoutItem{.x = 50, .y = 50, .width = 10, .height = 10, .shown = 1};
       },
       GameModeText, true},
      {"QSAVE that cannot write claims no quick save",
       [] {
         gLayers[LayerQuickSave].flags = 1;
         gWindowLayout[4] = WindowLayoutItem{.x = 50, .y = 50, .width = 10, .height = 10, .shown = 1};
         // The data folder is a file: nothing can be written there.
         const fs::path data = platform::GameFolder() / "data";
         fs::remove_all(data);
         odnkit::WriteFileBytes(data, std::vector<uint8_t>{1});
       },
       GameModeText, true},
      {"ERASE hides the window and ends the click",
       [] {
         gLayers[LayerWindowIcons].flags = LayerEffectShown;
         gWindowLayout[7] = WindowLayoutItem{.x = 50, .y = 50, .width = 10, .height = 10, .shown = 1};
       },
       GameModeWindowHidden, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gWindowLayout.fill(WindowLayoutItem{});
    gLayers[LayerQuickSave] = LayerState{};
    gLayers[LayerQuickSaveNotice] = LayerState{};
    gLayers[LayerWindowIcons] = LayerState{};
    ASSERT_TRUE(JumpToScript(0));
    const uint8_t* start = gScriptCursor;
    gGameMode = GameModeCustomChoice;
    gScriptReady = 0;
    c.setup();
    EXPECT_TRUE(CustomChoiceClick(55, 55));
    EXPECT_EQ(gGameMode, c.modeAfter);
    EXPECT_EQ(gScriptReady, c.chosen ? 1 : 0);
    const std::string rest(reinterpret_cast<const char*>(gScriptCursor), size_t(gScriptBankEnd - gScriptCursor));
    if (std::string(c.name) == "QSAVE that cannot write claims no quick save") {
      EXPECT_EQ(gLayers[LayerQuickSave].image, 0);
      EXPECT_EQ(gLayers[LayerQuickSaveNotice].flags, 0);
    } else if (std::string(c.name).rfind("QSAVE", 0) == 0) {
      EXPECT_TRUE(fs::exists(folder_ / "data" / "save99.odn"));
      EXPECT_EQ(gLayers[LayerQuickSave].image, 1) << "the quick save exists";
      EXPECT_EQ(gLayers[LayerQuickSaveNotice].flags, 1);
    }
    if (c.chosen)
      EXPECT_EQ(rest.substr(0, 14), "%SetTitle(\"c\")");
    else
      EXPECT_EQ(gScriptCursor, start);
  }
}

// The texts are drawn a cell per character from the glyph area: "/n" starts the next line with its
// own cell, and no cell past the 27th of the area's row is drawn.
TEST_F(ExtraScreensTest, ChoiceTextsFollowTheirLinesAndStayInTheGlyphRow) {
  std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), uint8_t(255));
  gBackgroundMode = LayerEffectShown;
  gLayers[LayerBackground].alpha = 255;
  // Choice 1's glyph area: the whole row covered.
  std::fill_n(gTransitionMask.begin(), size_t(kTextImageWidth) * 32 * 3, uint8_t(255));
  gChoiceTextOrigins[1] = {100, 100};
  SetCustomChoiceText("aabb/ncc", 1);
  ComposeCustomChoiceScreen();
  EXPECT_LT(Pixel(105, 105)[0], 20) << "first cell";
  EXPECT_LT(Pixel(105, 137)[0], 20) << "the /n cell at the start of the second line";
  EXPECT_GT(Pixel(160, 105)[0], 200) << "the first line holds two cells";
  EXPECT_LT(Pixel(150, 137)[0], 20) << "the cell after it";

  // A long text: cells 0-26 at x 0 to 24 x 26 + 31; cell 27 would reach x 656-663 from glyph columns
  // 864-879 of the row.
  gChoiceTextOrigins[1] = {0, 300};
  SetCustomChoiceText(std::string(98, 'a'), 1);
  ComposeCustomChoiceScreen();
  EXPECT_LT(Pixel(650, 305)[0], 20);
  EXPECT_GT(Pixel(660, 305)[0], 200);
  // An origin off the screen draws the part that is on it, and nothing outside.
  gChoiceTextOrigins[1] = {780, 590};
  ComposeCustomChoiceScreen();
  EXPECT_LT(Pixel(790, 595)[0], 20);
}

}  // namespace
