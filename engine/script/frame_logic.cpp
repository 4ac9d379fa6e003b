#include "engine/script/frame_logic.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "engine/core/animations.h"
#include "engine/core/blit.h"
#include "engine/core/char_slots.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/play_modes.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/media/texture_movie.h"
#include "engine/media/window_movie.h"
#include "engine/screens/chart.h"
#include "engine/screens/menu_screens.h"
#include "engine/script/background_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/message_commands.h"
#include "engine/script/mouse.h"
#include "engine/script/movie_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/random.h"

int32_t gLastCountdownTick = 0;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kCountdownRecord = 4;
constexpr int kExpiredMarkRecord = 5;

// Slideshow kinds, bits of the flags of LayerSlideshow.
constexpr int32_t kShowCrossFade = 0x2;
constexpr int32_t kShowWipe = 0x4;
constexpr int32_t kShowSoftEdge = 0x10;
constexpr int32_t kShowRandomCrossFade = 0x20;
constexpr int32_t kShowUnlockedWipe = 0x100;
constexpr int32_t kShowRandomUnlockedWipe = 0x200;

// Caption text effects, bits of the flags of LayerTelop.
constexpr int32_t kTelopPlateFadeIn = 0x2;
constexpr int32_t kTelopPlateFadeOut = 0x4;
constexpr int32_t kTelopTextFadeOut = 0x10 | 0x40;
constexpr int32_t kTelopTypewriter = 0x20;
constexpr int32_t kTelopTypewriterHold = 0x80;
constexpr int32_t kTelopGlyphFadeOut = 0x100;
constexpr int32_t kTelopGlyphFadeIn = 0x200;

// GetKeyState sets this low bit too while a key is down; the frame logic has always tested it.
constexpr int16_t kKeyStateDownLowBit = 0x80;

bool KeyDown(int vk) { return (platform::GetKeyState(vk) & kKeyStateDownLowBit) != 0; }

// A step or a cycle length from a script: a cycle of no pictures wraps to 0 instead of dividing by 0.
int32_t Wrap(int64_t i, int32_t n) {
  if (n <= 0) return 0;
  const int64_t r = i % n;
  return int32_t(r < 0 ? r + n : r);
}

// rand() x n / 32767 in single precision; a draw of 32767 would give n, one past the cycle.
int32_t RandomIndex(int32_t n) {
  if (n <= 0) return 0;
  const float r = float(int64_t(platform::Rand()) * n) / 32767.0f;
  return std::min(int32_t(r), n - 1);
}

// The screen-sized part of two work images, whatever screen they were made for.
size_t ScreenSpan(const PixelBuffer& a, const PixelBuffer& b) { return std::min({ScreenBytes(), a.size(), b.size()}); }

void CopyScreen(PixelBuffer& dst, const PixelBuffer& src) {
  std::copy_n(src.begin(), ScreenSpan(dst, src), dst.begin());
}

void ClearScreen(PixelBuffer& buffer) {
  std::fill_n(buffer.begin(), std::min(ScreenBytes(), buffer.size()), uint8_t(0));
}

int64_t FallingValue(int32_t speed) { return 255 - int64_t(EffectValue(speed)); }

// A layer's own fade, which the script waits on: once past its end it settles and the script goes on.
void StepFadeInTo(LayerState& layer, int32_t top) {
  const int32_t v = EffectValue(layer.speed);
  if (v <= top) {
    layer.alpha = v;
    return;
  }
  layer.alpha = top;
  layer.flags = LayerEffectShown;
  gActiveLayer = 0;
  gScriptReady = 1;
}

void StepFadeOutToNothing(LayerState& layer) {
  const int64_t v = FallingValue(layer.speed);
  if (v >= 0) {
    layer.alpha = int32_t(v);
    return;
  }
  layer.alpha = 0;
  layer.flags = 0;
  gActiveLayer = 0;
  gScriptReady = 1;
}

