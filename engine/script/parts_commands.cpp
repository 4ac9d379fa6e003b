/*
 * Carries out the script statements that put the overlay and the free parts on screen, fade, move
 * and erase them, and run animations. The handlers mostly write shared layer and animation
 * records, which later ticks turn into visible change. A timed effect stores its kind, sets
 * gActiveLayer and drops gScriptReady to 0, which holds the script until the effect is over; a
 * speed code of 0 puts the end state in place at once. Free parts need CreateFreeSpace before
 * SetFreeParts, and StartAnime plays the frames that LoadAnimeFile defined.
 */
#include "engine/script/parts_commands.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>
#include <span>

#include "engine/core/animations.h"
#include "engine/core/compositor.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/screens/screen_script.h"
#include "engine/script/background_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/menu_records.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Reports only; the caller must still return before it changes any state.
void Refuse(const char* command, const char* why) { std::fprintf(stderr, "Pim0738: %s: %s\n", command, why); }

// The depth bits of the overlay: the compositor draws it at the place in the layer order they select.
int32_t ObjPartsDepthBits(int32_t overlay, int32_t depth) {
  // The marker bit lies apart from the depth bits, so the two combine freely: overlay 1 with depth
  // 2 gives 0x14000000. Any depth other than 1 or 2 falls back to 0x1000000.
  const int32_t marker = overlay != 0 ? 0x10000000 : 0;
  if (depth == 1) return marker | 0x2000000;
  if (depth == 2) return marker | 0x4000000;
  return marker | 0x1000000;
}

// An overlay larger than the screen, or of no size, would have its buffers sized by script values.
bool FitsScreen(int32_t w, int32_t h) { return w >= 1 && h >= 1 && w <= gFrameWidth && h <= gFrameHeight; }

// Pixels the free-parts buffers hold.
size_t FreePartsCapacity() { return std::min(gFreePartsImage.size(), gFreePartsMask.size()) / 3; }

// Takes the picture number apart from the nine values at v, because the two commands that call it
// find those values at different offsets in c.n.
int SetObjParts(int32_t p, const int32_t* v) {
  const int32_t x = v[0], y = v[1], w = v[2], h = v[3], sx = v[4], sy = v[5], code = v[6], overlay = v[7],
                depth = v[8];
  // Tested before anything is touched, so a refused statement leaves the overlay that stands now
  // as it is. The bound also keeps the byte count below from overflowing.
  if (!FitsScreen(w, h)) {
    Refuse("SetObjParts", "the size does not fit the screen");
    return CommandResultYield;
  }
  // Zero-filled, so that the overlay shows nothing until its picture is in.
  PixelBuffer image, mask;
  // Both buffers are built as locals first: if the second allocation fails, the globals still hold
  // a matching pair.
  try {
    image.assign(size_t(w) * size_t(h) * 3, 0);
    mask.assign(size_t(w) * size_t(h) * 3, 0);
  } catch (const std::bad_alloc&) {
    Refuse("SetObjParts", "out of memory");
    return CommandResultYield;
  }
  {
    // Buffers and rectangle change under one lock, so a reader holding it never meets the new size
    // with the old, perhaps smaller, buffers.
    Lock lock(gEngineLock);
    gObjPartsImage = std::move(image);
    gObjPartsMask = std::move(mask);
    LayerState& parts = gLayers[LayerObjParts];
    LayerState& motion = gLayers[LayerObjPartsMotion];
    SetLayerRect(parts, x, y, sx, sy, w, h);
    // A fade starts from this 0; the immediate case raises it to 255 below.
    parts.alpha = 0;
    parts.flags = LayerEffectShown | ObjPartsDepthBits(overlay, depth);
    parts.image = p;
    if (code == 0) {
      parts.alpha = 255;
      motion.flags = 0;
      motion.alpha = 0;
      gActiveLayer = 0;
      gScriptReady = 1;
    } else {
      // On the motion layer alpha is no opacity but the kind of motion: 1 fades in, 2 moves, 3
      // fades out.
      motion.alpha = 1;
      motion.flags = LayerEffectPartsMotion;
      motion.speed = SpeedCodeRate(code);
      gLayerEffectStart = int64_t(platform::TimeMs());
      gActiveLayer = LayerObjPartsMotion;
      gScriptReady = 0;
    }
  }
  // Overlay numbers start right after the last picture of data01, so p = 0 asks for
  // kLastPictureOfData01 + 1.
  LoadSpriteImage(p + kLastPictureOfData01 + 1, gObjPartsImage, gObjPartsMask, w, h);
  return CommandResultYield;
}

// A negative step would move away from the target; the step's size is what the script means.
int32_t StepSize(int32_t step) { return step < 0 ? int32_t(0u - uint32_t(step)) : step; }

// The handlers test a script's slot with this before they index gFrameAnimations with it.
bool FrameAnimationSlot(int32_t s) { return s >= 0 && s < kFrameAnimationCount; }
bool AnimeSlotIndex(int32_t s) { return s >= 0 && s < kAnimeSlotCount; }

