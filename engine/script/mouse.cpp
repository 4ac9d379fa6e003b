#include "engine/script/mouse.h"

#include <algorithm>
#include <mutex>
#include <span>

#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/play_modes.h"
#include "engine/core/presentation.h"
#include "engine/core/screen_registry.h"
#include "engine/core/settings_files.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/save_file.h"
#include "engine/screens/screen_objects.h"
#include "engine/screens/window_layout.h"
#include "engine/script/choice_commands.h"
#include "engine/script/frame_logic.h"
#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/script/system_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"

int32_t gLastHoverItem = -1;
int32_t gResumeStatementCount = 0;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The records of gWindowLayout that are message-window buttons.
enum WindowButton : int {
  ButtonSave = 2,
  ButtonLoad = 3,
  ButtonQuickSave = 4,
  ButtonQuickLoad = 5,
  ButtonOption = 6,
  ButtonErase = 7,
  ButtonExit = 8,
  ButtonVoice = 9,
  ButtonAuto = 10,
  ButtonSkip = 11,
  ButtonChartMarker = 13,
  ButtonSideLock = 19,
};

// ---- geometry -------------------------------------------------------------------------------------

// The boxes of the choice graphics need the point strictly inside.
bool HitInside(int x, int y, const ScreenObject& box) {
  return x > box.x && x < int64_t(box.x) + box.width && y > box.y && y < int64_t(box.y) + box.height;
}

bool NarrowLayout() { return gFrameWidth == 640; }

bool OnRecord(int record, int x, int y) {
  const WindowLayoutItem& item = gWindowLayout[size_t(record)];
  return item.shown != 0 && Hit(x, y, item.x, item.y, item.width, item.height);
}

bool OnLayer(const LayerState& layer, int x, int y) {
  return Hit(x, y, layer.value0, layer.value1, layer.value4, layer.value5);
}

bool OnChartButton(int x, int y) {
  const LayerState& chart = gLayers[LayerChartButton];
  return chart.flags != 0 && OnLayer(chart, x, y);
}

bool OnModeFlagButton(int x, int y) { return gModeFlagButton.flags != 0 && OnLayer(gModeFlagButton, x, y); }

// The areas that work while no click is awaited, whatever the layout.
bool OnFixedSkipArea(int x, int y) { return Hit(x, y, 735, 551, 64, 20); }
bool OnFixedVoiceArea(int x, int y) { return Hit(x, y, 743, 454, 24, 20); }

// ---- window state ---------------------------------------------------------------------------------

bool IconsShown() { return (gLayers[LayerWindowIcons].flags & LayerEffectShown) != 0; }
bool WindowStyleSet() { return gLayers[LayerWindowIcons].image != 0; }
bool QuickSaveEnabled() { return gLayers[LayerQuickSave].flags != 0; }
bool QuickSaveExists() { return gLayers[LayerQuickSave].image != 0; }
bool ChoiceGraphicsOn() { return gLayers[LayerChoice].flags != 0; }

// ---- button actions -------------------------------------------------------------------------------

void ToggleSkip() { gSkipMode = gSkipMode ? 0 : 1; }
void ToggleAuto() { gAutoMode = gAutoMode ? 0 : 1; }

void HideWindow(int32_t mode) {
  gReturnMode = mode;
  gGameMode = GameModeWindowHidden;
}

// The quick save exists, and says so, only once it is written: QLOAD would load nothing otherwise.
// The settings file that keeps "it exists" is written with it, or a crash would leave it unloadable.
void QuickSave() {
  if (!SaveGameToFile("data\\save99.odn")) {
    ShowSaveFailure();
    return;
  }
  gLayers[LayerQuickSave].image = 1;
  SaveSettingsWithGame();
  LayerState& notice = gLayers[LayerQuickSaveNotice];
  notice.alpha = 255;
  notice.flags = 1;
}

void OpenSaveOrLoadScreen(int command) {
  gLayers[LayerQuickSaveNotice].flags = 0;
  HandleMenuCommand(GetMainWindow(), command);
}

void OpenChartFromWindow(int32_t mode, int32_t speed) {
  Lock lock(gEngineLock);
  ComposeFrameIntoBackground();
  gOverlayReturnMode = mode;
  gGameMode = GameModeChartTransition;
  gFadeKind = 2;
  gFadeAlpha = 0;
  gFadeSpeed = speed;
  gLayerEffectStart = platform::TimeMs();
  const size_t bytes = size_t(std::max(gFrameWidth, 0)) * size_t(std::max(gFrameHeight, 0)) * 3;
  std::fill_n(gScreenPartsMask.begin(), std::min(bytes, gScreenPartsMask.size()), uint8_t(0));
}