// ---- slideshow ----------------------------------------------------------------------------------

bool IntervalOver(const LayerState& show, uint32_t now) { return now > uint32_t(show.value5) + uint32_t(show.value4); }

// Script values may be anything: sums are taken wide, and a number past the archive is refused by its reader.
int32_t SumOf(int32_t a, int32_t b) {
  return int32_t(
      std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void LoadSlideshowPicture(const LayerState& show, int32_t index) { StartSlideshowLoader(SumOf(show.image, index)); }

void StepCrossFade(LayerState& show, uint32_t now, bool random) {
  if (!IntervalOver(show, now)) {
    const float v = float(now - uint32_t(show.value5)) * float(show.speed) / 10000.0f;
    // A rate of -1 (speed code 0) would give a negative level, which the blender cannot take.
    show.alpha = v > 255.0f ? 255 : v < 0.0f ? 0 : int32_t(v);
    return;
  }
  {
    Lock lock(gEngineLock);
    CopyScreen(gBackgroundImage, gCharImage0);
  }
  // The loader starts outside the lock: it first joins the previous loader.
  const int32_t n = show.value0;
  if (random) {
    const int32_t r = RandomIndex(n);
    show.value2 = SumOf(r, show.value3) == show.value2 ? Wrap(int64_t(r) + 1, n) : r;
    LoadSlideshowPicture(show, show.value2);
  } else {
    LoadSlideshowPicture(show, show.value2);
    show.value2 = Wrap(int64_t(show.value2) + 1, n);
  }
  show.value5 = int32_t(now);
  show.alpha = 0;
}

void NextInOrder(LayerState& show) {
  LoadSlideshowPicture(show, show.value2);
  show.value2 = Wrap(int64_t(show.value2) + 1, show.value0);
}

bool PictureUnlocked(const LayerState& show, int32_t i) { return OmakeFlagSet(show.value1, SumOf(show.value3, i)); }

// The next unlocked picture from value2 on; none unlocked keeps the current one for another interval.
void NextUnlockedInOrder(LayerState& show) {
  const int32_t n = show.value0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = Wrap(int64_t(show.value2) + k, n);
    if (PictureUnlocked(show, i)) {
      LoadSlideshowPicture(show, i);
      show.value2 = Wrap(int64_t(i) + 1, n);
      return;
    }
  }
}

// The first unlocked picture from index `from` on, or -1; every scan is bounded by the cycle.
int32_t FirstUnlockedFrom(const LayerState& show, int32_t from) {
  const int32_t n = show.value0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = Wrap(int64_t(from) + k, n);
    if (PictureUnlocked(show, i)) return i;
  }
  return -1;
}

void NextUnlockedRandom(LayerState& show) {
  const int32_t n = show.value0;
  int32_t r = FirstUnlockedFrom(show, RandomIndex(n));
  if (r < 0) return;
  // value2 holds the index shown, not its unlock flag: the offset plays no part in this test.
  if (r == show.value2) r = FirstUnlockedFrom(show, Wrap(int64_t(r) + 1, n));
  show.value2 = r;
  LoadSlideshowPicture(show, r);
}

// Pixels of the rule picture at or above the threshold take the incoming picture.
void CopyPixelsFromRule(int32_t threshold) {
  const size_t bytes = std::min(ScreenSpan(gBackgroundImage, gCharImage0), gRuleMask.size());
  // Pointers taken once: each access through a buffer's own operators marks it written.
  const uint8_t* rule = std::as_const(gRuleMask).data();
  const uint8_t* incoming = std::as_const(gCharImage0).data();
  uint8_t* background = gBackgroundImage.data();
  for (size_t p = 0; p + 3 <= bytes; p += 3)
    if (rule[p] >= threshold) std::memcpy(background + p, incoming + p, 3);
}

