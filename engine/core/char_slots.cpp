#include "engine/core/char_slots.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "engine/core/blit.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/state/shell_state.h"
#include "platform/random.h"

std::array<PixelBuffer, kCharSlotCount * 4> gCharPartBuffers;
uint8_t gCharPartBuffersReady = 0;
std::array<int32_t, 3> gBlinkIndex{}, gBlinkWait{}, gBlinkState{}, gBlinkTick{}, gBlinkFrame{};
std::array<std::array<int8_t, kBlinkWaitCount>, 3> gBlinkTables{};

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The frame count ChangeCharaPartsEx staged, until a change takes it (main thread).
std::optional<int32_t> gStagedPartsFrames;

// The pictures are 800 x 600 whatever the screen; a larger screen gets buffers of its own size, so
// that every view of them covers the frame.
constexpr int kSlotPictureWidth = 800, kSlotPictureHeight = 600;

bool SlotOfThree(int slot) { return slot >= 0 && slot <= 2; }

PixelBuffer& Buffer(int slot, CharPartBuffer kind) { return gCharPartBuffers[size_t(slot * 4 + kind)]; }
ConstPixelView View(int slot, CharPartBuffer kind) {
  return ScreenView(static_cast<const PixelBuffer&>(Buffer(slot, kind)));
}

struct SlotPictures {
  ConstPixelView bodyColour, bodyMask, partsColour, partsMask;
};
SlotPictures Pictures(int slot) {
  return {View(slot, CharBodyColour), View(slot, CharBodyMask), View(slot, CharPartsColour), View(slot, CharPartsMask)};
}

int32_t RandomBelow(int32_t n) { return int32_t(int64_t(platform::Rand()) * n / 32768); }

// Coordinates far outside any picture draw nothing; keeping them to this range lets the sums below
// stay inside int without clipping anything that could show.
bool Reasonable(int64_t v) { return v > -(int64_t(1) << 30) && v < (int64_t(1) << 30); }

// The body: rows y .. y + h - 1 from source rows sy .. sy + h - 1.
void DrawBody(const LayerState& rect, ConstPixelView colour, ConstPixelView mask, int alpha) {
  BlendRectMasked(ScreenView(gFrameBuffer), rect.value0, rect.value1, rect.value4, rect.value5, colour, mask,
                  rect.value2, rect.value3, alpha);
}

// A parts frame at (bodyX + x, bodyY + y), frames stacked downwards in the sheet. It takes the row
// above its rectangle too: destination rows y - 1 .. y + h - 1 from source rows top - 1 .. top + h - 1.
void DrawParts(int32_t bodyX, int32_t bodyY, const LayerState& parts, int64_t frame, ConstPixelView colour,
               ConstPixelView mask, int alpha) {
  const int64_t x = int64_t(bodyX) + parts.value0;
  const int64_t y = int64_t(bodyY) + parts.value1 - 1;
  const int64_t top = int64_t(parts.value3) + frame * parts.value5 - 1;
  const int64_t rows = int64_t(parts.value5) + 1;
  if (!Reasonable(x) || !Reasonable(y) || !Reasonable(top) || !Reasonable(rows) || !Reasonable(frame)) return;
  BlendRectMasked(ScreenView(gFrameBuffer), int(x), int(y), parts.value4, int(rows), colour, mask, parts.value2,
                  int(top), alpha);
}

// A saved position outside the table wraps into it.
size_t TableIndex(int32_t index) { return size_t(((index % kBlinkWaitCount) + kBlinkWaitCount) % kBlinkWaitCount); }

// One composed frame of the slot's blink. The counts end at or past their limits, so that a frame
// count or tick count of 0 or less from a script cannot run a counter (and the sheet row) unbounded.
void StepBlink(int s, const LayerState& parts) {
  if (gBlinkState[size_t(s)] == 0) {
    gBlinkWait[size_t(s)] += 1;
    const size_t index = TableIndex(gBlinkIndex[size_t(s)]);
    if (gBlinkTables[size_t(s)][index] <= gBlinkWait[size_t(s)]) {
      gBlinkIndex[size_t(s)] = int32_t((index + 1) % kBlinkWaitCount);
      gBlinkState[size_t(s)] = 1;
      gBlinkTick[size_t(s)] = 0;
      gBlinkWait[size_t(s)] = 0;
    }
    return;
  }
  gBlinkTick[size_t(s)] += 1;
  if (gBlinkTick[size_t(s)] < parts.alpha) return;
  gBlinkFrame[size_t(s)] += 1;
  if (gBlinkFrame[size_t(s)] >= parts.speed - 1) {
    gBlinkFrame[size_t(s)] = 0;
    gBlinkState[size_t(s)] = 0;
  } else {
    gBlinkTick[size_t(s)] = 0;
  }
}

bool DrawSlot(int s) {
  const LayerState body = gLayers[size_t(LayerCharEx0 + s)];
  const LayerState parts = gLayers[size_t(LayerCharExParts0 + s)];
  if (body.flags == 0) return false;
  const SlotPictures p = Pictures(s);
  DrawBody(body, p.bodyColour, p.bodyMask, body.alpha);
  DrawParts(body.value0, body.value1, parts, gBlinkFrame[size_t(s)], p.partsColour, p.partsMask, body.alpha);
  if (body.flags == LayerEffectShown && parts.flags != 0) StepBlink(s, parts);
  return true;
}

