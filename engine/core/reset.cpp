/*
 * Returns flags, counters, play modes, layers and movies to their starting state in one pass under
 * the engine lock, which the render thread also holds while presenting.
 */
#include "engine/core/reset.h"

#include <mutex>

#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/core/placeholder_calls.h"
#include "engine/core/shell.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"

// Placeholder until the game-state reset is built: clears the state of the modules that exist so far.
bool ResetGameState() {
  PlaceholderCall("ResetGameState", 1);
  std::lock_guard lock(gEngineLock);
  gFlags.fill(0);
  gCounters.fill(0);
  gAutoMode = 0;
  gSkipMode = 0;
  gScriptReady = 1;
  // Drops only the shown bit; the layer's other flags survive.
  gLayers[LayerWindowHighlight].flags &= ~LayerEffectShown;
  gReturnMode = 0;
  gMessageIndex = 0;
  gJpegClips.fill(0);
  gTempMovie = {};
  CloseJpegMovie();
  gLayers[LayerAnimeWait] = {};
  gClickWait = 0;
  gGameMode = GameModeScript;
  gActiveLayer = 0;
  // From here only flags are zeroed, so position and alpha keep their old values.
  gLayers[LayerAnimeHover].flags = 0;
  gLayers[LayerObjectAnime].flags = 0;
  gLayers[LayerQuickSaveNotice].flags = 0;
  return true;
}