void RaiseMaskFromRule(int32_t threshold, int32_t step) {
  const size_t bytes = std::min({ScreenBytes(), gCharMask0.size(), gRuleMask.size()});
  const uint8_t* rule = std::as_const(gRuleMask).data();
  uint8_t* mask = gCharMask0.data();
  for (size_t p = 0; p + 3 <= bytes; p += 3) {
    if (rule[p] < threshold) continue;
    for (size_t c = 0; c < 3; ++c) mask[p + c] = uint8_t(std::min<int64_t>(255, int64_t(mask[p + c]) + step));
  }
}

void StepWipe(LayerState& show, uint32_t now, void (*next)(LayerState&)) {
  if (!IntervalOver(show, now)) return;
  // A step of 0 would never end the wipe, and the soft edge's end test divides by it.
  const int32_t step = std::max<int32_t>(show.speed, 1);
  show.alpha -= step;
  const int32_t threshold = show.alpha;
  {
    Lock lock(gEngineLock);
    if (show.flags & kShowSoftEdge) {
      if (threshold > step * (-255 / step)) {
        RaiseMaskFromRule(threshold, step);
        return;
      }
      CopyScreen(gBackgroundImage, gCharImage0);
      ClearScreen(gCharMask0);
    } else {
      if (threshold >= 0) {
        CopyPixelsFromRule(threshold);
        return;
      }
      CopyScreen(gBackgroundImage, gCharImage0);
    }
  }
  next(show);
  show.value5 = int32_t(now);
  show.alpha = 255;
}

void StepSlideshow() {
  LayerState& show = gLayers[LayerSlideshow];
  const int32_t kind = show.flags;
  const uint32_t now = platform::TimeMs();
  if (kind & kShowCrossFade) StepCrossFade(show, now, false);
  if (kind & kShowWipe) StepWipe(show, now, NextInOrder);
  if (kind & kShowRandomCrossFade) StepCrossFade(show, now, true);
  if (kind & kShowUnlockedWipe) StepWipe(show, now, NextUnlockedInOrder);
  if (kind & kShowRandomUnlockedWipe) StepWipe(show, now, NextUnlockedRandom);
}

// ---- captions -----------------------------------------------------------------------------------

void StepCaptionPlate() {
  LayerState& telop = gLayers[LayerTelop];
  // The plate fades in to its own level, kept in its image field.
  if (telop.flags & kTelopPlateFadeIn) {
    Lock lock(gEngineLock);
    StepFadeInTo(telop, telop.image);
  }
  if (telop.flags & kTelopPlateFadeOut) {
    Lock lock(gEngineLock);
    StepFadeOutToNothing(telop);
  }
}

void FinishCaptionText() {
  gLayers[LayerTelop].flags = LayerEffectShown;
  gLayers[LayerText].flags = 0;
  gScriptReady = 1;
}

// Glyphs the typewriter has passed: value2 tens of milliseconds each since value4.
int64_t TypewriterGlyphs(const LayerState& text) {
  const int32_t elapsed = int32_t(platform::TimeMs() - uint32_t(text.value4));
  return elapsed / (int64_t(std::max<int32_t>(text.value2, 1)) * 10);
}

