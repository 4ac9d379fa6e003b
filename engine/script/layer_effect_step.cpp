/*
 * Advances the timed effect that holds the script back, and can jump it to its end. gActiveLayer
 * names the effect, and the flags of that layer's record pick a handler from kEffectKinds once
 * UpdateLayerEffect has dealt with the special ids and the rule masks. Handlers work from the time
 * since gLayerEffectStart, from a stamp of their own or from counters in the record, and write the
 * result back into the layer records. An ordinary end goes through EndEffect, which lets the
 * script run on. FinishEffect jumps many of these effects to an end state, and pictures are
 * changed under gEngineLock.
 */
#include "engine/script/layer_effect_step.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "engine/core/animations.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/play_modes.h"
#include "engine/core/screen_effects.h"
#include "engine/core/text_raster.h"
#include "engine/core/transitions.h"
#include "engine/media/sound_lines.h"
#include "engine/screens/window_layout.h"
#include "engine/script/background_commands.h"
#include "engine/script/choice_slides.h"
#include "engine/script/movie_script_commands.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/state/message_log.h"
#include "engine/state/play_state.h"
#include "engine/state/shell_state.h"
#include "engine/state/system_menu.h"
#include "platform/clock.h"
#include "platform/input.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Id 0 means that no effect runs, so record 0 is refused along with ids past the table. The ids of
// the character motions and the free parts fail this test too and need branches of their own ahead
// of it.
bool IsLayerIndex(int32_t id) { return id >= 1 && id < int32_t(gLayers.size()); }

// The two writes belong together: with the active id cleared and gScriptReady left at 0, no effect
// remains to release the script. StepTextReveal splits them at a wait mark, where a click has to
// come first.
void EndEffect() {
  gActiveLayer = 0;
  gScriptReady = 1;
}

// Screen-sized picture copies; buffers shorter than the screen (never allocated) are left alone.
void CopyScreenPicture(const PixelBuffer& from, PixelBuffer& to) {
  // Three bytes a pixel, so an 800 by 600 frame copies 1,440,000 bytes. Negative sizes count as 0
  // and end in the early return.
  const size_t bytes = size_t(std::max(gFrameWidth, 0)) * size_t(std::max(gFrameHeight, 0)) * 3;
  if (bytes == 0 || from.size() < bytes || to.size() < bytes) return;
  std::copy_n(from.begin(), bytes, to.begin());
}

// Exchanges the buffers instead of copying pixels, so the old background lives on in
// gTransitionImage.
void SwapBackgroundPictures() { std::swap(gBackgroundImage, gTransitionImage); }

// Time since a stamp kept in a 32-bit field, across the counter's wrap.
int32_t MsSinceStamp32(int32_t stamp) { return int32_t(platform::TimeMs() - uint32_t(stamp)); }

// ---- ends shared by the step and the finish routines --------------------------------------------

void ClearWindowExtras() {
  gModeFlagButton.flags = 0;
  gLayers[LayerWindowIcons].flags = 0;
  gWindowFrame.flags = 0;
  ClearWindowLayout();
}

// The change layer is cleared before the slot is checked, so a slot other than 0 or 1 still ends
// the change but copies nothing and shows no character. The caller must hold gEngineLock.
void EndCharChange(LayerState& layer) {
  layer.alpha = 0;
  layer.flags = 0;
  const int32_t slot = layer.image;
  if (slot != 0 && slot != 1) return;
  CopyScreenPicture(gTransitionImage, slot == 0 ? gCharImage0 : gCharImage1);
  CopyScreenPicture(gTransitionMask, slot == 0 ? gCharMask0 : gCharMask1);
  LayerState& shown = gLayers[size_t(LayerChar0 + slot)];
  shown.flags = LayerEffectShown;
  shown.alpha = 255;
}

void EndEraseChars(int32_t id) {
  if (id == LayerCharEx0) {
    // Only the character layers get alpha 0; the parts layers after them lose flags and image but
    // keep their alpha.
    for (int i = LayerCharEx0; i <= LayerCharEx2; ++i) gLayers[size_t(i)].alpha = 0;
    for (int i = LayerCharEx0; i <= LayerCharExParts2; ++i) {
      gLayers[size_t(i)].flags = 0;
      gLayers[size_t(i)].image = 0;
    }
    return;
  }
  for (int i : {LayerChar0, LayerChar1}) {
    gLayers[size_t(i)].alpha = 0;
    gLayers[size_t(i)].flags = 0;
    gLayers[size_t(i)].image = 0;
  }
}

