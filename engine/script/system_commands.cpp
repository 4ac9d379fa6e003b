#include "engine/script/system_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/screens/chart.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/process_screens.h"
#include "engine/screens/save_file.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/settings_screen.h"
#include "engine/script/game_reset.h"
#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
#include "engine/script/keyboard_hook.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/window.h"

int CmdSetChartMode(const ScriptCommand& c) {
  const int32_t entry = c.n[0], select = c.n[1];
  {
    std::lock_guard lock(gEngineLock);
    // Kept with the fade and the window layer, so that a save made on the chart reopens it.
    gLayers[LayerFade].image = entry;
    gLayers[LayerFade].value5 = select;
    gLayers[LayerWindow].value4 = entry;
    gLayers[LayerWindow].value3 = select;
    BeginChartFade();
  }
  LoadChartScreen(entry);
  return CommandResultYield;
}

int CmdSetModeEx(const ScriptCommand& c) {
  const int32_t kind = c.n[0], entry = c.n[1];
  if (kind != 0 && kind != 1) return CommandResultContinue;
  std::lock_guard lock(gEngineLock);
  if (entry != 0) LoadProcessScreen(entry);
  if (kind == 0) {
    gGameMode = GameModeProcessMenu;
    gScriptReady = 0;
  } else {
    gGameMode = GameModeProcessMenuAlt;
  }
  return CommandResultContinue;
}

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
      // Skip mode stays on at a menu: the menu waits for its button all the same, and the skip goes
      // on in the text its button starts until a choice or a click ends it.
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

int CmdSetWait(const ScriptCommand& c) {
  if (gSkipMode || (platform::GetKeyState(platform::kVkControl) & 0x8000)) return CommandResultContinue;
  LayerState& effect = gLayers[LayerScreenEffect];
  effect.flags = LayerEffectTimedWait;
  effect.alpha = WrapAdd(int32_t(platform::TimeMs()), c.n[0]);  // the end time, compared as a wrapping difference
  gActiveLayer = LayerScreenEffect;
  gReturnMode = gGameMode;
  gScriptReady = 0;
  if (c.n[1] != 0) gClickWait = c.n[1];
  gGameMode = GameModeWait;
  return CommandResultContinue;
}

int CmdSetQldDialog(const ScriptCommand&) {
  // Without a quick save a yes would clear the log and stop the music with nothing to load.
  if (gLayers[LayerQuickSave].image != 0) OpenConfirmBox(ConfirmAction::QuickLoad, 0);
  return CommandResultYield;
}

int CmdCloseSaveMenu(const ScriptCommand&) {
  gSaveMenuClosed = 1;
  return CommandResultYield;
}

int CmdOpenSaveMenu(const ScriptCommand&) {
  gSaveMenuClosed = 0;
  return CommandResultYield;
}

int CmdSetMenubar(const ScriptCommand& c) {
  gPendingScript = c.n[0];
  gSaveMenuClosed = 1;
  SetTitleConfirmVariant(c.Str(0) == "\x82\x72\x82\x6F\x82\x64\x82\x62\x82\x68\x82\x60\x82\x6B");  // ＳＰＥＣＩＡＬ
  return CommandResultContinue;
}

int CmdEraseMenubar(const ScriptCommand&) {
  gSaveMenuClosed = 0;
  gPendingScript = 1;
  SetTitleConfirmVariant(0);
  return CommandResultContinue;
}

int CmdAutoSave(const ScriptCommand&) {
  // The stored position is that of this statement.
  const int32_t count = gStatementCount;
  gStatementCount = count - 1;
  const bool saved = SaveGameToFile("data\\Auto.odn");
  gStatementCount = count;
  if (saved) {
    SaveSettingsWithGame();
  } else {
    ShowSaveFailure();
  }
  return CommandResultYield;
}

int CmdSystemSkip(const ScriptCommand& c) {
  if (c.n[0] == 0) {
    gSkipForbidden = 1;
    gAutoMode = 0;
    gSkipMode = 0;
  } else {
    gSkipForbidden = 0;
  }
  return CommandResultContinue;
}

