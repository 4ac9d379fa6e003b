#include "engine/core/transitions.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "engine/core/blend.h"
#include "engine/core/layers.h"
#include "engine/state/play_state.h"

namespace {

// Kinds of the rule transition and of the rule fade (the `flags` of LayerRuleWipe and gFadeMask).
constexpr int32_t kRuleHard = 0x2, kRuleSoft = 0x4, kRuleGradient = 0x8;
// A rule transition with this bit is not ended by a click or a skip.
constexpr int32_t kRuleHoldsOnClick = 0x10;
constexpr int32_t kFadeInHard = 0x200, kFadeInSoft = 0x400, kFadeInGradient = 0x800;
constexpr int32_t kFadeLastStep = 0x1000000;
// The gradient kinds move their threshold by this much a step, whatever their step.
constexpr int64_t kGradientStep = 15;

int32_t Saturate32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

size_t ScreenPixelCount() { return size_t(std::max(gFrameWidth, 0)) * size_t(std::max(gFrameHeight, 0)); }

void EndTransitionWait() {
  gActiveLayer = 0;
  gScriptReady = 1;
}

void SetLevel(uint8_t* pixel, int level) { pixel[0] = pixel[1] = pixel[2] = uint8_t(level); }

// Calls op(rule value, byte offset of the pixel) for every screen pixel that the rule picture and
// the other pictures touched all hold. The op is a lambda, inlined into the one loop.
template <typename Op>
void ForEachRulePixel(std::initializer_list<const PixelBuffer*> touched, Op op) {
  size_t pixels = std::min(ScreenPixelCount(), gRuleMask.size() / 3);
  for (const PixelBuffer* b : touched) pixels = std::min(pixels, b->size() / 3);
  const uint8_t* rule = gRuleMask.data();
  for (size_t i = 0, at = 0; i < pixels; ++i, at += 3) op(int(rule[at]), at);
}

// Pixels whose rule value is at least the threshold take the incoming picture into the background.
void CopyRulePixels(int64_t threshold) {
  const uint8_t* from = gTransitionImage.data();
  uint8_t* to = gBackgroundImage.data();
  ForEachRulePixel({&gTransitionImage, &gBackgroundImage}, [&](int rule, size_t at) {
    if (rule >= threshold) {
      to[at] = from[at];
      to[at + 1] = from[at + 1];
      to[at + 2] = from[at + 2];
    }
  });
}

// Mask levels of the pixels whose rule value is at least the threshold.
void RaiseMaskLevels(int64_t threshold, int64_t step) {
  uint8_t* mask = gTransitionMask.data();
  ForEachRulePixel({&gTransitionMask}, [&](int rule, size_t at) {
    if (rule >= threshold) SetLevel(mask + at, int(std::min<int64_t>(mask[at] + step, 255)));
  });
}
void SetGradientLevels(int64_t threshold) {
  uint8_t* mask = gTransitionMask.data();
  ForEachRulePixel({&gTransitionMask}, [&](int rule, size_t at) {
    if (rule >= threshold) SetLevel(mask + at, int(std::min<int64_t>(rule - threshold, 255)));
  });
}
void SetLevelsAtLeast(int64_t threshold, int level) {
  uint8_t* mask = gTransitionMask.data();
  ForEachRulePixel({&gTransitionMask}, [&](int rule, size_t at) {
    if (rule >= threshold) SetLevel(mask + at, level);
  });
}
void ClearLevelsAtMost(int64_t threshold) {
  uint8_t* mask = gTransitionMask.data();
  ForEachRulePixel({&gTransitionMask}, [&](int rule, size_t at) {
    if (rule <= threshold) SetLevel(mask + at, 0);
  });
}
void LowerLevelsBelow(int64_t threshold, int64_t step) {
  uint8_t* mask = gTransitionMask.data();
  ForEachRulePixel({&gTransitionMask}, [&](int rule, size_t at) {
    if (rule < threshold) SetLevel(mask + at, int(std::max<int64_t>(mask[at] - step, 0)));
  });
}

void FillMaskFull() {
  std::fill_n(gTransitionMask.begin(), std::min(ScreenPixelCount() * 3, gTransitionMask.size()), uint8_t(255));
}

// The last threshold a soft kind runs above (fade-out, transition) or below (fade-in); the step is
// above 0.
int64_t SoftLimitDown(int64_t step) { return step * (-255 / step); }
int64_t SoftLimitUp(int64_t step) { return step * (255 / step) + 255; }

void EndRuleTransition(LayerState& wipe) {
  CopyTransitionInto(gBackgroundImage);
  wipe.flags = 0;
  EndTransitionWait();
}

// ---- scroll ---------------------------------------------------------------------------------------

struct ScrollPictures {
  uint8_t* frame;
  const uint8_t* old;       // gBackgroundImage
  const uint8_t* incoming;  // gTransitionImage
  int w, h;
};

// n pixels of buffer row `row` from column sx of `from` to column dx of the frame, blended at 255,
// clipped to the row. The blenders draw nothing for a width that is not a multiple of 8 pixels.
void ScrollRun(const ScrollPictures& p, int row, int64_t dx, const uint8_t* from, int64_t sx, int64_t n) {
  if (dx < 0) {
    sx -= dx;
    n += dx;
    dx = 0;
  }
  if (sx < 0) {
    dx -= sx;
    n += sx;
    sx = 0;
  }
  n = std::min({n, int64_t(p.w) - dx, int64_t(p.w) - sx});
  if (n <= 0) return;
  const size_t rowStart = size_t(row) * size_t(p.w) * 3;
  BlendBytes(p.frame + rowStart + size_t(dx) * 3, from + rowStart + size_t(sx) * 3, size_t(n) * 3, 255);
}

// `rows` whole buffer rows from row sr of `from` to row dr of the frame, blended at 255, clipped to
// the picture.
void ScrollRows(const ScrollPictures& p, int64_t dr, const uint8_t* from, int64_t sr, int64_t rows) {
  if (dr < 0 || sr < 0) return;
  rows = std::min({rows, int64_t(p.h) - dr, int64_t(p.h) - sr});
  if (rows <= 0) return;
  const size_t rowBytes = size_t(p.w) * 3;
  BlendBytes(p.frame + size_t(dr) * rowBytes, from + size_t(sr) * rowBytes, size_t(rows) * rowBytes, 255);
}

void EndScroll(LayerState& s, PixelBuffer& frame) {
  s.alpha = 0;
  CopyTransitionInto(frame);
}

}  // namespace

