#include "engine/script/character_commands.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/char_slots.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/play_modes.h"
#include "engine/core/settings_files.h"
#include "engine/screens/screen_script.h"
#include "engine/script/background_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/input.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Six values in the order of the layer record: x, y, source x, source y, width, height.
struct Rect {
  int32_t x, y, sx, sy, w, h;
};
void Place(LayerState& layer, const Rect& r) { SetLayerRect(layer, r.x, r.y, r.sx, r.sy, r.w, r.h); }

// The classic commands write layer 3 + slot and the extended ones 40 + slot; a slot beyond them
// would write the layers that follow (the window, the text, the parts layers), so it does nothing.
bool ClassicSlot(int32_t s) { return s == 0 || s == 1; }
bool ExtendedSlot(int32_t s) { return s >= 0 && s <= 2; }

LayerState& ClassicLayer(int32_t s) { return gLayers[size_t(LayerChar0 + s)]; }
LayerState& BodyLayer(int32_t s) { return gLayers[size_t(LayerCharEx0 + s)]; }
LayerState& PartsLayer(int32_t s) { return gLayers[size_t(LayerCharExParts0 + s)]; }

bool AtOnce() { return gOptEffectsOff == 1 || CtrlHeld() || gSkipMode != 0; }

void Stamp() { gLayerEffectStart = int64_t(platform::TimeMs()); }
void Wait(int32_t layer) {
  gActiveLayer = layer;
  gScriptReady = 0;
}

void LoadClassicSprite(int32_t s, int32_t picture) {
  if (s == 0)
    LoadSpriteImage(picture, gCharImage0, gCharMask0, gFrameWidth, gFrameHeight);
  else
    LoadSpriteImage(picture, gCharImage1, gCharMask1, gFrameWidth, gFrameHeight);
}

// Shows picture p in an empty classic slot: at once for code 0, else fading in while the script waits.
void ShowClassic(int32_t p, const Rect& r, int32_t code, int32_t s) {
  LayerState& layer = ClassicLayer(s);
  if (code == 0) {
    // Loaded and shown in one hold of the lock: the render thread never sees the slot in its new place
    // with the picture it held before.
    Lock lock(gEngineLock);
    LoadClassicSprite(s, p);
    Place(layer, r);
    layer.flags = LayerEffectShown;
    layer.alpha = 255;
    layer.image = p;
    return;
  }
  {
    Lock lock(gEngineLock);
    layer.flags = LayerEffectFadeIn;
    layer.alpha = 0;
    Place(layer, r);
    layer.speed = SpeedCodeRate(code);
    Stamp();
    layer.image = p;
  }
  LoadClassicSprite(s, p);
  Wait(LayerChar0 + s);
}

int SetCharactor(int32_t p, const Rect& r, int32_t code, int32_t s) {
  if (!ClassicSlot(s) || ClassicLayer(s).image == p) return CommandResultContinue;
  ShowClassic(p, r, code, s);
  return CommandResultContinue;
}

int ChangeCharactor(int32_t p, const Rect& r, int32_t code, int32_t s) {
  if (!ClassicSlot(s)) return CommandResultContinue;
  LayerState& layer = ClassicLayer(s);
  if (layer.image == 0) {
    ShowClassic(p, r, code, s);
    return CommandResultContinue;
  }
  if (code == 0) {
    // One hold of the lock, the picture first: no frame shows the old picture in the new place.
    Lock lock(gEngineLock);
    LoadClassicSprite(s, p);
    layer.flags = LayerEffectShown;
    Place(layer, r);
    layer.image = p;
    return CommandResultContinue;
  }
  {
    Lock lock(gEngineLock);
    LayerState& change = gLayers[LayerCharChange];
    Place(change, r);
    change.flags = LayerEffectCharChange;
    change.image = s;
    change.speed = SpeedCodeRate(code);
    Stamp();
    layer.image = p;
    Wait(LayerCharChange);
  }
  LoadSpriteImage(p, gTransitionImage, gTransitionMask, gFrameWidth, gFrameHeight);
  return CommandResultContinue;
}

Rect ClassicRect(const ScriptCommand& c, int first) {
  return {c.n[size_t(first)],     c.n[size_t(first + 1)], c.n[size_t(first + 2)],
          c.n[size_t(first + 3)], c.n[size_t(first + 4)], c.n[size_t(first + 5)]};
}

// The extended commands give width and height before the source position.
Rect ExtendedRect(const ScriptCommand& c, int first) {
  return {c.n[size_t(first)],     c.n[size_t(first + 1)], c.n[size_t(first + 4)],
          c.n[size_t(first + 5)], c.n[size_t(first + 2)], c.n[size_t(first + 3)]};
}

