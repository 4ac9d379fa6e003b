/*
 * Changes the scene behind a full-screen overlay once that overlay has finished rising. The
 * layer-effect step calls a kind again and again; while the fade still rises, the call returns
 * early and nothing but the overlay moves. Past 255 the end does its work once: it loads a
 * picture, swaps buffers, loads a saved game or returns to the title. It then either clears
 * gActiveLayer and releases the script or a click, or leaves a fade-out on the overlay. A script
 * jump alone has no fade to wait for. Ends that rewrite pictures or whole tables hold gEngineLock.
 */
#include "engine/script/scene_fades.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/media/ogg_decoder.h"
#include "engine/screens/chart.h"
#include "engine/screens/save_file.h"
#include "engine/screens/window_color.h"
#include "engine/script/game_reset.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/script_bank.h"
#include "engine/script/skip_interpreter.h"
#include "engine/script/sound_commands.h"
#include "engine/script/variables.h"
#include "engine/state/message_log.h"
#include "engine/state/play_state.h"
#include "engine/state/shell_state.h"
#include "engine/state/system_menu.h"
#include "engine/state/temp_movies.h"
#include "platform/clock.h"
#include "platform/random.h"

int32_t gPendingScript = 0;
int32_t gPendingTarget = 0;
int32_t gLoadRequestMode = 0;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int32_t kSystemBank = 0;
constexpr uint32_t kVoiceAndFirstSe = SoundChannelVoice | SoundChannelSe0;

// The layer the running kind steps; null when gActiveLayer names none of the table.
LayerState* ActiveRecord() {
  // Id 0 stands for no running layer, and ids past the end of the table also occur. Both give
  // null, and the steps then return LayerStepRunning with no state changed.
  const int32_t id = gActiveLayer;
  if (id < 1 || id >= int32_t(gLayers.size())) return nullptr;
  return &gLayers[size_t(id)];
}

void ClearMenuLayers() {
  gLayers[LayerObjects].flags = 0;
  gLayers[LayerMenuHighlight].flags = 0;
}

void LoadScenePicture() { LoadScreenImage(gBackgroundImage, 0, 8); }

// The count is cut to the buffer's size, so clearing 4 bytes of an empty buffer writes nothing.
void ClearBytes(PixelBuffer& p, size_t bytes) { std::fill_n(p.begin(), std::min(bytes, p.size()), uint8_t(0)); }

void ClearLineBreaks() {
  gTextLineBreaks.fill(0);
  gTextLineBreakCount = 0;
}

// What a loaded game needs before it is shown again, whichever file it came from.
void AfterLoad() {
  ClearLineBreaks();
  gAutoMode = 0;
  gSkipMode = 0;
  gLayers[LayerNamePlate].flags = 1;
  gLayers[LayerNamePlate].alpha = 255;
}

// Has to follow the load, since it reads the clip and random-effect records that the save file has
// just filled.
void AfterLoadCharsAndSound() {
  gLayers[LayerChar0].flags &= ~CharDrawnAlone;
  gLayers[LayerChar1].flags &= ~CharDrawnAlone;
  if (gJpegClips[0] == 1)
    gBackgroundMode = 0x800;
  else if (gJpegClips[0] == 2)
    gBackgroundMode = 0x2000;
  // A loaded count beyond the list would index past it.
  const int32_t n = std::min<int32_t>(gRandomSe.count, int32_t(gRandomSe.entries.size()));
  // With ten entries, a loaded count of 1000 gives n = 10 and an index from the ten. A count of 0
  // or less plays nothing, which also keeps the modulo from dividing by zero.
  if (n > 0) PlaySoundByKind(SoundKindSe, gRandomSe.entries[size_t(platform::Rand() % n)]);
}

// Call it only after the file has proved loadable: it empties the backlog and stops the music,
// which a load that fails must leave as they were.
void StopForLoad() {
  StopBgm();
  CloseBgmDecoder();
  StopSoundChannels(kVoiceAndFirstSe);
  gBacklog.fill(MessageRecord{});
}

// The file went away or was damaged after the question: nothing is cleared, and the game fades back
// into the mode the load was asked from.
void FadeBackWithoutLoad(LayerState& fade) {
  std::fprintf(stderr, "the saved game cannot be read; the game goes on where it was\n");
  gReturnMode = gLoadRequestMode;
  // A fresh stamp starts the fall at 255; at speed 3000 it lasts about 850 ms, and its end puts
  // gReturnMode back into gGameMode.
  gLayerEffectStart = platform::TimeMs();
  // A quick load was running on its own record, so the fade layer has to be named here or the fade
  // back would never be stepped.
  gActiveLayer = LayerFade;
  fade.alpha = 255;
  fade.flags = LayerEffectFadeOutReturn;
  fade.speed = 3000;
  gGameMode = GameModeSceneChange;
}

