#include "engine/app/reset.h"

#include "engine/app/shell.h"
#include "engine/screens/screen_table.h"
#include "engine/script/game_reset.h"

void ResetEngineForRun() {
  ResetModulesForRun();
  // Once the render thread, which composes through the table, is stopped; a test that set its own
  // screens up before gets the engine's back, as a fresh start would.
  RegisterScreenTable();
  // Last, as no module's reset reads the window, the loop's flags or the title that it clears.
  ResetShellState();
}
