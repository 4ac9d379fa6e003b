#include "engine/screens/menu_input.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "engine/core/frame_buffers.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/play_modes.h"
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/screen_objects.h"
#include "engine/screens/screen_script.h"
#include "engine/screens/settings_screen.h"
#include "engine/screens/slot_snapshot.h"
#include "engine/script/interpreter.h"
#include "engine/script/mouse.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/script/viewer_mode.h"
#include "engine/state/menu_records.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kBackButton = 31;
// Roll animations that the handlers consult.
constexpr int kHoverAnimations = 16;
constexpr int32_t kRollOnHover = 1;
constexpr int32_t kRollOnChoice = 16;
// Buttons of the load menu: 0-13 slots, 14 a plain button, 15-19 page buttons.
constexpr int kSlotButtons = 14;
constexpr int kNoSlotPreviewed = 20;

LayerState& Highlight() { return gLayers[LayerMenuHighlight]; }

bool OnButton(const MenuButton& b, int x, int y) { return Hit(x, y, b.x, b.y, b.width, b.height); }

// The highlight of a menu button: its rectangle with its hover picture.
void HighlightButton(int i) {
  const MenuButton& b = gMenuButtons[size_t(i)];
  ShowHighlight(Highlight(), b.x, b.y, b.hoverSourceX, b.hoverSourceY, b.width, b.height);
  Highlight().speed = i;
}

void HideHighlight() { Highlight().flags = 0; }

// Flag, counter and unlock numbers come from the screen scripts: outside their tables a button is
// disabled.
bool FlagOn(int32_t i) { return i >= 0 && i < kFlagCount && gFlags[size_t(i)] != 0; }
bool CounterAbove(int32_t i, int32_t threshold) {
  return i >= 0 && i < kCounterCount && int32_t(gCounters[size_t(i)]) > threshold;
}
bool OmakeOn(int32_t page, int32_t i) {
  return page >= 0 && page < kOmakePages && i >= 0 && i < kOmakeFlagsPerPage && gOmakeFlags[size_t(page)][size_t(i)] == 1;
}

// The first of the roll animations 0-15 of button i with the kind, or null.
const RollAnimation* RollOf(int button, int32_t kind) {
  for (int k = 0; k < kHoverAnimations; ++k) {
    const RollAnimation& r = gRollAnimations[size_t(k)];
    if (r.button == button && r.kind == kind) return &r;
  }
  return nullptr;
}

// The hover layer plays the animation from its first frame: the frame index in alpha, frames per
// row in image, the frame count in speed.
void StartRoll(const RollAnimation& r, int32_t flags) {
  LayerState& hover = gLayers[LayerAnimeHover];
  SetLayerRect(hover, r.x, r.y, r.sourceX, r.sourceY, r.width, r.height);
  hover.alpha = 0;
  hover.image = r.framesPerRow;
  hover.speed = r.frameCount;
  hover.flags = flags;
}

void StopRoll() {
  LayerState& hover = gLayers[LayerAnimeHover];
  hover.flags = 0;
  hover.alpha = 0;
}

// A jump of a menu: the script named by the button runs from its first statement.
void JumpTo(int32_t target) {
  JumpToScript(target);
  gScriptIndex = target;
  gStatementCount = 0;
}

// A fade to the target script, stamped now.
void FadeTo(int32_t target, int32_t kind) {
  JumpTo(target);
  gClickWait = 0;
  gActiveLayer = LayerFade;
  gScriptReady = 0;
  gFadeKind = kind;
  gFadeSpeed = 4500;
  gLayerEffectStart = platform::TimeMs();
}

void BlackTransitionImage() { std::fill(gTransitionImage.begin(), gTransitionImage.end(), uint8_t(0)); }

// True when this click was the last one the wait needed.
bool CountClick() {
  const int32_t was = gClickWait;
  gClickWait = was - 1;
  return was == 1;
}

}  // namespace

// ---- menus (modes 2 and 3) -------------------------------------------------------------------------

void MenuHover(int x, int y) {
  for (int i = 0; i < 24; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    if (b.flags < 1 || !OnButton(b, x, y)) continue;
    Lock lock(gEngineLock);
    HighlightButton(i);
    if (i != gLastHoverItem) {
      // A button without an animation of its own stops the one of the button left.
      if (const RollAnimation* roll = RollOf(i, kRollOnHover))
        StartRoll(*roll, kRollOnHover);
      else
        StopRoll();
    }
    HoverSoundOnChange(gLastHoverItem, i);
    return;
  }
  Lock lock(gEngineLock);
  StopRoll();
  HideHighlight();
  gLastHoverItem = -1;
}