// A band wipe swaps the pictures at its end; a style the step does not draw (3, or a value from a
// damaged save) would leave the script waiting for good, so it ends as a cut to the new picture.
void EndBandWipe(LayerState& layer) {
  if (gWipeStyle == 1 || gWipeStyle == 2) {
    layer.alpha = 0;
    layer.flags = 0;
    layer.value0 = 0;
    if (gWipeStyle == 2) {
      layer.value1 = 0;
      layer.value5 = 0;
    }
    SwapBackgroundPictures();
  } else {
    layer.alpha = 0;
    layer.flags = 0;
    CopyScreenPicture(gTransitionImage, gBackgroundImage);
  }
  EndEffect();
}

// ---- the step -----------------------------------------------------------------------------------

int StepWindowFadeOut() {
  // The rate comes from gAuxLayers[1], not from the active layer. At speed 3000, 100 ms give a
  // value of 30 and v = 225; v turns negative once the value passes 255, and that ends the fade.
  const int32_t v = 255 - EffectValue(gAuxLayers[1].speed);
  Lock lock(gEngineLock);
  if (v >= 0) {
    // A window that starts at alpha 100 stays there until v drops below 100. The window's alpha
    // decides for the name plate and the text as well, so the three share one level from then on.
    if (v < gLayers[LayerWindow].alpha) {
      gLayers[LayerWindow].alpha = v;
      gLayers[LayerNamePlate].alpha = v;
      gLayers[LayerText].alpha = v;
    }
    return LayerStepRunning;
  }
  gModeFlagButton.flags = 0;
  gLayers[LayerWindowIcons].flags = 0;
  gLayers[LayerWindow].alpha = 0;
  gLayers[LayerNamePlate].alpha = 0;
  gLayers[LayerText].alpha = 0;
  gAuxLayers[1].flags = 0;
  gWindowState = 0;
  gLayers[LayerNamePlate].flags = 0;
  gLayers[LayerText].flags = 0;
  gBacklog[0].name = 0;
  gLayers[LayerNamePlate].image = 0;
  gWindowFrame.flags = 0;
  EndEffect();
  ClearWindowLayout();
  return LayerStepDone;
}

int StepFadeIn(int32_t id, LayerState& layer) {
  // FollowFadeIn writes the rising alpha and returns true while the fade runs, so the lines below
  // run on the first step past the duration.
  if (FollowFadeIn(layer)) return LayerStepRunning;
  layer.alpha = 255;
  layer.flags = LayerEffectShown;
  EndEffect();
  return LayerStepDone;
}

int StepFadeOut(int32_t id, LayerState& layer) {
  if (FollowFadeOut(layer)) return LayerStepRunning;
  // Only the message window takes its icons, frame and buttons along; a fade of another layer
  // leaves them.
  if (id == LayerWindow) ClearWindowExtras();
  layer.alpha = 0;
  layer.flags = 0;
  EndEffect();
  return LayerStepDone;
}

int StepCrossFade(int32_t id, LayerState& layer) {
  if (FollowFadeIn(layer)) return LayerStepRunning;
  // The copy and the clearing of the change layer share one locked section, so no frame can show
  // the old background between them.
  Lock lock(gEngineLock);
  layer.alpha = 0;
  layer.flags = 0;
  CopyScreenPicture(gTransitionImage, gBackgroundImage);
  EndEffect();
  return LayerStepDone;
}