void StepCaptionText() {
  LayerState& telop = gLayers[LayerTelop];
  LayerState& text = gLayers[LayerText];
  const int32_t flags = telop.flags;
  if (!(flags & (kTelopTextFadeOut | kTelopTypewriter | kTelopTypewriterHold | kTelopGlyphFadeOut | kTelopGlyphFadeIn)))
    return;
  Lock lock(gEngineLock);
  if (flags & kTelopTextFadeOut) {
    const int64_t v = FallingValue(telop.speed);
    if (v < 0) {
      text.alpha = 0;
      FinishCaptionText();
    } else {
      text.alpha = int32_t(v);
    }
  } else if (flags & kTelopTypewriter) {
    const int64_t n = TypewriterGlyphs(text);
    if (n > text.value5) {
      text.alpha = 0;
      FinishCaptionText();
    } else {
      text.speed = int32_t(n);
    }
  } else if (flags & kTelopTypewriterHold) {
    const int64_t n = TypewriterGlyphs(text);
    if (n <= int64_t(text.value5) + telop.speed) {
      text.speed = int32_t(n);
    } else {
      text.speed = 0;
      gActiveLayer = 0;
      FinishCaptionText();
    }
  } else if (flags & kTelopGlyphFadeOut) {
    text.value4 -= telop.speed;
    if (text.value4 < 0) {
      ++text.speed;
      if (text.value5 > text.speed) {
        text.value4 = 255;
      } else {
        text.speed = 0;
        FinishCaptionText();
      }
    }
  } else {
    text.value4 += telop.speed;
    if (text.value4 >= 255) {
      ++text.speed;
      if (text.value5 > text.speed) {
        text.value4 = 0;
      } else {
        text.flags = LayerEffectShown;
        telop.flags = LayerEffectShown;
        gScriptReady = 1;
      }
    }
  }
}

// ---- count-down, chart and character fades ---------------------------------------------------------

// Record 65 keeps the name cell of the page under the choice (name) and whether it is pending (voice).
void RestoreSavedChoiceName() {
  MessageRecord& saved = gBacklog[65];
  if (saved.voice == 0) return;
  gBacklog[1].name = saved.name;
  saved.name = 0;
  saved.voice = 0;
}

void StepCountdown() {
  // The compositor advances the record on the render thread.
  Lock lock(gEngineLock);
  ScreenObject& countdown = gScreenObjects[kCountdownRecord];
  if (CountdownMode(gGameMode) && countdown.state == 1 && gLastCountdownTick != countdown.kindValue1) {
    PlayChoiceHoverSound();
    gLastCountdownTick = countdown.kindValue1;
  }
  if (countdown.state == 16 && ExpireCountdownChoice()) countdown.state = 2;
}

// Returns true when the chart's opening fade ended: the rest waits for the next tick.
bool StepChartOpening() {
  if (gActiveLayer != LayerChartFade || gFadeKind != 4) return false;
  Lock lock(gEngineLock);
  const int64_t v = FallingValue(gFadeSpeed);
  if (v >= 0) {
    gFadeAlpha = int32_t(v);
    return false;
  }
  gFadeAlpha = 0;
  gFadeKind = 0;
  gLayers[LayerFade].image = 0;
  gActiveLayer = 0;
  gGameMode = gLayers[LayerFade].value5 != 0 ? GameModeChartSelect : GameModeChartMain;
  return true;
}

// The pictures the chart's screen replaced: the background and the two classic character sprites.
void ReloadSceneBehindChart() {
  LoadScreenImage(gBackgroundImage, 0, gCurrentBackground);
  LoadSpriteImage(gLayers[LayerChar0].image, gCharImage0, gCharMask0, gFrameWidth, gFrameHeight);
  LoadSpriteImage(gLayers[LayerChar1].image, gCharImage1, gCharMask1, gFrameWidth, gFrameHeight);
}

void StepChartWindowFades() {
  if (gGameMode != GameModeChartTransition) return;
  const int32_t v = EffectValue(gFadeSpeed);
  switch (int32_t(gFadeKind)) {
    case 2: {
      Lock lock(gEngineLock);
      if (v > 255) {
        gFadeAlpha = 255;
        gFadeKind = 4;
        LoadChartScreen(gLayers[LayerChartButton].image);
      } else {
        gFadeAlpha = v;
      }
      break;
    }
    case 4:
      if (255 - int64_t(v) < 0) {
        gFadeAlpha = 0;
        gFadeKind = 0;
        gGameMode = GameModeChartBrowse;
      } else {
        gFadeAlpha = int32_t(255 - int64_t(v));
      }
      break;
    case 32:
      if (v > 255) {
        gFadeAlpha = 0;
        gFadeKind = 0;
        gGameMode = gOverlayReturnMode;
        ReloadSceneBehindChart();
      } else {
        gFadeAlpha = v;
      }
      break;
    default:
      break;
  }
}

