#include "engine/app/reset.h"

#include "engine/app/shell.h"
#include "engine/script/game_reset.h"

void ResetEngineForRun() {
  ResetModulesForRun();
  // Last, as no module's reset reads the window, the loop's flags or the title that it clears.
  ResetShellState();
}
