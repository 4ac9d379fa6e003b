#include "engine/core/screen_effects.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/state/play_state.h"

int32_t gLastQuakePhase = 0;

namespace {

constexpr int32_t kShakeVertical = 0x1000000, kShakeHorizontal = 0x2000000, kQuake = 0x4000000,
                  kNegative = 0x8000000;

// The frame as composed, which the shifted copies read. A buffer of its own: gTransitionMask, which
// could serve, still holds the mask of a wipe or of a kept fade picture that later frames draw.
PixelBuffer gShakeCopy;

int32_t Saturate32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int Phase(int32_t counter, int period) { return int(uint32_t(counter) % uint32_t(period)); }

struct Frame {
  uint8_t* dst;
  const uint8_t* src;
  size_t rowBytes;
};

// `rows` buffer rows of `pixels` pixels from row sr, column sc of the copy to row dr, column dc.
void CopyBlock(const Frame& f, int dr, int dc, int sr, int sc, int rows, int pixels) {
  if (rows <= 0 || pixels <= 0) return;
  for (int i = 0; i < rows; ++i)
    std::memcpy(f.dst + size_t(dr + i) * f.rowBytes + size_t(dc) * 3, f.src + size_t(sr + i) * f.rowBytes + size_t(sc) * 3,
                size_t(pixels) * 3);
}

// ---- character motions ----------------------------------------------------------------------------

void TakeTarget(LayerState& layer, const LayerState& motion) {
  SetLayerRect(layer, motion.value0, motion.value1, motion.value2, motion.value3, motion.value4, motion.value5);
}

void EndMotion(LayerState& motion) {
  motion.flags = 0;
  gActiveLayer = 0;
  gScriptReady = 1;
}

// The layer in the final place of its motion: the entries take the target, the exits are off.
void FinishMotionAtOnce(LayerState& layer, const LayerState& motion) {
  const int32_t state = motion.flags;
  if (state & (0x1 | 0x2 | 0x10 | 0x20 | 0x100 | 0x1000)) {
    TakeTarget(layer, motion);
    if (state & 0x1000) layer.flags = LayerEffectShown;
  } else {
    layer.flags = 0;
  }
}

// One step of slot `motion` over `layer`; true when the motion ended.
bool StepMotion(LayerState& layer, LayerState& motion) {
  const int32_t state = motion.flags;
  const int64_t d = motion.speed;
  static constexpr int32_t kStates[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x400, 0x1000, 0x4000};
  if (std::find(std::begin(kStates), std::end(kStates), state) == std::end(kStates)) return false;
  // A step of 0 or less never arrives, and no click ends a motion: it goes to its end at once.
  if (d <= 0) {
    FinishMotionAtOnce(layer, motion);
    EndMotion(motion);
    return true;
  }
  auto add = [](SharedInt32& field, int64_t by) { field = Saturate32(int64_t(field) + by); };
  switch (state) {
    case 0x1:  // enter, unrolling from the left edge
      add(layer.value4, d);
      add(layer.value2, -d);
      if (layer.value4 >= motion.value4) {
        // The source x keeps the last step's overshoot through the slide; its end puts it in place.
        layer.value4 = motion.value4;
        motion.flags = 0x2;
      }
      return false;
    case 0x2:  // enter, sliding right
      add(layer.value0, d);
      if (layer.value0 <= motion.value0) return false;
      TakeTarget(layer, motion);
      break;
    case 0x10:  // enter from the right, unrolling
      add(layer.value4, d);
      add(layer.value0, -d);
      if (layer.value4 >= motion.value4) {
        // The x keeps the last step's overshoot through the slide; its end puts it in place.
        layer.value4 = motion.value4;
        motion.flags = 0x20;
      }
      return false;
    case 0x20:  // enter from the right, sliding left
      add(layer.value0, -d);
      if (layer.value0 >= motion.value0) return false;
      TakeTarget(layer, motion);
      break;
    case 0x100:  // enter from the bottom
      add(layer.value5, d);
      add(layer.value1, -d);
      if (layer.value5 <= motion.value5) return false;
      TakeTarget(layer, motion);
      break;
    case 0x1000:  // enter from the top
      add(layer.value5, d);
      add(layer.value3, -d);
      if (layer.value5 <= motion.value5) return false;
      TakeTarget(layer, motion);
      layer.flags = LayerEffectShown;
      break;
    case 0x4:  // leave to the left
      add(layer.value0, -d);
      if (layer.value0 < 0) {
        layer.value0 = 0;
        motion.flags = 0x8;
      }
      return false;
    case 0x8:  // leave, rolling up to the left
      add(layer.value2, d);
      add(layer.value4, -d);
      if (layer.value4 >= 0) return false;
      layer.flags = 0;
      break;
    case 0x40:  // leave to the right
      add(layer.value0, d);
      if (int64_t(layer.value0) + layer.value4 >= 800) {
        layer.value0 = Saturate32(800 - int64_t(layer.value4));
        motion.flags = 0x80;
      }
      return false;
    case 0x80:  // leave, rolling up to the right
      add(layer.value0, d);
      add(layer.value4, -d);
      if (layer.value4 > 0) return false;
      layer.flags = 0;
      break;
    case 0x400:  // leave downwards
      add(layer.value1, d);
      add(layer.value5, -d);
      if (layer.value5 >= 0) return false;
      layer.flags = 0;
      break;
    default:  // 0x4000, leave upwards
      add(layer.value3, d);
      add(layer.value5, -d);
      if (layer.value5 >= 0) return false;
      layer.flags = 0;
      break;
  }
  EndMotion(motion);
  return true;
}

}  // namespace

