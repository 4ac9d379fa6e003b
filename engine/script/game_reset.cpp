#include "engine/script/game_reset.h"

#include <mutex>

#include "engine/core/animations.h"
#include "engine/core/char_slots.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/core/screen_effects.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/media/texture_movie.h"
#include "engine/media/window_movie.h"
#include "engine/screens/backlog_screen.h"
#include "engine/screens/chart.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/custom_choice.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/process_screens.h"
#include "engine/screens/save_file.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/settings_screen.h"
#include "engine/screens/slot_snapshot.h"
#include "engine/screens/window_color.h"
#include "engine/screens/window_layout.h"
#include "engine/script/background_commands.h"
#include "engine/script/choice_commands.h"
#include "engine/script/frame_logic.h"
#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
#include "engine/script/keyboard_hook.h"
#include "engine/script/message_commands.h"
#include "engine/script/mouse.h"
#include "engine/script/movie_commands.h"
#include "engine/script/parts_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_control.h"
#include "engine/script/sound_commands.h"
#include "engine/script/system_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/script/viewer_mode.h"
#include "engine/state/message_log.h"
#include "engine/state/play_state.h"
#include "engine/state/script_position.h"
#include "engine/state/shell_state.h"
#include "engine/state/system_menu.h"
#include "engine/state/temp_movies.h"

