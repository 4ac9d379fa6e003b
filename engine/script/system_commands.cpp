#include "engine/script/system_commands.h"

#include <mutex>

#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
#include "engine/script/play_state.h"
#include "engine/screens/menu_screens.h"
#include "engine/state/shell_state.h"

int CmdSetMode(const ScriptCommand& c) {
  const int32_t mode = c.n[0];
  std::lock_guard lock(gEngineLock);
  const int32_t former = gGameMode;
  gGameMode = mode;
  gLayers[LayerPictureButton].flags = 0;
  switch (mode) {
    case GameModeText:
    case GameModeMovie:
      gLayers[LayerMenuHighlight].flags = 0;  // the click-wait icon
      return CommandResultContinue;
    case GameModeTextReplay:
    case GameModeTextAlt:
      // Ends the command step of this frame, so a skip loop stops after it.
      gSkipMode = 0;
      return CommandResultYield;
    case GameModeMenu:
    case GameModeMenuAlt:
    case GameModeFlagMenu:
    case GameModeCounterMenu:
    case GameModeFlagMenuAlt:
    case GameModeLinkMenuAlt:
    case GameModeMovieSkippable:
      gScriptReady = 0;
      return CommandResultContinue;
    case GameModeLoadMenu:
      gLayers[LayerMenuHighlight].image = -1;  // no slot previewed
      gChoiceKeyCursor = -1;
      gScriptReady = 0;
      gLayers[LayerObjects].flags = 1;
      return CommandResultContinue;
    case GameModePictureView: {
      // The next-picture button keeps the mode it came from, for EraseButton to go back to.
      LayerState& button = gLayers[LayerPictureButton];
      SetLayerRect(button, 30, 30, 0, 200, 120, 30);
      button.alpha = 255;
      button.image = former;
      button.flags = 1;
      return CommandResultContinue;
    }
    case GameModeLoadMenuExit:
      gLayers[LayerObjects].flags = 1;
      return CommandResultContinue;
    case GameModeLinkMenu:
      gAutoMode = 0;
      gSkipMode = 0;
      gScriptReady = 0;
      return CommandResultContinue;
    case GameModeLinkChosen:
      ClearMenuButtonsAndObjects();
      return CommandResultContinue;
    default:
      return CommandResultContinue;
  }
}

void ResetSystemCommandsState() {
  gModeFlagButton = {};
  gSaveMenuClosed = 0;
}
