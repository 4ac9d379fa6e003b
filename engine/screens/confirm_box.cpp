/*
 * Asks a yes or no question over whatever screen is showing and carries out the answer.
 * OpenConfirmBox composes the current screen once, keeps a copy with the box painted on it and
 * switches to GameModeConfirm; from then on the compositor shows that copy with the highlighted
 * button on top. Clicks lead to AnswerNo, which returns to the mode in gOverlayReturnMode, or to
 * AnswerYes, which picks the work by gConfirmAction. The box borrows the menu highlight layer for
 * its buttons, so the layer is saved on opening and restored when the player goes back.
 * InitConfirmBox has to run first, since without its buffer there is nothing to show.
 */
#include "engine/screens/confirm_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "engine/core/blit.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/media/texture_movie.h"
#include "engine/media/window_movie.h"
#include "engine/screens/chart.h"
#include "engine/screens/save_file.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/screen_objects.h"
#include "engine/screens/screen_table.h"
#include "engine/script/keyboard.h"
#include "engine/script/keyboard_hook.h"
#include "engine/script/message_commands.h"
#include "engine/script/mouse.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/script/sound_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/state/menu_records.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"

int32_t gConfirmAction = 0;
// Its meaning depends on the action: an index into gMenuButtons for LoadMenuSlot, a record of
// gSaveScreenButtons for LoadSlot, and what SaveIntoSlot takes for SaveSlot.
int32_t gConfirmArg = 0;
PixelBuffer gConfirmBoxFrame;
// The highlight of the screen underneath, held while the box uses that layer for its own buttons.
LayerState gConfirmSavedHighlight;
// The button the pointer was last on, 0 for yes and 1 for no, or -1 for neither; the hover sound
// plays when it changes.
int32_t gConfirmHoverState = -1;
// Set when opening the box stopped a running movie, so that answering no can lock the keys again.
uint8_t gConfirmStoppedMovie = 0;
// Nonzero makes a TitleEntry question open as TitleEntryVariant; the two differ in their code but
// share the same yes.
uint8_t gTitleConfirmVariant = 0;
std::string gRetryExplorePath;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The box is laid out for an 800 x 600 screen; on another screen every place moves with the
// screen's centre, so the box, its question and its buttons stay whole and the game never waits
// behind a box it cannot see. The picture is screen-sized like every screen picture.
constexpr int kLayoutW = 800, kLayoutH = 600;
// The band is centred in the layout: (600 - 96) / 2 = 252. The question strip and both buttons lie
// inside its rows 252 to 347.
constexpr int kBoxTop = 252, kBoxRows = 96;
constexpr int kStripX = 274, kStripY = 268, kStripW = 256, kStripH = 32;
constexpr int kButtonSourceY = 96, kButtonW = 128, kButtonH = 24;
// The buttons in table order, yes first: the rectangle, its highlight's source x and cursor target.
struct Button {
  ScreenRect rect;
  int sourceX;
  int cursorX, cursorY;
};
constexpr Button kButtons[] = {{{232, 305, kButtonW, kButtonH}, 0, 295, 320},
                               {{440, 305, kButtonW, kButtonH}, 128, 503, 320}};
constexpr int kYes = 0, kNo = 1;

// The shift from the 800 x 600 layout to the real screen: 240 on a 1280 wide screen, 0 on an 800
// wide one, and negative on a narrower one.
int OffsetX() { return (gFrameWidth - kLayoutW) / 2; }
int OffsetY() { return (gFrameHeight - kLayoutH) / 2; }

ScreenRect ButtonRect(int which) {
  ScreenRect r = kButtons[which].rect;
  r.x += OffsetX();
  r.y += OffsetY();
  return r;
}

// The rectangles are listed in table order, so the hit's index is kYes or kNo itself; a result
// below 0 means neither button.
int ButtonAt(int x, int y) {
  const ScreenRect rects[] = {ButtonRect(kYes), ButtonRect(kNo)};
  return FirstHit(rects, x, y);
}

size_t FrameBytes() { return ScreenBytes(); }

// Both screen pictures of the box exist (not before the work images are made).
bool FramesReady() {
  // The test against 0 is needed because, before the frame has a size, two empty buffers would
  // pass both comparisons.
  return FrameBytes() > 0 && gConfirmBoxFrame.size() >= FrameBytes() && gFrameBuffer.size() >= FrameBytes();
}