void ToggleSideMenuLock() {
  WindowLayoutItem& lock = gWindowLayout[ButtonSideLock];
  lock.extra = lock.extra == 0 ? 1 : 0;
}

void ToggleModeFlag() {
  gModeFlag = gModeFlag == 1 ? 0 : 1;
  gModeFlagButton.speed = gModeFlag == 1 ? 30 : 0;
}

void ReplayShownVoice() {
  if (ShownRecord().voice != 0) ReplayBacklogVoice();
}

// ---- page end -------------------------------------------------------------------------------------

void EndPage() {
  {
    Lock lock(gEngineLock);
    if (GetActiveScriptBank() == ScriptBankScenario) {
      SetReadMark(gScriptIndex, gMessageIndex);
      ++gMessageIndex;
    }
    const bool showedText = gBacklog[0].text[0] != '\0' && (gLayers[LayerText].flags & LayerEffectShown) != 0;
    if (showedText)
      ShiftMessageLog();
    else
      gBacklog[0] = MessageRecord{};
    gBacklogIndex = 0;
  }
  StopSoundChannels(SoundChannelVoice);
  gLayers[LayerMenuHighlight].flags = 0;
  if (gTempMovie.active) gLayers[LayerBackground].speed = GetJpegMovieLastFrame();
  gScriptReady = 1;
  gAutoAdvanceFrom = 0;
  gAutoAdvanceDelay = 0;
  if (gResumeStatementCount != 0) {
    gStatementCount = gResumeStatementCount;
    gResumeStatementCount = 0;
  }
}

// The picture view keeps its pages two message numbers apart in scripts 100 to 163.
void EndPictureViewPage() {
  {
    Lock lock(gEngineLock);
    if (gScriptIndex >= 100 && gScriptIndex <= 163) {
      SetReadMark(gScriptIndex, gMessageIndex);
      ++gMessageIndex;
    }
    ShiftMessageLog();
    ++gMessageIndex;
  }
  StopSoundChannels(SoundChannelVoice);
  gLayers[LayerMenuHighlight].flags = 0;
  gScriptReady = 1;
}

// True when this click was the last one the page waited for.
bool CountClick() {
  const int32_t was = gClickWait;
  gClickWait = was - 1;
  return was == 1;
}

// ---- text play ------------------------------------------------------------------------------------

// The window buttons of text play while a click is awaited; true when one took the click.
bool TextPlayButtons(int32_t mode, int x, int y) {
  const bool locked = gSystemLock != 0;
  if (IconsShown() && OnRecord(ButtonSkip, x, y)) {
    if (locked) return true;
    if ((mode == GameModeText || mode == GameModeTextAlt) && !IsCurrentPageRead() && gOptSkipReadOnly == 1)
      return true;
    gAutoMode = 0;
    ToggleSkip();
    AdvanceAsClick();
    return true;
  }
  if (IconsShown() && OnRecord(ButtonAuto, x, y)) {
    if (locked) return true;
    gSkipMode = 0;
    ToggleAuto();
    AdvanceAsClick();
    return true;
  }
  if (IconsShown() && OnRecord(ButtonVoice, x, y)) {
    if (!locked && gBacklog[0].voice != 0) ReplayBacklogVoice();
    return true;
  }
  if (IconsShown() && OnRecord(ButtonErase, x, y)) {
    if (!locked) HideWindow(mode);
    return true;
  }
  const bool quick = QuickSaveEnabled() && WindowStyleSet();
  if (quick && OnRecord(ButtonQuickSave, x, y)) {
    if (!locked && WindowShown()) QuickSave();
    return true;
  }
  if (quick && OnRecord(ButtonQuickLoad, x, y)) {
    if (!locked && WindowShown() && QuickSaveExists()) OpenConfirmBox(ConfirmAction::QuickLoad, 0);
    return true;
  }
  if (WindowShown() && OnRecord(ButtonOption, x, y)) {
    if (!locked) HandleMenuCommand(GetMainWindow(), MenuCommandSettings);
    return true;
  }
  const bool saves = WindowStyleSet() && WindowShown();
  if (saves && OnRecord(ButtonSave, x, y)) {
    if (!locked) OpenSaveOrLoadScreen(MenuCommandSaveScreen);
    return true;
  }
  if (saves && OnRecord(ButtonLoad, x, y)) {
    if (!locked) OpenSaveOrLoadScreen(MenuCommandLoadScreen);
    return true;
  }
  if (WindowShown() && OnRecord(ButtonExit, x, y)) {
    if (!locked) HandleMenuCommand(GetMainWindow(), MenuCommandTitle);
    return true;
  }
  if (gWindowLayout[ButtonChartMarker].shown && OnChartButton(x, y)) {
    if (!locked) OpenChartFromWindow(mode, 9500);
    return true;
  }
  if (OnRecord(ButtonSideLock, x, y)) {
    ToggleSideMenuLock();
    return true;
  }
  if (OnModeFlagButton(x, y)) {
    if (!locked) ToggleModeFlag();
    return true;
  }
  return false;
}