namespace {

// When a row runs.
enum class Lifetime {
  Run,      // ResetModulesForRun: the module as the process starts with it (mode 0, nothing ready)
  Title,    // ResetGameState: the start-up, the command Reset and the return to the title
  Release,  // ResetPresentationState, the command Release; every title reset runs these rows too
};

struct ModuleReset {
  const char* module;
  void (*reset)();
  Lifetime lifetime;
};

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

// Every reset of the engine's state, each row run by the reset of its lifetime in table order. A module
// with state of its own adds a Run row that puts it as the process starts with it, and Title or
// Release rows for what the game's resets clear of it.
//
// The Run rows: the threads first, since the render thread and the slideshow loader read the images
// and tables below, and the movies' threads write the movie textures and mixer buffers that the
// presentation's and audio's rows free; the sound lines stop their buffers before audio closes the
// device, as at shut-down. From the character part slots on, each row puts back only its module's
// globals (a few clear a value that another row clears too), so their order does not matter.
//
// No Title or Release row reads what another writes; they keep the order the game's resets always
// had, all under gEngineLock so that the render thread never composes a half-cleared state. Neither
// game reset touches the layers as a whole, the script position, the read and unlock marks, the long
// counters, the settings or any sound.
constexpr ModuleReset kModuleResets[] = {
    {"frame buffers and the render thread", ResetFrameBuffers, Lifetime::Run},
    {"texture movie", ResetTextureMovieState, Lifetime::Run},
    {"window movie", ResetWindowMovieState, Lifetime::Run},
    {"picture archives", ResetPictureArchives, Lifetime::Run},
    {"sound lines", ResetSoundLines, Lifetime::Run},
    {"audio", ResetAudioState, Lifetime::Run},
    {"character part slots", ResetCharSlotState, Lifetime::Run},
    {"presentation", ResetPresentationModuleState, Lifetime::Run},
    {"text rasteriser", ResetTextRaster, Lifetime::Run},
    {"screen effects", ResetScreenEffectState, Lifetime::Run},
    {"layers", ResetLayerState, Lifetime::Run},
    {"System.ini", ResetSystemIni, Lifetime::Run},
    {"play state", ResetPlayState, Lifetime::Run},
    {"script banks", ResetScriptBankState, Lifetime::Run},
    {"interpreter", ResetStatementBudget, Lifetime::Run},
    {"game variables", ResetGameVariables, Lifetime::Run},
    {"script control", ResetScriptControlState, Lifetime::Run},
    {"background commands", ResetBackgroundCommandState, Lifetime::Run},
    {"message commands", ResetMessageCommandsState, Lifetime::Run},
    {"per-frame logic", ResetFrameLogicState, Lifetime::Run},
    {"keyboard", ResetKeyboardState, Lifetime::Run},
    {"mouse", ResetMouseState, Lifetime::Run},
    {"settings screen", ResetSettingsScreen, Lifetime::Run},
    // A colour of an earlier run must not pass for the player's.
    {"message-window colour", ResetWindowColor, Lifetime::Run},
    {"confirm box", ResetConfirmBox, Lifetime::Run},
    {"keyboard hook", ResetKeyboardHookState, Lifetime::Run},
    {"menu screens", ResetMenuScreenState, Lifetime::Run},
    {"message-window layout", ResetWindowLayout, Lifetime::Run},
    {"system commands", ResetSystemCommandsState, Lifetime::Run},
    {"temp movies", ResetTempMovieState, Lifetime::Run},
    {"object parts", ResetPartsCommandsState, Lifetime::Run},
    {"compositor", FreeCompositorBuffers, Lifetime::Run},
    {"settings files", ResetSettingsFiles, Lifetime::Run},
    {"scene fades", ResetSceneFadesState, Lifetime::Run},
    {"animations", ResetAnimationState, Lifetime::Run},
    {"choice commands", ResetChoiceCommandsState, Lifetime::Run},
    {"viewer mode", ResetViewerState, Lifetime::Run},
    {"extra-menu screens", ResetProcessScreenState, Lifetime::Run},
    {"custom choice", ResetCustomChoiceState, Lifetime::Run},
    {"movie commands", ResetMovieCommandsState, Lifetime::Run},
    {"sound commands", ResetSoundCommandsState, Lifetime::Run},
    {"save files", ResetSaveFileState, Lifetime::Run},
    {"save slots", ResetSaveSlotState, Lifetime::Run},
    {"slot snapshots", ResetSlotSnapshots, Lifetime::Run},
    {"save and load screens", ResetSaveScreens, Lifetime::Run},
    {"scene chart", ResetChartScreen, Lifetime::Run},
    {"message log screen", ResetBacklogScreen, Lifetime::Run},

    {"game variables: flags and counters",
     [] {
       gFlags.fill(0);
       gCounters.fill(0);
     },
     Lifetime::Title},
    {"play state: auto and skip modes",
     [] {
       gAutoMode = 0;
       gSkipMode = 0;
     },
     Lifetime::Title},
    {"play state: script ready", [] { gScriptReady = 1; }, Lifetime::Release},
    {"layers: window-button highlight", [] { gLayers[LayerWindowHighlight].flags &= ~LayerEffectShown; },
     Lifetime::Release},
    {"message log: voice of the current page", ClearCurrentVoice, Lifetime::Release},
    {"play globals", ClearPlayGlobals, Lifetime::Release},
    {"menu records: buttons and screen objects", ClearMenuButtonsAndObjects, Lifetime::Release},
    {"animations: frame animations", ClearFrameAnimations, Lifetime::Release},
    // The roll animations shared memory with layout records 16 to 27 in the original; the tables are
    // separate here, and the reset still clears those records.
    {"menu records: roll animations",
     [] {
       ClearRollAnimations();
       ClearWindowLayoutRecords(16, 27);
     },
     Lifetime::Release},
    {"menu records: link items", ClearLinkItems, Lifetime::Release},
    {"system commands: mode-flag button", [] { gModeFlagButton = {}; }, Lifetime::Release},
    {"temp movies: clips and the temp movie",
     [] {
       gJpegClips.fill(0);
       gTempMovie = {};
     },
     Lifetime::Release},
    {"temp movies: random movie", ClearRandomMovie, Lifetime::Title},
    {"temp movies: fake point", ClearFakePoint, Lifetime::Release},
    {"JPEG movie", CloseJpegMovie, Lifetime::Title},
    {"layers: Anime wait", [] { gLayers[LayerAnimeWait] = {}; }, Lifetime::Release},
    {"message log", [] { gBacklog.fill(MessageRecord{}); }, Lifetime::Title},
    {"play state: click wait", [] { gClickWait = 0; }, Lifetime::Release},
    {"system commands: save lock", [] { gSaveMenuClosed = 0; }, Lifetime::Release},
    {"play state: game mode", [] { gGameMode = GameModeScript; }, Lifetime::Release},
    {"layers: active effect", [] { gActiveLayer = 0; }, Lifetime::Release},
    {"layers: menu hover, title animations and quick-save notice",
     [] {
       gLayers[LayerAnimeHover].flags = 0;
       gLayers[LayerObjectAnime].flags = 0;
       gLayers[LayerQuickSaveNotice].flags = 0;
     },
     Lifetime::Title},
};

template <typename Runs>
void RunResets(Runs runs) {
  for (const ModuleReset& row : kModuleResets)
    if (runs(row.lifetime)) row.reset();
}

}  // namespace

void ResetModulesForRun() {
  // Without the lock: the first rows join threads that may be waiting for it.
  RunResets([](Lifetime l) { return l == Lifetime::Run; });
}

bool ResetGameState() {
  std::lock_guard lock(gEngineLock);
  RunResets([](Lifetime l) { return l == Lifetime::Title || l == Lifetime::Release; });
  return true;
}

bool ResetPresentationState() {
  std::lock_guard lock(gEngineLock);
  RunResets([](Lifetime l) { return l == Lifetime::Release; });
  return true;
}