void CopyValues(const LayerState& from, LayerState& to) {
  to.value0 = from.value0;
  to.value1 = from.value1;
  to.value2 = from.value2;
  to.value3 = from.value3;
  to.value4 = from.value4;
  to.value5 = from.value5;
}

// The target of an extended character fade is a parts layer 43..45; any other value would index past
// the slot layers, so the fade ends without touching them.
bool CharExTargetValid(int32_t target) { return target >= LayerCharExParts0 && target <= LayerCharExParts2; }

void EndCharExFadeUnplaced() {
  gLayers[LayerCharExChange].flags = 0;
  gLayers[LayerCharExEffect].flags = 0;
  gScriptReady = 1;
}

void StepCharExChange() {
  LayerState& change = gLayers[LayerCharExChange];
  LayerState& effect = gLayers[LayerCharExEffect];
  Lock lock(gEngineLock);
  const int32_t target = effect.image;
  if (!CharExTargetValid(target)) {
    EndCharExFadeUnplaced();
    return;
  }
  LayerState& parts = gLayers[size_t(target)];
  LayerState& slot = gLayers[size_t(target - 3)];
  const int32_t v = EffectValue(change.speed);
  if (v <= 128) {
    change.alpha = v;
  } else if (v <= 384) {
    change.alpha = std::min(v, 255);
    slot.alpha = 383 - v;
  } else {
    CommitStagingCharSlot(target - LayerCharExParts0);
    slot.flags = LayerEffectShown;
    slot.alpha = 255;
    if (effect.flags & 0x10) parts.flags = LayerEffectShown;
    change.flags = 0;
    effect.flags = 0;
    CopyValues(change, slot);
    CopyValues(effect, parts);
    gScriptReady = 1;
  }
}

void StepCharExPartsChange() {
  LayerState& effect = gLayers[LayerCharExEffect];
  Lock lock(gEngineLock);
  const int32_t target = effect.image;
  if (!CharExTargetValid(target)) {
    EndCharExFadeUnplaced();
    return;
  }
  if (FollowFadeIn(effect)) return;
  LayerState& parts = gLayers[size_t(target)];
  CopyValues(effect, parts);
  if (effect.flags & 0x10) parts.flags = LayerEffectShown;
  ResetCharSlotTimer(target - LayerCharExParts0);
  effect.alpha = 0;
  effect.flags = 0;
  gScriptReady = 1;
}

// ---- movies, parts effect, auto mode, timed choice ------------------------------------------------

// The press that ended the page before a movie may still be held when the movie starts; only a press
// that began after the start ends the movie or its wait. Each key is armed once it was up since then.
struct MoviePressGuard {
  bool button = false, enter = false;
};
MoviePressGuard gMoviePress;

bool MovieWaitsForAPress() { return gGameMode == GameModeMovieSkippable || (gMovieFlags & 8) != 0; }

// Outside a movie's wait the keys as they are now: a wait that begins later starts from them.
void FollowMoviePressKeys() {
  if (MovieWaitsForAPress()) return;
  gMoviePress.button = !KeyDown(platform::kVkLButton);
  gMoviePress.enter = !KeyDown(platform::kVkReturn);
}

// True when the key is down and was up since the wait began.
bool MoviePressed(int vk, bool& armed) {
  const bool down = KeyDown(vk);
  if (down) return armed;
  armed = true;
  return false;
}

void EndSkippableMovie(bool focusFirst) {
  Lock lock(gEngineLock);
  if (focusFirst) platform::SetFocus(gMainWindow);
  StopTextureMovie();
  gMovieFlags = 0;
  gScriptReady = 1;
  gGameMode = GameModeScript;
  gRenderEnabled = 1;
  platform::SetFocus(gMainWindow);
}