bool MenuClick(int x, int y) {
  for (int i = 0; i < 28; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    if (!(b.flags & 3) || !OnButton(b, x, y)) continue;
    Lock lock(gEngineLock);
    HighlightButton(i);
    JumpTo(b.target);
    gLayers[LayerObjects].flags = 0;
    gGameMode = GameModeMenuChosen;
    gActiveLayer = 0;
    gScriptReady = 1;
    PlaySoundByKind(SoundKindClickSound, 9);
    if (b.target == 2 && GetActiveScriptBank() == ScriptBankSystem) RunScriptCommand();
    // The script waits until the selection animation has played.
    if (const RollAnimation* roll = RollOf(i, kRollOnChoice)) {
      StartRoll(*roll, kRollOnChoice);
      gScriptReady = 0;
    }
    return true;
  }
  return true;
}

bool MenuRightClick(int, int) {
  const MenuButton& back = gMenuButtons[kBackButton];
  if (back.flags == 0) return true;
  Lock lock(gEngineLock);
  JumpTo(back.target);
  gGameMode = GameModeScript;
  gActiveLayer = 0;
  gScriptReady = 1;
  return true;
}

// ---- load menu (mode 4) ------------------------------------------------------------------------------

void LoadMenuHover(int x, int y) {
  // The page buttons' hover looks are drawn by the render thread too, so the lock is held throughout.
  Lock lock(gEngineLock);
  LayerState& highlight = Highlight();
  HideHighlight();
  const bool wide = gFrameWidth != 640;
  int hovered = -1;
  for (int i = 0; i < kSlotButtons && hovered < 0; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    if (b.value == 0 || !OnButton(b, x, y)) continue;
    hovered = i;
    // Slots far up or left come only from damaged records.
    const auto less = [](int32_t v, int d) { return int32_t(std::max<int64_t>(int64_t(v) - d, INT32_MIN)); };
    if (wide)
      ShowHighlight(highlight, less(b.x, 4), less(b.y, 4), 240, 520, 440, 32);
    else
      ShowHighlight(highlight, b.x, less(b.y, 2), 320, 0, 288, 21);
    highlight.speed = i;
    // The slot last previewed is kept in the highlight's image.
    if (highlight.image != i) {
      PreviewSlotInfo(b.target, gTextImage, gTextAlpha);
      highlight.image = i;
    }
  }
  if (hovered < 0) {
    highlight.image = kNoSlotPreviewed;
    if (OnButton(gMenuButtons[kSlotButtons], x, y)) {
      hovered = kSlotButtons;
      HighlightButton(kSlotButtons);
    }
  }
  // A page button draws its hover look (the picture right of its own) while the point is on it and
  // on nothing before it.
  for (int i = kSlotButtons + 1; i < 20; ++i) {
    MenuButton& b = gMenuButtons[size_t(i)];
    if (!(b.flags & 2)) continue;
    const bool on = hovered < 0 && OnButton(b, x, y);
    b.hoverSourceX = on ? b.width : 0;
    if (on) hovered = i;
  }
  if (hovered >= 0)
    HoverSoundOnChange(gLastHoverItem, hovered);
  else
    gLastHoverItem = -1;
}

bool LoadMenuClick(int x, int y) {
  for (int i = 0; i < kSlotButtons; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    if (b.value == 0 || !OnButton(b, x, y)) continue;
    OpenConfirmBox(ConfirmAction::LoadMenuSlot, i);
    return true;
  }
  for (int i = kSlotButtons; i < 20; ++i) {
    const MenuButton b = gMenuButtons[size_t(i)];
    if (!OnButton(b, x, y)) continue;
    if (b.flags & 1) {
      PlaySoundByKind(SoundKindClickSound, 9);
      Lock lock(gEngineLock);
      LoadScreenImage(gTransitionImage, 0, 8);
      JumpTo(b.target);
      gGameMode = GameModeLoadMenuExit;
      gActiveLayer = LayerFade;
      // Stamped at 0, the fade completes at the next effect step.
      gFadeKind = LayerEffectScenePicture;
      gLayers[LayerFade].image = 0;
      gLayerEffectStart = 0;
      gFadeSpeed = 4500;
      return true;
    }
    if (b.flags & 2) {
      PlaySoundByKind(SoundKindClickSound, 9);
      Lock lock(gEngineLock);
      gMenuButtons.fill(MenuButton{});
      RunMenuScript(b.target, 0);
      return true;
    }
  }
  return true;
}

