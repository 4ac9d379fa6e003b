#include "engine/core/animations.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <span>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/system_ini.h"
#include "engine/state/play_state.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"

std::array<FrameAnimation, kFrameAnimationCount> gFrameAnimations;
std::array<AnimeSlot, kAnimeSlotCount> gAnimeSlots;
std::array<AnimeDrawParams, kAnimeSlotCount> gAnimeDrawParams;

namespace {
constexpr const char* kSpriteArchive = "data01.odn";
// Set by the render thread when the Anime sprites' archive is missing; the main thread raises the box.
std::atomic<bool> gAnimeArchiveMissing{false};
bool gAnimeArchiveReported = false;  // main thread

// The box comes once per run, from the main thread: the loader raises it when the archive is still
// missing there.
void ReportMissingAnimeArchive() {
  if (!gAnimeArchiveMissing.exchange(false) || gAnimeArchiveReported) return;
  if (platform::GameFileExists(kSpriteArchive)) return;
  gAnimeArchiveReported = true;
  LoadSpriteImage(0, {}, {}, 0, 0);
}
}  // namespace

// ---- frame animations ------------------------------------------------------------------------------

void ClearFrameAnimations() {
  for (FrameAnimation& a : gFrameAnimations) a = FrameAnimation{};
}

int32_t RandomAnimationPause() {
  return int32_t(double(platform::Rand()) / 32767.0 * 3000.0) + 32;
}

namespace {

// The current frame and the last frame come from scripts: both are kept inside the frame table.
int32_t ClampFrame(int32_t index) { return std::clamp(index, 0, kFrameAnimationFrames - 1); }

bool Waited(const FrameAnimation& a, uint32_t now, int32_t wait) {
  const int64_t elapsed = int64_t(now) - int64_t(uint32_t(a.lastStep));
  return elapsed >= int64_t(wait) || elapsed < 0;  // a clock that went back must not stall the animation
}

// The render thread reads gTransitionMask in its wipe, masked-fade and caption passes: the frame is
// read from the file into a buffer of the animations' own, off the lock, and copied in under it.
void ReadCurrentRawFrame(FrameAnimation& a) {
  const int32_t raw = a.frames[size_t(ClampFrame(a.current))].rawFrame;
  if (raw < 0) return;
  static std::vector<uint8_t> frame;
  {
    std::lock_guard lock(gEngineLock);
    frame.resize(gTransitionMask.size());
  }
  const bool read = ReadRawFrame(raw, std::span<uint8_t>(frame));
  // A missing archive has raised its box and ends the game: the mask stays as it was.
  if (!read && gQuitRequested) return;
  std::lock_guard lock(gEngineLock);
  // The frame covers the screen; the mask's bytes past it are not the frame's.
  const size_t screen = size_t(std::max(GetScreenWidth(), 0)) * size_t(std::max(GetScreenHeight(), 0)) * 3;
  std::copy_n(frame.begin(), std::min({screen, frame.size(), gTransitionMask.size()}), gTransitionMask.begin());
}

void StepFrameAnimation(FrameAnimation& a, uint32_t now) {
  if (a.current < 0 || a.current >= kFrameAnimationFrames) a.current = 0;
  const int32_t last = ClampFrame(a.lastFrame);
  const int32_t delay = a.frames[size_t(a.current)].delay;
  const int32_t mode = a.mode;
  if (mode & FrameAnimLoop) {
    if (!Waited(a, now, delay)) return;
    if (++a.current > last) a.current = 0;
  } else if (mode & FrameAnimLoopPauses) {
    if (!Waited(a, now, delay)) return;
    if (++a.current > last) {
      a.current = 0;
      a.pause = RandomAnimationPause();
      a.mode = FrameAnimPause;
    }
  } else if (mode & FrameAnimPause) {
    if (!Waited(a, now, a.pause)) return;
    a.current = 0;
    a.mode = FrameAnimLoopPauses;
  } else if (mode & FrameAnimRawLoop) {
    if (!Waited(a, now, delay)) return;
    ReadCurrentRawFrame(a);
    if (++a.current >= last) a.current = 0;
  } else if (mode & FrameAnimRawLoopPauses) {
    if (!Waited(a, now, delay)) return;
    ReadCurrentRawFrame(a);
    if (++a.current > last) {
      a.current = 0;
      a.pause = RandomAnimationPause();
      a.mode = FrameAnimRawPause;
    }
  } else if (mode & FrameAnimRawPause) {
    if (!Waited(a, now, a.pause)) return;
    a.current = 0;
    a.mode = FrameAnimRawLoopPauses;
  } else if (mode & FrameAnimRawOnce) {
    if (!Waited(a, now, delay)) return;
    ReadCurrentRawFrame(a);
    if (++a.current > last) {
      a.current = 0;
      a.mode = FrameAnimAfterOnce;
    }
  } else if (mode & FrameAnimAfterOnce) {
    if (!Waited(a, now, a.pause)) return;
    a.current = 0;
    a.mode = FrameAnimRawLoopPauses;
  } else {
    return;  // no known mode bit: nothing to step
  }
  a.lastStep = int32_t(now);
}

}  // namespace

