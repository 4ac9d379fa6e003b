/*
 * Zeroes the shared game mode, return modes and play flags for a run.
 */
#include "engine/script/play_state.h"

void ResetPlayState() {
  gGameMode = 0;
  gScriptReady = 0;
  gClickWait = 0;
  gAutoMode = 0;
  gSkipMode = 0;
  gSkipForbidden = 0;
  gSystemLock = 0;
  gReturnMode = 0;
  gOverlayReturnMode = 0;
}
