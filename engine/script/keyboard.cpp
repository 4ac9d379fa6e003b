/*
 * Turns held keys and menu commands into clicks, log browsing and screen changes. PollKeyboard
 * acts on the first held key in a fixed order; Enter and Ctrl become left clicks, while Page Up
 * and Page Down pass through HandleMenuCommand and so share the menu's path. The log steps walk
 * gBacklog by gBacklogIndex and borrow the message window's images until the newest page is back.
 * Hiding the window and browsing the log both keep the mode to go back to in gReturnMode. The log
 * steps and the openers of the settings, save and load screens hold gEngineLock while they change
 * shared images and modes.
 */
#include "engine/script/keyboard.h"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <span>

#include "engine/core/blit.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/play_modes.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/media/window_movie.h"
#include "engine/screens/backlog_screen.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/screen_table.h"
#include "engine/screens/settings_screen.h"
#include "engine/script/frame_logic.h"
#include "engine/script/message_commands.h"
#include "engine/script/mouse.h"
#include "engine/script/movie_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/script/system_commands.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"

// Polls left before a held Enter acts again; zero or less means it may act now.
int32_t gEnterRepeatDelay = 0;
// 1 once a poll has found none of the handled keys down. A latched key acts only on 1 and clears
// it, so holding the key acts once.
uint8_t gKeyReleaseLatch = 0;
// Item last chosen by Up or Down; -1 counts as no item yet.
int32_t gChoiceKeyCursor = 0;
// State saved by OpenSettings before it overwrites the mode, the active layer and the script's
// ready flag.
SettingsReturn gSettingsReturn;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// PollKeyboard counts down before it tests, so a press that sets 8 lets a held Enter act again on
// the eighth poll after it.
constexpr int kEnterRepeatFrames = 8;
// The reveal shows at most this many glyphs of a page.
constexpr int kMaxShownGlyphs = 78;
// The last record that browsing can reach (index 62 + 1); record 64 is the oldest one kept.
constexpr int kLastBrowsedRecord = 63;
// Record rendered again when the log view closes over a choice, in place of the browsed record.
constexpr int kLiveTextRecord = 66;
// The log view's text colour (red 253, green 232, blue 115), blue first.
constexpr std::array<uint8_t, 3> kLogColour = {115, 232, 253};

bool KeyDown(int vk) { return (platform::GetKeyState(vk) & 0x8000) != 0; }

// ---- keys ---------------------------------------------------------------------------------------

void PressEnter(int32_t mode) {
  gEnterRepeatDelay = kEnterRepeatFrames;
  if (IsTextMode(mode)) {
    // While skipping, Enter only ends the skip; the page is not clicked as well.
    if (gSkipMode) {
      gSkipMode = 0;
      return;
    }
    HandleLeftClick(gMouseX, gMouseY);
    return;
  }
  // Outside text play only a key release re-arms the key, so each press clicks once.
  if (gKeyReleased != 1) return;
  HandleLeftClick(gMouseX, gMouseY);
  gKeyReleased = 0;
}

// Tells whether a held Ctrl may click in this mode. Ctrl has no latch or delay, so a true here
// means one click on every poll.
bool CtrlClicks(int32_t mode) {
  switch (mode) {
    case GameModeText:
      // An unread page of the scenario stops Ctrl when only read text may be skipped.
      return !(gOptSkipReadOnly == 1 && GetActiveScriptBank() == ScriptBankScenario && !gInCalledScript &&
               !IsCurrentPageRead());
    case GameModeTextReplay:
    case GameModePictureView:
    case GameModePictureViewPlain:
    case GameModeTextAlt:
    case GameModeClickWait:
    case GameModeWait:
      return true;
    case GameModeAnimating:
      return gLayers[LayerTelop].value2 == 0;
    default:
      return false;
  }
}