// The load kind sits on LayerQuickSave while the darkness rises on the fade layer. The alpha is
// therefore worked out here instead of by FollowFadeIn, which moves the record it is given.
int QuickLoad() {
  const int32_t t = EffectValue(gFadeSpeed);
  // At speed 5000, 510 ms gives 255 and still runs; 512 ms gives 256 and the load begins.
  if (t <= 255) {
    gFadeAlpha = t;
    return LayerStepRunning;
  }
  Lock lock(gEngineLock);
  if (!SaveFileLoadable("data\\save99.odn", SaveVariant::Plain)) {
    gLayers[LayerQuickSave].flags = 1;
    FadeBackWithoutLoad(gLayers[LayerFade]);
    return LayerStepRunning;
  }
  StopForLoad();
  gBgmFadeState = 0;
  gLayerEffectStart = platform::TimeMs();
  gActiveLayer = LayerFade;
  gFadeAlpha = 255;
  gFadeKind = LayerEffectFadeOutReturn;
  gFadeSpeed = 3000;
  // Overwrites the load kind on this record, now that the fade layer carries the effect.
  gLayers[LayerQuickSave].flags = 1;
  gLayers[LayerQuickSaveNotice].flags = 0;
  gLayers[LayerWindowHighlight].flags = 0;
  LoadGameFromFile("data\\save99.odn");
  AfterLoad();
  // From here gReturnMode is the mode stored in the file. A link menu takes over at once, while
  // the overlay is still fading; text waits for the fade to restore its mode.
  if (gReturnMode == GameModeLinkMenu) {
    gGameMode = GameModeLinkMenu;
    gClickWait = 0;
  } else if (gReturnMode == GameModeText) {
    gLayers[LayerText].flags = 0;
  } else if (gReturnMode == GameModeChartMain) {
    // Saved on the chart: it reopens with its own fade, as after a slot's load. Faded in plainly it
    // would wait for that fade's click wait, and no click or key would ever reach it.
    gFadeKind = 0;
    gFadeSpeed = 3000;
    BeginChartFade();
  }
  AfterLoadCharsAndSound();
  FillWindowColor();
  return LayerStepRunning;
}

// Runs on the active record itself, unlike the quick load. The file is tested before anything is
// stopped or cleared, so the failing path can simply fade back.
int SlotLoad(LayerState& layer) {
  if (FollowFadeIn(layer)) return LayerStepRunning;
  Lock lock(gEngineLock);
  if (!SlotSaveLoadable(gPendingTarget)) {
    FadeBackWithoutLoad(layer);
    return LayerStepDone;
  }
  StopForLoad();
  // Without a new stamp the fade-out would be over at once: 1280 ms already spent at speed 3000
  // count as 384, well past 255.
  gLayerEffectStart = platform::TimeMs();
  layer.alpha = 255;
  ClearBytes(gBackgroundImage, 4);
  ClearBytes(gTextAlpha, gTextAlpha.size());
  layer.flags = LayerEffectFadeOutReturn;
  layer.speed = 3000;
  gGameMode = GameModeSceneChange;
  LoadGameFromSlot(gPendingTarget);
  AfterLoad();
  AfterLoadCharsAndSound();
  if (gReturnMode == GameModeLinkMenu) {
    gGameMode = GameModeLinkMenu;
    gClickWait = 0;
  }
  if (gReturnMode == GameModeChartMain) {
    // Saved on the scene chart: the chart reopens with its own fade instead of the plain fade-in.
    layer.flags = 0;
    layer.speed = 3000;
    BeginChartFade();
  }
  FillWindowColor();
  return LayerStepDone;
}

}  // namespace

// Acts on its first call and leaves the overlay's flags and alpha alone, so a dark screen stays
// dark until the new script changes it.
int StepScriptJump() {
  SelectScriptBank(kSystemBank);
  JumpToScript(gPendingScript);
  gStatementCount = 0;
  gScriptIndex = gPendingScript;
  gActiveLayer = 0;
  // The jump above has already used the number, so only the value left behind changes: with 4
  // pending, script 4 runs and 1 remains.
  if (gSaveMenuClosed) {
    gSaveMenuClosed = 0;
    gPendingScript = 1;
  }
  gScriptReady = 1;
  return LayerStepRunning;
}

int StepMovieSceneEnd() {
  LayerState* layer = ActiveRecord();
  if (!layer) return LayerStepRunning;
  if (FollowFadeIn(*layer)) return LayerStepRunning;
  Lock lock(gEngineLock);
  // Scripts below 100 keep no read marks here, and their message index stands still. The mark
  // comes before the increment, so it belongs to the page just finished.
  if (gScriptIndex >= 100) {
    SetReadMark(gScriptIndex, gMessageIndex);
    ++gMessageIndex;
  }
  // Entries 0 to 63 move to 1 to 64 and the old entry 64 is lost. The ranges overlap, so the copy
  // must run from the back.
  std::move_backward(gBacklog.begin(), gBacklog.begin() + 64, gBacklog.begin() + 65);
  gBacklog[0] = MessageRecord{};
  gCurrentBackground = 8;
  gBackgroundMode = 0;
  gLayers[LayerBackground].alpha = 255;
  ClearBytes(gBackgroundImage, 4);
  ClearBytes(gFrameBuffer, 4);
  // Comes after the background's alpha is set to 255: when the background is the running layer, it
  // ends at 0.
  layer->alpha = 0;
  layer->flags = 0;
  for (int32_t id : {int32_t(LayerChar0), int32_t(LayerChar1)}) {
    gLayers[size_t(id)].flags = 0;
    gLayers[size_t(id)].image = 0;
  }
  gWindowState = 0;
  gLayers[LayerText].flags = 0;
  gLayers[LayerNamePlate].flags = 0;
  SkipToEndSkip();
  gActiveLayer = 0;
  gScriptReady = 1;
  gGameMode = gReturnMode;
  return LayerStepRunning;
}