void CopyTransitionInto(PixelBuffer& target) {
  const size_t bytes = ScreenPixelCount() * 3;
  if (target.size() >= bytes && gTransitionImage.size() >= bytes)
    std::copy_n(gTransitionImage.begin(), bytes, target.begin());
}

bool StepScrollTransition(PixelBuffer& frame) {
  LayerState& s = gLayers[LayerBackgroundChange];
  const int w = gFrameWidth, h = gFrameHeight;
  const int64_t speed = s.speed;
  // A direction no step knows, or a step that never gets there, would leave the script waiting for
  // good (no click ends a scroll): the incoming picture is shown at once.
  if (s.alpha < 1 || s.alpha > 4 || speed <= 0) {
    if (s.alpha != 0) EndScroll(s, frame);
    return true;
  }
  const size_t bytes = ScreenPixelCount() * 3;
  const bool drawable = bytes > 0 && frame.size() >= bytes && gBackgroundImage.size() >= bytes &&
                        gTransitionImage.size() >= bytes;
  const ScrollPictures p{frame.data(), gBackgroundImage.data(), gTransitionImage.data(), w, h};
  switch (s.alpha) {
    case 1: {  // enters from the right
      s.value0 = Saturate32(s.value0 - speed);
      s.value2 = Saturate32(s.value2 + speed);
      s.value4 = Saturate32(s.value4 + speed);
      if (s.value4 >= w) {
        s.value0 = 0;
        s.value4 = w;
        EndScroll(s, frame);
      } else if (drawable) {
        for (int r = 0; r < h; ++r) {
          ScrollRun(p, r, 0, p.old, s.value2, int64_t(w) - s.value4);
          ScrollRun(p, r, s.value0, p.incoming, 0, s.value4);
        }
      }
      break;
    }
    case 2: {  // enters from the left
      s.value4 = Saturate32(s.value4 + speed);
      s.value2 = Saturate32(s.value2 - speed);
      s.value0 = Saturate32(s.value0 + speed);
      if (s.value0 >= w) {
        s.value2 = 0;
        s.value0 = w;
        s.value4 = w;
        EndScroll(s, frame);
      } else if (drawable) {
        for (int r = 0; r < h; ++r) {
          ScrollRun(p, r, s.value0, p.old, 0, int64_t(w) - s.value0);
          ScrollRun(p, r, 0, p.incoming, s.value2, s.value0);
        }
      }
      break;
    }
    case 3: {  // enters from the top: the old picture moves down
      s.value3 = Saturate32(s.value3 + speed);
      const int64_t n = int64_t(s.value1) + speed;
      if (n >= h) {
        s.value1 = h;
        EndScroll(s, frame);
      } else {
        s.value1 = int32_t(n);
        if (drawable) {
          ScrollRows(p, 0, p.old, n, h - n);
          ScrollRows(p, h - n, p.incoming, 0, n);
        }
      }
      break;
    }
    default: {  // enters from the bottom: the old picture moves up
      const int64_t t = int64_t(s.value3) + speed, m = int64_t(s.value1) - speed;
      s.value3 = Saturate32(t);
      s.value1 = Saturate32(m);
      if (m <= 0) {
        s.value1 = 0;
        s.value3 = h;
        EndScroll(s, frame);
      } else if (drawable) {
        ScrollRows(p, t, p.old, 0, h - t);
        ScrollRows(p, 0, p.incoming, m, h - m);
      }
      break;
    }
  }
  return true;
}