bool TextPlayClick(int32_t mode, int x, int y) {
  if (!ClickAwaited()) {
    if (IconsShown() && OnFixedSkipArea(x, y)) {
      FinishLayerEffect();
      ToggleSkip();
      gAutoMode = 0;
      platform::SetFocus(GetMainWindow());
    } else if (IconsShown() && gBacklog[0].voice != 0 && OnFixedVoiceArea(x, y)) {
      if (!gSystemLock) ReplayBacklogVoice();
    } else {
      FinishLayerEffect();
    }
    return true;
  }
  if (TextPlayButtons(mode, x, y)) return true;
  if (CountClick()) EndPage();
  return true;
}

// ---- choices --------------------------------------------------------------------------------------

void ResetIconStrip() {
  LayerState& icons = gLayers[LayerWindowIcons];
  if (!(icons.flags & LayerEffectShown)) return;
  icons.value2 = icons.image == 1 || QuickSaveEnabled() ? 28 : 0;
}

void ShowSkipIndicator() {
  int32_t b = 0, d = 0;
  if (!NarrowLayout()) {
    d = 102;
    b = QuickSaveEnabled() ? 136 : 114;
  }
  ShowHighlight(gLayers[LayerWindowHighlight], 552 + b, 353 + d, 136, gLayers[LayerWindowIcons].value3, 24, 24);
}

bool OnClickRow(int32_t mode, int k, int x, int y) {
  const bool single = mode == GameModeSingleChoice || mode == GameModeSingleChoiceReplay;
  if (NarrowLayout() && !single) return Hit(x, y, 60, 393 + 24 * k, 526, 21);
  return Hit(x, y, 34, 489 + 32 * k, 722, 31);
}

// Slides the boxes out; the effect step resumes play at the slide's end.
void SlideChoiceOut(int32_t mode, int n, int item) {
  const bool single = mode == GameModeSingleChoice || mode == GameModeSingleChoiceReplay;
  LayerState& choice = gLayers[LayerChoice];
  choice.alpha = single ? 33 : 5;
  gActiveLayer = LayerChoice;
  gLayers[LayerMenuHighlight].flags = 0;
  choice.speed = 0;
  choice.image = single ? 0 : n - 2;
  choice.flags = LayerEffectChoiceSlide;
  if (!single) SkipPastChar(BranchMarker, item);
  if (mode >= GameModeChoice2 && mode <= GameModeChoice4) ForgetLastVoiceEx();
  gScreenObjects[0].state = 4;
  gReturnMode = mode;
  gGameMode = GameModeAnimating;
  ResetIconStrip();
  if (mode < GameModeReplayChoice2) gScreenObjects[4].state = 0;
}

