/*
 * Runs each menu command as statement text through the frame fixture and checks the button, object
 * and layer tables it leaves. SetUp writes three screen script entries, and FillTables dirties the
 * tables before a command runs. What changed and what was kept can then both be read from single
 * fields.
 */
#include "engine/script/menu_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/layers.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/state/menu_records.h"
#include "platform/random.h"

namespace {

class MenuCommandsTest : public frame_fixture::FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    // Entries 10, 11 and 12 each mark a button of their own number.
    WriteScreenScripts(
        "@entry 10\n%SetMenu(1,2,3,4,5,6,7,10);\n"
        "@entry 11\n%SetMenu(1,2,3,4,5,6,7,11);\n"
        "@entry 12\n%SetMenu(1,2,3,4,5,6,7,12);\n");
  }
  // 9 is neither the 0 of a cleared record nor the 1 a menu entry puts in a button's flags, so a 9
  // found afterwards means the command left that record alone.
  static void FillTables() {
    for (MenuButton& b : gMenuButtons) b.flags = 9;
    for (ScreenObject& o : gScreenObjects) o.state = 9;
  }
};

TEST_F(MenuCommandsTest, SetMenuRunsItsEntryAndClearsOnlyATempMoviesButtons) {
  struct Case {
    int mode;
    bool cleared;
  };
  const Case cases[] = {{GameModeScript, false}, {GameModeMenu, false}, {GameModeTempMovie, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FillTables();
    gGameMode = c.mode;
    gLayers[LayerMenuHighlight].flags = 1;
    EXPECT_EQ(RunStatementText("%SetMenu(10);"), CommandResultYield);
    EXPECT_EQ(gMenuButtons[10].flags, 1);
    EXPECT_EQ(gMenuButtons[10].target, 7);
    EXPECT_EQ(gMenuButtons[3].flags, c.cleared ? 0 : 9);
    EXPECT_EQ(gScreenObjects[0].state, 9) << "object 0 stays";
    EXPECT_EQ(gScreenObjects[47].state, c.cleared ? 0 : 9);
    // The click-wait icon goes unless the menu replaces a temp movie's buttons.
    EXPECT_EQ(gLayers[LayerMenuHighlight].flags, c.cleared ? 1 : 0);
    EXPECT_EQ(gLayers[LayerObjects].image, 10);
    EXPECT_EQ(gLayers[LayerAnimeBuffer].image, 10);
  }
}

TEST_F(MenuCommandsTest, SetRandMenuDrawsAnEntryAndResetMenuClears) {
  gGameMode = GameModeMenu;
  // The same seed is set twice: the first draw tells the test which number the command will get
  // from the second.
  platform::SeedRandom(5);
  const int r = platform::Rand();
  platform::SeedRandom(5);
  EXPECT_EQ(RunStatementText("%SetRandMenu(10,12);"), CommandResultYield);
  // With entries 10 to 12, draws up to 16383 give 10, 16384 to 32766 give 11, and 32767 alone
  // gives 12.
  const int drawn = 10 + r * 2 / 32767;
  EXPECT_EQ(gMenuButtons[size_t(drawn)].flags, 1) << drawn;
  EXPECT_EQ(gMenuButtons[12].flags, drawn == 12 ? 1 : 0);
  EXPECT_EQ(gLayers[LayerObjects].image, 10) << "the layers name the first entry";

  FillTables();
  gLayers[LayerMenuHighlight].flags = 1;
  EXPECT_EQ(RunStatementText("%ResetMenu();"), CommandResultContinue);
  for (const MenuButton& b : gMenuButtons) EXPECT_EQ(b.flags, 0);
  for (const ScreenObject& o : gScreenObjects) EXPECT_EQ(o.state, 0);
  EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 0);
}

}  // namespace