std::optional<int32_t> ListedPicture(const ScriptCommand& c) {
  const int p = LookupListIndex(c.Str(0), "data01.lst", 10);
  if (p == -1) return std::nullopt;
  return p;
}

// The start rectangle, layer flags and motion kind of a slide in, by mode.
struct SlideIn {
  Rect start;
  int32_t flags, kind;
};
std::optional<SlideIn> SlideInOf(int32_t m, const Rect& r) {
  switch (m) {
    case 0: return SlideIn{{0, r.y, WrapAdd(r.w, r.sx), r.sy, 0, r.h}, LayerEffectShown, 1};
    case 1: return SlideIn{{800, r.y, r.sx, r.sy, 0, r.h}, LayerEffectShown, 16};
    case 2: return SlideIn{{r.x, 600, r.sx, 0, r.w, 0}, LayerEffectShown, 256};
    case 3: return SlideIn{{r.x, 0, r.sx, 600, r.w, 0}, CharDrawnAlone, 4096};
    default: return std::nullopt;
  }
}

int32_t MotionSpeed(int32_t v) { return WrapAdd(int32_t(uint32_t(v) * 8u), 8); }

// The staged change of an extended slot ends at its next step for code 0: the records hold no rate
// then (the change record's holds the parts picture number, perhaps 0, which would never end).
void StartStagedFade(LayerState& record, int32_t code) {
  if (code == 0) {
    record.speed = kSpeedRateFastest;
    gLayerEffectStart = 0;
  } else {
    record.speed = SpeedCodeRate(code);
    Stamp();
  }
}

// ---- the wait tables of data06.odn ----------------------------------------------------------------

// The values of the quoted lists of the entry's first statement, at most 3 characters each.
std::array<std::string, kBlinkWaitCount> ReadWaitValues(std::span<const uint8_t> text) {
  std::array<std::string, kBlinkWaitCount> values;
  size_t i = 0;
  while (i < text.size() && text[i] != '%') ++i;
  while (i < text.size() && text[i] != '(') ++i;
  size_t slot = 0;
  bool quoted = false;
  for (; i < text.size() && text[i] != ';' && slot < values.size(); ++i) {
    const uint8_t c = text[i];
    if (c == '"') {
      // A list's last value ends with its closing quote.
      if (quoted && !values[slot].empty()) ++slot;
      quoted = !quoted;
    } else if (quoted && c == ',') {
      ++slot;
    } else if (quoted && values[slot].size() < 3) {
      values[slot].push_back(char(c));
    }
  }
  return values;
}

}  // namespace

bool LoadPartWaitTable(int entry, int slot) {
  std::vector<uint8_t> bytes;
  size_t start = 0;
  if (!LoadScreenScriptEntry(entry, bytes, start)) return false;
  // An entry the index lacks starts at the end of the bytes.
  if (slot < 0 || slot > 2 || start >= bytes.size()) return false;
  const auto values = ReadWaitValues(std::span<const uint8_t>(bytes).subspan(start));
  for (size_t j = 0; j < values.size(); ++j) gBlinkTables[size_t(slot)][j] = int8_t(std::atoi(values[j].c_str()));
  return true;
}

int CmdSetCharactor(const ScriptCommand& c) { return SetCharactor(c.n[0], ClassicRect(c, 1), c.n[7], c.n[8]); }

int CmdChangeCharactor(const ScriptCommand& c) { return ChangeCharactor(c.n[0], ClassicRect(c, 1), c.n[7], c.n[8]); }

int CmdSetCharactorLst(const ScriptCommand& c) {
  const std::optional<int32_t> p = ListedPicture(c);
  if (!p) return CommandResultYield;
  return SetCharactor(*p, ClassicRect(c, 0), c.n[6], c.n[7]);
}

int CmdChangeCharactorLst(const ScriptCommand& c) {
  const std::optional<int32_t> p = ListedPicture(c);
  if (!p) return CommandResultYield;
  return ChangeCharactor(*p, ClassicRect(c, 0), c.n[6], c.n[7]);
}

int CmdEraseCharactor(const ScriptCommand& c) {
  const int32_t code = c.n[0], s = c.n[1];
  if (!ClassicSlot(s)) return CommandResultContinue;
  LayerState& layer = ClassicLayer(s);
  layer.image = 0;
  if (layer.flags == 0) return CommandResultContinue;
  if (code == 0) {
    layer.flags = 0;
    layer.alpha = 0;
    return CommandResultContinue;
  }
  layer.flags = LayerEffectFadeOut;
  layer.speed = SpeedCodeRate(code);
  Stamp();
  Wait(LayerChar0 + s);
  return CommandResultContinue;
}

