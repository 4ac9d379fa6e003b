#include "engine/script/game_reset.h"

#include <mutex>

#include "engine/core/animations.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/media/audio.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/window_layout.h"
#include "engine/script/background_commands.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/movie_commands.h"
#include "engine/script/scene_fades.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/state/message_log.h"
#include "engine/state/play_state.h"
#include "engine/state/script_position.h"
#include "engine/state/shell_state.h"
#include "engine/state/system_menu.h"
#include "engine/state/temp_movies.h"

namespace {

enum class ResetKind { Game, Presentation };

// The play globals that the original cleared as one block of neighbouring memory.
void ClearPlayGlobals() {
  gReturnMode = 0;
  gMessageIndex = 0;
  gLastSpeaker = 0;
  gPendingTarget = 0;
  gPendingScript = 0;
  ClearSettingsReturn();
  gChoiceKeyCursor = 0;
  gMoviePath.fill(0);
  gWipeStyle = 0;
}

// Both resets in one list, in the order of their table; what only the full reset clears is under
// `full`. Neither touches the layers as a whole, the script position, the read and unlock marks, the
// long counters, the settings or any sound.
bool Reset(ResetKind kind) {
  const bool full = kind == ResetKind::Game;
  std::lock_guard lock(gEngineLock);
  if (full) {
    gFlags.fill(0);
    gCounters.fill(0);
    gAutoMode = 0;
    gSkipMode = 0;
  }
  gScriptReady = 1;
  gLayers[LayerWindowHighlight].flags &= ~LayerEffectShown;
  ClearCurrentVoice();
  ClearPlayGlobals();
  ClearMenuButtonsAndObjects();
  ClearFrameAnimations();
  // The roll animations shared memory with layout records 16 to 27 in the original; the tables are
  // separate here, and the reset still clears those records.
  ClearRollAnimations();
  ClearWindowLayoutRecords(16, 27);
  ClearLinkItems();
  gModeFlagButton = {};
  gJpegClips.fill(0);
  gTempMovie = {};
  if (full) ClearRandomMovie();
  ClearFakePoint();
  if (full) CloseJpegMovie();
  gLayers[LayerAnimeWait] = {};
  if (full) gBacklog.fill(MessageRecord{});
  gClickWait = 0;
  gSaveMenuClosed = 0;
  gGameMode = GameModeScript;
  gActiveLayer = 0;
  if (full) {
    gLayers[LayerAnimeHover].flags = 0;
    gLayers[LayerObjectAnime].flags = 0;
    gLayers[LayerQuickSaveNotice].flags = 0;
  }
  return true;
}

}  // namespace

bool ResetGameState() { return Reset(ResetKind::Game); }

bool ResetPresentationState() { return Reset(ResetKind::Presentation); }