// Fills the mask column or row that the previous step reached, one per band.
int StepBandWipe(int32_t id, LayerState& layer) {
  Lock lock(gEngineLock);
  const int w = gFrameWidth, h = gFrameHeight;
  // A shift of -1 (speed code 4) is undefined; clamped, code 4 wipes as fast as code 3.
  const int shift = std::clamp<int32_t>(gLayers[LayerBackgroundChange].speed, 0, 31);
  uint8_t* mask = gTransitionMask.data();
  const bool maskFits = w > 0 && h > 0 && gTransitionMask.size() >= size_t(w) * size_t(h) * 3;
  if (gWipeStyle == 1) {
    // The counter grows by 2 a step, and n is the column it has reached within a band. With shift
    // 1 a step moves one column, with shift 0 two, so every second column is skipped, and with
    // shift 2 a column takes two steps.
    layer.value0 += 2;
    const int32_t n = layer.value0 >> shift;
    if (n != layer.value4) {
      // Bands are 32 pixels wide: 20 cover 640 columns and 25 cover 800. Columns outside the frame
      // are skipped.
      const int bands = w == 640 ? 20 : 25;
      // value4 still holds the column reached last time, so the first fill lands on column 0 and
      // not on n.
      const int32_t column = layer.value4;
      for (int b = 0; maskFits && b < bands; ++b) {
        const int64_t x = int64_t(column) + 32 * b;
        if (x < 0 || x >= w) continue;
        for (int r = 0; r < h; ++r) std::fill_n(mask + (size_t(r) * size_t(w) + size_t(x)) * 3, 3, uint8_t(255));
      }
      layer.value4 = n;
    }
    if (layer.value4 >= layer.value2) EndBandWipe(layer);
  } else if (gWipeStyle == 2) {
    layer.value1 += 2;
    const int32_t n = layer.value1 >> shift;
    if (n != layer.value5) {
      const int bands = w == 640 ? 16 : 25;
      const int32_t offset = layer.value5;
      // Rows climb from the lower edge of a band: for k = 1, offset 1 gives row 31. Row 0 is
      // reached only at offset 32, which is why the end test below uses > where the column wipe
      // uses >=.
      for (int k = 1; maskFits && k < bands; ++k) {
        const int64_t row = 32 * int64_t(k) - offset;
        if (row < 0 || row >= h) continue;
        std::fill_n(mask + size_t(row) * size_t(w) * 3, size_t(w) * 3, uint8_t(255));
      }
      layer.value5 = n;
    }
    if (layer.value5 > layer.value3) EndBandWipe(layer);
  }
  // The ending step returns LayerStepRunning too; the end shows only in gActiveLayer and
  // gScriptReady.
  return LayerStepRunning;
}