// The picture is written from the first byte of gTransitionMask, so whatever that buffer held
// there is lost.
void LoadAnimeBufferPicture(int32_t picture) {
  LoadScreenImage(std::span<uint8_t>(gTransitionMask), 0, picture);
}

}  // namespace

int CmdSetObjParts(const ScriptCommand& c) { return SetObjParts(c.n[0], &c.n[1]); }

int CmdSetObjPartsLst(const ScriptCommand& c) {
  const int p = LookupListIndex(c.Str(0), "data05.lst", 0);
  // A name the list does not have leaves the present overlay alone.
  if (p == -1) return CommandResultYield;
  // The picture came from the string argument, so the nine values begin at n[0] here, not at n[1].
  return SetObjParts(p, &c.n[0]);
}

int CmdEraseObjParts(const ScriptCommand& c) {
  const int32_t code = c.n[0];
  LayerState& parts = gLayers[LayerObjParts];
  LayerState& motion = gLayers[LayerObjPartsMotion];
  parts.image = 0;
  if (code == 0) {
    parts.flags = 0;
    parts.alpha = 0;
    motion.alpha = 0;
    motion.flags = 0;
    gActiveLayer = 0;
    gScriptReady = 1;
    return CommandResultContinue;
  }
  // The flags and alpha of the overlay stay as they are here, since it must remain visible while
  // it fades; the effect step clears the flags at the end.
  motion.alpha = 3;
  motion.flags = LayerEffectPartsMotion;
  motion.speed = SpeedCodeRate(code);
  gLayerEffectStart = int64_t(platform::TimeMs());
  gActiveLayer = LayerObjPartsMotion;
  gScriptReady = 0;
  return CommandResultYield;
}

int CmdMoveObjParts(const ScriptCommand& c) {
  LayerState& motion = gLayers[LayerObjPartsMotion];
  // value0 and value1 are the target position, value2 and value3 the step sizes along x and y. A
  // step of 0 jumps to the target.
  motion.value0 = c.n[0];
  motion.value1 = c.n[1];
  motion.value2 = StepSize(c.n[2]);
  motion.value3 = StepSize(c.n[3]);
  motion.alpha = 2;
  motion.flags = LayerEffectPartsMotion;
  gActiveLayer = LayerObjPartsMotion;
  gScriptReady = 0;
  return CommandResultYield;
}

bool PlaceFreeParts(const ScriptCommand& c) {
  const int32_t p = c.n[0], w = c.n[3], h = c.n[4];
  const size_t capacity = FreePartsCapacity();
  // The capacity is that of the smaller buffer, and it is 0 until CreateFreeSpace has made both.
  if (capacity == 0) {
    Refuse("SetFreeParts", "no free space was created");
    return false;
  }
  // The sign tests must come first: as size_t, -64 times -32 wraps round to 2048, just what a 64
  // by 32 space holds, and would pass.
  if (w < 1 || h < 1 || size_t(w) * size_t(h) > capacity) {
    Refuse("SetFreeParts", "the size does not fit the free space");
    return false;
  }
  // The size the record holds now is never above the capacity: it came from CreateFreeSpace or from a
  // request that passed the test above.
  const int32_t decodeW = gFreeParts.value4, decodeH = gFreeParts.value5;
  // Decoding has to come before SetLayerRect, which overwrites value4 and value5. In a fresh 64 by
  // 32 space a 32 by 32 request is thus decoded at 64 by 32, and the request after it at 32 by 32.
  if (decodeW >= 1 && decodeH >= 1 && size_t(decodeW) * size_t(decodeH) <= capacity)
    LoadFreePartsImage(p, gFreePartsImage, gFreePartsMask, decodeW, decodeH);
  Lock lock(gEngineLock);
  SetLayerRect(gFreeParts, c.n[1], c.n[2], c.n[5], c.n[6], w, h);
  gFreeParts.image = p;
  gFreeParts.alpha = 0;
  return true;
}

int CmdSetFreeParts(const ScriptCommand& c) {
  if (!PlaceFreeParts(c)) return CommandResultContinue;
  const int32_t code = c.n[7];
  // Free parts carry the effect in their own flags and speed, with no separate motion layer. The
  // immediate case leaves gScriptReady and gActiveLayer alone.
  if (code == 0) {
    gFreeParts.flags = LayerEffectShown;
    gFreeParts.alpha = 255;
    return CommandResultContinue;
  }
  gFreeParts.flags = LayerEffectFadeIn;
  gFreeParts.speed = SpeedCodeRate(code);
  gLayerEffectStart = int64_t(platform::TimeMs());
  gScriptReady = 0;
  gActiveLayer = LayerIdFreeParts;
  return CommandResultContinue;
}