// The length is cut to the buffer's own size, so a small or empty buffer is never written past its
// end.
void FillBytes(PixelBuffer& p, size_t bytes, uint8_t value) { std::fill_n(p.begin(), std::min(bytes, p.size()), value); }

// The fade of a title return or a scene entry: from now, or ended at once with effects off.
void StartFade(int32_t kind, int32_t speed) {
  // Both callers hold gEngineLock, so the render thread cannot see the new kind with the old alpha
  // or start time. With effects off the alpha is already at its end value 255.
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
  for (int line = 0; line < kSoundLineCount; ++line) StopSoundLine(line);
}

void YesTitleReturn() {
  {
    Lock lock(gEngineLock);
    // Read first, because the mode is cleared further down while the choices below still depend on
    // it.
    const int32_t back = gOverlayReturnMode;
    // The system screens (the chart among them) leave their picture as the scene's background.
    const bool fromScreen = back >= GameModeSaveScreen;
    // This has to come before gTransitionImage is blackened below, since for screens other than
    // the main chart that buffer holds the picture to keep. The main chart is composed afresh into
    // the background instead.
    if (fromScreen) {
      if (back == GameModeChartMain)
        SnapshotChartScreen();
      else
        std::copy_n(gTransitionImage.begin(), std::min({FrameBytes(), gBackgroundImage.size(), gTransitionImage.size()}),
                    gBackgroundImage.begin());
      for (int32_t id : {int32_t(LayerChar0), int32_t(LayerChar1), int32_t(LayerWindow), int32_t(LayerObjParts)})
        gLayers[size_t(id)].flags = 0;
      gLayers[LayerWindow].alpha = 0;
      for (size_t id = 40; id <= 45; ++id) gLayers[id].flags = 0;
    }
    if (fromScreen || back == GameModeText) {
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
    // The fade's target: a black picture under a mask of 255 throughout.
    FillBytes(gTransitionImage, FrameBytes(), 0);
    FillBytes(gTransitionMask, FrameBytes(), 255);
    gScriptReady = 0;
    gLayers[LayerBackground].flags = 1;
    gCurrentBackground = 8;
    gLayers[LayerAnimeWait] = LayerState{};
    // Characters still shown are reduced to the plain flag 1, dropping any other flags; hidden
    // ones stay hidden.
    for (int32_t id : {int32_t(LayerChar0), int32_t(LayerChar1)})
      if (gLayers[size_t(id)].flags != 0) gLayers[size_t(id)].flags = 1;
    gBacklogIndex = 0;
    StartFade(LayerEffectTitleReturn, 4500);
  }
  StopLines();
  StopSoundChannels(110);
  gTempMovie = TempMovieRecord{};
}

// Unlike the title return, this keeps no picture of the screen left behind: it hides the window,
// text, character, highlight and object layers outright. It also clears gInCalledScript, so the
// script jump at the end of the fade does not start inside a call.
void YesSceneEntry() {
  {
    Lock lock(gEngineLock);
    gGameMode = GameModeSceneChange;
    gActiveLayer = LayerFade;
    gStatementCount = 0;
    gClickWait = 0;
    FillBytes(gTransitionImage, FrameBytes(), 0);
    FillBytes(gTransitionMask, FrameBytes(), 255);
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
    StartFade(LayerEffectScriptJump, 4500);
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

// A load whose file cannot be read is answered as no, before anything is cleared or stopped.
bool LoadableOrBack(bool readable) {
  // Callers ask this before touching any state. On success the mode to return to is noted here,
  // because they clear gOverlayReturnMode later; on failure the screen underneath comes back with
  // its own highlight, as after a no, and the caller must simply return.
  if (readable) {
    gLoadRequestMode = gOverlayReturnMode;
    return true;
  }
  std::fprintf(stderr, "the saved game cannot be read; nothing is loaded\n");
  Lock lock(gEngineLock);
  LeaveScreenMode(gOverlayReturnMode);
  gConfirmAction = 0;
  gLayers[LayerMenuHighlight] = gConfirmSavedHighlight;
  gConfirmSavedHighlight = LayerState{};
  return false;
}

void YesLoadMenuSlot() {
  const int32_t button = gConfirmArg;
  // A button index outside the table becomes slot -1 instead of reading past the end.
  const int32_t slot = button >= 0 && button < int32_t(gMenuButtons.size()) ? gMenuButtons[size_t(button)].target : -1;
  if (!LoadableOrBack(SlotSaveLoadable(slot))) return;
  Lock lock(gEngineLock);
  gRenderEnabled = 1;
  // The mode and highlight of the screen underneath are put back just for this one composition, so
  // that the background receives that screen and not the box. The mode moves on to the scene
  // change right after.
  gGameMode = gOverlayReturnMode;
  gLayers[LayerMenuHighlight] = gConfirmSavedHighlight;
  ComposeFrameIntoBackground();
  gConfirmSavedHighlight = LayerState{};
  gLayers[LayerObjects].flags = 0;
  gLayers[LayerQuickSaveNotice].flags = 0;
  gGameMode = GameModeSceneChange;
  gActiveLayer = LayerFade;
  // Here the pending target is a save slot, to go with the load fade, not a scene number.
  gPendingTarget = slot;
  gClickWait = 0;
  std::fill_n(gTransitionMask.begin(), std::min<size_t>(4, gTransitionMask.size()), uint8_t(0));
  gFadeKind = LayerEffectLoad;
  gFadeAlpha = 0;
  gFadeSpeed = 4500;
  gLayerEffectStart = platform::TimeMs();
  gConfirmAction = 0;
  gOverlayReturnMode = 0;
  gBacklog.fill(MessageRecord{});
}

void YesSaveSlot() {
  bool saved = false;
  {
    Lock lock(gEngineLock);
    // The result is kept and reported only after the block has released the lock and the box's
    // state is cleared.
    saved = SaveIntoSlot(gConfirmArg);
    gConfirmAction = 0;
    gOverlayReturnMode = 0;
    gLayers[LayerMenuHighlight].flags = 0;
  }
  // The slot stays empty; the player learns why instead of finding it so later.
  if (!saved) ShowSaveFailure();
}

void YesLoadSlot() {
  const int32_t record = gConfirmArg;
  const bool slotRecord = record >= kFirstSlotRecord && record <= kLastSlotRecord;
  // The range test comes first and cuts the expression short, so gSaveScreenButtons is never
  // indexed with a record that is no slot; such a record counts as unreadable.
  if (!LoadableOrBack(slotRecord && SlotSaveLoadable(gSaveScreenButtons[size_t(record)].value))) return;
  Lock lock(gEngineLock);
  StopSoundChannels(1);
  StopSoundChannels(110);
  gBacklogIndex = 0;
  gLayers[LayerQuickSaveNotice].flags = 0;
  // LoadFromSlot runs with the screen's own highlight back in its layer; the highlight is switched
  // off only after the call.
  gLayers[LayerMenuHighlight] = gConfirmSavedHighlight;
  LoadFromSlot(record);
  gConfirmAction = 0;
  gOverlayReturnMode = 0;
  gLayers[LayerMenuHighlight].flags = 0;
  for (int id = LayerCharEx0; id <= LayerCharExParts2; ++id) gLayers[size_t(id)].flags = 0;
  gConfirmSavedHighlight = LayerState{};
}

void YesQuickLoad() {
  if (!LoadableOrBack(SaveFileLoadable("data\\save99.odn", SaveVariant::Plain))) return;
  StopSoundChannels(1);
  {
    Lock lock(gEngineLock);
    StopSoundChannels(125);
    StopAllSoundLines();
    gBacklogIndex = 0;
    for (int32_t id : {int32_t(LayerObjects), int32_t(LayerMenuHighlight), int32_t(LayerQuickSaveNotice)})
      gLayers[size_t(id)].flags = 0;
    gGameMode = GameModeSceneChange;
    // This load is driven by the quick save layer: the effect kind goes into that layer's flags
    // and not into gFadeKind, while alpha and speed still use the fade layer.
    gActiveLayer = LayerQuickSave;
    gClickWait = 0;
    FillBytes(gTransitionImage, FrameBytes(), 0);
    // The mask is cleared over four thirds of the picture's byte count, and FillBytes cuts that to
    // the mask's real size.
    FillBytes(gTransitionMask, FrameBytes() / 3 * 4, 0);
    gLayers[LayerQuickSave].flags = LayerEffectLoad;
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
  // The mode goes back first, then the highlight layer gets the contents it had before the box, so
  // the old screen shows its own highlight again.
  LeaveScreenMode(gOverlayReturnMode);
  gConfirmAction = 0;
  if (gConfirmStoppedMovie && gD3DSprite != 0) SetKeyLock(1);
  gLayers[LayerMenuHighlight] = gConfirmSavedHighlight;
  gConfirmSavedHighlight = LayerState{};
}

void AnswerYes() {
  const ConfirmAction action = ConfirmAction(int32_t(gConfirmAction));
  // Quitting is the one answer without a click sound.
  if (action != ConfirmAction::Quit) PlaySoundByKind(SoundKindClickSound, 9);
  switch (action) {
    case ConfirmAction::TitleReturn:
      YesTitleReturn();
      break;
    case ConfirmAction::Quit:
      gQuitRequested = 1;
      platform::Sleep(100);
      break;
    case ConfirmAction::TitleEntry:
    case ConfirmAction::TitleEntryVariant:
      YesSceneEntry();
      break;
    case ConfirmAction::QuickLoad:
    case ConfirmAction::QuickLoadUncalled:
      YesQuickLoad();
      break;
    case ConfirmAction::LoadMenuSlot:
      YesLoadMenuSlot();
      break;
    case ConfirmAction::SaveSlot:
      YesSaveSlot();
      break;
    case ConfirmAction::LoadSlot:
      YesLoadSlot();
      break;
    case ConfirmAction::RetryDisc:
      // Without the disc the box stays open for another try; the folder routine opens no second one.
      if (OpenDiscFolder(gRetryExplorePath)) {
        gConfirmAction = 0;
        LeaveScreenMode(gOverlayReturnMode);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void InitConfirmBox() {
  // The buffer is sized for the current screen and starts out black, so this has to run once the
  // frame size is known.
  gConfirmBoxFrame.assign(ScreenImageBytes(gFrameWidth, gFrameHeight), 0);
  // Without the archive the box stays blank: the first picture the game shows reports it missing.
  if (gFrameWidth > 0 && gFrameHeight > 0 && platform::GameFileExists("Data00.odn"))
    LoadScreenImage(gDialogImage, 0, 29);
}

void FreeConfirmBox() {
  // Clearing alone would keep the memory, so shrink_to_fit is asked to release it. With the buffer
  // empty FramesReady is false and ComposeConfirmBox draws nothing.
  gConfirmBoxFrame.clear();
  gConfirmBoxFrame.shrink_to_fit();
}

void OpenConfirmBox(ConfirmAction action, int argument) {
  // A box opened over a box would record 70 as the mode to go back to, and "no" could never leave it.
  if (gGameMode == GameModeMovieSkippable || gGameMode == GameModeConfirm) return;
  Lock lock(gEngineLock);
  // Saved before the alpha is zeroed on the next step, so that going back restores the highlight
  // as it was.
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
  if (action == ConfirmAction::RetryDisc) gLayers[LayerMenuHighlight].flags = 0;
  if (action == ConfirmAction::TitleEntry && gTitleConfirmVariant) action = ConfirmAction::TitleEntryVariant;
  UpdateMouseHover();
  // The screen is composed while its own mode is still set and its highlight has alpha 0; the copy
  // taken next is what stays behind the box. Switching the mode first would look up the box's own
  // compositor instead.
  if (const ScreenHandlers* screen = ScreenForMode(gGameMode); screen && screen->compose) screen->compose();
  if (FramesReady()) std::memcpy(gConfirmBoxFrame.data(), gFrameBuffer.data(), FrameBytes());
  const PixelView frame = ScreenView(gConfirmBoxFrame);
  const ConstPixelView picture = ScreenView(std::as_const(gDialogImage));
  const int dx = OffsetX(), dy = OffsetY();
  // The band runs across the full screen width, so it takes only the vertical shift; the question
  // strip takes both.
  CopyRect(frame, 0, kBoxTop + dy, picture, 0, 0, gFrameWidth, kBoxRows);
  const int code = int(action);
  // The question strips are stacked 32 rows apart: code 1 reads from row 120, code 3 from row 184.
  // Only the last decimal digit counts, so codes ten apart share a strip.
  CopyRect(frame, kStripX + dx, kStripY + dy, picture, 0, 88 + 32 * (code % 10), kStripW, kStripH);
  gConfirmAction = code;
  gConfirmArg = argument;
  EnterScreenMode(GameModeConfirm, gOverlayReturnMode);
  gLayers[LayerMenuHighlight].alpha = 0;
  PlaySoundByKind(SoundKindSe, 4);
  // The earlier call served the screen underneath; this one runs in the box's mode, so a button
  // already under the pointer lights up without a mouse move.
  UpdateMouseHover();
}

void ComposeConfirmBox() {
  if (!FramesReady()) return;
  // The whole picture is copied back for each frame, which also wipes the highlight drawn in the
  // last one.
  std::memcpy(gFrameBuffer.data(), gConfirmBoxFrame.data(), FrameBytes());
  const LayerState& h = gLayers[LayerMenuHighlight];
  if (h.flags & LayerEffectShown)
    CopyRect(ScreenView(gFrameBuffer), h.value0, h.value1, ScreenView(std::as_const(gDialogImage)), h.value2, h.value3,
             h.value4, h.value5 + 1);
}

void ConfirmBoxMouseMove(int x, int y) {
  const int which = ButtonAt(x, y);
  if (which < 0) {
    // Forgetting the button here lets the hover sound play again when the pointer returns to the
    // same one.
    gConfirmHoverState = -1;
    gLayers[LayerMenuHighlight].flags = 0;
    return;
  }
  Lock lock(gEngineLock);
  const ScreenRect r = ButtonRect(which);
  ShowHighlight(gLayers[LayerMenuHighlight], r.x, r.y, kButtons[which].sourceX, kButtonSourceY, kButtonW, kButtonH);
  HoverSoundOnChange(gConfirmHoverState, which);
}

// Returns true even for a click beside the buttons, so the box takes every click and none counts
// as unhandled.
bool ConfirmBoxClick(int x, int y) {
  const int which = ButtonAt(x, y);
  if (which == kNo)
    AnswerNo();
  else if (which == kYes)
    AnswerYes();
  return true;
}

bool ConfirmBoxRightClick(int, int) {
  // A right click is answered as a left click one point inside the no button, so it takes the same
  // path wherever the pointer is.
  const ScreenRect no = ButtonRect(kNo);
  return ConfirmBoxClick(no.x + 1, no.y + 1);
}

// The arrows only move the pointer onto a button, left for yes and right for no, without
// answering. Escape is taken but does nothing, and other keys are reported as not handled.
bool ConfirmBoxKey(int vk) {
  if (vk == platform::kVkLeft || vk == platform::kVkRight) {
    MoveCursorToConfirmButton(vk == platform::kVkLeft ? kYes : kNo);
    return true;
  }
  return vk == platform::kVkEscape;
}

void MoveCursorToConfirmButton(int which) {
  // Any value other than 0 means no. On a 1280 x 720 screen the no button's target is (503 + 240,
  // 320 + 60) = (743, 380) in game coordinates, which are then converted to the window's.
  const Button& b = kButtons[which == kYes ? kYes : kNo];
  int x = b.cursorX + OffsetX(), y = b.cursorY + OffsetY();
  GameToWindowCoords(x, y);
  platform::SetCursorClientPos(x, y);
}

void SetTitleConfirmVariant(int value) { gTitleConfirmVariant = uint8_t(value != 0); }

void SetRetryExplorePath(std::string_view path) {
  // A path longer than kMaxDiscFolderPath is cut without notice, and the string keeps its own
  // copy, so the caller's text may go away.
  gRetryExplorePath.assign(path.substr(0, std::min(path.size(), kMaxDiscFolderPath)));
}

// Clears the question's state only; the picture buffer keeps its contents and size, which belong
// to InitConfirmBox and FreeConfirmBox.
void ResetConfirmBox() {
  gConfirmAction = 0;
  gConfirmArg = 0;
  gConfirmSavedHighlight = LayerState{};
  gConfirmHoverState = -1;
  gConfirmStoppedMovie = 0;
  gTitleConfirmVariant = 0;
  gRetryExplorePath.clear();
}