// ---- flag and counter menus (modes 14 to 16) -----------------------------------------------------------

namespace {

bool ButtonEnabled(const MenuButton& b) {
  return gGameMode == GameModeCounterMenu ? CounterAbove(b.number, b.value) : FlagOn(b.number);
}

}  // namespace

void FlagMenuHover(int x, int y) {
  for (int i = 0; i < 24; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    if (b.flags < 1 || !OnButton(b, x, y)) continue;
    Lock lock(gEngineLock);
    if (ButtonEnabled(b))
      HighlightButton(i);
    else
      HideHighlight();
    return;
  }
  HideHighlight();
}

bool FlagMenuClick(int x, int y) {
  const bool counters = gGameMode == GameModeCounterMenu;
  for (int i = 0; i < 28; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    const bool candidate = counters ? b.flags >= 1 : (b.flags & 1) != 0;
    if (!candidate || !OnButton(b, x, y)) continue;
    // The first button under the point decides, enabled or not.
    if (!ButtonEnabled(b)) return true;
    Lock lock(gEngineLock);
    JumpTo(b.target);
    gLayers[LayerObjects].flags = 0;
    HideHighlight();
    gGameMode = GameModeScript;
    gActiveLayer = 0;
    gScriptReady = 1;
    if (counters) PlaySoundByKind(SoundKindClickSound, 9);
    return true;
  }
  return true;
}

// ---- extra menu (mode 17) ---------------------------------------------------------------------------------

namespace {

bool ExtraItemOn(const MenuButton& b, int x, int y) { return (b.flags & 2) && OmakeOn(b.number, b.value) && OnButton(b, x, y); }

}  // namespace

void ExtraMenuHover(int x, int y) {
  if (!ClickAwaited()) return;
  Lock lock(gEngineLock);
  HideHighlight();
  int item = -1;
  for (int i = 0; i < 30 && item < 0; ++i)
    if (ExtraItemOn(gMenuButtons[size_t(i)], x, y)) item = i;
  const MenuButton& back = gMenuButtons[kBackButton];
  if (item < 0 && back.flags != 0 && OnButton(back, x, y)) item = kBackButton;
  if (item < 0) {
    gLastHoverItem = -1;
    return;
  }
  HighlightButton(item);
  HoverSoundOnChange(gLastHoverItem, item);
}

bool ExtraMenuClick(int x, int y) {
  if (!ClickAwaited()) return true;
  for (int i = 0; i < 30; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    if (!ExtraItemOn(b, x, y)) continue;
    Lock lock(gEngineLock);
    HighlightButton(i);
    gPendingTarget = gScriptIndex;
    BlackTransitionImage();
    FadeTo(b.target, LayerEffectSceneReveal);
    PlaySoundByKind(SoundKindClickSound, 9);
    return true;
  }
  const MenuButton& back = gMenuButtons[kBackButton];
  if (back.flags != 0 && OnButton(back, x, y)) {
    Lock lock(gEngineLock);
    FadeTo(back.target, LayerEffectSceneClear);
    PlaySoundByKind(SoundKindClickSound, 9);
  }
  return true;
}

bool ExtraMenuRightClick(int, int) {
  const MenuButton& back = gMenuButtons[kBackButton];
  if (back.flags == 0 || !ClickAwaited()) return true;
  Lock lock(gEngineLock);
  FadeTo(back.target, LayerEffectSceneClear);
  HideHighlight();
  return true;
}

// ---- viewer (mode 23) -----------------------------------------------------------------------------------

bool ViewerClick(int, int) {
  if (!ClickAwaited()) return true;
  if (CountClick()) {
    gScriptReady = 1;
    AdvanceViewStep();
  }
  return true;
}

// Back to the section the viewer was entered from (script 1 without one); saves and read marks after
// it name that script from its first statement.
bool ViewerRightClick(int, int) {
  if (!ClickAwaited()) return true;
  Lock lock(gEngineLock);
  const int32_t script = gPendingTarget != 0 ? gPendingTarget : 1;
  JumpTo(script);
  gClickWait = 0;
  BlackTransitionImage();
  gFadeKind = LayerEffectFadeIn;
  gActiveLayer = LayerFade;
  gGameMode = GameModeSceneChange;
  gFadeSpeed = 4500;
  gLayerEffectStart = platform::TimeMs();
  return true;
}

// ---- link menus (modes 30 and 32) ---------------------------------------------------------------------------