void TakeChoice(int32_t mode, int n, int item, bool object) {
  const bool single = mode == GameModeSingleChoice || mode == GameModeSingleChoiceReplay;
  const bool replay = mode >= GameModeReplayChoice2 && mode <= GameModeReplayChoice4;
  if (object) {
    SetBacklogIndex(0);
    PlaySoundByKind(SoundKindClickSound, 9);
    if (replay) ForgetLastVoiceEx();
    MessageRecord& saved = gBacklog[65];
    if (saved.voice != 0) {
      gBacklog[1].name = saved.name;
      saved.name = 0;
      saved.voice = 0;
    }
    if (single || gLayers[LayerChoice].alpha == 2) {
      SlideChoiceOut(mode, n, item);
      return;
    }
  } else {
    PlaySoundByKind(SoundKindClickSound, 9);
  }
  if (!single) SkipPastChar(BranchMarker, item);
  // The replayed single choice answers into replayed text, not mode 0: its slide-out ends there too, and
  // mode 29 is the single choice of replayed scenes, whose answer returns to replayed text.
  gGameMode = replay || mode == GameModeSingleChoiceReplay ? GameModeTextReplay : GameModeText;
  gScriptReady = 1;
  gTimedChoice.flags = 0;
  gLayers[LayerChoice].flags = 0;
  ResetIconStrip();
  const bool narrowReplayRows = replay && NarrowLayout() && !object;
  if (gSkipMode && !narrowReplayRows) ShowSkipIndicator();
}

// True when an item was under the point (and chosen).
bool ChooseAt(int32_t mode, int x, int y) {
  const int n = ChoiceItemCount(mode);
  bool objects = ChoiceGraphicsOn();
  if (mode >= GameModeChoice2 && mode <= GameModeChoice4) objects = !NarrowLayout() && ChoiceGraphicsOn();
  if (mode >= GameModeReplayChoice2 && mode <= GameModeReplayChoice4) objects = !NarrowLayout();
  for (int k = 0; k < n; ++k) {
    const bool hit = objects ? HitInside(x, y, gScreenObjects[size_t(k)]) : OnClickRow(mode, k, x, y);
    if (!hit) continue;
    TakeChoice(mode, n, k + 1, objects);
    return true;
  }
  return false;
}

// The window buttons of modes 9 to 11, 28 and 29, first hit only, no lock test but the chart's;
// true when one took the click.
bool ChoiceModeButtons(int32_t mode, int x, int y) {
  if (IconsShown() && OnRecord(ButtonErase, x, y)) {
    HideWindow(mode);
  } else if (IconsShown() && OnRecord(ButtonSkip, x, y)) {
    gAutoMode = 0;
    ToggleSkip();
  } else if (IconsShown() && OnRecord(ButtonAuto, x, y)) {
    gSkipMode = 0;
    ToggleAuto();
  } else if (OnRecord(ButtonOption, x, y)) {
    HandleMenuCommand(GetMainWindow(), MenuCommandSettings);
  } else if (OnRecord(ButtonSave, x, y)) {
    OpenSaveOrLoadScreen(MenuCommandSaveScreen);
  } else if (OnRecord(ButtonLoad, x, y)) {
    OpenSaveOrLoadScreen(MenuCommandLoadScreen);
  } else if (OnRecord(ButtonExit, x, y)) {
    HandleMenuCommand(GetMainWindow(), MenuCommandTitle);
  } else if (IconsShown() && OnRecord(ButtonVoice, x, y)) {
    ReplayShownVoice();
  } else if (OnChartButton(x, y)) {
    if (!gSystemLock) OpenChartFromWindow(mode, 6200);
  } else if (OnRecord(ButtonSideLock, x, y)) {
    ToggleSideMenuLock();
  } else {
    return false;
  }
  return true;
}

bool ChoiceClick(int32_t mode, int x, int y) {
  if (!ChoiceWindowButtonsClick(mode, x, y)) ChooseAt(mode, x, y);
  return true;
}

bool ReplayChoiceClick(int32_t mode, int x, int y) {
  if (ChooseAt(mode, x, y)) return true;
  if (IconsShown() && OnRecord(ButtonVoice, x, y)) {
    ReplayShownVoice();
  } else if (IconsShown() && OnRecord(ButtonErase, x, y)) {
    HideWindow(mode);
  } else if (OnRecord(ButtonOption, x, y)) {
    HandleMenuCommand(GetMainWindow(), MenuCommandSettings);
  } else if (OnRecord(ButtonExit, x, y)) {
    HandleMenuCommand(GetMainWindow(), MenuCommandTitle);
  } else if (IconsShown() && OnRecord(ButtonSkip, x, y)) {
    ToggleSkip();
    gAutoMode = 0;
  } else if (IconsShown() && OnRecord(ButtonAuto, x, y)) {
    ToggleAuto();
    gSkipMode = 0;
  } else if (OnChartButton(x, y)) {
    if (!gSystemLock) OpenChartFromWindow(mode, 6200);
  } else if (OnRecord(ButtonSideLock, x, y)) {
    ToggleSideMenuLock();
  }
  return true;
}

