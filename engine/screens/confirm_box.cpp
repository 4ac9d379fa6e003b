#include "engine/screens/confirm_box.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/keyboard_hook.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/placeholder_calls.h"
#include "engine/core/presentation.h"
#include "engine/core/scene_fades.h"
#include "engine/core/settings_files.h"
#include "engine/core/shell.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/media/texture_movie.h"
#include "engine/media/window_movie.h"
#include "engine/screens/backlog_screen.h"
#include "engine/screens/chart.h"
#include "engine/screens/custom_choice.h"
#include "engine/screens/process_screens.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/settings_drawing.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/mouse.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/sound_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"

int32_t gConfirmAction = 0;
int32_t gConfirmArg = 0;
PixelBuffer gConfirmBoxFrame;
LayerState gConfirmSavedHighlight;
int32_t gConfirmHoverState = -1;
uint8_t gConfirmStoppedMovie = 0;
uint8_t gTitleConfirmVariant = 0;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The box works on 800-pixel rows only.
constexpr int kW = 800, kH = 600;
constexpr size_t kRowBytes = size_t(kW) * 3;
constexpr size_t kFrameBytes = kRowBytes * kH;  // 1,440,000
constexpr int kBoxTop = 252, kBoxRows = 96;
constexpr int kStripX = 274, kStripY = 268, kStripW = 256, kStripH = 32;
struct Button {
  int x0, y0, x1, y1;  // both edges included
  int sourceX;
  int hoverState;
};
constexpr Button kYes{232, 305, 360, 329, 0, 0};
constexpr Button kNo{440, 305, 568, 329, 128, 1};
constexpr int kButtonSourceY = 96, kButtonW = 128, kButtonH = 24;

bool On(const Button& b, int x, int y) { return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1; }

// Copies w x h pixels of an 800 x 600 bottom-up picture from (sx, sy) to (dx, dy), y down, the
// rectangle cut to both pictures.
void CopyRect(const PixelBuffer& src, int sx, int sy, PixelBuffer& dst, int dx, int dy, int w, int h) {
  if (src.size() < kFrameBytes || dst.size() < kFrameBytes) return;
  for (int r = 0; r < h; ++r) {
    const int from = sy + r, to = dy + r;
    if (from < 0 || from >= kH || to < 0 || to >= kH) continue;
    const int left = std::max({0, -sx, -dx});
    const int width = std::min({w - left, kW - (sx + left), kW - (dx + left)});
    if (width <= 0) continue;
    std::memcpy(dst.data() + size_t(kH - 1 - to) * kRowBytes + size_t(dx + left) * 3,
                src.data() + size_t(kH - 1 - from) * kRowBytes + size_t(sx + left) * 3, size_t(width) * 3);
  }
}

void ComposeCurrentScreen() {
  const int32_t mode = gGameMode;
  if (mode == 54 || mode == 55 || mode == 56 || mode == 58 || mode == 59)
    ComposeChartScreen();
  else if (mode == 60)
    ComposeBacklogScreen();
  else if (mode < 50)
    ComposeAdventureFrame();
  else if (mode == 61 || mode == 62)
    ComposeProcessScreen();
  else if (mode == 63)
    ComposeCustomChoiceScreen();
  else if (mode == GameModeConfirm)
    ComposeConfirmBox();
  else if (mode == 50)
    RenderOptionScreen();
  else
    ComposeSaveScreen();
}

void FillBytes(PixelBuffer& p, size_t bytes, uint8_t value) { std::fill_n(p.begin(), std::min(bytes, p.size()), value); }

// The fade of a title return or a scene entry: from now, or ended at once with effects off.
void StartFade(int32_t kind, int32_t speed) {
  gFadeKind = kind;
  gLayers[LayerFade].alpha = 0;
  gLayers[LayerFade].speed = speed;
  gLayerEffectStart = platform::TimeMs();
  if (gOptEffectsOff == 1) {
    gLayers[LayerFade].alpha = 255;
    gLayerEffectStart = 0;
  }
}

void StopLines() {
  for (int line = 0; line < 5; ++line) StopSoundLine(line);
}

