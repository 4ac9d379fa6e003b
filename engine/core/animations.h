// Frame animations and the Anime slots.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"

// ---- frame animations (timed sequences of the screen scripts) -------------------------------------

inline constexpr int kFrameAnimationCount = 5;
inline constexpr int kFrameAnimationFrames = 31;

struct FrameAnimationFrame {
  int32_t delay = 0;            // milliseconds this frame stays
  PixelBuffer picture;          // owned picture of the frame, or empty
  int32_t rawFrame = 0;         // frame number in the raw frame store
  std::array<int32_t, 6> extra{};  // kept for the screen scripts
};

// Mode bits; the step tests them in this order and the first set decides.
enum FrameAnimationMode : int32_t {
  FrameAnimLoop = 0x1,
  FrameAnimLoopPauses = 0x2,
  FrameAnimPause = 0x4,
  FrameAnimRawLoop = 0x100,
  FrameAnimRawLoopPauses = 0x200,
  FrameAnimRawPause = 0x400,
  FrameAnimRawOnce = 0x800,
  FrameAnimAfterOnce = 0x1000,
};

struct FrameAnimation {
  int32_t current = 0;    // index of the frame shown
  int32_t lastStep = 0;   // TimeMs() of the last step
  int32_t entry = 0;      // screen-script entry that defined the frames
  int32_t mode = 0;       // 0 = stopped
  int32_t pause = 0;      // milliseconds of the current pause
  int32_t lastFrame = 0;  // index of the last frame
  std::array<FrameAnimationFrame, kFrameAnimationFrames> frames{};
};

extern std::array<FrameAnimation, kFrameAnimationCount> gFrameAnimations;

// Clears the five frame-animation records (gFrameAnimations).
void ClearFrameAnimations();
// One step of the five frame animations (per-frame logic, main thread). Raw frames are read into
// gTransitionMask.
void TickFrameAnimations();
// A new random pause: 32 to 3032 milliseconds.
int32_t RandomAnimationPause();

// ---- Anime slots (sprite animations counted in composed frames) -----------------------------------

inline constexpr int kAnimeSlotCount = 3;
inline constexpr int kAnimeFrames = 127;

struct AnimeFrame {
  int16_t picture = 0;
  std::array<int32_t, 6> values{};
};

struct AnimeSlot {
  int32_t tick = 0;           // composed frames since the slot last advanced
  int32_t frameCount = 0;
  int32_t ticksPerFrame = 0;
  int32_t saved = 0;          // saved and restored with the others
  std::array<AnimeFrame, kAnimeFrames> frames{};
};

struct AnimeDrawParams {
  PixelBuffer* colour = nullptr;
  PixelBuffer* mask = nullptr;
  int32_t picture = 0;
  int32_t entry = 0;  // screen-script entry that defined the slot
};

// What an Anime_SetFrame statement defines.
struct AnimeFrameDefinition {
  int32_t picture = 0;
  int32_t frame = 0;
  int32_t ticksPerFrame = 0;
  std::array<int32_t, 6> values{};
};

extern std::array<AnimeSlot, kAnimeSlotCount> gAnimeSlots;
extern std::array<AnimeDrawParams, kAnimeSlotCount> gAnimeDrawParams;

// Clears the three slots and their draw parameters.
void ClearAnimeSlots();
void SetAnimeFrameCount(int count, int slot);
void DefineAnimeFrame(int slot, const AnimeFrameDefinition& definition);
// One step of Anime slot `slot` for the layer record that shows it (render thread, compositor).
void TickAnime(LayerState& record, int slot, PixelBuffer& colour, PixelBuffer& mask);
// Loads the parameters' sprite into their colour and mask buffers at screen size.
bool LoadAnimeFrameImage(const AnimeDrawParams& params);
// Sets the record's frame index to the slot's last frame (the click finish of an Anime_Wait).
void GetAnimeLastFrame(int slot, LayerState& record);
// The first four words of the three slots, 48 bytes in slot order, little-endian.
bool SaveAnimeState(std::FILE* file);
bool LoadAnimeState(std::FILE* file);

// The state of this module as before a run: every frame animation and Anime slot clear.
void ResetAnimationState();