namespace {

// The cross of a link button: a top arm, a wide middle bar and a bottom arm, edges included.
bool OnCross(const MenuButton& b, int x, int y) {
  const int64_t left = b.x, top = b.y;
  return Hit(x, y, left + 27, top, 48, 30) || Hit(x, y, left, top + 30, 104, 49) ||
         Hit(x, y, left + 27, top + 79, 48, 30);
}

}  // namespace

bool LinkMenuClick(int x, int y) {
  for (const MenuButton& b : gMenuButtons) {
    if (b.flags == 0 || !OnCross(b, x, y)) continue;
    Lock lock(gEngineLock);
    JumpTo(b.target);
    gGameMode = GameModeLinkChosen;
    gActiveLayer = 0;
    gScriptReady = 1;
    return true;
  }
  return true;
}

// Script 11 of the active bank takes the way back; it runs at once, as the link jumps do.
bool LinkMenuRightClick(int, int) {
  Lock lock(gEngineLock);
  JumpTo(11);
  gClickWait = 0;
  gGameMode = GameModeLinkChosen;
  gActiveLayer = 0;
  gScriptReady = 1;
  return true;
}

// ---- temp movie (modes 40 and 41) ---------------------------------------------------------------------------

namespace {

// A toggle of the movie loop that would leave it as it is.
bool IdleToggle(const MenuButton& b) {
  return (b.flags == 4 && gMovieLoopStop == 1) || (b.flags == 2 && gMovieLoopStop == 0);
}

void ReturnFromTempMovie(int32_t target) {
  Lock lock(gEngineLock);
  for (int line = 0; line <= 4; ++line) StopSoundLine(line);
  JumpTo(target);
  gScriptReady = 1;
  gBackgroundMode = 1;
  DecodeJpegMovieFrame(gBackgroundImage, gLayers[LayerBackground].speed);
  LayerState& effect = gLayers[LayerScreenEffect];
  if (effect.flags == LayerEffectLineWait) effect.flags = 0;
  TempMovieRecord cleared;
  cleared.savedScriptIndex = gTempMovie.savedScriptIndex;
  cleared.savedStatementCount = gTempMovie.savedStatementCount;
  gTempMovie = cleared;
}

void OpenSettingsFromTempMovie() {
  Lock lock(gEngineLock);
  gScriptReady = 0;
  OpenOptionScreen();
  gActiveLayer = 0;
  gGameMode = GameModeSettings;
  PauseOrResumeSoundLines(false);
  // A timed wait keeps the time it has left until the screen closes.
  LayerState& wait = gLayers[LayerScreenEffect];
  if (wait.flags != 0 && wait.alpha != 0) {
    wait.flags = 0;
    wait.alpha = int32_t(int64_t(wait.alpha) - platform::TimeMs());
    wait.speed = 1;
  }
  LayerState& objects = gLayers[LayerObjects];
  objects.alpha = 0;
  objects.flags = 0;
}

}  // namespace

void TempMovieHover(int x, int y) {
  Lock lock(gEngineLock);
  LayerState& objects = gLayers[LayerObjects];
  const ScreenObject& strip = gScreenObjects[0];
  if (gOptMovieMenu || Hit(x, y, strip.x, strip.y, strip.width, strip.height)) {
    objects.alpha = 255;
    objects.flags = LayerEffectShown;
  } else {
    objects.alpha = 0;
    objects.flags = 0;
  }
  HideHighlight();
  for (int i = 0; i <= 20; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    if ((b.target == 0 && b.flags <= 1) || IdleToggle(b) || !OnButton(b, x, y)) continue;
    HighlightButton(i);
    return;
  }
}

bool TempMovieClick(int x, int y) {
  if (gLayers[LayerObjects].alpha != 255) return true;
  for (int i = 0; i <= 20; ++i) {
    const MenuButton b = gMenuButtons[size_t(i)];
    if (!OnButton(b, x, y)) continue;
    // The two loop toggles may lie on one spot: one click turns the loop once.
    if (b.flags == 1 && b.target != 0) {
      ReturnFromTempMovie(b.target);
      return true;
    }
    if (b.flags == 2 && gMovieLoopStop == 1) {
      Lock lock(gEngineLock);
      gMovieLoopStop = 0;
      gTempMovie.stepCounter = 0;
      return true;
    }
    if (b.flags == 4 && gMovieLoopStop == 0) {
      Lock lock(gEngineLock);
      gMovieLoopStop = 1;
      gTempMovie.stepCounter = 0;
      return true;
    }
    if (b.flags == 256 && HasOptionLayout()) {
      OpenSettingsFromTempMovie();
      return true;
    }
  }
  return true;
}
