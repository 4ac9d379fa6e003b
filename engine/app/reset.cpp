#include "engine/app/reset.h"

#include <mutex>

#include "engine/app/shell.h"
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

void ResetEngineForRun() {
  // The threads first: the render thread and the slideshow loader read the images and tables below,
  // the sound workers fill the channels.
  ResetFrameBuffers();
  // The movies' threads write the movie textures and mixer buffers that the resets below free.
  ResetTextureMovieState();
  ResetWindowMovieState();
  ResetPictureArchives();
  ResetSoundLines();
  ResetAudioState();
  ResetCharSlotState();
  ResetPresentationModuleState();
  ResetTextRaster();
  ResetScreenEffectState();
  ResetLayerState();
  ResetShellState();
  ResetSystemIni();
  ResetPlayState();
  ResetScriptBankState();
  ResetStatementBudget();
  ResetGameVariables();
  ResetScriptControlState();
  ResetBackgroundCommandState();
  ResetMessageCommandsState();
  ResetFrameLogicState();
  ResetKeyboardState();
  ResetMouseState();
  ResetSettingsScreen();
  ResetWindowColor();  // a colour of an earlier run must not pass for the player's
  ResetConfirmBox();
  ResetKeyboardHookState();
  ResetMenuScreenState();
  ResetWindowLayout();
  ResetSystemCommandsState();
  ResetTempMovieState();
  ResetPartsCommandsState();
  FreeCompositorBuffers();
  ResetSettingsFiles();
  ResetSceneFadesState();
  ResetAnimationState();
  ResetChoiceCommandsState();
  ResetViewerState();
  ResetProcessScreenState();
  ResetCustomChoiceState();
  ResetMovieCommandsState();
  ResetSoundCommandsState();
  ResetSaveFileState();
  ResetSlotSnapshots();
  ResetSaveScreens();
  ResetChartScreen();
  ResetBacklogScreen();
}