int CmdEraseFreeParts(const ScriptCommand& c) {
  const int32_t code = c.n[0];
  // Only the picture number is forgotten. The pixels stay for the fade-out, and the size stays for
  // the next decode.
  gFreeParts.image = 0;
  if (code == 0) {
    gFreeParts.flags = 0;
    gFreeParts.alpha = 0;
    return CommandResultContinue;
  }
  gFreeParts.flags = LayerEffectFadeOut;
  gFreeParts.speed = SpeedCodeRate(code);
  gLayerEffectStart = int64_t(platform::TimeMs());
  gScriptReady = 0;
  gActiveLayer = LayerIdFreeParts;
  return CommandResultContinue;
}

int CmdCreateFreeSpace(const ScriptCommand& c) {
  if (!CreateFreePartsSpace(c.n[0], c.n[1])) Refuse("CreateFreeSpace", "the size does not fit the screen");
  return CommandResultYield;
}

int CmdStartPatrsEffect(const ScriptCommand& c) {
  LayerState& objects = gLayers[LayerObjects];
  objects.flags = 1;
  // The bake reads this many screen objects.
  objects.speed = std::clamp<int32_t>(c.n[0], 0, kScreenObjectCount);
  // Nothing in this handler lets the script go on again; that is left to the mode it switches to.
  gScriptReady = 0;
  gGameMode = GameModePartsEffect;
  return CommandResultYield;
}

int CmdStartObjectAnime(const ScriptCommand&) {
  gLayers[LayerObjectAnime].flags = 1;
  return CommandResultYield;
}

int CmdEraseRoll(const ScriptCommand&) {
  gLayers[LayerMenuHighlight].flags = 0;
  gLayers[LayerMenuHighlight].alpha = 0;
  return CommandResultContinue;
}

int CmdLoadAnimeFile(const ScriptCommand& c) {
  const int32_t entry = c.n[0], s = c.n[1], last = c.n[2];
  if (!FrameAnimationSlot(s)) return CommandResultContinue;
  // The entry's frame statements fill the slot's frames; frames they do not name keep their
  // content. Mode 0 below then leaves the record stopped until StartAnime.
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
  // For a repeat other than 0 or 1 this is also a time: after a raw run that plays once, it is the
  // wait in milliseconds.
  a.pause = repeat;
  if (buffer == 0) {
    a.mode = repeat == 1 ? FrameAnimLoop : repeat == 0 ? FrameAnimLoopPauses : 0x8;
  } else {
    // The buffer must show the first raw frame from the start, so it is loaded here. The frames
    // have to be defined by then.
    LoadAnimeBufferPicture(a.frames[0].rawFrame);
    a.mode = repeat == 1 ? FrameAnimRawLoop : repeat == 0 ? FrameAnimRawLoopPauses : FrameAnimRawOnce;
  }
  a.current = 0;
  gLayers[LayerAnimeBuffer].flags = 1;
  return CommandResultYield;
}

int CmdStopAnime(const ScriptCommand& c) {
  const int32_t s = c.n[0];
  // The frames and their pictures go too, so the slot needs LoadAnimeFile before it can play
  // again.
  if (FrameAnimationSlot(s)) gFrameAnimations[size_t(s)] = FrameAnimation{};
  return CommandResultYield;
}

void SetupAnime(int slot, int entry) {
  if (slot < 0 || slot >= kAnimeSlotCount) return;
  RunMenuScript(entry, slot);
  gAnimeDrawParams[size_t(slot)].entry = entry;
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
  // Only exactly 1 plays once; any other value loops.
  layer.flags = once == 1 ? CharAnimeOnce : CharAnimeLoop;
  // The run starts at frame 0, not 1: from 1 the first frame would never show, a one-frame animation
  // would show nothing, and a play-once run of n frames would end a frame's ticks early.
  layer.speed = 0;
  SetAnimeFrameCount(frames, s);
  return CommandResultYield;
}

int CmdAnimeWait(const ScriptCommand& c) {
  const int32_t s = c.n[0];
  // Only the classic character layers step a slot, and only a play-once run ends by itself: a wait on
  // any other layer, a loop or a slot not started would never end.
  if (s < 0 || s > 1) return CommandResultContinue;
  // Anime_Srart must therefore run before Anime_Wait, or the wait is passed over.
  if ((gLayers[size_t(LayerChar0 + s)].flags & CharAnimeOnce) == 0) return CommandResultContinue;
  LayerState& wait = gLayers[LayerAnimeWait];
  wait.flags = LayerEffectAnimeWait;
  // Here speed is no rate but the index of the layer whose run is waited for.
  wait.speed = LayerChar0 + s;
  gActiveLayer = LayerAnimeWait;
  gScriptReady = 0;
  return CommandResultContinue;
}

void ResetPartsCommandsState() {
  // Layer records, free parts and animation slots are not reset here.
  gObjPartsImage = PixelBuffer();
  gObjPartsMask = PixelBuffer();
}