// Hides the message window, or brings it back when it is hidden. Text pages hide only while they
// await a click; choices hide at once. If gReturnMode is neither a text nor a choice mode, the
// window stays hidden.
void PressSpace(int32_t mode) {
  gSkipMode = 0;
  if (mode == GameModeWindowHidden) {
    const int32_t back = gReturnMode;
    if (back == GameModeText || back == GameModeTextReplay || IsChoiceMode(back)) gGameMode = back;
    return;
  }
  const bool page = (mode == GameModeText || mode == GameModeTextReplay) && ClickAwaited() && WindowShown();
  if (page || IsChoiceMode(mode)) {
    gReturnMode = mode;
    gGameMode = GameModeWindowHidden;
  }
}

void PressBackspace(int32_t mode) {
  const bool voiceMode =
      mode == GameModeText || mode == GameModeTextReplay || mode == GameModeBacklogView || IsBoxChoiceMode(mode);
  if (voiceMode && !gSkipMode) ReplayBacklogVoice();
}

// The keyboard cursor lands on a choice item: the point goes into gMouseX/gMouseY in game coordinates
// and the system cursor follows, so that the next hover step highlights the item.
void PlaceCursorOnChoice(int item, int x, int y) {
  gChoiceKeyCursor = item;
  gMouseX = x;
  gMouseY = y;
  GameToWindowCoords(x, y);
  platform::SetCursorClientPos(x, y);
}

// The clamp keeps the index inside gScreenObjects even for an item number beyond the array.
int ChoiceObjectY(int item) { return gScreenObjects[size_t(std::clamp(item, 0, int(gScreenObjects.size()) - 1))].y; }

// Moves the choice highlight by moving the mouse. With three items and no item yet (-1), Up lands
// on 0 and Down on 1; at item 2 Down does nothing. A single choice has only item 0, and Down
// reaches it only when the choice has graphics.
void MoveChoiceCursor(int32_t mode, bool up) {
  const bool graphics = gLayers[LayerChoice].flags != 0;
  if (mode == GameModeSingleChoice) {
    if (up || graphics) PlaceCursorOnChoice(0, 400, ChoiceObjectY(0) + 10);
    return;
  }
  if (!IsBoxChoiceMode(mode)) return;
  const int n = ChoiceItemCount(mode);
  const int k = std::max<int32_t>(gChoiceKeyCursor, -1);
  int next = 0;
  if (up) {
    if (k == 0) return;
    next = k == -1 ? 0 : k - 1;
  } else {
    if (k != -1 && k >= n - 1) return;
    next = k == -1 ? 1 : k + 1;
  }
  // A cursor left over from a choice with more items comes back within this one.
  next = std::min(next, n - 1);
  // Graphic choices aim 10 pixels below the object's top; text choices use fixed rows. Item 2 is
  // at y 448 on a 640-wide screen (400 + 24 * 2) and at 566 otherwise (502 + 32 * 2).
  if (graphics)
    PlaceCursorOnChoice(next, 400, ChoiceObjectY(next) + 10);
  else if (GetScreenWidth() == 640)
    PlaceCursorOnChoice(next, 264, 400 + 24 * next);
  else
    PlaceCursorOnChoice(next, 264, 502 + 32 * next);
}

void PressUp(int32_t mode) { MoveChoiceCursor(mode, true); }
void PressDown(int32_t mode) { MoveChoiceCursor(mode, false); }
void PressPageUp(int32_t) { HandleMenuCommand(gMainWindow, MenuCommandLogBack); }
void PressPageDown(int32_t) { HandleMenuCommand(gMainWindow, MenuCommandLogForward); }

struct LatchedKey {
  int vk;
  void (*press)(int32_t mode);
};
// The order matters: when two of these are held, the earlier entry is taken and the later one is
// not looked at in that poll.
constexpr LatchedKey kLatchedKeys[] = {
    {platform::kVkSpace, PressSpace},    {platform::kVkPrior, PressPageUp}, {platform::kVkNext, PressPageDown},
    {platform::kVkBack, PressBackspace}, {platform::kVkUp, PressUp},        {platform::kVkDown, PressDown},
};

