#include "engine/script/parts_commands.h"

#include <span>

#include "engine/core/animations.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/screens/screen_script.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "platform/clock.h"

namespace {

bool FrameAnimationSlot(int32_t s) { return s >= 0 && s < kFrameAnimationCount; }
bool AnimeSlotIndex(int32_t s) { return s >= 0 && s < kAnimeSlotCount; }

void LoadAnimeBufferPicture(int32_t picture) {
  LoadScreenImage(std::span<uint8_t>(gTransitionMask), 0, picture);
}

}  // namespace

int CmdLoadAnimeFile(const ScriptCommand& c) {
  const int32_t entry = c.n[0], s = c.n[1], last = c.n[2];
  if (!FrameAnimationSlot(s)) return CommandResultContinue;
  RunMenuScript(entry, s);
  FrameAnimation& a = gFrameAnimations[size_t(s)];
  a.entry = entry;
  a.lastStep = int32_t(platform::TimeMs());
  a.current = 0;
  a.lastFrame = last;
  a.mode = 0;
  return CommandResultContinue;
}

int CmdLoadAnimeBuffer(const ScriptCommand& c) {
  LoadAnimeBufferPicture(c.n[0]);
  gLayers[LayerAnimeBuffer].image = c.n[0];
  return CommandResultContinue;
}

int CmdStartAnime(const ScriptCommand& c) {
  const int32_t s = c.n[0], repeat = c.n[1], buffer = c.n[2];
  if (!FrameAnimationSlot(s)) return CommandResultYield;
  FrameAnimation& a = gFrameAnimations[size_t(s)];
  a.pause = repeat;
  if (buffer == 0) {
    a.mode = repeat == 1 ? FrameAnimLoop : repeat == 0 ? FrameAnimLoopPauses : 0x8;
  } else {
    LoadAnimeBufferPicture(a.frames[0].rawFrame);
    a.mode = repeat == 1 ? FrameAnimRawLoop : repeat == 0 ? FrameAnimRawLoopPauses : FrameAnimRawOnce;
  }
  a.current = 0;
  gLayers[LayerAnimeBuffer].flags = 1;
  return CommandResultYield;
}

int CmdStopAnime(const ScriptCommand& c) {
  const int32_t s = c.n[0];
  if (FrameAnimationSlot(s)) gFrameAnimations[size_t(s)] = FrameAnimation{};
  return CommandResultYield;
}

int CmdAnimeSetup(const ScriptCommand& c) {
  const int32_t s = c.n[0], entry = c.n[1];
  if (!AnimeSlotIndex(s)) return CommandResultYield;
  SetupAnime(s, entry);
  // Only the two classic character layers keep the entry; the layer after them is the window's.
  if (s < 2) gLayers[size_t(LayerChar0 + s)].image = entry;
  return CommandResultYield;
}

int CmdAnimeSrart(const ScriptCommand& c) {
  const int32_t s = c.n[0], once = c.n[1], frames = c.n[2];
  if (!AnimeSlotIndex(s)) return CommandResultYield;
  LayerState& layer = gLayers[s == 0 ? LayerChar0 : LayerChar1];
  layer.flags = once == 1 ? 0x2000 : 0x4000;
  // The run starts at frame 0, not 1: from 1 the first frame would never show, a one-frame animation
  // would show nothing, and a play-once run of n frames would end a frame's ticks early.
  layer.speed = 0;
  SetAnimeFrameCount(frames, s);
  return CommandResultYield;
}

int CmdAnimeWait(const ScriptCommand& c) {
  const int32_t s = c.n[0];
  // Only the classic character layers step a slot: a wait on any other would never end.
  if (s < 0 || s > 1) return CommandResultContinue;
  LayerState& wait = gLayers[LayerAnimeWait];
  wait.flags = LayerEffectAnimeWait;
  wait.speed = LayerChar0 + s;
  gActiveLayer = LayerAnimeWait;
  gScriptReady = 0;
  return CommandResultContinue;
}

void ResetPartsCommandsState() {
  gObjPartsImage = PixelBuffer();
  gObjPartsMask = PixelBuffer();
}