// True when every counted screen object finished: they are baked into the background.
bool StepPartsEffect() {
  const int32_t count = std::clamp<int32_t>(gLayers[LayerObjects].speed, 0, int32_t(gScreenObjects.size()));
  int32_t done = 0;
  for (int32_t i = 0; i < count; ++i) done += gScreenObjects[size_t(i)].state == 1;
  if (done != count) return false;
  Lock lock(gEngineLock);
  BakeObjectsIntoBackground(done);
  gScreenObjects.fill(ScreenObject{});
  gLayers[LayerObjects].flags = 0;
  gScriptReady = 1;
  gGameMode = GameModeSceneChange;
  return true;
}

void StepAutoMode() {
  if (!gAutoMode || gClickWait == 0 || gGameMode > 1) return;
  const int64_t now = int32_t(platform::TimeMs());
  if (now < int64_t(gAutoAdvanceFrom) + gAutoAdvanceDelay) return;
  AdvanceAsClick();
  gAutoAdvanceFrom = 0;
}

bool MovieDeadlinePassed() { return int32_t(platform::TimeMs() - uint32_t(int32_t(gLayers[LayerMovie].speed))) > 0; }

void CountMovieDeadline() {
  if (!MovieDeadlinePassed()) return;
  if (--gClickWait <= 0) {
    gMovieFlags = 0;
    gScriptReady = 1;
  }
}

void StepMovieWaits() {
  if (gMovieFlags == 0) return;
  if (gMovieFlags & 4) CountMovieDeadline();
  if (gMovieFlags & 8) {
    // Both keys are looked at, so that each is armed as soon as it is up.
    const bool button = MoviePressed(platform::kVkLButton, gMoviePress.button);
    const bool enter = MoviePressed(platform::kVkReturn, gMoviePress.enter);
    if (button || enter) {
      gMovieFlags = 0;
      gScriptReady = 1;
      gClickWait = 0;
    } else {
      CountMovieDeadline();
    }
  }
  gMovieFlags = PollWindowMovieEnd(gMovieFlags);
}

void StepTimedChoice() {
  const int32_t flags = gTimedChoice.flags;
  if (!(flags & 3)) return;
  Lock lock(gEngineLock);
  const int32_t elapsed = int32_t(platform::TimeMs() - uint32_t(int32_t(gTimedChoice.start)));
  if (flags & 1) {
    if (elapsed <= gTimedChoice.limit) return;
    // The branch after the last box; while a screen is open over the choice the limit waits for it.
    const int32_t mode = gGameMode;
    const int boxes = ChoiceBoxCount(mode);
    if (boxes == 0) return;
    SkipPastChar(BranchMarker, boxes + 1);
    gTimedChoice.flags = 2;
    gGameMode = mode >= GameModeReplayChoice2 ? GameModeTextReplay : GameModeText;
    gTimedChoice.digit = 0;
  } else {
    gTimedChoice.digit = (elapsed / 100) % 10;
    if (gTimedChoice.digit == 9) {
      gTimedChoice.flags = 0;
      gScriptReady = 1;
    }
  }
}

}  // namespace

int ChoiceBoxCount(int mode) { return IsBoxChoiceMode(mode) ? ChoiceItemCount(mode) : 0; }

bool UpdateFrameLogic() {
  UpdateBgmFade();
  platform::PollKeys();
  FollowMoviePressKeys();
  PollKeyboard();
  UpdateMouseHover();
  if (gGameMode == GameModeConfirm) return false;
  if (gActiveLayer == LayerIdFreeParts) {
    UpdateFreePartsFade();
    return false;
  }
  if (UpdateLayerEffect() == LayerStepDone) return false;
  UpdateTimedEffects();
  RestartSlot0PartTimer();
  if (gGameMode == GameModeTempMovie && gTempMovie.active) PollSoundLines();
  if (gGameMode == GameModeMovieSkippable) {
    if (MoviePressed(platform::kVkLButton, gMoviePress.button))
      EndSkippableMovie(true);
    else if (IsTextureMovieFinished())
      EndSkippableMovie(false);
  }
  if (gGameMode == GameModePartsEffect && StepPartsEffect()) return false;
  TickFrameAnimations();
  StepAutoMode();
  StepMovieWaits();
  StepTimedChoice();
  return true;
}