// ---- other adventure modes ------------------------------------------------------------------------

// Leaves the in-window log for the live page. The text is rendered while gBacklogIndex still names
// the browsed record, so the renderer leaves the live page's glyph offsets alone.
void LeaveBacklogView(bool restorePartsSheet) {
  Lock lock(gEngineLock);
  const bool choice = IsChoiceMode(gReturnMode);
  MessageRecord& live = gBacklog[choice ? 1 : 0];
  FillMessageTextColour(live.colour[0], live.colour[1], live.colour[2]);
  MessageRecord& page = gBacklog[0];
  int32_t n = 0;
  if (choice)
    n = std::min(RenderMessageText(gBacklog[66].text, gTextAlpha, true), kMaxRevealGlyphs);
  else if (page.perCharLayout)
    n = RenderMessageTextWithWidths(page.text, gTextAlpha, true, true);
  else
    n = std::min(RenderMessageText(page.text, gTextAlpha, true), kMaxRevealGlyphs);
  LayerState& text = gLayers[LayerText];
  text.value5 = n;
  text.speed = n;
  LayerState& plate = gLayers[LayerNamePlate];
  if (choice) {
    plate.value2 = 0;
    plate.value3 = 0;
  } else {
    const int32_t name = page.name;
    plate.value2 = int32_t(int64_t(name % 5) * plate.value4);
    plate.value3 = int32_t(int64_t(name / 5) * plate.value5);
  }
  text.alpha = 255;
  text.value4 = 0;
  gGameMode = gReturnMode;
  gBacklogIndex = choice ? 1 : 0;
  // Entering the view kept the parts sheet in gTransitionImage.
  if (restorePartsSheet) {
    const size_t bytes = std::min(gTransitionImage.size(), gPartsImage.size());
    std::copy_n(gTransitionImage.begin(), bytes, gPartsImage.begin());
  }
}

bool PictureViewClick(int x, int y) {
  if (!ClickAwaited()) {
    FinishLayerEffect();
    return true;
  }
  // Only a shown button: the plain view has none, and its rectangle may be empty at (0, 0), where the
  // clicks of Ctrl and the wheel land, or left behind by a view before.
  const LayerState& button = gLayers[LayerPictureButton];
  if (button.flags != 0 && OnLayer(button, x, y)) {
    // The list has eight entries; a list without its 0 end stops after the last one.
    int32_t& position = gPendingScript;
    const bool inList = position >= 0 && position < int32_t(gPictureList.size());
    const int32_t picture = inList ? gPictureList[size_t(position)].picture : 0;
    if (picture != 0) {
      LoadScreenImage(gTransitionImage, 0, picture);
      ++position;
    } else {
      LoadScreenImage(gTransitionImage, 0, gCurrentBackground);
      position = 0;
    }
    LayerState& change = gLayers[LayerBackgroundChange];
    change.alpha = 0;
    change.flags = LayerEffectSwapPicture;
    change.speed = 4500;
    gLayerEffectStart = platform::TimeMs();
    gActiveLayer = LayerBackgroundChange;
    gClickWait = 0;
    return true;
  }
  if (CountClick()) EndPictureViewPage();
  return true;
}

bool CaptionClick() {
  LayerState& telop = gLayers[LayerTelop];
  if (ClickAwaited()) {
    gClickWait = 0;
    telop.value2 = 0;
    StopSoundChannels(SoundChannelVoice);
    gLayers[LayerMenuHighlight].flags = 0;
    gScriptReady = 1;
  } else if (telop.value2 == 0) {
    FinishTextReveal();
  }
  return true;
}

bool RevealWaitClick() {
  if (!ClickAwaited()) return true;
  if (!CountClick()) return true;
  gLayers[LayerMenuHighlight].flags = 0;
  gLayers[LayerText].flags = LayerEffectTextReveal;
  gActiveLayer = LayerText;
  gGameMode = gReturnMode;
  return true;
}

// ---- waits ----------------------------------------------------------------------------------------

// A click of a click wait (mode 24); with no click left to wait for it finishes the running effect.
bool ClickWaitClick() {
  if (!ClickAwaited()) {
    FinishLayerEffect();
    return true;
  }
  if (CountClick()) {
    gActiveLayer = 0;
    gScriptReady = 1;
  }
  return true;
}