int CmdEraseCharaAll(const ScriptCommand& c) {
  const int32_t code = c.n[0], s = c.n[1];
  if (code == 0 || gSkipMode != 0) {
    Lock lock(gEngineLock);
    for (int32_t slot : {0, 1}) {
      LayerState& layer = ClassicLayer(slot);
      layer.flags = layer.alpha = layer.image = 0;
    }
    return CommandResultContinue;
  }
  // The effect step fades both classic slots whichever carries the effect, so the slot only picks the
  // carrier; one that names neither takes slot 0 rather than erasing nothing.
  const int32_t carrier = ClassicSlot(s) ? s : 0;
  LayerState& layer = ClassicLayer(carrier);
  layer.flags = LayerEffectEraseChars;
  layer.speed = SpeedCodeRate(code);
  Stamp();
  Wait(LayerChar0 + carrier);
  return CommandResultContinue;
}

int CmdSetCharEffect(const ScriptCommand& c) {
  const Rect final{c.n[0], c.n[1], c.n[4], c.n[5], c.n[2], c.n[3]};
  const int32_t m = c.n[6], v = c.n[7], p = c.n[8], s = c.n[9];
  if (!ClassicSlot(s)) return CommandResultContinue;
  LayerState& layer = ClassicLayer(s);
  LayerState& motion = gCharMotions[size_t(s)];
  {
    Lock lock(gEngineLock);
    Place(motion, final);
    motion.alpha = 255;
    const std::optional<SlideIn> slide = SlideInOf(m, final);
    if (slide) {
      Place(layer, slide->start);
      layer.alpha = 255;
      layer.flags = slide->flags;
      motion.flags = slide->kind;
    }
    motion.speed = MotionSpeed(v);
    layer.image = p;
    gScriptReady = 0;
    gActiveLayer = LayerIdCharMotion;
    // Without a motion kind no step would ever end the wait: an unknown mode stands at once.
    // The record's flags go too: the motion step would end the stale record first, and its end would
    // cut the next real motion short.
    if (AtOnce() || !slide) {
      Place(layer, final);
      layer.alpha = 255;
      layer.flags = LayerEffectShown;
      motion.flags = 0;
      gScriptReady = 1;
      gActiveLayer = 0;
    }
  }
  LoadClassicSprite(s, p);
  return CommandResultContinue;
}

int CmdEraseCharEffect(const ScriptCommand& c) {
  const int32_t s = c.n[0], v = c.n[1], m = c.n[2];
  if (!ClassicSlot(s)) return CommandResultYield;
  static constexpr int32_t kKinds[] = {4, 64, 1024, 0x4000};
  LayerState& layer = ClassicLayer(s);
  LayerState& motion = gCharMotions[size_t(s)];
  Lock lock(gEngineLock);
  layer.image = 0;
  gScriptReady = 0;
  gActiveLayer = LayerIdCharMotion;
  motion.speed = MotionSpeed(v);
  const bool known = m >= 0 && m <= 3;
  if (known) motion.flags = kKinds[m];
  if (m == 2 || m == 3) layer.flags = CharDrawnAlone;
  // Without a motion kind no step would ever end the wait: an unknown mode leaves at once.
  if (AtOnce() || !known) {
    layer.flags = 0;
    motion.flags = 0;  // no stale record for the motion step to end
    gScriptReady = 1;
    gActiveLayer = 0;
  }
  return CommandResultYield;
}

int CmdSetCharactorEx(const ScriptCommand& c) {
  const int32_t body = c.n[0], parts = c.n[1], s = c.n[8];
  if (!ExtendedSlot(s)) return CommandResultYield;
  LoadCharSlotImages(body, parts, s);
  BodyLayer(s).image = body;
  PartsLayer(s).image = parts;
  Place(BodyLayer(s), ExtendedRect(c, 2));
  return CommandResultYield;
}

int CmdSetCharaPartsEx(const ScriptCommand& c) {
  const int32_t s = c.n[7];
  if (!ExtendedSlot(s)) return CommandResultYield;
  PartsLayer(s).speed = c.n[0];
  Place(PartsLayer(s), ExtendedRect(c, 1));
  return CommandResultYield;
}

int CmdChangeCharactorEx(const ScriptCommand& c) {
  const int32_t body = c.n[0], parts = c.n[1];
  LoadCharSlotImages(body, parts, kStagingCharSlot);
  LayerState& change = gLayers[LayerCharExChange];
  change.image = body;
  change.speed = parts;
  Place(change, ExtendedRect(c, 2));
  return CommandResultYield;
}

int CmdChangeCharaPartsEx(const ScriptCommand& c) {
  LayerState& effect = gLayers[LayerCharExEffect];
  effect.speed = c.n[0];
  StagePartsFrameCount(c.n[0]);
  Place(effect, ExtendedRect(c, 1));
  return CommandResultYield;
}