bool UpdateTimedEffects() {
  // A stopped slideshow only skips its own steps: the captions, count-downs and fades below still run.
  if (gScreenLayerOn) StepSlideshow();
  StepCaptionPlate();
  StepCaptionText();
  StepCountdown();
  if (StepChartOpening()) return true;
  StepChartWindowFades();
  if (gLayers[LayerCharExChange].flags & 2)
    StepCharExChange();
  else if (gLayers[LayerCharExEffect].flags & 2)
    StepCharExPartsChange();
  return true;
}

bool ExpireCountdownChoice() {
  const int32_t mode = gGameMode;
  const int boxes = ChoiceBoxCount(mode);
  if (boxes == 0) return false;
  Lock lock(gEngineLock);
  ScreenObject& countdown = gScreenObjects[kCountdownRecord];
  countdown.extra = boxes + 1;
  ResetBacklogIndex();
  PlaySoundByKind(SoundKindSe, 14);
  RestoreSavedChoiceName();
  gScreenObjects[kExpiredMarkRecord].state = 1;
  if (gLayers[LayerChoice].alpha == 2) {
    countdown.kindValue0 = 0;
    gLayers[LayerChoice].image = boxes - 2;
    gReturnMode = mode;
    gGameMode = GameModeAnimating;
    SkipPastChar(BranchMarker, boxes + 1);
    countdown.state = 1;
  }
  return true;
}

bool FinishTextReveal() {
  LayerState& text = gLayers[LayerText];
  LayerState& telop = gLayers[LayerTelop];
  if (text.flags & LayerEffectTextReveal) {
    Lock lock(gEngineLock);
    // Only the message layer is ended: another effect may have taken gActiveLayer meanwhile.
    text.value2 = 1;
    text.speed = text.value5;
    text.flags = LayerEffectShown;
    if (gActiveLayer == LayerText) gActiveLayer = 0;
    gScriptReady = 1;
  } else if (text.flags & 0x200) {
    Lock lock(gEngineLock);
    text.speed = text.value5;
    text.flags = LayerEffectShown;
    telop.flags = LayerEffectShown;
    gScriptReady = 1;
  }
  const int32_t effect = telop.flags;
  if (effect & (0x20 | 0x40)) {
    text.alpha = 0;
  } else if (effect & kTelopTypewriterHold) {
    gActiveLayer = 0;
    text.speed = 0;
  } else if (effect & kTelopGlyphFadeOut) {
    text.speed = 0;
  } else {
    return true;
  }
  Lock lock(gEngineLock);
  text.flags = 0;
  telop.flags = LayerEffectShown;
  gScriptReady = 1;
  return true;
}

bool StepLayerFade(LayerState& layer) {
  if (layer.flags & LayerEffectFadeIn)
    StepFadeInTo(layer, 255);
  else if (layer.flags & LayerEffectFadeOut)
    StepFadeOutToNothing(layer);
  return true;
}

bool UpdateFreePartsFade() {
  if (gFreeParts.flags & (LayerEffectFadeIn | LayerEffectFadeOut)) StepLayerFade(gFreeParts);
  return true;
}

void SetLastCountdownTick(int n) { gLastCountdownTick = n; }

void ResetFrameLogicState() {
  gTimedChoice.start = 0;
  gTimedChoice.limit = 0;
  gTimedChoice.digit = 0;
  gTimedChoice.flags = 0;
  gLastCountdownTick = 0;
  gMoviePress = {};
}