// ---- the in-window log ---------------------------------------------------------------------------

void FillTextColour(const std::array<uint8_t, 3>& bgr) {
  const size_t bytes = std::min(gTextImage.size(), size_t(kTextImageWidth) * kTextImageHeight * 3);
  // Writes whole three-byte pixels only, so a buffer whose length is not a multiple of three keeps
  // its last bytes.
  for (size_t i = 0; i + 3 <= bytes; i += 3) std::copy(bgr.begin(), bgr.end(), gTextImage.begin() + ptrdiff_t(i));
}

// Copies the least of the screen size and both buffer sizes, so neither buffer is overrun.
void CopyScreenImage(PixelBuffer& dst, const PixelBuffer& src) {
  std::copy_n(src.begin(), std::min({ScreenBytes(), dst.size(), src.size()}), dst.begin());
}

int RenderCapped(MessageRecord& record) {
  return std::min(RenderMessageText(record.text, gTextAlpha, true), kMaxShownGlyphs);
}

void ShowTextCount(int n) {
  LayerState& text = gLayers[LayerText];
  text.value5 = n;
  text.speed = n;
}

// Renders log record `index` into the message window, fully shown, with its speaker's name plate.
void ShowLogRecord(int index) {
  MessageRecord& record = gBacklog[size_t(index)];
  const int n =
      record.perCharLayout ? RenderMessageTextWithWidths(record.text, gTextAlpha, true, true) : RenderCapped(record);
  ShowTextCount(n);
  LayerState& text = gLayers[LayerText];
  text.alpha = 255;
  text.value4 = 0;
  LayerState& plate = gLayers[LayerNamePlate];
  // Plates lie in a sheet five to a row, with value4 and value5 as the cell's width and height.
  // Name 7 with cells of 200 by 40 gives column 2, row 1, so offsets 400 and 40. The product is
  // taken in 64 bits, then narrowed.
  plate.value2 = int32_t(int64_t(record.name % 5) * plate.value4);
  plate.value3 = int32_t(int64_t(record.name / 5) * plate.value5);
  gAutoMode = 0;
  gSkipMode = 0;
}

bool OpensBacklogScreen(int32_t mode) {
  switch (mode) {
    case GameModeText:
    case GameModeTextReplay:
    case GameModeBacklogView:
    case GameModeChoice2:
    case GameModeChoice3:
    case GameModePictureView:
    case GameModePictureViewPlain:
    case GameModeSingleChoice:
    case GameModeCustomChoice:
      return true;
    default:
      return false;
  }
}

// Tells whether a log step may start or go on from this mode. Text pages qualify only while
// awaiting a click, so a page in progress cannot be left for the log.
bool BrowsesFrom(int32_t mode, bool awaited) {
  if (mode == GameModeBacklogView || mode == GameModeSingleChoice || mode == GameModeCustomChoice) return true;
  if (awaited)
    return mode == GameModeText || mode == GameModeTextReplay || mode == GameModeChoice2 || mode == GameModeChoice3;
  return IsBoxChoiceMode(mode);
}