int CmdShowCharactor(const ScriptCommand& c) {
  const int32_t code = c.n[1], animate = c.n[2], ticks = c.n[3], entry = c.n[4], s = c.n[5];
  if (!ExtendedSlot(s)) return CommandResultContinue;
  Lock lock(gEngineLock);
  LayerState& body = BodyLayer(s);
  LayerState& parts = PartsLayer(s);
  body.flags = LayerEffectFadeIn;
  body.alpha = 0;
  gActiveLayer = LayerCharEx0 + s;
  if (code == 0) {
    body.flags = LayerEffectShown;
  } else {
    body.speed = SpeedCodeRate(code);
    Stamp();
  }
  parts.alpha = ticks;
  LoadPartWaitTable(entry, s);
  parts.flags = animate != 0 ? 1 : 0;
  gScriptReady = 0;
  if (code == 0) {
    gActiveLayer = 0;
    gScriptReady = 1;
    body.alpha = 255;
  }
  return CommandResultContinue;
}

int CmdShowCharactorChange(const ScriptCommand& c) {
  const int32_t code = c.n[1], animate = c.n[2], ticks = c.n[3], entry = c.n[4], s = c.n[5];
  if (!ExtendedSlot(s)) return CommandResultContinue;
  Lock lock(gEngineLock);
  LayerState& change = gLayers[LayerCharExChange];
  LayerState& effect = gLayers[LayerCharExEffect];
  LayerState& parts = PartsLayer(s);
  BodyLayer(s).image = change.image;
  parts.image = change.speed;
  change.flags = 2;
  change.alpha = 0;
  parts.flags = 0;
  // A frame count staged for the new sheet goes to the parts layer, hidden until the change ends; the
  // blink restarts, since its frame may lie past the new count.
  if (TakeStagedPartsFrameCount()) {
    parts.speed = effect.speed;
    ResetCharSlotTimer(s);
  }
  StartStagedFade(change, code);
  parts.alpha = ticks;
  LoadPartWaitTable(entry, s);
  if (animate != 0) effect.flags |= 0x10;
  effect.image = LayerCharExParts0 + s;
  gScriptReady = 0;
  return CommandResultContinue;
}

int CmdShowCharactorParts(const ScriptCommand& c) {
  const int32_t code = c.n[1], animate = c.n[2], ticks = c.n[3], entry = c.n[4], s = c.n[5];
  if (!ExtendedSlot(s)) return CommandResultYield;
  Lock lock(gEngineLock);
  LayerState& effect = gLayers[LayerCharExEffect];
  LayerState& parts = PartsLayer(s);
  parts.flags = 0;
  // A staged frame count goes to the parts layer before the fade's rate takes its field; the layer
  // stays hidden until the change ends, so the blink plays the new sheet's count from then on.
  if (TakeStagedPartsFrameCount()) parts.speed = effect.speed;
  effect.flags = 2;
  effect.alpha = 0;
  StartStagedFade(effect, code);
  parts.alpha = ticks;
  LoadPartWaitTable(entry, s);
  if (animate != 0) effect.flags |= 0x10;
  effect.image = LayerCharExParts0 + s;
  gScriptReady = 0;
  return CommandResultYield;
}

int CmdEraseCharactorEx(const ScriptCommand& c) {
  const int32_t code = c.n[0], s = c.n[1];
  if (!ExtendedSlot(s)) return CommandResultYield;
  Lock lock(gEngineLock);
  LayerState& body = BodyLayer(s);
  body.image = 0;
  PartsLayer(s).image = 0;
  body.alpha = 255;
  if (code == 0) {
    body.flags = 0;
    return CommandResultYield;
  }
  body.flags = LayerEffectFadeOut;
  body.speed = SpeedCodeRate(code);
  Stamp();
  Wait(LayerCharEx0 + s);
  return CommandResultYield;
}

// The erase always runs on the first extended layer: the effect step fades the three extended slots
// only for that id, and takes any other for an erase of the classic slots. So the slot argument, like
// for speed 0, plays no part.
int CmdEraseCharaAllEx(const ScriptCommand& c) {
  const int32_t code = c.n[0];
  Lock lock(gEngineLock);
  if (code == 0) {
    for (int id = LayerCharEx0; id <= LayerCharExParts2; ++id) {
      LayerState& layer = gLayers[size_t(id)];
      layer.flags = layer.alpha = layer.image = 0;
    }
    return CommandResultContinue;
  }
  LayerState& layer = BodyLayer(0);
  layer.flags = LayerEffectEraseChars;
  layer.speed = SpeedCodeRate(code);
  Stamp();
  Wait(LayerCharEx0);
  return CommandResultContinue;
}

int CmdSetCharaMode(const ScriptCommand&) {
  AllocCharPartBuffers();
  return CommandResultYield;
}

int CmdSetSpriteEx(const ScriptCommand&) {
  AllocSpriteExBuffers();
  return CommandResultYield;
}