int StepScenePicture() {
  LayerState* layer = ActiveRecord();
  if (!layer) return LayerStepRunning;
  if (FollowFadeIn(*layer)) return LayerStepRunning;
  Lock lock(gEngineLock);
  LoadScenePicture();
  // The stamp is kept, so the next step already finds this fade-out over and ends it.
  layer->alpha = 255;
  layer->flags = LayerEffectFadeOut;
  gGameMode = GameModeScript;
  ClearMenuLayers();
  return LayerStepDone;
}

// Drops the overlay at once and releases the script, where the scene picture leaves a fade-out to
// do both.
int StepSceneClear() {
  LayerState* layer = ActiveRecord();
  if (!layer) return LayerStepRunning;
  if (FollowFadeIn(*layer)) return LayerStepRunning;
  Lock lock(gEngineLock);
  LoadScenePicture();
  layer->flags = 0;
  layer->alpha = 0;
  gActiveLayer = 0;
  gGameMode = GameModeScript;
  ClearMenuLayers();
  gScriptReady = 1;
  return LayerStepDone;
}

// Keeps the overlay at full strength and leaves gGameMode alone; only the script is released.
int StepSceneReveal() {
  LayerState* layer = ActiveRecord();
  if (!layer) return LayerStepRunning;
  if (FollowFadeIn(*layer)) return LayerStepRunning;
  layer->alpha = 255;
  layer->flags = LayerEffectShown;
  gActiveLayer = 0;
  gScriptReady = 1;
  ClearMenuLayers();
  return LayerStepDone;
}

int StepSwapPicture() {
  LayerState* layer = ActiveRecord();
  if (!layer) return LayerStepRunning;
  if (FollowFadeIn(*layer)) return LayerStepRunning;
  layer->alpha = 0;
  layer->flags = 0;
  {
    // The render thread reads both pictures under the lock; swapping the two buffers without it
    // could hand it one whose memory moves under it.
    Lock lock(gEngineLock);
    std::swap(gBackgroundImage, gTransitionImage);
  }
  gActiveLayer = 0;
  // The script is not released here: a click has to carry on from the new picture.
  gClickWait = 1;
  return LayerStepDone;
}

int StepLoadFade() {
  // Tested first because the quick load does not work on the record that gActiveLayer names.
  if (gActiveLayer == LayerQuickSave) return QuickLoad();
  LayerState* layer = ActiveRecord();
  if (!layer) return LayerStepRunning;
  return SlotLoad(*layer);
}

int StepTitleReturn() {
  LayerState* layer = ActiveRecord();
  if (!layer) return LayerStepRunning;
  if (FollowFadeIn(*layer)) return LayerStepRunning;
  Lock lock(gEngineLock);
  SelectScriptBank(kSystemBank);
  JumpToScript(1);
  StopSoundChannels(kVoiceAndFirstSe);
  gStatementCount = 0;
  gScriptIndex = 1;
  // Copied by value, since the fill below wipes the whole table, the running fade record included;
  // that is why no fade-in follows.
  const LayerState quickSave = gLayers[LayerQuickSave];
  const bool keepQuickSave = quickSave.image != 0;
  gLayers.fill(LayerState{});
  gAuxLayers.fill(LayerState{});
  ClearLineBreaks();
  gScriptReady = 1;
  ResetGameState();
  gActiveLayer = 0;
  const size_t bytes = size_t(std::max(gFrameWidth, 0)) * size_t(std::max(gFrameHeight, 0)) * 3;
  // Three bytes a pixel, cut to the smaller buffer; a negative frame size counts as 0 and copies
  // nothing.
  std::copy_n(gTransitionImage.begin(), std::min({bytes, gTransitionImage.size(), gBackgroundImage.size()}),
              gBackgroundImage.begin());
  const bool narrow = gScreenWidth == 640;
  // These positions depend on the screen width and must be set after the fill, which would zero
  // them.
  gLayers[LayerWindow].value5 = narrow ? 100 : 166;
  gLayers[LayerText].value1 = narrow ? 62 : 88;
  gLayers[LayerText].value0 = narrow ? 60 : 85;
  if (keepQuickSave) gLayers[LayerQuickSave] = quickSave;
  gLayers[LayerQuickSave].flags = 0;
  return LayerStepDone;
}

void ResetSceneFadesState() {
  gPendingScript = 0;
  gPendingTarget = 0;
}
