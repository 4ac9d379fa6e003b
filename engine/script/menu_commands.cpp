#include "engine/script/menu_commands.h"

#include <mutex>

#include "engine/core/layers.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/screen_script.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/state/shell_state.h"
#include "platform/random.h"

namespace {

// In a temp movie the menu replaces the movie's buttons (object 0 stays); elsewhere the menu entry
// decides what it keeps.
void RunMenu(int entry, int shownEntry) {
  std::lock_guard lock(gEngineLock);
  if (gGameMode == GameModeTempMovie) {
    gMenuButtons.fill(MenuButton{});
    std::fill(gScreenObjects.begin() + 1, gScreenObjects.end(), ScreenObject{});
  } else {
    gLayers[LayerMenuHighlight].flags = 0;  // the click-wait icon
  }
  gLayers[LayerObjects].image = shownEntry;
  gLayers[LayerAnimeBuffer].image = shownEntry;
  RunMenuScript(entry, 0);
}

}  // namespace

int CmdSetMenu(const ScriptCommand& c) {
  RunMenu(c.n[0], c.n[0]);
  return CommandResultYield;
}

int CmdSetRandMenu(const ScriptCommand& c) {
  const int64_t lo = c.n[0], hi = c.n[1];
  // rand() runs 0 to 32767, so hi itself comes only when it gives 32767.
  const int64_t entry = lo + int64_t(platform::Rand()) * (hi - lo) / 32767;
  RunMenu(int(entry), c.n[0]);
  return CommandResultYield;
}

int CmdResetMenu(const ScriptCommand&) {
  std::lock_guard lock(gEngineLock);
  gLayers[LayerMenuHighlight].flags = 0;
  ClearMenuButtonsAndObjects();
  return CommandResultContinue;
}
