#include "engine/script/system_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
#include "engine/script/play_state.h"
#include "engine/state/extra_screens.h"
#include "engine/state/menu_records.h"
#include "platform/headless.h"

namespace {

struct SetModeCase {
  int32_t mode;
  int result;
  uint8_t ready;  // gScriptReady after the command, from 1
  uint8_t skip;   // gSkipMode after the command, from 1
  int32_t iconFlags;  // flags of LayerMenuHighlight (the click-wait icon), from 1
  int32_t objectsFlags;
};

TEST(SetModeTest, StoresTheModeAndPreparesIt) {
  const SetModeCase kCases[] = {
      {0, CommandResultContinue, 1, 1, 0, 0},  {25, CommandResultContinue, 1, 1, 0, 0},
      {1, CommandResultYield, 1, 0, 1, 0},     {22, CommandResultYield, 1, 0, 1, 0},
      // The menus keep skip mode on; only the link menu (30) turns it off, with auto mode.
      {2, CommandResultContinue, 0, 1, 1, 0},  {3, CommandResultContinue, 0, 1, 1, 0},
      {4, CommandResultContinue, 0, 1, 1, 1},  {14, CommandResultContinue, 0, 1, 1, 0},
      {15, CommandResultContinue, 0, 1, 1, 0}, {16, CommandResultContinue, 0, 1, 1, 0},
      {17, CommandResultContinue, 1, 1, 1, 0},
      {20, CommandResultContinue, 1, 1, 1, 1}, {30, CommandResultContinue, 0, 0, 1, 0},
      {32, CommandResultContinue, 0, 1, 1, 0}, {53, CommandResultContinue, 0, 1, 1, 0},
      {7, CommandResultContinue, 1, 1, 1, 0},  {99, CommandResultContinue, 1, 1, 1, 0},
  };
  for (const SetModeCase& k : kCases) {
    SCOPED_TRACE(k.mode);
    gGameMode = GameModeScript;
    gScriptReady = 1;
    gSkipMode = 1;
    gAutoMode = 1;
    gLayers[LayerMenuHighlight] = {};
    gLayers[LayerMenuHighlight].flags = 1;
    gLayers[LayerObjects] = {};
    gLayers[LayerPictureButton].flags = 1;
    ScriptCommand c;
    c.n[0] = k.mode;
    EXPECT_EQ(CmdSetMode(c), k.result);
    EXPECT_EQ(gGameMode, k.mode);
    EXPECT_EQ(gScriptReady, k.ready);
    EXPECT_EQ(gSkipMode, k.skip);
    EXPECT_EQ(gAutoMode, k.mode == 30 ? 0 : 1);
    EXPECT_EQ(gLayers[LayerMenuHighlight].flags, k.iconFlags);
    EXPECT_EQ(gLayers[LayerObjects].flags, k.objectsFlags);
    EXPECT_EQ(gLayers[LayerPictureButton].flags, 0);
  }
  ResetPlayState();
}

// SetModeEx: kind 0 waits in the extra-menu screen, kind 1 shows it with the script running on; an
// entry of 0 loads nothing; any other kind changes nothing.
TEST(SetModeTest, SetModeExEntersTheExtraMenuScreenOfItsKind) {
  struct Case {
    int32_t kind, entry;
    int32_t mode;
    uint8_t ready;
    bool loads;  // the screen's records are cleared for the entry's script
  };
  const Case kCases[] = {
      {0, 7, GameModeProcessMenu, 0, true},
      {1, 9, GameModeProcessMenuAlt, 1, true},
      {0, 0, GameModeProcessMenu, 0, false},
      {1, 0, GameModeProcessMenuAlt, 1, false},
      {2, 7, GameModeText, 1, false},
      {-1, 7, GameModeText, 1, false},
  };
  platform::InstallHeadless();  // the entry is looked up in the game folder's screen scripts
  for (const Case& k : kCases) {
    SCOPED_TRACE(std::to_string(k.kind) + "," + std::to_string(k.entry));
    gProcessHoverIndex = 3;
    gGameMode = GameModeText;
    gScriptReady = 1;
    gSkipMode = 1;
    ScriptCommand c;
    c.n[0] = k.kind;
    c.n[1] = k.entry;
    EXPECT_EQ(CmdSetModeEx(c), CommandResultContinue);
    EXPECT_EQ(gGameMode, k.mode);
    EXPECT_EQ(gScriptReady, k.ready);
    EXPECT_EQ(gSkipMode, 1) << "the extra menu keeps skip mode on";
    EXPECT_EQ(gProcessHoverIndex, k.loads ? -1 : 3);
  }
  ResetPlayState();
}

TEST(SetModeTest, PictureViewPlacesItsButtonAndKeepsTheFormerMode) {
  gGameMode = GameModeText;
  ScriptCommand c;
  c.n[0] = GameModePictureView;
  EXPECT_EQ(CmdSetMode(c), CommandResultContinue);
  const LayerState& button = gLayers[LayerPictureButton];
  EXPECT_EQ((std::array<int32_t, 6>{button.value0, button.value1, button.value2, button.value3, button.value4, button.value5}),
            (std::array<int32_t, 6>{30, 30, 0, 200, 120, 30}));
  EXPECT_EQ(button.alpha, 255);
  EXPECT_EQ(button.flags, 1);
  EXPECT_EQ(button.image, GameModeText);

  // The load menu previews no slot and forgets the keyboard cursor; the link choice clears the menus.
  gChoiceKeyCursor = 2;
  c.n[0] = GameModeLoadMenu;
  CmdSetMode(c);
  EXPECT_EQ(gLayers[LayerMenuHighlight].image, -1);
  EXPECT_EQ(gChoiceKeyCursor, -1);
  gMenuButtons[47].flags = 1;
  gScreenObjects[47].state = 1;
  c.n[0] = GameModeLinkChosen;
  CmdSetMode(c);
  EXPECT_EQ(gMenuButtons[47].flags, 0);
  EXPECT_EQ(gScreenObjects[47].state, 0);
  gLayers.fill(LayerState{});
  ResetPlayState();
}

}  // namespace