// The right click of a click wait or of a window movie counts only while a click is awaited: below 0
// the count would show the wait icon with nothing to wait for.
bool ClickWaitRightClick() {
  if (ClickAwaited() && CountClick()) {
    gActiveLayer = 0;
    gScriptReady = 1;
  }
  return true;
}

// A click of a window movie's wait (mode 25): the last one lets the script go on and rendering resume.
bool MovieWaitClick() {
  if (ClickAwaited() && CountClick()) {
    gScriptReady = 1;
    gRenderEnabled = 1;
  }
  return true;
}

// A click of SetWait's wait (mode 27): the last one ends the waiting effect and goes back.
bool SetWaitClick() {
  if (!ClickAwaited() || !CountClick()) return true;
  const int32_t active = gActiveLayer;
  // The active layer may be a pseudo layer (free parts, character motions) with no record here.
  if (active >= 0 && active < int32_t(gLayers.size())) {
    gLayers[size_t(active)].alpha = 0;
    gLayers[size_t(active)].flags = 0;
  }
  gActiveLayer = 0;
  gGameMode = gReturnMode;
  gScriptReady = 1;
  return false;
}

// ---- hover ----------------------------------------------------------------------------------------

struct HoverButton {
  int record;          // a button of gWindowLayout, or ButtonChartMarker for the chart button
  bool needsClick;     // reacts only while a click is awaited
  bool needsStyle;     // reacts only with a window style
};

// VOICE reacts only while the shown record has a voice; the chart button in text play only while
// its marker record is shown.
constexpr HoverButton kTextPlayHover[] = {
    {ButtonVoice, false, false},    {ButtonErase, true, false},    {ButtonQuickSave, false, true},
    {ButtonQuickLoad, true, true},  {ButtonAuto, true, false},     {ButtonSkip, true, false},
    {ButtonSave, true, true},       {ButtonLoad, true, true},      {ButtonOption, true, false},
    {ButtonExit, true, false},      {ButtonChartMarker, true, false}, {ButtonSideLock, false, false},
};
constexpr HoverButton kChoiceHover[] = {
    {ButtonVoice, false, false}, {ButtonQuickSave, false, false}, {ButtonQuickLoad, false, false},
    {ButtonAuto, false, false},  {ButtonSkip, false, false},      {ButtonSave, false, false},
    {ButtonLoad, false, false},  {ButtonOption, false, false},    {ButtonExit, false, false},
    {ButtonChartMarker, false, false}, {ButtonSideLock, false, false},
};
constexpr HoverButton kSingleChoiceHover[] = {
    {ButtonVoice, false, false}, {ButtonErase, false, false},     {ButtonQuickSave, false, false},
    {ButtonQuickLoad, false, false}, {ButtonAuto, false, false},  {ButtonSkip, false, false},
    {ButtonSave, false, false},  {ButtonLoad, false, false},      {ButtonOption, false, false},
    {ButtonExit, false, false},  {ButtonChartMarker, false, false}, {ButtonSideLock, false, false},
};
constexpr HoverButton kReplayChoiceHover[] = {
    {ButtonVoice, false, false}, {ButtonQuickSave, false, true}, {ButtonQuickLoad, false, true},
    {ButtonAuto, false, false},  {ButtonSkip, false, false},     {ButtonSave, false, true},
    {ButtonLoad, false, true},   {ButtonOption, false, false},   {ButtonExit, false, false},
    {ButtonChartMarker, false, false}, {ButtonSideLock, false, false},
};

void HighlightWindowRect(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  ShowHighlight(gLayers[LayerWindowHighlight], x, y, sx, sy, w, h);
}

void HighlightRecord(int record) {
  const WindowLayoutItem& item = gWindowLayout[size_t(record)];
  int32_t sourceX = item.hoverSourceX;
  if (record == ButtonSideLock) sourceX = int32_t(int64_t(sourceX) + int64_t(item.width) * item.extra);
  HighlightWindowRect(item.x, item.y, sourceX, item.hoverSourceY, item.width, item.height);
}

// The first button of the chain under the point gets the window-button highlight.
void HoverWindowButtons(std::span<const HoverButton> chain, bool textPlay, int x, int y) {
  for (const HoverButton& b : chain) {
    if (b.needsClick && !ClickAwaited()) continue;
    if (b.needsStyle && !WindowStyleSet()) continue;
    if (b.record == ButtonVoice && ShownRecord().voice == 0) continue;
    if (b.record == ButtonChartMarker) {
      if (textPlay && !gWindowLayout[ButtonChartMarker].shown) continue;
      if (!OnChartButton(x, y)) continue;
      HighlightWindowRect(415, 574, 469, 194, 72, 20);
      return;
    }
    if (!OnRecord(b.record, x, y)) continue;
    HighlightRecord(b.record);
    return;
  }
}