int CmdSystemLock(const ScriptCommand&) {
  gSystemLock = 1;
  return CommandResultYield;
}

int CmdSystemUnLock(const ScriptCommand&) {
  gSystemLock = 0;
  return CommandResultYield;
}

int CmdGameEnd(const ScriptCommand& c) {
  if (gQuitRequested) return CommandResultContinue;
  if (c.n[0] != 0) {
    gQuitRequested = 1;
  } else if (gGameMode != GameModeConfirm && !platform::IsMinimized(gMainWindow)) {
    OpenConfirmBox(ConfirmAction::Quit, 0);
  }
  return CommandResultContinue;
}

int CmdSetOptionSetup(const ScriptCommand& c) {
  if (c.n[1] != 0) SetOptionLayout(c.n[0]);
  return CommandResultYield;
}

// Complete at once: the settings screen's mode holds every later statement until the screen closes.
int CmdSetOptionSetting(const ScriptCommand&) {
  HandleMenuCommand(GetMainWindow(), MenuCommandSettings);
  return CommandResultContinue;
}

int CmdSetSaveSysSetup(const ScriptCommand& c) {
  SetupSaveSystem(c.n[0], c.n[1]);
  return CommandResultYield;
}

namespace {

// Copies a script text into a field of N bytes, cut on a character boundary so that no half of a
// two-byte character is left at the end, always terminated.
template <size_t N>
void CopyCut(std::array<char, N>& field, std::string_view text) {
  const size_t n = platform::SjisCutLength(text, N - 1, platform::LoneLeadByte::Drop);
  field.fill(0);
  std::copy_n(text.begin(), n, field.begin());
}

}  // namespace

int CmdReset(const ScriptCommand&) {
  gMessagePerCharMode = 0;
  ResetGameState();
  return CommandResultContinue;
}

int CmdRelease(const ScriptCommand&) {
  ResetPresentationState();
  return CommandResultContinue;
}

int CmdSetInitialize(const ScriptCommand& c) {
  CopyCut(gWindowTitle, c.Str(0));
  for (size_t i = 0; i < gCharacterNames.size(); ++i) CopyCut(gCharacterNames[i], c.Str(int(i) + 1));
  gScriptReady = 1;
  return CommandResultContinue;
}

int CmdOpenFile(const ScriptCommand& c) {
  // A document of the game folder only: no address, no path out of the folder, no missing file.
  const std::string_view target = c.Str(0);
  if (target.find(':') != std::string_view::npos || !platform::ShellOpen(target))
    std::fprintf(stderr, "OpenFile: %s is no file of the game folder; nothing is opened\n", c.s[0].data());
  gScriptReady = 1;
  return CommandResultContinue;
}

int CmdSetURL(const ScriptCommand& c) {
  if (gQuitRequested) return CommandResultContinue;
  // Web addresses only: any other scheme, or a path, could open or start something on the machine.
  const std::string_view address = c.Str(0);
  const auto startsWith = [&](std::string_view prefix) {
    if (address.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://")) {
    std::fprintf(stderr, "SetURL: %s is no web address; nothing is opened\n", c.s[0].data());
    gScriptReady = 1;
    return CommandResultContinue;
  }
  if (gFullScreen) {
    // The browser comes up over a window, not over a full screen that hides it.
    LeaveFullScreen(gMainWindow, true);
  }
  platform::ShellOpen(address);
  platform::Sleep(100);
  gScriptReady = 1;
  return CommandResultContinue;
}

int CmdOpenExplore(const ScriptCommand& c) {
  if (gQuitRequested) return CommandResultContinue;
  OpenDiscFolder(c.Str(0));
  gScriptReady = 1;
  return CommandResultContinue;
}

void ResetSystemCommandsState() {
  gModeFlagButton = {};
  gSaveMenuClosed = 0;
}