bool ApplyScreenEffect() {
  LayerState& screen = gLayers[LayerScreenEffect];
  const int32_t flags = screen.flags;
  if ((flags & (kShakeVertical | kShakeHorizontal | kQuake | kNegative)) == 0) return true;
  const int w = std::max(gFrameWidth, 0), h = std::max(gFrameHeight, 0);
  const size_t bytes = size_t(w) * size_t(h) * 3;
  if (bytes == 0 || gFrameBuffer.size() < bytes) return true;
  if ((flags & (kShakeVertical | kShakeHorizontal | kQuake)) == 0) {
    // The negative: 255 - b is the bitwise complement of a byte, taken eight bytes at a time.
    uint8_t* frame = gFrameBuffer.data();
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
      uint64_t word;
      std::memcpy(&word, frame + i, 8);
      word = ~word;
      std::memcpy(frame + i, &word, 8);
    }
    for (; i < bytes; ++i) frame[i] = uint8_t(255 - frame[i]);
    return true;
  }
  if (gShakeCopy.size() != bytes) gShakeCopy.assign(bytes, 0);
  std::memcpy(gShakeCopy.data(), gFrameBuffer.data(), bytes);
  const Frame f{gFrameBuffer.data(), gShakeCopy.data(), size_t(w) * 3};
  std::memset(gFrameBuffer.data(), 0, bytes);
  // An amplitude outside the picture would shift past its edges.
  const int a = std::clamp<int>(screen.value0, 0, std::min(w, h));
  const int32_t counter = screen.speed;
  if (flags & (kShakeVertical | kShakeHorizontal)) {
    const int k = Phase(counter, a <= 8 ? 4 : 3);
    if (k != 0 && k != 2)
      std::memcpy(f.dst, f.src, bytes);
    else if (flags & kShakeVertical)
      k == 0 ? CopyBlock(f, 0, 0, a, 0, h - a, w) : CopyBlock(f, a, 0, 0, 0, h - a, w);
    else
      k == 0 ? CopyBlock(f, 0, a, 0, 0, h, w - a) : CopyBlock(f, 0, 0, 0, a, h, w - a);
  } else {
    int k = Phase(counter, 4);
    if (k == gLastQuakePhase) k = (k + 2) % 4;
    const int rows = h - a, pixels = w - a;
    switch (k) {
      case 0: CopyBlock(f, a, a, 0, 0, rows, pixels); break;
      case 1: CopyBlock(f, 0, a, a, 0, rows, pixels); break;
      case 2: CopyBlock(f, a, 0, 0, a, rows, pixels); break;
      default: CopyBlock(f, 0, 0, a, a, rows, pixels); break;
    }
    gLastQuakePhase = k;
  }
  screen.speed += 1;
  return true;
}

bool StepCharEffects() {
  for (size_t s = 0; s < gCharMotions.size(); ++s)
    if (StepMotion(gLayers[LayerChar0 + s], gCharMotions[s])) break;
  return true;
}

void ResetScreenEffectState() {
  gLastQuakePhase = 0;
  gShakeCopy = PixelBuffer();
}