void YesTitleReturn() {
  {
    Lock lock(gEngineLock);
    const int32_t back = gOverlayReturnMode;
    if (back == 55 || back >= 51) {
      if (back == 55)
        SnapshotChartScreen();
      else
        std::memcpy(gBackgroundImage.data(), gTransitionImage.data(), std::min({kFrameBytes, gBackgroundImage.size(), gTransitionImage.size()}));
      for (int32_t id : {int32_t(LayerChar0), int32_t(LayerChar1), int32_t(LayerWindow), int32_t(LayerObjParts)})
        gLayers[size_t(id)].flags = 0;
      gLayers[LayerWindow].alpha = 0;
      for (size_t id = 40; id <= 45; ++id) gLayers[id].flags = 0;
    }
    if (back == 55 || back >= 51 || back == 0) {
      gLayers[LayerText].flags = 0;
      gLayers[LayerNamePlate].flags = 0;
    }
    StopSoundChannels(1);
    gBacklog.fill(MessageRecord{});
    gGameMode = GameModeSceneChange;
    gActiveLayer = LayerFade;
    gStatementCount = 0;
    gConfirmAction = 0;
    gOverlayReturnMode = 0;
    gClickWait = 0;
    gRandomSe.count = 0;
    FillBytes(gTransitionImage, kFrameBytes, 0);
    FillBytes(gTransitionMask, kFrameBytes, 255);
    gScriptReady = 0;
    gLayers[LayerBackground].flags = 1;
    gCurrentBackground = 8;
    gLayers[LayerAnimeWait] = LayerState{};
    for (int32_t id : {int32_t(LayerChar0), int32_t(LayerChar1)})
      if (gLayers[size_t(id)].flags != 0) gLayers[size_t(id)].flags = 1;
    gBacklogIndex = 0;
    StartFade(int32_t(0x80000000u), 4500);
  }
  StopLines();
  StopSoundChannels(110);
  gTempMovie = TempMovieRecord{};
}

void YesSceneEntry() {
  {
    Lock lock(gEngineLock);
    gGameMode = GameModeSceneChange;
    gActiveLayer = LayerFade;
    gStatementCount = 0;
    gClickWait = 0;
    FillBytes(gTransitionImage, kFrameBytes, 0);
    FillBytes(gTransitionMask, kFrameBytes, 255);
    gLayers[LayerBackground].flags = 1;
    gCurrentBackground = 8;
    for (int32_t id : {int32_t(LayerWindow), int32_t(LayerNamePlate), int32_t(LayerText), int32_t(LayerChar1),
                       int32_t(LayerChar0), int32_t(LayerMenuHighlight), int32_t(LayerObjects),
                       int32_t(LayerObjParts)})
      gLayers[size_t(id)].flags = 0;
    gLayers[LayerWindow].alpha = 0;
    gLayers[LayerChar1].image = 0;
    gLayers[LayerChar0].image = 0;
    gAuxLayers[20] = LayerState{};
    StartFade(0x4000, 4500);
    gBacklogIndex = 0;
    gRandomSe.count = 0;
    gScriptReady = 0;
    gInCalledScript = 0;
    StopLines();
    StopSoundChannels(1);
    StopSoundChannels(110);
    gBacklog.fill(MessageRecord{});
    gTempMovie = TempMovieRecord{};
  }
}

void YesQuickLoad() {
  StopSoundChannels(1);
  {
    Lock lock(gEngineLock);
    StopSoundChannels(125);
    StopAllSoundLines();
    gBacklogIndex = 0;
    for (int32_t id : {int32_t(LayerObjects), int32_t(LayerMenuHighlight), int32_t(LayerQuickSaveNotice)})
      gLayers[size_t(id)].flags = 0;
    gGameMode = GameModeSceneChange;
    gActiveLayer = LayerQuickSave;
    gClickWait = 0;
    FillBytes(gTransitionImage, kFrameBytes, 0);
    FillBytes(gTransitionMask, size_t(kW) * kH * 4, 0);
    gLayers[LayerQuickSave].flags = 0x40000000;
    gLayers[LayerFade].alpha = 0;
    gLayers[LayerFade].speed = 5000;
    gLayerEffectStart = platform::TimeMs();
  }
  StopLines();
  gScriptReady = 0;
  gConfirmAction = 0;
  gOverlayReturnMode = 0;
}

void AnswerNo() {
  Lock lock(gEngineLock);
  PlaySoundByKind(SoundKindClickSound, 9);
  gGameMode = gOverlayReturnMode;
  gConfirmAction = 0;
  gOverlayReturnMode = 0;
  if (gConfirmStoppedMovie && gD3DSprite != 0) SetKeyLock(1);
  gLayers[LayerMenuHighlight] = gConfirmSavedHighlight;
  gConfirmSavedHighlight = LayerState{};
}

void AnswerYes() {
  const int32_t action = gConfirmAction;
  if (action != 2) PlaySoundByKind(SoundKindClickSound, 9);
  switch (action) {
    case 1:
      YesTitleReturn();
      break;
    case 2:
      gQuitRequested = 1;
      platform::Sleep(100);
      break;
    case 5:
    case 7:
      YesSceneEntry();
      break;
    case 24:
    case 30:
      YesQuickLoad();
      break;
    case 4:
    case 6:
    case 13:
    case 14:
      // Placeholder until the load menus, the disc folder and the save and load screens are built:
      // none of them can open the box yet, and yes does nothing more.
      PlaceholderCall("ConfirmBoxYes", 0, std::to_string(action));
      break;
    default:
      break;
  }
}

}  // namespace