// Steps one record further into the past, or opens the separate backlog screen when there is one.
// It returns true even when it refuses, because the command itself was recognised.
bool LogBack() {
  const int32_t mode = gGameMode;
  // A page still being revealed is not shown yet.
  const bool textShown = (gLayers[LayerText].flags & LayerEffectShown) != 0;
  if (KeyDown(platform::kVkControl) || mode == GameModeViewer || !textShown) return true;
  if (HasBacklogScreen()) {
    if (OpensBacklogScreen(mode))
      OpenBacklogScreen();
    else if (mode == GameModeBacklog)
      BacklogScreenClick(740, 30);
    return true;
  }
  const int32_t a = gBacklogIndex;
  // Record a + 1 must exist and hold text; an empty record marks the end of what has been logged.
  if (a < 0 || a >= kLastBrowsedRecord || gBacklog[size_t(a) + 1].text[0] == 0) return true;
  const bool awaited = ClickAwaited();
  if (!BrowsesFrom(mode, awaited)) return true;
  Lock lock(gEngineLock);
  gBacklogIndex = a + 1;
  // This step enters the view: from 0 to 1 while a click is awaited, from 1 to 2 when none is.
  // Later steps must not save again, or the kept parts sheet and return mode would be lost.
  if ((a == 0 && awaited) || (a == 1 && !awaited)) {
    // The colour is laid over the whole text image once, on entry; each record then renders into
    // gTextAlpha. LogForward puts the live record's own colour back.
    FillTextColour(kLogColour);
    // The view draws its own icons over the parts sheet; the sheet comes back when the view ends.
    CopyScreenImage(gTransitionImage, gPartsImage);
    gReturnMode = mode;
    gGameMode = GameModeBacklogView;
    if (awaited) {
      gLayers[LayerMenuHighlight].image = int32_t(platform::TimeMs());
      gSkipMode = 0;
    }
  }
  ShowLogRecord(gBacklogIndex);
  return true;
}

// Steps one record towards the present and closes the view on reaching the live page. Opened from
// text, index 3 goes to 2, 1, then 0, where the view ends; opened from a choice it already ends at
// 1.
bool LogForward() {
  if (gGameMode != GameModeBacklogView) return true;
  const bool choice = IsChoiceMode(gReturnMode);
  const int32_t live = choice ? 1 : 0;
  if (gBacklogIndex <= live) return true;
  Lock lock(gEngineLock);
  // An index set too high from outside is pulled in first: 70 counts as 64, so 63 is shown.
  const int32_t from = std::min<int32_t>(gBacklogIndex, kLastBrowsedRecord + 1);
  gBacklogIndex = from - 1;
  MessageRecord& shown = gBacklog[size_t(int32_t(gBacklogIndex))];
  // The live page's offsets were overwritten by the widths of the render; they are built again.
  const bool rebuildOffsets = gBacklogIndex == 0 && shown.perCharLayout;
  if (rebuildOffsets) {
    shown.charX.fill(0);
    shown.charLine.fill(0);
  }
  ShowLogRecord(gBacklogIndex);
  // Must follow the render, which writes widths into the same arrays.
  if (rebuildOffsets) ComputeCharOffsets();
  if (gBacklogIndex != live) return true;
  // A choice shows its own text, so record 66 replaces the record just rendered and the name plate
  // offsets go back to zero.
  if (choice) {
    gLayers[LayerNamePlate].value2 = 0;
    gLayers[LayerNamePlate].value3 = 0;
    ShowTextCount(RenderCapped(gBacklog[kLiveTextRecord]));
  }
  FillTextColour(gBacklog[size_t(live)].colour);
  CopyScreenImage(gPartsImage, gTransitionImage);
  gGameMode = gReturnMode;
  if (live != 1) gBacklogIndex = 0;
  return true;
}

// ---- screens --------------------------------------------------------------------------------------

bool ReturnToTitle() {
  const int32_t mode = gGameMode;
  if (mode == GameModeTempMovie) return true;
  // An active layer blocks the return to the title, except from the save and load screens.
  if (mode != GameModeSaveScreen && mode != GameModeLoadScreen && gActiveLayer != 0) return true;
  OpenConfirmBox(gSaveMenuClosed ? ConfirmAction::TitleEntry : ConfirmAction::TitleReturn, 0);
  return true;
}