int StepTextReveal(int32_t id, LayerState& layer) {
  Lock lock(gEngineLock);
  // A saved LayerText may hold 0 here; the reveal then runs at the fastest text speed.
  const int64_t perGlyph = int64_t(std::max<int32_t>(layer.value2, 1)) * 10;
  // Counts the glyphs due since the stamp in value4: with value2 = 3 a glyph takes 30 ms, so 90 ms
  // give 3.
  const int64_t n64 = MsSinceStamp32(layer.value4) / perGlyph;
  const int32_t n = int32_t(std::clamp<int64_t>(n64, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  // value5 is the page's glyph count. The comparison is strict, so 30 glyphs of 30 ms end at 930
  // ms, one glyph's time after the last one appears.
  if (layer.value5 < n) {
    layer.speed = layer.value5;
    layer.flags = LayerEffectShown;
    EndEffect();
    return LayerStepDone;
  }
  layer.speed = n;
  const int32_t next = layer.image;
  // image is the index of the next wait mark. An index outside the table counts as a mark of 0,
  // which stops nothing.
  const int32_t mark = next >= 0 && next < int32_t(gTextWaitMarks.size()) ? gTextWaitMarks[size_t(next)] : 0;
  if (mark > 0 && mark <= n) {
    // The count falls back to the mark if time has run past it. Zeroing the mark and moving the
    // index on keep the resumed reveal from stopping here again. The stamp in value4 is kept, so
    // the time spent waiting counts as reading time afterwards.
    layer.speed = mark;
    layer.flags = LayerEffectShown;
    layer.image = next + 1;
    gTextWaitMarks[size_t(next)] = 0;
    gLayers[LayerMenuHighlight].flags = 1;
    gLayers[LayerMenuHighlight].image = int32_t(platform::TimeMs());
    gClickWait = 1;
    gActiveLayer = 0;
    gGameMode = GameModeSceneChange;
    return LayerStepDone;
  }
  const int32_t s = layer.speed;
  // A line holds 26 cells of two bytes. On a "/r" cell the stamp moves back by the time of the
  // cells left on that line: at s = 4 and value2 = 1 that is 22 * 10 = 220 ms, so the next tick
  // goes on in the following line. The limit of 255 keeps the byte index at 511 or below.
  if (gBacklog[0].perCharLayout == 0 && s > 0 && s <= 255 && s % 26 != 0 &&
      gMessageCells[size_t(2 * s)] == '/' && gMessageCells[size_t(2 * s + 1)] == 'r') {
    layer.value4 -= int32_t(int64_t(10) * (26 - s % 26) * std::max<int32_t>(layer.value2, 1));
  }
  if (layer.value5 < layer.speed) {
    layer.speed = layer.value5;
    layer.flags = LayerEffectShown;
    EndEffect();
  }
  return LayerStepDone;
}

int StepCharChange(int32_t id, LayerState& layer) {
  Lock lock(gEngineLock);
  if (FollowFadeIn(layer)) return LayerStepRunning;
  EndCharChange(layer);
  EndEffect();
  return LayerStepRunning;
}

int StepFadeToScript(int32_t id, LayerState& layer) {
  Lock lock(gEngineLock);
  if (FollowFadeIn(layer)) return LayerStepRunning;
  // The count and the index are set after the jump, so these values are the ones that stand. alpha
  // stays at 255 and the flags are not cleared, so the layer remains opaque when the script goes
  // on.
  JumpToScript(gPendingScript);
  gStatementCount = 0;
  gScriptIndex = gPendingTarget;
  gScriptReady = 1;
  layer.alpha = 255;
  gActiveLayer = 0;
  return LayerStepRunning;
}

int StepEraseChars(int32_t id, LayerState& layer) {
  Lock lock(gEngineLock);
  const int32_t v = 255 - EffectValue(layer.speed);
  if (v < 0) {
    EndEraseChars(id);
    EndEffect();
    return LayerStepRunning;
  }
  auto lower = [v](int i) {
    LayerState& c = gLayers[size_t(i)];
    // Empty slots are skipped, and a character already fainter than v is not brightened.
    if (c.image != 0 && c.alpha > v) c.alpha = v;
  };
  if (id == LayerCharEx0) {
    for (int i = LayerCharEx0; i <= LayerCharEx2; ++i) lower(i);
  } else {
    lower(LayerChar1);
    lower(LayerChar0);
  }
  return LayerStepRunning;
}

int StepFadeOutReturn(int32_t id, LayerState& layer) {
  if (FollowFadeOut(layer)) return LayerStepRunning;
  Lock lock(gEngineLock);
  layer.alpha = 0;
  layer.flags = 0;
  gGameMode = gReturnMode;
  gLayers[LayerMenuHighlight].flags = 0;
  for (int i : {LayerChar0, LayerChar1}) {
    LayerState& c = gLayers[size_t(i)];
    // The match is exact: flags that carry one more bit are left as they are.
    if (c.flags == CharAnimeEnded) {
      c.flags = CharAnimeOnce;
      c.speed = 0;
      c.alpha = 255;
    }
  }
  EndEffect();
  return LayerStepDone;
}

// Moves v toward target by step; a value that would pass the target stops on it.
int32_t MoveToward(int32_t v, int32_t target, int32_t step) {
  // The 64-bit sum cannot overflow before the target limits it: 90 with step 40 toward 100 gives
  // 100. The step must be positive, which StepPartsMotion checks before calling.
  if (v < target) return int32_t(std::min<int64_t>(int64_t(v) + step, target));
  if (v > target) return int32_t(std::max<int64_t>(int64_t(v) - step, target));
  return v;
}

// The overlay as the motion leaves it at its end.
void EndPartsMotion(LayerState& motion) {
  LayerState& parts = gLayers[LayerObjParts];
  // motion.alpha holds the kind of motion, not an opacity: 1 fades the overlay in, 2 moves it, 3
  // fades it out.
  if (motion.alpha == 1) parts.alpha = 255;
  if (motion.alpha == 3) {
    parts.alpha = 0;
    parts.flags = 0;
  }
  if (motion.alpha == 2) {
    parts.value0 = motion.value0;
    parts.value1 = motion.value1;
  }
  motion.alpha = 0;
  motion.flags = 0;
}

int StepPartsMotion(int32_t id, LayerState& layer) {
  if (id != LayerObjPartsMotion) return LayerStepRunning;
  LayerState& parts = gLayers[LayerObjParts];
  LayerState& motion = gLayers[LayerObjPartsMotion];
  const int32_t kind = motion.alpha;
  if (kind == 1) {
    const int32_t t = EffectValue(motion.speed);
    if (t <= 255) {
      parts.alpha = t;
      return LayerStepRunning;
    }
    parts.alpha = 255;
    motion.alpha = 0;
    motion.flags = 0;
    EndEffect();
    return LayerStepDone;
  }
  if (kind == 3) {
    const int32_t v = 255 - EffectValue(motion.speed);
    if (v >= 0) {
      parts.alpha = v;
      return LayerStepRunning;
    }
    parts.alpha = 0;
    parts.flags = 0;
    motion.alpha = 0;
    motion.flags = 0;
    EndEffect();
    return LayerStepDone;
  }
  if (kind == 2) {
    const int32_t x = parts.value0, y = parts.value1;
    // Arrival is tested before the move, so the script is released on the tick after the overlay
    // reached its target. An axis that arrives early stays put until the other does.
    if (x == motion.value0 && y == motion.value1) {
      gActiveLayer = 0;
      motion.flags = 0;
      motion.alpha = 0;
      gScriptReady = 1;
      return LayerStepRunning;
    }
    // A step of 0 or less would never arrive (and no click ends a move): the overlay goes straight
    // to its target instead.
    const int32_t dx = motion.value2, dy = motion.value3;
    parts.value0 = dx > 0 ? MoveToward(x, motion.value0, dx) : int32_t(motion.value0);
    parts.value1 = dy > 0 ? MoveToward(y, motion.value1, dy) : int32_t(motion.value1);
  }
  return LayerStepRunning;
}

int StepAnimeWait(int32_t id, LayerState& layer) {
  const int32_t watched = layer.speed;
  // A slot that no layer shows can never release the script: an unknown layer ends the wait.
  if (!IsLayerIndex(watched)) {
    layer.flags = 0;
    EndEffect();
    return LayerStepRunning;
  }
  // For a layer inside the table this step does not end the wait: it leaves gActiveLayer and
  // gScriptReady alone.
  if (gLayers[size_t(watched)].flags != LayerEffectShown) platform::Sleep(1);
  return LayerStepRunning;
}

int StepScroll(int32_t id, LayerState& layer) {
  Lock lock(gEngineLock);
  if (gLayers[LayerBackgroundChange].alpha != 0) return LayerStepRunning;
  layer.flags = LayerEffectShown;
  gLayers[LayerBackgroundChange].flags = 0;
  CopyScreenPicture(gTransitionImage, gBackgroundImage);
  EndEffect();
  return LayerStepRunning;
}

int StepChoice(int32_t, LayerState&) { return StepChoiceSlide(); }

int StepLineWait(int32_t id, LayerState& layer) {
  const int32_t line = layer.image;
  // A line outside the table has no buffer: it counts as stopped.
  if (line >= 0 && line < kSoundLineCount && GetSoundLinePosition(line) != 0) return LayerStepRunning;
  // MovieScript_Wait names no line: its wait runs to the deadline it keeps in alpha.
  if (line == kNoSoundLine && int32_t(platform::TimeMs() - uint32_t(int32_t(layer.alpha))) < 0) return LayerStepRunning;
  // image is kept, because the active record can be LayerScreenEffect itself, whose image is read
  // below to find the line to unmark.
  layer.flags = 0;
  layer.alpha = 0;
  layer.speed = 0;
  EndEffect();
  gClickWait = 0;
  const int32_t marked = gLayers[LayerScreenEffect].image;
  if (marked >= 0 && marked < kSoundLineCount) ClearSoundLineMark(marked);
  return LayerStepDone;
}

int StepScreenEffect(int32_t id, LayerState& layer) {
  const LayerState& effect = gLayers[LayerScreenEffect];
  // Time past the end, in spite of the name: now minus the duration in value1 minus the start in
  // alpha. A start 500 ms ago with a duration of 400 gives 100 and ends the effect; 300 ms ago
  // gives -100.
  const int32_t left = int32_t(platform::TimeMs() - uint32_t(int32_t(effect.value1)) - uint32_t(int32_t(effect.alpha)));
  if (left > 0) {
    {
      Lock lock(gEngineLock);
      layer.flags = 0;
      gActiveLayer = 0;
    }
    gScriptReady = 1;
  }
  return LayerStepDone;
}

int StepTimedWait(int32_t id, LayerState& layer) {
  // alpha holds the deadline. The unsigned difference read as signed keeps a deadline just beyond
  // the clock's wrap in the future.
  const int32_t left = int32_t(uint32_t(int32_t(layer.alpha)) - platform::TimeMs());
  const bool enter = (platform::GetKeyState(platform::kVkReturn) & 0x8000) != 0;
  if (left > 0 && !enter) return LayerStepRunning;
  layer.flags = 0;
  layer.alpha = 0;
  gGameMode = gReturnMode;
  gClickWait = 0;
  EndEffect();
  return LayerStepDone;
}

int StepTextFadeOut(int32_t id, LayerState& layer) {
  // The rate comes from image; speed, where the text reveal keeps its count of shown glyphs, is
  // not touched.
  const int32_t v = 255 - EffectValue(layer.image);
  if (v >= 0) {
    layer.alpha = v;
    return LayerStepRunning;
  }
  layer.alpha = 0;
  layer.flags = 0;
  EndEffect();
  return LayerStepDone;
}

// Pairs flag bits with the handler that advances them. The first row sharing a bit with the flags
// wins, so row order is behaviour: a layer with fade-out and cross-fade bits only fades out.
struct EffectKind {
  int32_t bits;
  int (*step)(int32_t id, LayerState& layer);
};

// In the order the step tests them.
const EffectKind kEffectKinds[] = {
    {LayerEffectFadeIn, StepFadeIn},
    {LayerEffectFadeOut, StepFadeOut},
    {LayerEffectCrossFade, StepCrossFade},
    {LayerEffectBandWipe, StepBandWipe},
    {LayerEffectTextReveal, StepTextReveal},
    {LayerEffectCharChange, StepCharChange},
    {LayerEffectFadeToScript, StepFadeToScript},
    {LayerEffectEraseChars, StepEraseChars},
    {LayerEffectFadeOutReturn, StepFadeOutReturn},
    {LayerEffectMovieSceneEnd, [](int32_t, LayerState&) { return StepMovieSceneEnd(); }},
    {LayerEffectPartsMotion, StepPartsMotion},
    {LayerEffectScriptJump, [](int32_t, LayerState&) { return StepScriptJump(); }},
    {LayerEffectAnimeWait, StepAnimeWait},
    {LayerEffectScroll, StepScroll},
    {LayerEffectChoiceSlide, StepChoice},
    {LayerEffectLineWait, StepLineWait},
    {LayerEffectScenePicture, [](int32_t, LayerState&) { return StepScenePicture(); }},
    {LayerEffectSceneClear, [](int32_t, LayerState&) { return StepSceneClear(); }},
    {LayerEffectSceneReveal, [](int32_t, LayerState&) { return StepSceneReveal(); }},
    {LayerEffectSwapPicture, [](int32_t, LayerState&) { return StepSwapPicture(); }},
    {LayerEffectScreen, StepScreenEffect},
    {LayerEffectTimedWait, StepTimedWait},
    {LayerEffectTextFadeOut, StepTextFadeOut},
    {LayerEffectLoad, [](int32_t, LayerState&) { return StepLoadFade(); }},
    {LayerEffectTitleReturn, [](int32_t, LayerState&) { return StepTitleReturn(); }},
};

// ---- finishing at once --------------------------------------------------------------------------

enum class FinishBy { Click, Skip };

// The result tells whether an effect was active, not whether it ended: kinds that have to run on
// return true as well.
bool FinishEffect(FinishBy by) {
  const int32_t id = gActiveLayer;
  if (id == 0) return false;
  Lock lock(gEngineLock);
  LayerState& rule = gLayers[LayerRuleWipe];
  // Looked at before the active id, so a rule wipe is finished whichever layer is active, and that
  // layer keeps its own flags. Bit 0x10 marks a wipe that may not be cut short.
  if (rule.flags != 0) {
    if (rule.flags & 0x10) return true;
    // Under the lock for the click as well: the render thread must not show a half-copied picture.
    CopyScreenPicture(gTransitionImage, gBackgroundImage);
    rule.flags = 0;
    EndEffect();
    return true;
  }
  // The free-parts fade ends as a layer's fade does. Left running, the next command would take over
  // the active id and strand the free part half faded for good.
  if (id == LayerIdFreeParts) {
    if (gFreeParts.flags & LayerEffectFadeIn) {
      gFreeParts.alpha = 255;
      gFreeParts.flags = LayerEffectShown;
    } else if (gFreeParts.flags & LayerEffectFadeOut) {
      gFreeParts.alpha = 0;
      gFreeParts.flags = 0;
    } else {
      return true;
    }
    EndEffect();
    return true;
  }
  // The character motions hold no kind here.
  if (!IsLayerIndex(id)) return true;
  LayerState& layer = gLayers[size_t(id)];
  const int32_t flags = layer.flags;
  const bool click = by == FinishBy::Click;
  constexpr int32_t kSceneFades = LayerEffectScenePicture | LayerEffectSceneClear | LayerEffectSceneReveal;
  if (flags & LayerEffectFadeIn) {
    layer.alpha = 255;
    layer.flags = LayerEffectShown;
  } else if (flags & LayerEffectFadeOut) {
    layer.alpha = 0;
    layer.flags = 0;
  } else if (flags & LayerEffectCrossFade) {
    // After a click both buffers hold the new picture; after a skip the old one remains in
    // gTransitionImage.
    if (click)
      CopyScreenPicture(gTransitionImage, gBackgroundImage);
    else
      SwapBackgroundPictures();
    layer.alpha = 0;
    layer.flags = 0;
    layer.value5 = int32_t(platform::TimeMs());
  } else if (flags & LayerEffectBandWipe) {
    // EndBandWipe calls EndEffect itself, hence the return ahead of the shared call at the bottom.
    EndBandWipe(layer);
    return true;
  } else if (flags & LayerEffectTypewriter) {
    if (click) layer.value1 = 0x0FFFFFF0;
    return true;
  } else if (flags & LayerEffectTextReveal) {
    if (!click) return true;
    layer.value2 = 1;
    layer.speed = layer.value5;
    layer.flags = LayerEffectShown;
  } else if (flags & LayerEffectEraseChars) {
    EndEraseChars(id);
  } else if (flags & LayerEffectCharChange) {
    EndCharChange(layer);
  } else if (id == LayerObjPartsMotion && (flags & LayerEffectPartsMotion) && !click && CtrlHeld()) {
    // A click and the effects-off setting leave a parts motion to run; the Ctrl fast-forward leaves
    // it where its own commands leave it, at its end.
    EndPartsMotion(layer);
  } else if (!click && (flags & LayerEffectAnimeWait)) {
    return true;
  } else if (flags & LayerEffectTimedWait) {
    return true;
  } else if (flags & kSceneFades) {
    // A stamp of 0 makes the elapsed time far longer than a normal fade, which leaves the actual
    // end to the fade's own next step.
    if (!click) gLayerEffectStart = 0;
    return true;
  } else if (click && (flags & LayerEffectAnimeWait)) {
    const int32_t watched = layer.speed;
    const int slot = watched - LayerChar0;
    // Slots 0 to 2 follow LayerChar0. The click moves the animation to its last frame but does not
    // end the wait here.
    if (slot >= 0 && slot < 3 && IsLayerIndex(watched)) GetAnimeLastFrame(slot, gLayers[size_t(watched)]);
    return true;
  } else {
    return true;
  }
  EndEffect();
  return true;
}

}  // namespace

int UpdateLayerEffect() {
  const int32_t id = gActiveLayer;
  if (id == 0) return LayerStepIdle;
  if (id == LayerIdCharMotion) {
    int64_t states = 0;
    for (const LayerState& motion : gCharMotions) states += motion.flags;
    if (states > 0) {
      Lock lock(gEngineLock);
      StepCharEffects();
    }
    return LayerStepRunning;
  }
  if (id == LayerChartFade) return LayerStepRunning;
  // Placed before the kinds, so a background with effect bits of its own stands still while the
  // window fades.
  if (id == LayerBackground && (gWindowState & 4)) return StepWindowFadeOut();
  if (id == LayerRuleWipe) {
    Lock lock(gEngineLock);
    StepRuleTransition();
    return LayerStepRunning;
  }
  // An id that gets this far, even one outside the layer table, drives the rule fade while the
  // mask has flags; the active layer's own effect is not stepped meanwhile.
  if (gFadeMask.flags != 0) {
    Lock lock(gEngineLock);
    StepRuleFade();
    return LayerStepRunning;
  }
  // The free-parts fade is stepped by the per-frame logic; other ids name no record.
  if (!IsLayerIndex(id)) return LayerStepRunning;
  LayerState& layer = gLayers[size_t(id)];
  const int32_t flags = layer.flags;
  for (const EffectKind& kind : kEffectKinds)
    if (flags & kind.bits) return kind.step(id, layer);
  return LayerStepRunning;
}

bool FinishLayerEffect() { return FinishEffect(FinishBy::Click); }

bool FinishLayerEffectForSkip() { return FinishEffect(FinishBy::Skip); }
