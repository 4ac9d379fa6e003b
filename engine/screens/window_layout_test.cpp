#include "engine/screens/window_layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/screens/save_screens.h"
#include "engine/screens/settings_screen.h"
#include "engine/script/message_fixture_for_tests.h"
#include "engine/script/mouse.h"
#include "platform/files.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/screen_script_writer.h"

namespace {

// A layout of the screen scripts: the buttons moved to a column on the right, a LOG button, window
// parts, and a side menu at the top that holds SAVE and LOAD.
constexpr const char* kScriptLayouts =
    "@entry 41\n"
    "%SetWindowPos(0,430,800,170,0,1,0,1);\n"
    "%SetWindowMenu_SAVE(700,100,72,20,160,173,161,195,1);\n"
    "%SetWindowMenu_LOAD(700,130,72,20,237,173,238,195,1);\n"
    "%SetWindowMenu_OPTION(700,160,72,20,314,173,315,195,1);\n"
    "%SetWindowMenu_ERASE(700,190,24,20,232,221,232,273,1);\n"
    "%SetWindowMenu_AUTO(700,220,64,20,0,221,68,221,1);\n"
    "%SetWindowMenu_SKIP(700,250,64,20,0,245,68,245,1);\n"
    "%SetWindowMenu_LOG(700,280,64,20,0,269,68,269,1);\n"
    "%SetWindowMenu_EXIT(700,310,72,20,391,173,392,195,0);\n"
    "%SetWindowParts(10,20,30,40,50,60,7);\n"
    "%SetWindowParts(11,21,31,41,51,61,8);\n"
    "@entry 42\n"
    "%SetWindowMenu_SAVE(700,100,72,20,160,173,161,195,1);\n"
    "%SetWindowMenu_LOAD(700,130,72,20,237,173,238,195,1);\n"
    "%CreateSideMenu(680,80,120,80,0,0,1);\n"
    "%SetSideMenu_Lock(680,170,24,20,0,0,0,0);\n"
    "%SideMenu_SAVE();\n"
    "%SideMenu_LOAD();\n"
    "@entry 43\n"
    "%SetReturn(700,540,80,20,0,0,0);\n";

class WindowLayoutTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    folder_ = std::filesystem::temp_directory_path() / ("pim-window-layout-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "data");
    platform::SetGameFolder(folder_);
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", odnkit::CompileScreenScripts(kScriptLayouts).value()));
    SetOptionLayout(43);
  }
  void TearDown() override {
    MessageTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  // Text play waiting for two clicks, the window shown with the icons and a style with saves.
  static void TextPlayWaits() {
    Clean();
    // As after a scene's SetSaveSysSetup: SAVE and LOAD may open their screen.
    SetupSaveSystem(0, 1);
    gGameMode = GameModeText;
    gWindowState = 1;
    gLayers[LayerWindowIcons].flags = LayerEffectShown;
    gLayers[LayerWindowIcons].image = 10;
    gClickWait = 2;
    gScriptReady = 0;
  }
  std::filesystem::path folder_;
};

struct ButtonCase {
  const char* name;
  int x, y;  // a point inside the button
  std::function<bool()> acted;
};

TEST_F(WindowLayoutTest, ButtonsOfBothLayoutsHitAndAct) {
  const auto mode = [](int32_t m) { return [m] { return gGameMode == m; }; };
  const auto pageCounted = [] { return gClickWait == 1 && gGameMode == GameModeText; };
  const struct {
    const char* layout;
    std::function<void()> load;
    std::vector<ButtonCase> cases;
  } kLayouts[] = {
      {"built-in", [] { SetDefaultWindowLayout(); },
       {
           {"auto", 735, 527, [] { return gAutoMode == 1 && gSkipMode == 0; }},
           {"skip", 798, 571, [] { return gSkipMode == 1 && gAutoMode == 0; }},
           {"save", 492, 574, mode(GameModeSaveScreen)},
           {"load", 641, 594, mode(GameModeLoadScreen)},
           {"settings", 680, 580, mode(GameModeSettings)},
           {"hide", 780, 460, mode(GameModeWindowHidden)},
           // The built-in layout has no LOG button: its place is page.
           {"no log", 100, 300, pageCounted},
           {"just outside auto", 734, 527, pageCounted},
       }},
      {"from a screen script", [] { ASSERT_TRUE(LoadWindowLayout(41)); },
       {
           {"auto", 730, 230, [] { return gAutoMode == 1; }},
           {"skip", 730, 260, [] { return gSkipMode == 1; }},
           {"save", 710, 110, mode(GameModeSaveScreen)},
           {"load", 710, 140, mode(GameModeLoadScreen)},
           {"settings", 710, 170, mode(GameModeSettings)},
           {"hide", 710, 200, mode(GameModeWindowHidden)},
           // LOG is drawn, but the window's log opens with the wheel and PageUp: a click is the page's.
           {"log", 710, 290, pageCounted},
           // EXIT given as not shown is neither drawn nor hit.
           {"exit not shown", 710, 320, pageCounted},
           // The built-in OPTION place is page now.
           {"old option place", 680, 580, pageCounted},
       }},
  };
  for (const auto& layout : kLayouts) {
    for (const ButtonCase& c : layout.cases) {
      SCOPED_TRACE(std::string(layout.layout) + ": " + c.name);
      TextPlayWaits();
      layout.load();
      HandleLeftClick(c.x, c.y);
      EXPECT_TRUE(c.acted());
    }
  }
}

TEST_F(WindowLayoutTest, RecordsOfTheLayouts) {
  SetDefaultWindowLayout();
  EXPECT_EQ(gWindowLayout[12].shown, 0) << "no LOG in the built-in layout";
  EXPECT_EQ(gWindowLayout[13].shown, 1);
  EXPECT_EQ(gWindowLayout[13].x, 415);
  EXPECT_EQ(gWindowLayout[0].shown, 0);
  ASSERT_TRUE(LoadWindowLayout(41));
  // Sources are stored a row up; sy 1 gives 0.
  EXPECT_EQ(gWindowLayout[0].sourceY, 0);
  EXPECT_EQ(gWindowLayout[2].sourceY, 172);
  EXPECT_EQ(gWindowLayout[2].hoverSourceY, 194);
  EXPECT_EQ(gWindowLayout[12].shown, 1);
  EXPECT_EQ(gWindowLayout[8].shown, 0);
  EXPECT_EQ(gWindowLayout[13].shown, 0);
  EXPECT_EQ(gWindowLayout[27].x, 10);
  EXPECT_FALSE(gWindowImage.empty());
  // Window part 8 would lie past the table's end: passed over.
  EXPECT_EQ(gWindowLayout[27].y, 20);
  // The window parts and the name origin stay for the next layout.
  SetDefaultWindowLayout();
  EXPECT_EQ(gWindowLayout[27].shown, 1);
  EXPECT_EQ(gWindowLayout[12].shown, 0);
  // Without data06.odn the layout stays cleared.
  std::filesystem::remove(folder_ / "data06.odn");
  EXPECT_FALSE(LoadWindowLayout(41));
  EXPECT_EQ(gWindowLayout[2].shown, 0);
}

TEST_F(WindowLayoutTest, SideMenuOpensUnderThePointerOrWhileLocked) {
  EXPECT_FALSE(UpdateSideMenu(700, 100)) << "no side menu yet";
  ASSERT_TRUE(LoadWindowLayout(42));
  EXPECT_EQ(gWindowLayout[2].shown, 0) << "a member waits for the menu";
  const struct {
    int x, y;
    bool open;
  } kPoints[] = {{680, 80, true}, {800, 160, true}, {801, 160, false}, {679, 100, false}, {740, 120, true}};
  for (const auto& p : kPoints) {
    SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
    EXPECT_TRUE(UpdateSideMenu(p.x, p.y));
    EXPECT_EQ(gWindowLayout[2].shown, p.open ? 1 : 0);
    EXPECT_EQ(gWindowLayout[3].shown, p.open ? 1 : 0);
    EXPECT_EQ(gWindowLayout[17].open, p.open ? 1 : 0);
  }
  // The lock button keeps it open anywhere; a second click unlocks it.
  TextPlayWaits();
  ASSERT_TRUE(LoadWindowLayout(42));
  HandleLeftClick(690, 175);
  EXPECT_EQ(gWindowLayout[19].extra, 1);
  EXPECT_TRUE(UpdateSideMenu(10, 10));
  EXPECT_EQ(gWindowLayout[2].shown, 1);
  HandleLeftClick(690, 175);
  EXPECT_TRUE(UpdateSideMenu(10, 10));
  EXPECT_EQ(gWindowLayout[2].shown, 0);
  // Another layout takes the side menu away with its own: nothing stays hidden or clickable.
  SetDefaultWindowLayout();
  EXPECT_FALSE(UpdateSideMenu(10, 10));
  EXPECT_EQ(gWindowLayout[2].shown, 1);
  EXPECT_EQ(gWindowLayout[19].shown, 0);
  ASSERT_TRUE(LoadWindowLayout(42));
  EXPECT_TRUE(ClearWindowLayout());
  EXPECT_FALSE(UpdateSideMenu(700, 100));
}

}  // namespace