// The choice-row highlight (LayerMenuHighlight) with the hover sound when the item changes.
void HighlightChoice(int k, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  {
    Lock lock(gEngineLock);
    LayerState& highlight = gLayers[LayerMenuHighlight];
    ShowHighlight(highlight, x, y, sx, sy, w, h);
    highlight.speed = k;
  }
  HoverSoundOnChange(gLastHoverItem, k);
}

void NoChoiceHovered() {
  gLastHoverItem = -1;
  gLayers[LayerMenuHighlight].flags = 0;
}

void HoverChoiceRows(int32_t mode, int x, int y) {
  const int n = ChoiceItemCount(mode);
  const bool replay = mode >= GameModeReplayChoice2;
  for (int k = 0; k < n; ++k) {
    if (ChoiceGraphicsOn()) {
      const ScreenObject& box = gScreenObjects[size_t(k)];
      if (!HitInside(x, y, box)) continue;
      HighlightChoice(k, box.x, box.y, 76, 0, 664, 48);
      return;
    }
    if (NarrowLayout()) {
      if (!Hit(x, y, 60, (replay ? 389 : 393) + 24 * k, 526, 22)) continue;
      HighlightChoice(k, 0, 394 + 24 * k, 0, 320, 640, 24);
      return;
    }
    if (!Hit(x, y, 34, 489 + 32 * k, 722, 31)) continue;
    HighlightChoice(k, 0, 488 + 32 * k, 0, 0, 800, 32);
    return;
  }
  NoChoiceHovered();
}

void HoverSingleChoice(int x, int y) {
  if (ChoiceGraphicsOn()) {
    const ScreenObject& box = gScreenObjects[0];
    if (HitInside(x, y, box)) return HighlightChoice(0, box.x, box.y, 76, 0, 664, 48);
  } else if (Hit(x, y, 34, 489, 722, 31)) {
    return HighlightChoice(0, 0, 488, 0, 0, 800, 32);
  }
  NoChoiceHovered();
}

void HoverTextPlay(int x, int y) {
  if (gSystemLock) return;
  UpdateSideMenu(x, y);
  if (!IconsShown() || gSkipMode) return;
  gLayers[LayerWindowHighlight].flags = 0;
  gModeFlagButton.alpha = 0;
  HoverWindowButtons(kTextPlayHover, true, x, y);
}

void HoverBacklogView(int x, int y) {
  gLayers[LayerWindowHighlight].flags = 0;
  if (OnFixedVoiceArea(x, y) && ShownRecord().voice != 0) HighlightWindowRect(743, 454, 206, 272, 24, 20);
}

void HoverChoices(int32_t mode, std::span<const HoverButton> chain, int x, int y) {
  UpdateSideMenu(x, y);
  if (IconsShown()) HoverWindowButtons(chain, false, x, y);
  if (mode == GameModeSingleChoice || mode == GameModeSingleChoiceReplay)
    HoverSingleChoice(x, y);
  else
    HoverChoiceRows(mode, x, y);
}

}  // namespace

bool ChoiceWindowButtonsClick(int32_t mode, int x, int y) {
  const int32_t before = gGameMode;
  if (QuickSaveEnabled() && OnRecord(ButtonQuickSave, x, y)) {
    QuickSave();
  } else if (QuickSaveEnabled() && OnRecord(ButtonQuickLoad, x, y) && QuickSaveExists()) {
    OpenConfirmBox(ConfirmAction::QuickLoad, 0);
    return true;
  } else if (!(QuickSaveEnabled() && OnRecord(ButtonQuickLoad, x, y))) {
    ChoiceModeButtons(mode, x, y);
  }
  // A button that opened a screen or hid the window ends the click: a choice taken under it would
  // leave the screen with the game already moved on.
  return gGameMode != before;
}

void HoverChoiceScreenButtons(int x, int y) {
  if (!IconsShown()) return;
  gLayers[LayerWindowHighlight].flags = 0;
  gModeFlagButton.alpha = 0;
  HoverWindowButtons(kSingleChoiceHover, false, x, y);
}