void InitConfirmBox() {
  gConfirmBoxFrame.assign(kFrameBytes + 8, 0);
  // Without the archive the box stays blank: the first picture the game shows reports it missing.
  if (gFrameWidth == kW && gFrameHeight == kH && platform::GameFileExists("Data00.odn"))
    LoadScreenImage(gDialogImage, 0, 29);
}

void FreeConfirmBox() {
  gConfirmBoxFrame.clear();
  gConfirmBoxFrame.shrink_to_fit();
}

void OpenConfirmBox(int action, int argument) {
  // A box opened over a box would record 70 as the mode to go back to, and "no" could never leave it.
  if (gGameMode == GameModeMovieSkippable || gGameMode == GameModeConfirm) return;
  Lock lock(gEngineLock);
  gConfirmSavedHighlight = gLayers[LayerMenuHighlight];
  gLayers[LayerMenuHighlight].alpha = 0;
  gConfirmStoppedMovie = 0;
  if (gGameMode == GameModeMovie && gLayers[LayerMovie].flags != 0) {
    if (gD3DSprite != 0)
      StopTextureMovie();
    else
      StopWindowMovie();
    gConfirmStoppedMovie = 1;
    gLayers[LayerMovie].flags = 0;
  }
  if (action == 6) gLayers[LayerMenuHighlight].flags = 0;
  if (action == 5 && gTitleConfirmVariant) action = 7;
  UpdateMouseHover();
  ComposeCurrentScreen();
  // The box is drawn on 800 x 600 only; on another screen it opens and answers undrawn.
  if (gConfirmBoxFrame.size() >= kFrameBytes && gFrameBuffer.size() >= kFrameBytes)
    std::memcpy(gConfirmBoxFrame.data(), gFrameBuffer.data(), kFrameBytes);
  CopyRect(gDialogImage, 0, 0, gConfirmBoxFrame, 0, kBoxTop, kW, kBoxRows);
  CopyRect(gDialogImage, 0, 88 + 32 * (action % 10), gConfirmBoxFrame, kStripX, kStripY, kStripW, kStripH);
  gConfirmAction = action;
  gOverlayReturnMode = gGameMode;
  gConfirmArg = argument;
  gGameMode = GameModeConfirm;
  gLayers[LayerMenuHighlight].alpha = 0;
  PlaySoundByKind(SoundKindSe, 4);
  UpdateMouseHover();
}

void ComposeConfirmBox() {
  if (gConfirmBoxFrame.size() < kFrameBytes || gFrameBuffer.size() < kFrameBytes) return;
  std::memcpy(gFrameBuffer.data(), gConfirmBoxFrame.data(), kFrameBytes);
  const LayerState& h = gLayers[LayerMenuHighlight];
  if (h.flags & LayerEffectShown)
    CopyRect(gDialogImage, h.value2, h.value3, gFrameBuffer, h.value0, h.value1, h.value4, h.value5 + 1);
}

void ConfirmBoxMouseMove(int x, int y) {
  for (const Button* b : {&kYes, &kNo}) {
    if (!On(*b, x, y)) continue;
    Lock lock(gEngineLock);
    LayerState& h = gLayers[LayerMenuHighlight];
    SetLayerRect(h, b->x0, b->y0, b->sourceX, kButtonSourceY, kButtonW, kButtonH);
    h.flags = LayerEffectShown;
    h.alpha = 255;
    if (gConfirmHoverState != b->hoverState) {
      PlaySoundByKind(SoundKindHoverSound, 7);
      gConfirmHoverState = b->hoverState;
    }
    return;
  }
  gConfirmHoverState = -1;
  gLayers[LayerMenuHighlight].flags = 0;
}

void ConfirmBoxClick(int x, int y) {
  if (On(kNo, x, y))
    AnswerNo();
  else if (On(kYes, x, y))
    AnswerYes();
}

void MoveCursorToConfirmButton(int which) {
  int x = which == 0 ? 295 : 503, y = 320;
  GameToWindowCoords(x, y);
  platform::SetCursorClientPos(x, y);
}

void SetTitleConfirmVariant(int value) { gTitleConfirmVariant = uint8_t(value != 0); }

void ResetConfirmBox() {
  gConfirmAction = 0;
  gConfirmArg = 0;
  gConfirmSavedHighlight = LayerState{};
  gConfirmHoverState = -1;
  gConfirmStoppedMovie = 0;
  gTitleConfirmVariant = 0;
}