bool StepRuleTransition() {
  LayerState& wipe = gLayers[LayerRuleWipe];
  const int32_t kind = wipe.flags;
  const int64_t step = wipe.speed;
  if (kind & (kRuleHard | kRuleSoft)) {
    // A step of 0 or less never reaches the end. With bit 0x10 no click would end it either, so it
    // ends now; without, it stands until a click ends it, the soft edge unmoved (its limit would
    // divide by the step).
    if (step <= 0 && (kind & kRuleHoldsOnClick)) {
      EndRuleTransition(wipe);
      return true;
    }
    if (step <= 0 && !(kind & kRuleHard)) return true;
    const int64_t threshold = int64_t(wipe.alpha) - step;
    wipe.alpha = Saturate32(threshold);
    if (kind & kRuleHard) {
      if (threshold >= 0)
        CopyRulePixels(threshold);
      else
        EndRuleTransition(wipe);
    } else if (threshold > SoftLimitDown(step)) {
      RaiseMaskLevels(threshold, step);
    } else {
      EndRuleTransition(wipe);
    }
  } else if (kind & kRuleGradient) {
    const int64_t threshold = int64_t(wipe.alpha) - kGradientStep;
    wipe.alpha = Saturate32(threshold);
    if (threshold > -255)
      SetGradientLevels(threshold);
    else
      EndRuleTransition(wipe);
  } else {
    // No kind a step runs: nothing would ever end it.
    EndRuleTransition(wipe);
  }
  return true;
}

bool StepRuleFade() {
  LayerState& fade = gFadeMask;
  const int32_t kind = fade.flags;
  const int64_t step = fade.speed;
  // A step of 0 or less never reaches the end of a kind that moves by the step, and neither a
  // click nor a skip shortens a rule fade: such a step goes to the end at once.
  const bool moves = step > 0;
  auto coverAtEnd = [] {
    gFadeKind = 1;
    gFadeAlpha = 255;
  };
  auto uncoverAtEnd = [] {
    gFadeKind = 0;
    gFadeAlpha = 0;
  };
  if (kind & kRuleHard) {
    const int64_t threshold = int64_t(fade.alpha) - step;
    fade.alpha = Saturate32(threshold);
    if (moves && threshold >= 0) {
      SetLevelsAtLeast(threshold, 255);
    } else {
      FillMaskFull();
      fade.flags = kFadeLastStep;
      coverAtEnd();
    }
  } else if (kind & kRuleSoft) {
    const int64_t threshold = int64_t(fade.alpha) - step;
    fade.alpha = Saturate32(threshold);
    if (moves && threshold > SoftLimitDown(step)) {
      RaiseMaskLevels(threshold, step);
    } else {
      coverAtEnd();
      fade.flags = 0;
      EndTransitionWait();
    }
  } else if (kind & kRuleGradient) {
    const int64_t threshold = int64_t(fade.alpha) - kGradientStep;
    fade.alpha = Saturate32(threshold);
    if (threshold > -255) {
      SetGradientLevels(threshold);
    } else {
      gLayers[LayerFade].image = 0;
      fade.flags = kFadeLastStep;
      coverAtEnd();
    }
  } else if (kind & kFadeInHard) {
    const int64_t threshold = int64_t(fade.alpha) + step;
    fade.alpha = Saturate32(threshold);
    if (moves && threshold < 255) {
      ClearLevelsAtMost(threshold);
    } else {
      uncoverAtEnd();
      fade.flags = kFadeLastStep;
    }
  } else if (kind & kFadeInSoft) {
    const int64_t threshold = int64_t(fade.alpha) + step;
    fade.alpha = Saturate32(threshold);
    if (moves && threshold < SoftLimitUp(step)) {
      LowerLevelsBelow(threshold, step);
    } else {
      uncoverAtEnd();
      gLayers[LayerFade].image = 0;
      fade.flags = 0;
      EndTransitionWait();
    }
  } else if (kind & kFadeInGradient) {
    const int64_t threshold = int64_t(fade.alpha) + kGradientStep;
    fade.alpha = Saturate32(threshold);
    if (threshold < 255) {
      SetGradientLevels(threshold);
    } else {
      uncoverAtEnd();
      gLayers[LayerFade].image = 0;
      fade.flags = kFadeLastStep;
    }
  } else {
    // The last step after the mark; flags without any kind would hold every other effect's step
    // back for good, so they end the same way.
    fade.flags = 0;
    EndTransitionWait();
  }
  return true;
}