// The slot whose parts a change targets (its parts layer 43 + slot), or -1 for another value.
int TargetSlot(int32_t partsLayer) {
  return partsLayer >= LayerCharExParts0 && partsLayer <= LayerCharExParts2 ? partsLayer - LayerCharExParts0 : -1;
}

bool DrawChange() {
  const LayerState change = gLayers[LayerCharExChange];
  const LayerState effect = gLayers[LayerCharExEffect];
  const int target = TargetSlot(effect.image);
  if (change.flags != 0) {
    const SlotPictures staged = Pictures(kStagingCharSlot);
    DrawBody(change, staged.bodyColour, staged.bodyMask, change.alpha);
    if (target >= 0) {
      const LayerState body = gLayers[size_t(LayerCharEx0 + target)];
      DrawParts(body.value0, body.value1, effect, 0, staged.partsColour, staged.partsMask, change.alpha);
    }
    return true;
  }
  if (effect.flags == 0 || target < 0) return false;
  const LayerState body = gLayers[size_t(LayerCharEx0 + target)];
  const SlotPictures own = Pictures(target);
  DrawParts(body.value0, body.value1, effect, 0, own.partsColour, own.partsMask, effect.alpha);
  return true;
}

}  // namespace

void AllocCharPartBuffers() {
  Lock lock(gEngineLock);
  const size_t bytes = std::max(ScreenImageBytes(kSlotPictureWidth, kSlotPictureHeight),
                                ScreenImageBytes(std::max(gFrameWidth, 0), std::max(gFrameHeight, 0)));
  for (PixelBuffer& buffer : gCharPartBuffers) buffer.assign(bytes, 0);
  gCharPartBuffersReady = 1;
}

void FreeCharPartBuffers() {
  Lock lock(gEngineLock);
  if (!gCharPartBuffersReady) return;
  for (PixelBuffer& buffer : gCharPartBuffers) PixelBuffer().swap(buffer);
  gCharPartBuffersReady = 0;
}

bool LoadCharSlotImages(int body, int parts, int slot) {
  Lock lock(gEngineLock);
  if (!gCharPartBuffersReady) return false;
  const int32_t start = RandomBelow(kBlinkWaitCount);
  const int target = SlotOfThree(slot) ? slot : kStagingCharSlot;
  LoadSpriteImage(body, Buffer(target, CharBodyColour), Buffer(target, CharBodyMask), gFrameWidth, gFrameHeight);
  LoadSpriteImage(parts, Buffer(target, CharPartsColour), Buffer(target, CharPartsMask), gFrameWidth, gFrameHeight);
  if (target == kStagingCharSlot) {
    gLayers[LayerCharExChange].image = body;
    gLayers[LayerCharExEffect].image = parts;
    return true;
  }
  gLayers[size_t(LayerCharEx0 + slot)].image = body;
  gLayers[size_t(LayerCharExParts0 + slot)].image = parts;
  gBlinkIndex[size_t(slot)] = start;
  gBlinkTick[size_t(slot)] = gBlinkFrame[size_t(slot)] = gBlinkWait[size_t(slot)] = gBlinkState[size_t(slot)] = 0;
  return true;
}

bool DrawCharSlots() {
  if (!gCharPartBuffersReady) return false;
  bool drew = false;
  for (int s = 0; s < 3; ++s) drew |= DrawSlot(s);
  drew |= DrawChange();
  return drew;
}

void RestartSlot0PartTimer() {
  if (!gCharPartBuffersReady || !(gLayers[LayerCharEx0].flags & 0x10)) return;
  gLayers[LayerCharExParts0].flags = RandomBelow(60);
  gLayers[LayerCharEx0].flags = LayerEffectShown;
}

void CommitStagingCharSlot(int slot) {
  Lock lock(gEngineLock);
  if (!gCharPartBuffersReady) return;
  const int target = SlotOfThree(slot) ? slot : 2;
  for (int kind = 0; kind < 4; ++kind) {
    const PixelBuffer& from = gCharPartBuffers[size_t(kStagingCharSlot * 4 + kind)];
    PixelBuffer& to = gCharPartBuffers[size_t(target * 4 + kind)];
    std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
  }
}

void ResetCharSlotTimer(int slot) {
  if (!SlotOfThree(slot)) return;
  gBlinkIndex[size_t(slot)] = RandomBelow(kBlinkWaitCount);
  gBlinkTick[size_t(slot)] = gBlinkFrame[size_t(slot)] = gBlinkWait[size_t(slot)] = gBlinkState[size_t(slot)] = 0;
}

void StagePartsFrameCount(int32_t frames) { gStagedPartsFrames = frames; }

bool TakeStagedPartsFrameCount() {
  const bool staged = gStagedPartsFrames && *gStagedPartsFrames == gLayers[LayerCharExEffect].speed;
  gStagedPartsFrames.reset();
  return staged;
}

void ResetCharSlotState() {
  FreeCharPartBuffers();
  gStagedPartsFrames.reset();
  gBlinkIndex.fill(0);
  gBlinkWait.fill(0);
  gBlinkState.fill(0);
  gBlinkTick.fill(0);
  gBlinkFrame.fill(0);
  for (auto& table : gBlinkTables) table.fill(0);
}