bool UpdateMouseHover() {
  platform::GetCursorClientPos(gMouseX, gMouseY);
  int x = gMouseX, y = gMouseY;
  if (!WindowToGameCoords(x, y)) return true;
  const int32_t mode = gGameMode;
  switch (mode) {
    case GameModeText:
    case GameModeTextReplay:
      HoverTextPlay(x, y);
      break;
    case GameModeBacklogView:
      HoverBacklogView(x, y);
      break;
    case GameModeChoice2:
    case GameModeChoice3:
    case GameModeChoice4:
      HoverChoices(mode, kChoiceHover, x, y);
      break;
    case GameModePictureView:
      gLayers[LayerPictureButton].value3 = OnLayer(gLayers[LayerPictureButton], x, y) ? 230 : 200;
      break;
    case GameModeSingleChoice:
    case GameModeSingleChoiceReplay:
      HoverChoices(mode, kSingleChoiceHover, x, y);
      break;
    case GameModeReplayChoice2:
    case GameModeReplayChoice3:
    case GameModeReplayChoice4:
      HoverChoices(mode, kReplayChoiceHover, x, y);
      break;
    default:
      if (const ScreenHandlers* screen = RegisteredScreen(mode); screen && screen->hover) screen->hover(x, y);
      break;
  }
  return true;
}

bool HandleLeftClick(int x, int y) {
  if (!WindowToGameCoords(x, y)) return true;
  const int32_t mode = gGameMode;
  switch (mode) {
    case GameModeText:
    case GameModeTextReplay:
    case GameModeTextAlt:
      return TextPlayClick(mode, x, y);
    case GameModeWindowHidden:
      gGameMode = gReturnMode;
      return true;
    case GameModeBacklogView:
      if (OnFixedVoiceArea(x, y)) {
        ReplayShownVoice();
        return false;
      }
      LeaveBacklogView(false);
      return true;
    case GameModeSceneChange:
      return RevealWaitClick();
    case GameModeChoice2:
    case GameModeChoice3:
    case GameModeChoice4:
    case GameModeSingleChoice:
    case GameModeSingleChoiceReplay:
      return ChoiceClick(mode, x, y);
    case GameModePictureView:
    case GameModePictureViewPlain:
      return PictureViewClick(x, y);
    case GameModeAnimating:
      return CaptionClick();
    case GameModeReplayChoice2:
    case GameModeReplayChoice3:
    case GameModeReplayChoice4:
      return ReplayChoiceClick(mode, x, y);
    case GameModeClickWait:
      return ClickWaitClick();
    case GameModeMovie:
      return MovieWaitClick();
    case GameModeWait:
      return SetWaitClick();
    default:
      if (const ScreenHandlers* screen = RegisteredScreen(mode); screen && screen->leftClick)
        return screen->leftClick(x, y);
      return true;
  }
}

// Mapped like the left click: in the scaled full screen the window point is not the game point.
bool HandleRightClick(int x, int y) {
  if (!WindowToGameCoords(x, y)) return true;
  const int32_t mode = gGameMode;
  switch (mode) {
    case GameModeText:
    case GameModeTextReplay:
    case GameModePictureView:
    case GameModePictureViewPlain:
      if (gSkipMode || gAutoMode) {
        gSkipMode = 0;
        gAutoMode = 0;
        return false;
      }
      if (ClickAwaited() && WindowShown()) HideWindow(mode);
      return true;
    case GameModeWindowHidden:
      gGameMode = gReturnMode;
      return true;
    case GameModeBacklogView:
      LeaveBacklogView(true);
      return true;
    case GameModeChoice2:
    case GameModeChoice3:
    case GameModeChoice4:
    case GameModeSingleChoice:
    case GameModeReplayChoice2:
    case GameModeReplayChoice3:
    case GameModeReplayChoice4:
      if (gSkipMode) {
        gSkipMode = 0;
        gLayers[LayerWindowHighlight].flags = 0;
      } else {
        HideWindow(mode);
      }
      return true;
    case GameModeClickWait:
      return ClickWaitRightClick();
    case GameModeMovie:
      return MovieWaitClick();
    default:
      if (const ScreenHandlers* screen = RegisteredScreen(mode); screen && screen->rightClick)
        return screen->rightClick(x, y);
      return true;
  }
}

void ResetMouseState() {
  gLastHoverItem = -1;
  gResumeStatementCount = 0;
}