void TickFrameAnimations() {
  ReportMissingAnimeArchive();
  for (FrameAnimation& a : gFrameAnimations) {
    if (a.mode == 0) continue;
    StepFrameAnimation(a, platform::TimeMs());
  }
}

// ---- Anime slots -----------------------------------------------------------------------------------

namespace {
bool IsAnimeSlot(int slot) { return slot >= 0 && slot < kAnimeSlotCount; }
}  // namespace

void ClearAnimeSlots() {
  gAnimeArchiveMissing = false;
  gAnimeArchiveReported = false;
  for (AnimeSlot& s : gAnimeSlots) s = AnimeSlot{};
  for (AnimeDrawParams& p : gAnimeDrawParams) p = AnimeDrawParams{};
}

void SetAnimeFrameCount(int count, int slot) {
  if (IsAnimeSlot(slot)) gAnimeSlots[size_t(slot)].frameCount = count;
}

void DefineAnimeFrame(int slot, const AnimeFrameDefinition& definition) {
  if (!IsAnimeSlot(slot) || definition.frame < 0 || definition.frame >= kAnimeFrames) return;
  AnimeSlot& s = gAnimeSlots[size_t(slot)];
  s.tick = 0;
  s.ticksPerFrame = definition.ticksPerFrame;
  AnimeFrame& f = s.frames[size_t(definition.frame)];
  f.picture = int16_t(definition.picture);
  f.values = definition.values;
}


bool LoadAnimeFrameImage(const AnimeDrawParams& params) {
  if (!params.colour || !params.mask) return false;
  // This runs on the render thread under the lock, every composed frame: a box raised from here would
  // hold the frame (and the lock) until answered, and come again in the next frame.
  if (!platform::GameFileExists(kSpriteArchive)) {
    gAnimeArchiveMissing = true;
    return false;
  }
  return LoadSpriteImage(params.picture, *params.colour, *params.mask, GetScreenWidth(), GetScreenHeight());
}

void TickAnime(LayerState& record, int slot, PixelBuffer& colour, PixelBuffer& mask) {
  if (!IsAnimeSlot(slot)) return;
  AnimeSlot& s = gAnimeSlots[size_t(slot)];
  AnimeDrawParams& params = gAnimeDrawParams[size_t(slot)];
  // The frame index lives in the record, which scripts and loads can set: keep it in the table.
  int32_t f = record.speed;
  if (f < 0 || f >= kAnimeFrames) f = 0;
  const AnimeFrame& frame = s.frames[size_t(f)];
  record.value0 = frame.values[0];
  record.value1 = frame.values[1];
  record.value2 = frame.values[2];
  record.value3 = frame.values[3];
  record.value4 = frame.values[4];
  record.value5 = frame.values[5];
  params.colour = &colour;
  params.mask = &mask;
  params.picture = frame.picture;

  if (++s.tick >= s.ticksPerFrame) {
    ++f;
    s.tick = 0;
  }
  // A count beyond the frame table ends (or wraps) at the table's end.
  const int32_t count = std::min(s.frameCount, kAnimeFrames);
  if (f >= count) {
    if (record.flags & CharAnimeOnce) {
      record.flags = CharAnimeEnded;
      gScriptReady = 1;
    } else {
      f = 0;
    }
  }
  record.speed = f;
  LoadAnimeFrameImage(params);
}

void GetAnimeLastFrame(int slot, LayerState& record) {
  if (!IsAnimeSlot(slot)) return;
  record.speed = std::clamp(gAnimeSlots[size_t(slot)].frameCount - 1, 0, kAnimeFrames - 1);
}

namespace {
void PutWord(uint8_t* p, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}
int32_t GetWord(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
}  // namespace

bool SaveAnimeState(std::FILE* file) {
  if (!file) return false;
  std::array<uint8_t, kAnimeSlotCount * 16> bytes{};
  for (size_t i = 0; i < gAnimeSlots.size(); ++i) {
    const AnimeSlot& s = gAnimeSlots[i];
    uint8_t* p = bytes.data() + i * 16;
    PutWord(p, s.tick);
    PutWord(p + 4, s.frameCount);
    PutWord(p + 8, s.ticksPerFrame);
    PutWord(p + 12, s.saved);
  }
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool LoadAnimeState(std::FILE* file) {
  if (!file) return false;
  std::array<uint8_t, kAnimeSlotCount * 16> bytes{};
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;  // slots left as they were
  for (size_t i = 0; i < gAnimeSlots.size(); ++i) {
    AnimeSlot& s = gAnimeSlots[i];
    const uint8_t* p = bytes.data() + i * 16;
    s.tick = GetWord(p);
    s.frameCount = GetWord(p + 4);
    s.ticksPerFrame = GetWord(p + 8);
    s.saved = GetWord(p + 12);
  }
  return true;
}

void ResetAnimationState() {
  ClearFrameAnimations();
  ClearAnimeSlots();
}
