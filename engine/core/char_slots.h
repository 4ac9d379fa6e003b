// The extended character part slots: three characters of a body picture with a blinking parts
// picture over it, and the staging slot through which a character changes with a fade.
#pragma once
#include <array>
#include <cstdint>

#include "engine/core/frame_buffers.h"

// Slots 0, 1, 2 and the staging slot 3.
inline constexpr int kCharSlotCount = 4;
inline constexpr int kStagingCharSlot = 3;
inline constexpr int kBlinkWaitCount = 64;

// The four pictures of each slot; gCharPartBuffers[slot * 4 + kind].
enum CharPartBuffer : int { CharBodyColour = 0, CharBodyMask = 1, CharPartsColour = 2, CharPartsMask = 3 };
extern std::array<PixelBuffer, kCharSlotCount * 4> gCharPartBuffers;
extern uint8_t gCharPartBuffersReady;

// Blink state of slots 0 to 2 (stored in save files): position in the slot's wait table, frames
// waited, 0 waiting / 1 animating, frames shown of the current blink frame, the blink frame.
extern std::array<int32_t, 3> gBlinkIndex, gBlinkWait, gBlinkState, gBlinkTick, gBlinkFrame;
// The waits between blinks in frames, 64 a slot, used cyclically.
extern std::array<std::array<int8_t, kBlinkWaitCount>, 3> gBlinkTables;

// Allocates the 16 screen-sized pictures (SetCharaMode); they stay until shut-down.
void AllocCharPartBuffers();
void FreeCharPartBuffers();
// Loads a body and a parts sprite into slot 0, 1 or 2 (and restarts its blink at a random place in
// its table), or into the staging slot for any other number. False before AllocCharPartBuffers.
bool LoadCharSlotImages(int body, int parts, int slot);
// Draws the slots and a running change into gFrameBuffer and steps the blink timers (render thread,
// under gEngineLock); false when it drew nothing.
bool DrawCharSlots();
// Restarts the part timer of slot 0 when its change asked for it (per-frame logic).
void RestartSlot0PartTimer();
// Copies the staged pictures over the buffers of slot 0, 1 or 2 (any other number counts as 2) at
// the end of a change.
void CommitStagingCharSlot(int slot);
// Restarts the blink timer of the slot at a random place of its table.
void ResetCharSlotTimer(int slot);
// ChangeCharaPartsEx stages the frame count of a new parts sheet in LayerCharExEffect's speed, a field
// the parts change's fade then takes for its rate. The next change takes the count once, and only
// while the field still holds it: a change without a staged count keeps the slot's own.
void StagePartsFrameCount(int32_t frames);
bool TakeStagedPartsFrameCount();

// The state of this module as before a run: no buffers, blink state and tables cleared.
void ResetCharSlotState();