bool OpenSettings(platform::WindowHandle window) {
  const int32_t mode = gGameMode;
  if (mode == GameModeClickWait || mode == GameModeSettings || mode == GameModeSaveScreen || mode == GameModeLoadScreen)
    return true;
  if (mode == GameModeMovie) {
    // A movie with no flags set cannot be interrupted by the settings.
    if (gMovieFlags == 0) return true;
    StopWindowMovie();
  }
  {
    Lock lock(gEngineLock);
    StopSoundChannels(0x7d);
    StopAllSoundLines();
    // The screen behind the settings is the frame as it is now.
    ComposeAdventureFrame();
    // Has to come before the lines below, which overwrite three of the four saved values.
    gSettingsReturn = {gScriptReady, gBacklogIndex, gGameMode, gActiveLayer};
    gScriptReady = 0;
    OpenOptionScreen();
    gActiveLayer = 0;
    gGameMode = GameModeSettings;
  }
  // The block above has ended, so the window call runs without this function holding gEngineLock.
  platform::SetFocus(window);
  return true;
}

// Skipping ends even when the screen is then refused; auto mode ends only once it is sure to open.
bool OpenSaveOrLoadScreen(bool save) {
  gSkipMode = 0;
  if (gSaveMenuClosed) return true;
  const int32_t mode = gGameMode;
  // The range test relies on the choice modes from 2 to 4 having consecutive values. A text page
  // must be awaiting its click.
  const bool opens = (mode == GameModeText && ClickAwaited()) || (mode >= GameModeChoice2 && mode <= GameModeChoice4) ||
                     mode == GameModeSingleChoice || mode == GameModeCustomChoice ||
                     (mode == GameModeTempMovie && gBackgroundMode != 1);
  if (!opens || !SaveScreenCanOpen()) return true;
  gAutoMode = 0;
  gLayers[LayerWindowHighlight].flags &= ~LayerEffectShown;
  Lock lock(gEngineLock);
  const bool tempMovie = mode == GameModeTempMovie;
  if (!tempMovie) {
    StopSoundChannels(0x7d);
    StopAllSoundLines();
  }
  OpenSaveScreen(save ? GetSaveScreenEntry() : GetLoadScreenEntry(), mode);
  gGameMode = save ? GameModeSaveScreen : GameModeLoadScreen;
  gLayers[LayerMenuHighlight].flags &= ~LayerEffectShown;
  // Over the temp movie the save screen stops the lines only once it is open; the load screen never.
  if (tempMovie && save) StopAllSoundLines();
  return true;
}

// Stops the voice channel first, so a repeated replay does not overlap the line still playing.
void PlayReplayedVoice(int32_t kind, int32_t voice) {
  StopSoundChannels(SoundChannelVoice);
  if (gCurrentBgm == 0) PlaySoundByKind(SoundKindBgm, 0);
  PlaySoundByKind(kind, voice);
}

}  // namespace

// Runs once per poll and returns true on every path. A key that is held ends the poll early,
// leaving the latch as it was: going from Space straight to Up, with no poll between that sees no
// key, does nothing until the keys are released.
bool PollKeyboard() {
  // Stops at the smallest value, since going below it would overflow a signed integer.
  if (gEnterRepeatDelay > std::numeric_limits<int32_t>::min()) --gEnterRepeatDelay;
  const int32_t mode = gGameMode;
  if (KeyDown(platform::kVkReturn)) {
    if (gEnterRepeatDelay <= 0) PressEnter(mode);
    return true;
  }
  if (KeyDown(platform::kVkControl)) {
    if (CtrlClicks(mode)) AdvanceAsClick();
    return true;
  }
  if (KeyDown(platform::kVkEscape)) {
    // The current screen is offered Escape first; the quit question comes only if it declines and
    // the window is not minimized.
    if (!ScreenTakesKey(mode, platform::kVkEscape) && !platform::IsMinimized(gMainWindow))
      OpenConfirmBox(ConfirmAction::Quit, 0);
    return true;
  }
  if (KeyDown(platform::kVkF1)) return true;
  for (const LatchedKey& key : kLatchedKeys) {
    if (!KeyDown(key.vk)) continue;
    // A key still held from an earlier press does nothing, but it still ends the poll and hides
    // the keys after it.
    if (gKeyReleaseLatch) {
      key.press(mode);
      gKeyReleaseLatch = 0;
    }
    return true;
  }
  if (KeyDown(platform::kVkLeft) || KeyDown(platform::kVkRight)) {
    // Left wins when both arrows are held. There is no latch here, so the screen is told on every
    // poll.
    ScreenTakesKey(mode, KeyDown(platform::kVkLeft) ? platform::kVkLeft : platform::kVkRight);
    gEnterRepeatDelay = 0;
    return true;
  }
  if (KeyDown('W')) {
    gEnterRepeatDelay = 0;
    return true;
  }
  if (KeyDown('E')) {
    const LayerState& icons = gLayers[LayerWindowIcons];
    if (gKeyReleaseLatch && (icons.flags & LayerEffectShown) && icons.image == 2) {
      gKeyReleaseLatch = 0;
      gEnterRepeatDelay = 0;
    }
    return true;
  }
  // Reached only with none of the keys above down: the next latched key may act and the next Enter
  // acts at once.
  gKeyReleaseLatch = 1;
  gEnterRepeatDelay = 0;
  return true;
}

// False means only that the id is unknown; a command refused in the current mode still returns
// true.
bool HandleMenuCommand(platform::WindowHandle window, int id) {
  switch (id) {
    case MenuCommandLogBack:
      return LogBack();
    case MenuCommandLogForward:
      return LogForward();
    case MenuCommandTitle:
      return ReturnToTitle();
    case MenuCommandQuit:
      OpenConfirmBox(ConfirmAction::Quit, 0);
      return true;
    case MenuCommandSettings:
      return OpenSettings(window);
    case MenuCommandSaveScreen:
      return OpenSaveOrLoadScreen(true);
    case MenuCommandLoadScreen:
      return OpenSaveOrLoadScreen(false);
    default:
      return false;
  }
}

// Clicks at the top left without moving the stored mouse position. In scaled full screen x is the
// picture's offset instead of 0, so an offset of 160 clicks at (160, 0).
void AdvanceAsClick() { HandleLeftClick((gFullScreen && gD3DScaled) ? int(gD3DOffsetX) : 0, 0); }

// Replays the voice of the record ShownRecord gives; voice 0 means the record has none.
void ReplayBacklogVoice() {
  if (gSystemLock) return;
  const MessageRecord& record = ShownRecord();
  if (record.voice == 0) return;
  const int32_t character = record.voiceCharacter, voice = record.voice;
  // The sum is unsigned, so an extreme character number wraps instead of overflowing a signed
  // integer.
  PlayReplayedVoice(int32_t(uint32_t(SoundKindVoiceEx) + uint32_t(character)), voice);
}

// Uses another base kind than ReplayBacklogVoice, so the two character numbers are not
// interchangeable.
void ReplayVoice(int character, int voice) {
  if (gSystemLock) return;
  PlayReplayedVoice(character + SoundKindVoiceByArchive, voice);
}

void ResetBacklogIndex() { gBacklogIndex = 0; }

// Stores n unchecked. LogBack ignores a negative index or one from 63 up, and LogForward caps a
// high one.
int SetBacklogIndex(int n) {
  gBacklogIndex = n;
  return n;
}

int GetBacklogIndex() { return gBacklogIndex; }

// Only value is kept, as the pending script; the text is not read.
void SetReturnMenuText(const char* text, int value) { gPendingScript = value; }

bool UpdateMenuItemsNoOp(platform::WindowHandle window, int mask) { return true; }

bool RefreshNoOp() { return true; }

void ClearSettingsReturn() { gSettingsReturn = {}; }

// With the latch at 0, a key held during the reset does nothing until a poll finds all handled
// keys up.
void ResetKeyboardState() {
  gEnterRepeatDelay = 0;
  gKeyReleaseLatch = 0;
  gBacklogIndex = 0;
  gChoiceKeyCursor = 0;
  gSettingsReturn = {};
}
