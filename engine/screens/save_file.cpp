#include "engine/screens/save_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "engine/core/animations.h"
#include "engine/core/char_slots.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/settings_files.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/screens/chart.h"
#include "engine/screens/screen_script.h"
#include "engine/screens/slot_snapshot.h"
#include "engine/screens/window_color.h"
#include "engine/screens/window_layout.h"
#include "engine/script/choice_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/parts_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_control.h"
#include "engine/script/sound_commands.h"
#include "engine/script/system_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/state/menu_records.h"
#include "engine/state/shell_state.h"
#include "engine/state/timed_choice.h"
#include "format/odn_format.h"

namespace {

namespace layout = odnkit::save;
using odnkit::kSaveMaskA;
using odnkit::kSaveMaskB;
using odnkit::kSaveMaskC;
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int32_t kPairLimit = 255 * 256 - 1;  // 65,279: first byte 255, second 254
// The window option travels as this bit of the window's flags.
constexpr int32_t kWindowOptionBit = 0x10;
// In the call level's first value: the save was made in the called script itself.
constexpr uint32_t kInCalledScriptBit = 1u << 24;

// The 32-bit value that only the save files carry (byte 204 and the two bytes after the title).
int32_t gSaveReserved = 0;

// ---- the fields of a save ------------------------------------------------------------------------

// One pass over the fields of a save in file order, as ScummVM's Serializer makes it: each field is
// named once, and the same call stores it in a write and fills it in a read. A read trusts the length,
// as a file is taken only at its variant's exact size.
class SaveStream {
 public:
  static SaveStream Writing(std::vector<uint8_t>& out) { return SaveStream(&out, {}); }
  static SaveStream Reading(std::span<const uint8_t> in) { return SaveStream(nullptr, in); }
  bool IsReading() const { return out_ == nullptr; }

  template <typename T>
  void Byte(T& v, uint8_t mask = 0) {
    if (IsReading())
      v = T(Next() ^ mask);
    else
      out_->push_back(uint8_t(uint32_t(int32_t(v)) & 0xFF) ^ mask);
  }
  // A byte read as 1 unless it holds `unset` (a flag is clear only as mask A).
  template <typename T>
  void Truth(T& v, uint8_t unset) {
    if (IsReading())
      v = T(Next() != unset ? 1 : 0);
    else
      Byte(v, unset);
  }
  void Pair(int32_t& v) {
    if (IsReading()) {
      const uint8_t high = Next();
      v = DecodeSavePair(high, Next());
    } else {
      const std::array<uint8_t, 2> p = EncodeSavePair(v);
      out_->insert(out_->end(), p.begin(), p.end());
    }
  }
  void Int(int32_t& v) {
    if (IsReading()) {
      uint32_t u = 0;
      for (int i = 0; i < 4; ++i) u |= uint32_t(Next()) << (8 * i);
      v = int32_t(u);
    } else {
      for (int i = 0; i < 4; ++i) out_->push_back(uint8_t(uint32_t(v) >> (8 * i)));
    }
  }
  template <size_t N>
  void Ints(std::array<int32_t, N>& a) {
    for (int32_t& v : a) Int(v);
  }
  void Word(uint16_t& v) {
    int32_t low = v & 0xFF, high = v >> 8;
    Byte(low);
    Byte(high);
    v = uint16_t(low | (high << 8));
  }
  // The low 16 bits of a value as two bytes; a read keeps the rest of the value.
  void LowHalf(int32_t& v, uint8_t mask) {
    int32_t low = v, high = v >> 8;
    Byte(low, mask);
    Byte(high, mask);
    if (IsReading()) v = int32_t((uint32_t(v) & ~0xFFFFu) | uint32_t(low) | (uint32_t(high) << 8));
  }
  // Bytes that hold nothing of the game: zeros in a write, passed over in a read.
  void Spare(size_t n) {
    if (IsReading())
      pos_ += n;
    else
      out_->insert(out_->end(), n, uint8_t(0));
  }

 private:
  SaveStream(std::vector<uint8_t>* out, std::span<const uint8_t> in) : out_(out), in_(in) {}
  uint8_t Next() { return in_[pos_++]; }

  std::vector<uint8_t>* out_;
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
};

void SyncWindowLayer(SaveStream& s, SavedGame& g) {
  SavedLayer stored = g.window;
  if (g.windowOption) stored[8] |= kWindowOptionBit;
  s.Ints(stored);
  if (!s.IsReading()) return;
  g.windowOption = (stored[8] & kWindowOptionBit) != 0;
  stored[8] &= ~kWindowOptionBit;
  g.window = stored;
}

void SyncFrameAnimation(SaveStream& s, SavedFrameAnimation& a) {
  s.Ints(a.header);
  s.Spare(layout::kFrameAnimationHeader - 24);
  for (SavedFrameAnimation::Frame& f : a.frames) {
    s.Int(f.delay);
    s.Spare(4);  // the owned picture: never a pointer in a file, and nothing read there is a picture of ours
    s.Int(f.rawFrame);
    s.Ints(f.extra);
  }
  s.Spare(layout::kFrameAnimationBytes - layout::kFrameAnimationHeader -
          layout::kFrameEntries * layout::kFrameEntryBytes);
}

// The part of every save before the slot's snapshot.
void SyncHead(SaveStream& s, SavedGame& g) {
  s.Byte(g.mode, kSaveMaskA);
  for (uint8_t& f : g.flags) s.Truth(f, kSaveMaskA);
  for (uint8_t& c : g.counters) s.Byte(c, kSaveMaskB);
  s.Byte(g.scriptIndex, kSaveMaskA);
  s.Pair(g.statementCount);
  s.Byte(g.reserved, kSaveMaskA);
  // The head of the title; the tail holds the whole of it, which a read takes.
  for (size_t i = 0; i < 30; ++i) s.Byte(g.title[i], kSaveMaskA);
  s.Pair(g.background);
  s.Byte(g.partsSheet, kSaveMaskC);
  SyncWindowLayer(s, g);
  s.Ints(g.char0);
  s.Ints(g.char1);
  s.Ints(g.pictureButton);
  for (auto& e : g.pictureList) s.Ints(e);
  for (SavedFrameAnimation& a : g.frameAnimations) SyncFrameAnimation(s, a);
  for (auto& b : g.menuButtons) s.Ints(b);
  for (auto& o : g.screenObjects) s.Ints(o);
  s.Byte(g.bgm, kSaveMaskC);
  s.Byte(g.nameCell, kSaveMaskC);
  s.Byte(g.animeBuffer, kSaveMaskC);
  s.Pair(g.messageIndex);
  s.Byte(g.voice, kSaveMaskC);
  s.Truth(g.voicePage, 0);
  int32_t window = WrapAdd(int32_t(uint32_t(g.windowStyle) * 2u), g.iconsShown);
  s.Byte(window, kSaveMaskA);
  if (s.IsReading()) {
    g.windowStyle = window >> 1;
    g.iconsShown = window & 1;
  }
}

// The slot variant's date and thumbnail; the thumbnail is drawn by WriteSlotSnapshot and read only by
// the load screen.
void SyncSnapshot(SaveStream& s, SavedGame& g) {
  for (uint16_t& t : g.time) s.Word(t);
  s.Spare(layout::kThumbnailBytes);
}

// The free parts' place and size are stored masked with C.
void SyncFreeParts(SaveStream& s, SavedLayer& l) {
  for (size_t i = 0; i < 6; ++i) l[i] ^= kSaveMaskC;
  s.Ints(l);
  for (size_t i = 0; i < 6; ++i) l[i] ^= kSaveMaskC;
}

void SyncTail(SaveStream& s, SavedGame& g) {
  for (char& c : g.title) s.Byte(c, kSaveMaskA);
  s.LowHalf(g.reserved, kSaveMaskA);
  s.Ints(g.tempMovie);
  for (uint8_t& b : g.jpegClips) s.Byte(b);
  for (auto& slot : g.animeSlots) s.Ints(slot);
  s.Ints(g.randomSe);
  s.Ints(g.objParts);
  s.Ints(g.windowFrame);
  s.Ints(g.text);
  SyncFreeParts(s, g.freeParts);
  s.Ints(g.namePosition);
  for (SavedLayer& l : g.charEx) s.Ints(l);
  s.Ints(g.blinkTick);
  s.Ints(g.blinkFrame);
  s.Ints(g.blinkWait);
  s.Ints(g.blinkState);
  s.Ints(g.blinkSpare);
  for (auto& table : g.blinkTables)
    for (int8_t& b : table) s.Byte(b);
  s.Ints(g.blinkIndex);
}

void SyncFile(SaveStream& s, SavedGame& g, SaveVariant variant) {
  SyncHead(s, g);
  if (variant == SaveVariant::Slot) SyncSnapshot(s, g);
  SyncTail(s, g);
}

// ---- the engine's state as the fields of a save ------------------------------------------------------

SavedLayer Saved(const LayerState& l) {
  return {l.value0, l.value1, l.value2, l.value3, l.value4, l.value5, l.alpha, l.image, l.flags, l.speed};
}

SavedFrameAnimation Saved(const FrameAnimation& a) {
  SavedFrameAnimation s;
  s.header = {a.current, a.lastStep, a.entry, a.mode, a.pause, a.lastFrame};
  for (size_t f = 0; f < a.frames.size(); ++f)
    s.frames[f] = {a.frames[f].delay, a.frames[f].rawFrame, a.frames[f].extra};
  return s;
}

bool CallPending() { return gInCalledScript != 0 && gCallReturnCursor != nullptr; }

// A called script counts its statements from its CP_Start; a load seeks from the script's start. While
// the cursor is still in the called script the file carries the count from the start.
int32_t CalledScriptLead() {
  if (!CallPending() || GetActiveScriptBank() != ScriptBankScenario || gScriptIndex != gCallReturn[3]) return 0;
  return StatementsThroughCpStart(gScriptIndex);
}

// The call level in the 12 spare bytes: (caller script << 8) | (1 + caller bank), with a bit when the
// save is made in the called script itself, or 0 when no call is pending; then the caller's statement
// count and page.
std::array<int32_t, 3> SavedCallLevel() {
  if (!CallPending()) return {};
  const int32_t script = std::clamp(gCallReturn[0], 0, 0xFFFF);
  const uint32_t inCalled = gScriptIndex == gCallReturn[3] && GetActiveScriptBank() == ScriptBankScenario
                                ? kInCalledScriptBit : 0u;
  return {int32_t(uint32_t(script) << 8 | uint32_t(1 + gCallReturnBank) | inCalled), std::max(gCallReturn[1], 0),
          gCallReturn[2]};
}

void CaptureHead(SavedGame& g) {
  g.mode = gGameMode;
  g.flags = gFlags;
  g.counters = gCounters;
  g.scriptIndex = gScriptIndex;
  // A fake save point stands in for the live position while it is set.
  g.statementCount =
      WrapAdd(gFakePoint.set != 0 ? gFakePoint.statementCount : int32_t(gStatementCount), CalledScriptLead());
  g.reserved = gSaveReserved;
  g.title = gSceneTitle;
  g.background = gCurrentBackground;
  g.partsSheet = gLayers[LayerBackgroundChange].image;
  // Memory keeps the window option in its own record.
  g.window = Saved(gLayers[LayerWindow]);
  g.windowOption = gLayers[LayerWindowOption].flags != 0;
  g.char0 = Saved(gLayers[LayerChar0]);
  g.char1 = Saved(gLayers[LayerChar1]);
  g.pictureButton = Saved(gLayers[LayerPictureButton]);
  for (size_t i = 0; i < gPictureList.size(); ++i) g.pictureList[i] = {gPictureList[i].picture, gPictureList[i].flag};
  for (size_t i = 0; i < gFrameAnimations.size(); ++i) g.frameAnimations[i] = Saved(gFrameAnimations[i]);
  for (size_t i = 0; i < gMenuButtons.size(); ++i) {
    const MenuButton& b = gMenuButtons[i];
    g.menuButtons[i] = {b.x, b.y, b.width, b.height, b.secondSourceX, b.secondSourceY, b.hoverSourceX, b.hoverSourceY,
                        b.flags, b.target, b.number, b.value};
  }
  for (size_t i = 0; i < gScreenObjects.size(); ++i) {
    const ScreenObject& o = gScreenObjects[i];
    g.screenObjects[i] = {o.x, o.y, o.width, o.height, o.sourceX, o.sourceY, o.kindValue0, o.kindValue1, o.state,
                          o.number, o.kindValue2, o.extra};
  }
  g.bgm = gCurrentBgm;
  g.nameCell = gLayers[LayerNamePlate].image;
  g.animeBuffer = gLayers[LayerAnimeBuffer].image;
  g.messageIndex = gMessageIndex;
  g.voice = gBacklog[0].voice;
  g.voicePage = gBacklog[0].voice != 0 && gGameMode == GameModeText ? 1 : 0;
  g.windowStyle = gLayers[LayerWindowIcons].image;
  g.iconsShown = gLayers[LayerWindowIcons].flags;
}

void CaptureTail(SavedGame& g) {
  const TempMovieRecord& t = gTempMovie;
  g.tempMovie = {t.active, t.savedScriptIndex, t.savedStatementCount, t.playCounter, t.playLimit, t.stopStep,
                 t.stepCounter, t.intervalCounter, t.interval, t.loopPoint, t.returnFrame};
  g.jpegClips = gJpegClips;
  if (gFakePoint.set != 0) std::memcpy(&g.jpegClips[layout::kJpegClipOpen], &gFakePoint.clip, 4);
  for (size_t i = 0; i < gAnimeSlots.size(); ++i) {
    const AnimeSlot& s = gAnimeSlots[i];
    g.animeSlots[i] = {s.tick, s.frameCount, s.ticksPerFrame, s.saved};
  }
  std::copy(gRandomSe.entries.begin(), gRandomSe.entries.end(), g.randomSe.begin());
  g.randomSe[10] = gRandomSe.interval;
  g.randomSe[11] = gRandomSe.count;
  g.randomSe[12] = gRandomSe.frameCounter;
  g.randomSe[13] = gRandomSe.repeat;
  g.objParts = Saved(gLayers[LayerObjParts]);
  g.windowFrame = Saved(gWindowFrame);
  g.text = Saved(gLayers[LayerText]);
  g.freeParts = Saved(gFreeParts);
  const WindowLayoutItem& n = gWindowLayout[LayoutNameOrigin];
  g.namePosition = {n.x, n.y, n.width, n.height, n.sourceX, n.sourceY, n.hoverSourceX, n.hoverSourceY, n.shown,
                    n.frame, n.open, n.extra};
  for (size_t i = 0; i < g.charEx.size(); ++i) g.charEx[i] = Saved(gLayers[LayerCharEx0 + i]);
  g.blinkTick = gBlinkTick;
  g.blinkFrame = gBlinkFrame;
  g.blinkWait = gBlinkWait;
  g.blinkState = gBlinkState;
  g.blinkSpare = SavedCallLevel();
  g.blinkTables = gBlinkTables;
  g.blinkIndex = gBlinkIndex;
}

// ---- the checks of a read -------------------------------------------------------------------------

void Refuse(const char* why) { std::fprintf(stderr, "save file refused: %s\n", why); }

// A movie name as the game names its files: relative, inside the game folder.
bool SafeRelativeName(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] == '\\' || name[0] == '/' || name.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool SizeOnScreen(int32_t w, int32_t h) { return w >= 1 && h >= 1 && w <= gFrameWidth && h <= gFrameHeight; }

// The modes a save is written in: text play and its picture views, the choices, the link menu, the
// temp movie, the chart and the custom choice (the save screen returns to these, the quick save runs
// in them). Any other byte is damage, and would load into a screen that takes no input.
bool ModeASaveHolds(int32_t mode) {
  switch (mode) {
    case GameModeText: case GameModeTextReplay: case GameModeChoice2: case GameModeChoice3:
    case GameModeChoice4: case GameModePictureView: case GameModePictureViewPlain: case GameModeTextAlt:
    case GameModeSingleChoice: case GameModeSingleChoiceReplay: case GameModeLinkMenu: case GameModeLinkMenuAlt:
    case GameModeReplayChoice2: case GameModeReplayChoice3: case GameModeReplayChoice4: case GameModeTempMovie:
    case GameModeChartMain: case GameModeChartSelect: case GameModeCustomChoice:
      return true;
    default:
      return false;
  }
}

// Whether the screen of the saved mode comes back with the rest of the file, so that the loaded game
// takes input again; nullptr when it does, else why not. A mode whose screen would stay empty leaves a
// game in which nothing but the quit question answers.
const char* WhyModeCannotResume(const SavedGame& g) {
  const auto anyButton = [&](size_t count, auto takes) {
    for (size_t i = 0; i < count; ++i)
      if (takes(g.menuButtons[i][8], g.menuButtons[i][9])) return true;
    return false;
  };
  switch (g.mode) {
    case GameModeLinkMenu:
      // The link items are the menu buttons; the load runs the menu entry they came from again.
      if (!anyButton(g.menuButtons.size(), [](int32_t flags, int32_t) { return flags != 0; }))
        return "it is saved on a link menu that has no link";
      if (!ScreenScriptHasEntry(g.animeBuffer)) return "its link menu is no entry of data06.odn";
      return nullptr;
    case GameModeTempMovie:
      // The script goes on from the temp movie's own position, and the movie's buttons take the clicks.
      if (StatementNameAfter(ScriptBankScenario, g.tempMovie[1], g.tempMovie[2]).empty())
        return "its temp movie goes on past the end of its script";
      if (!anyButton(21, [](int32_t flags, int32_t target) {
            return (flags == 1 && target != 0) || flags == 2 || flags == 4 || flags == 256;
          }))
        return "it is saved in a temp movie that has no button";
      return nullptr;
    case GameModeChartMain:
      // The load builds the chart of this entry again and reopens it.
      if (!ChartEntryTakesClicks(g.window[4])) return "its scene chart is no chart entry of data06.odn";
      return nullptr;
    case GameModeChartSelect:
      // No load builds the chart's select mode again, and no save is made in it.
      return "it is saved in the scene chart's select mode, which no load opens";
    default:
      return nullptr;
  }
}

// A text origin from which some of the 880 x 160 text could show; the compositor computes its glyph
// positions from it in plain int arithmetic.
bool TextOriginOnScreen(int32_t x, int32_t y) {
  return x >= -kTextImageWidth && x <= gFrameWidth && y >= -kTextImageHeight && y <= gFrameHeight + kTextImageHeight;
}

// ---- the restore: the records, then the pictures and sound, then the mode -----------------------

void SetLayer(LayerState& l, const SavedLayer& v) {
  l.value0 = v[0];
  l.value1 = v[1];
  l.value2 = v[2];
  l.value3 = v[3];
  l.value4 = v[4];
  l.value5 = v[5];
  l.alpha = v[6];
  l.image = v[7];
  l.flags = v[8];
  l.speed = v[9];
}

bool NarrowScreen() { return gFrameWidth == 640; }

void SetQuickSaveGeometry() {
  LayerState& q = gLayers[LayerQuickSave];
  SetLayerRect(q, 670, 479, 0, 270, 128, 22);
  q.flags = LayerEffectShown;
}

void SetChartButtonGeometry() {
  LayerState& c = gLayers[LayerChartButton];
  SetLayerRect(c, 416, 576, 469, 174, 72, 18);
  // The window style with the chart button keeps its chart entry in value2 (value3 is SetChartMode's).
  c.image = gLayers[LayerWindow].value2;
  c.flags = LayerEffectShown;
}

void SetModeFlagButton(int32_t x, int32_t dy) {
  SetLayerRect(gModeFlagButton, x, 353 + dy, 378, 183, 24, 24);
  gModeFlagButton.alpha = 0;
  gModeFlagButton.flags = LayerEffectShown;
  if (gModeFlag) gModeFlagButton.speed = 30;
}

void SetWindowGeometry(SaveVariant variant) {
  LayerState& icons = gLayers[LayerWindowIcons];
  const int32_t style = icons.image;
  if (variant == SaveVariant::Slot) {
    if (style == 1 || style == 10) SetQuickSaveGeometry();
    if (style == 20) {
      SetChartButtonGeometry();
      SetQuickSaveGeometry();
    }
    return;
  }
  const int32_t dx = NarrowScreen() ? 0 : 114, dy = NarrowScreen() ? 0 : 102;
  const auto one = [&] {
    SetLayerRect(icons, 552 + dx, 353 + dy, 28, 183, 80, 24);
    gLayers[LayerWindowHighlight] = LayerState{};
  };
  const auto two = [&] {
    SetLayerRect(icons, 524 + dx, 353 + dy, 0, 183, 112, 24);
    gLayers[LayerWindowHighlight] = LayerState{};
  };
  switch (style) {
    case 1: one(); break;
    case 2: two(); break;
    case 4:
      one();
      SetModeFlagButton(524 + dx, dy);
      break;
    case 8:
      two();
      SetModeFlagButton(496 + dx, dy);
      break;
    case 10: SetQuickSaveGeometry(); break;
    case 11:
      icons.image = 0;
      SetQuickSaveGeometry();
      break;
    case 20:
      SetChartButtonGeometry();
      SetQuickSaveGeometry();
      break;
    default: break;
  }
}

// Moves the cursor to `count` statements into the current scenario script.
void SeekStatement(int32_t count) {
  const int32_t n = std::max(count, 0);
  JumpToScript(gScriptIndex);
  SkipCommands(n);
  gStatementCount = n;
}

void Reseek(const SavedGame& g, SaveVariant variant) {
  const int32_t count = g.statementCount;
  gStatementCount = std::max(count - 1, 0);
  SelectScriptBank(ScriptBankScenario);
  JumpToScript(gScriptIndex);
  if (g.mode == GameModeTempMovie) return;
  if (g.mode == GameModeText || g.mode == GameModePictureView) {
    if (g.voicePage) {
      SeekStatement(count - 4);
      if (variant == SaveVariant::Plain) gBacklog[0].voice = 0;
    } else {
      SeekStatement(count - 2);
    }
    return;
  }
  SeekStatement(count - 1);
}

void LoadCharacter(int slot) {
  LayerState& layer = gLayers[slot == 0 ? LayerChar0 : LayerChar1];
  PixelBuffer& image = slot == 0 ? gCharImage0 : gCharImage1;
  PixelBuffer& mask = slot == 0 ? gCharMask0 : gCharMask1;
  if (layer.image == 0) return;
  if (layer.flags & CharAnimeRunning)
    TickAnime(layer, slot, image, mask);
  else
    LoadSpriteImage(layer.image, image, mask, gFrameWidth, gFrameHeight);
}

void RestartCharacterAnimation(int slot) {
  LayerState& layer = gLayers[slot == 0 ? LayerChar0 : LayerChar1];
  if (layer.flags & CharAnimeRunning) {
    layer.flags |= CharDrawnAlone;
    SetupAnime(slot, layer.image);
  } else if (layer.flags & CharAnimeEnded) {
    // A play-once animation that had ended: its command runs again.
    layer.speed = 0;
    SeekStatement(gStatementCount - 4);
    PixelBuffer& image = slot == 0 ? gCharImage0 : gCharImage1;
    PixelBuffer& mask = slot == 0 ? gCharMask0 : gCharMask1;
    std::fill(image.begin(), image.end(), uint8_t(0));
    std::fill(mask.begin(), mask.end(), uint8_t(0));
  }
}

WindowLayoutItem SavedNamePosition(const SavedGame& g) {
  const auto& n = g.namePosition;
  return {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11]};
}

// Every record the file holds, into the engine.
void CopyRecords(const SavedGame& g) {
  gReturnMode = g.mode;
  gFlags = g.flags;
  gCounters = g.counters;
  gScriptIndex = g.scriptIndex;
  gSaveReserved = g.reserved;
  gSceneTitle = g.title;
  gCurrentBackground = g.background;
  gLayers[LayerBackgroundChange].image = g.partsSheet;
  SetLayer(gLayers[LayerWindow], g.window);
  SetLayer(gLayers[LayerChar0], g.char0);
  SetLayer(gLayers[LayerChar1], g.char1);
  SetLayer(gLayers[LayerPictureButton], g.pictureButton);
  gLayers[LayerWindowOption].flags = g.windowOption ? 1 : 0;
  // The option's menu runs before the records below come back, so that the file's records win over
  // what it sets.
  if (g.windowOption) RunMenuScript(gLayers[LayerWindow].image, 0);
  for (size_t i = 0; i < gPictureList.size(); ++i)
    gPictureList[i] = PictureListEntry{g.pictureList[i][0], uint8_t(g.pictureList[i][1])};
  // The frames' pictures are freed with the old records; nothing of the file is taken as a picture.
  for (size_t i = 0; i < gFrameAnimations.size(); ++i) {
    FrameAnimation a;
    const SavedFrameAnimation& s = g.frameAnimations[i];
    a.current = s.header[0];
    a.lastStep = s.header[1];
    a.entry = s.header[2];
    a.mode = s.header[3];
    a.pause = s.header[4];
    a.lastFrame = s.header[5];
    for (size_t f = 0; f < a.frames.size(); ++f) {
      a.frames[f].delay = s.frames[f].delay;
      a.frames[f].rawFrame = s.frames[f].rawFrame;
      a.frames[f].extra = s.frames[f].extra;
    }
    gFrameAnimations[i] = std::move(a);
  }
  for (size_t i = 0; i < gMenuButtons.size(); ++i) {
    const auto& v = g.menuButtons[i];
    gMenuButtons[i] = MenuButton{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
  }
  for (size_t i = 0; i < gScreenObjects.size(); ++i) {
    const auto& v = g.screenObjects[i];
    gScreenObjects[i] = ScreenObject{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
  }
  gCurrentBgm = g.bgm;
  LayerState& plate = gLayers[LayerNamePlate];
  const int32_t w = NarrowScreen() ? 120 : 136, h = NarrowScreen() ? 30 : 34;
  SetLayerRect(plate, NarrowScreen() ? 0 : 9, NarrowScreen() ? 345 : 435, (g.nameCell % 5) * w, (g.nameCell / 5) * h,
               w, h);
  plate.image = g.nameCell;
  gBacklog[0].name = g.nameCell;
  gLayers[LayerAnimeBuffer].image = g.animeBuffer;
  gMessageIndex = g.messageIndex;
  gBacklog[0].voice = g.voicePage;
  gLayers[LayerWindowIcons].image = g.windowStyle;
  gLayers[LayerWindowIcons].flags = g.iconsShown;

  const TempMovieRecord t{g.tempMovie[0], g.tempMovie[1], g.tempMovie[2], g.tempMovie[3],
                          g.tempMovie[4], g.tempMovie[5], g.tempMovie[6], g.tempMovie[7],
                          g.tempMovie[8], g.tempMovie[9], g.tempMovie[10]};
  gTempMovie = t;
  gJpegClips = g.jpegClips;
  for (size_t s = 0; s < gAnimeSlots.size(); ++s) {
    gAnimeSlots[s].tick = g.animeSlots[s][0];
    gAnimeSlots[s].frameCount = g.animeSlots[s][1];
    gAnimeSlots[s].ticksPerFrame = g.animeSlots[s][2];
    gAnimeSlots[s].saved = g.animeSlots[s][3];
  }
  std::copy_n(g.randomSe.begin(), 10, gRandomSe.entries.begin());
  gRandomSe.interval = g.randomSe[10];
  gRandomSe.count = g.randomSe[11];
  gRandomSe.frameCounter = g.randomSe[12];
  gRandomSe.repeat = g.randomSe[13];
  SetLayer(gLayers[LayerObjParts], g.objParts);
  SetLayer(gWindowFrame, g.windowFrame);
  SetLayer(gLayers[LayerText], g.text);
  SetLayer(gFreeParts, g.freeParts);
  gWindowLayout[LayoutNameOrigin] = SavedNamePosition(g);
  for (size_t i = 0; i < g.charEx.size(); ++i) SetLayer(gLayers[LayerCharEx0 + i], g.charEx[i]);
  gBlinkTick = g.blinkTick;
  gBlinkFrame = g.blinkFrame;
  gBlinkWait = g.blinkWait;
  gBlinkState = g.blinkState;
  gBlinkTables = g.blinkTables;
  gBlinkIndex = g.blinkIndex;
  // A save made inside a called script returns, at its CP_End, to the statement after the call.
  gInCalledScript = 0;
  gCallReturnCursor = nullptr;
  if (g.call.bank >= 0) {
    gCallReturnCursor = StatementPositionInBank(g.call.bank, g.call.script, g.call.statementCount);
    gCallReturnBank = uint8_t(g.call.bank);
    // Not knowing the called script when the save was made elsewhere keeps a later save from
    // counting from its CP_Start.
    gCallReturn = {g.call.script, g.call.statementCount, g.call.messageIndex,
                   g.call.inCalledScript ? g.scriptIndex : -1};
    gInCalledScript = gCallReturnCursor != nullptr ? 1 : 0;
  }
}

// The music, the free parts, the background, the parts sheet, the characters and the window's icons
// of what was read.
void ReloadPicturesAndSound(const SavedGame& g, SaveVariant variant) {
  if (gCurrentBgm != 0) PlaySoundByKind(SoundKindBgm, gCurrentBgm);
  if (gFreeParts.flags != 0 && gFreeParts.image != 0 && CreateFreePartsSpace(gFreeParts.value4, gFreeParts.value5))
    LoadFreePartsImage(gFreeParts.image, gFreePartsImage, gFreePartsMask, gFreeParts.value4, gFreeParts.value5);
  LoadScreenImage(gBackgroundImage, 0, gCurrentBackground);
  if (g.partsSheet != 0) LoadSpriteImage(g.partsSheet, gPartsImage, gPartsMask, gFrameWidth, gFrameHeight);
  LoadCharacter(0);
  LoadCharacter(1);
  gModeFlagButton = LayerState{};
  if (g.iconsShown == 1) SetWindowGeometry(variant);
}

// The script position, and the screen of the saved mode where it has one of its own.
void ResumeScript(const SavedGame& g, SaveVariant variant) {
  Reseek(g, variant);
  gClickWait = 0;
  gLayers[LayerBackground].flags = LayerEffectShown;
  gLayers[LayerText].flags = 0;
  gLayers[LayerMenuHighlight].flags = 0;
  gScriptReady = 0;
  if (g.mode == GameModeLinkMenu) {
    RunMenuScript(gLayers[LayerAnimeBuffer].image, 0);
    RunMenuScript(13, 0);
  } else if (g.mode == GameModeTempMovie) {
    JumpToScript(gTempMovie.savedScriptIndex);
    SkipCommands(std::max(gTempMovie.savedStatementCount, 0));
    gScriptIndex = gTempMovie.savedScriptIndex;
    gStatementCount = std::max(gTempMovie.savedStatementCount, 0);
    gTempMovie.active = 0;
  } else if (g.mode == GameModeChartMain) {
    // SetChartMode keeps the chart's entry in value4; value5 is the window plate's height.
    LoadChartScreen(gLayers[LayerWindow].value4);
  }
}

// The movie, the character animations, the window frame and the parts: after the script position,
// from which an ended animation's command runs again.
void ReloadAfterScript(const SavedGame& g) {
  const uint8_t jpegState = gJpegClips[0];
  if (jpegState == 1 || jpegState == 2) {
    std::fill_n(gBackgroundImage.begin(), std::min<size_t>(4, gBackgroundImage.size()), uint8_t(0));
    int32_t clip = 0;
    std::memcpy(&clip, &gJpegClips[layout::kJpegClipOpen], 4);
    OpenJpegMovie(clip, reinterpret_cast<const char*>(&gJpegClips[layout::kJpegClipName]));
    gLayers[LayerBackground].speed = 0;
    gLayers[LayerBackground].flags = LayerEffectShown;
    if (jpegState == 2) {
      gRandomMovie.count = gJpegClips[1] * 255 + gJpegClips[2];
      gRandomMovie.repeatLimit = gJpegClips[3] * 255 + gJpegClips[4];
      gRandomMovie.repeatCounter = 0;
      gCurrentBackground = clip;
    }
  }
  RestartCharacterAnimation(0);
  RestartCharacterAnimation(1);
  if (gWindowFrame.flags != 0) {
    gWindowFrame.flags = LayerEffectShown;
    LoadWindowLayout(gWindowFrame.image);
    LoadSpriteImage(gWindowFrame.speed, gWindowImage, gWindowMask, gFrameWidth, gFrameHeight);
    FillWindowColor();
    RestoreWindowFrameGeometry();
    // The layout script set its own text and name origins; the saved ones win.
    SetLayer(gLayers[LayerText], g.text);
    gWindowLayout[LayoutNameOrigin] = SavedNamePosition(g);
  } else {
    SetDefaultWindowLayout();
  }
  for (int s = 0; s < 3; ++s) {
    const int32_t body = gLayers[size_t(LayerCharEx0 + s)].image;
    if (body != 0) LoadCharSlotImages(body, gLayers[size_t(LayerCharExParts0 + s)].image, s);
  }
  LayerState& objParts = gLayers[LayerObjParts];
  if (objParts.image != 0) {
    gObjPartsImage = PixelBuffer();
    gObjPartsMask = PixelBuffer();
    const size_t bytes = size_t(objParts.value4) * size_t(objParts.value5) * 3;
    gObjPartsImage.assign(bytes, 0);
    gObjPartsMask.assign(bytes, 0);
    LoadSpriteImage(objParts.image + kLastPictureOfData01 + 1, gObjPartsImage, gObjPartsMask, objParts.value4,
                    objParts.value5);
  }
}

// The saved mode takes input again: its script, its pictures and, in a waiting mode, its message.
void ResumeMode(const SavedGame& g, SaveVariant variant) {
  ResumeScript(g, variant);
  ReloadAfterScript(g);
  // Back to counting from the called script's CP_Start, as the call left it.
  if (g.call.inCalledScript && gInCalledScript != 0)
    gStatementCount = std::max(gStatementCount - StatementsThroughCpStart(gScriptIndex), 0);
  const int32_t m = g.mode;
  const bool waiting = m == GameModeChoice2 || m == GameModeChoice3 || m == GameModeChoice4 ||
                       m == GameModeCustomChoice || m >= GameModeSingleChoice;
  if (!NarrowScreen() && waiting && !(variant == SaveVariant::Slot && m == GameModeChartMain)) {
    RebuildMessageAfterLoad();
    SetBacklogIndex(1);
  }
}

// ---- rebuilding the message ------------------------------------------------------------------------

// The statement whose '%' is the last one before `from` and at or after `floor`; the cursor is put
// back as it was.
const uint8_t* PreviousStatement(const uint8_t* from, const uint8_t* floor) {
  for (const uint8_t* p = from; p > floor;) {
    --p;
    if (*p == '%') return p;
  }
  return nullptr;
}

// Finds the statements named `name` before the cursor, newest first, at most `want` of them, without
// leaving the current script.
int FindStatementsBack(std::string_view name, ScriptCommand* out, int want) {
  const uint8_t* floor = gScriptBankBase;
  const ScriptBank& bank = GetActiveScriptBank() == ScriptBankScenario ? gScenarioBank : gSystemBank;
  if (gScriptIndex >= 0 && size_t(gScriptIndex) < bank.offsets.size() && !bank.bytes.empty())
    floor = std::max(floor, bank.bytes.data() + bank.dataStart + bank.offsets[size_t(gScriptIndex)]);
  const uint8_t* saved = gScriptCursor;
  const uint8_t* from = gScriptCursor;
  if (from < gScriptBankEnd && *from == '%') ++from;
  int found = 0;
  while (found < want) {
    const uint8_t* p = PreviousStatement(from, floor);
    if (!p) break;
    SetScriptCursor(p);
    ScriptCommand c;
    if (ParseScriptStatement(c) && c.Name() == name) out[found++] = c;
    from = p;
  }
  SetScriptCursor(saved);
  return found;
}

}  // namespace

std::array<uint8_t, 2> EncodeSavePair(int32_t value) {
  const int32_t v = std::clamp(value, 0, kPairLimit);
  return {uint8_t(v / 255), uint8_t(v % 255)};
}

int32_t DecodeSavePair(uint8_t high, uint8_t low) { return int32_t(high) * 255 + int32_t(low); }

size_t SaveFileBytes(SaveVariant variant) {
  return variant == SaveVariant::Slot ? layout::kSlotBytes : layout::kPlainBytes;
}

std::vector<uint8_t> EncodeSaveGame(SaveVariant variant, bool withSnapshot) {
  SavedGame g;
  CaptureHead(g);
  std::vector<uint8_t> bytes;
  bytes.reserve(SaveFileBytes(variant));
  SaveStream s = SaveStream::Writing(bytes);
  SyncHead(s, g);
  if (variant == SaveVariant::Slot) {
    SyncSnapshot(s, g);
    if (withSnapshot) WriteSlotSnapshot(std::span<uint8_t>(bytes).subspan(layout::kSnapshot, layout::kSnapshotBytes));
  }
  // The snapshot composes a frame, which steps the animations that the tail holds.
  CaptureTail(g);
  SyncTail(s, g);
  return bytes;
}

std::vector<uint8_t> EncodeSavedGame(const SavedGame& game, SaveVariant variant) {
  SavedGame g = game;
  std::vector<uint8_t> bytes;
  bytes.reserve(SaveFileBytes(variant));
  SaveStream s = SaveStream::Writing(bytes);
  SyncFile(s, g, variant);
  return bytes;
}

std::optional<SavedGame> DecodeSaveGame(std::span<const uint8_t> bytes, SaveVariant variant) {
  if (bytes.size() != SaveFileBytes(variant)) {
    Refuse("its size is not that of a save");
    return std::nullopt;
  }
  SavedGame g;
  SaveStream s = SaveStream::Reading(bytes);
  SyncFile(s, g, variant);

  // What the reader settles: a hidden window loads as text play, the title always ends, and the call
  // level is taken apart.
  if (g.mode == GameModeWindowHidden) g.mode = GameModeText;
  g.title.back() = 0;
  const uint32_t call = uint32_t(g.blinkSpare[0]);
  if (call != 0) {
    g.call.bank = int32_t(call & 0xFF) - 1;
    g.call.script = int32_t((call >> 8) & 0xFFFF);
    g.call.inCalledScript = (call & kInCalledScriptBit) != 0;
    g.call.statementCount = g.blinkSpare[1];
    g.call.messageIndex = g.blinkSpare[2];
  }

  // The numbers that pick what is loaded or where the script goes on.
  g.jpegClips[layout::kJpegClipName + layout::kJpegClipNameBytes - 1] = 0;
  if (g.jpegClips[0] == 1 || g.jpegClips[0] == 2) {
    const char* name = reinterpret_cast<const char*>(&g.jpegClips[layout::kJpegClipName]);
    if (!SafeRelativeName(name)) {
      Refuse("its movie name leaves the game folder");
      return std::nullopt;
    }
  }
  if (!ModeASaveHolds(g.mode)) {
    Refuse("its game mode is none that a save is written in");
    return std::nullopt;
  }
  if (!TextOriginOnScreen(g.text[0], g.text[1])) {
    Refuse("its message text lies outside the screen");
    return std::nullopt;
  }
  const int32_t script = g.mode == GameModeTempMovie ? g.tempMovie[1] : g.scriptIndex;
  if (!ScriptExistsInBank(ScriptBankScenario, script)) {
    Refuse("it names a script the game does not have");
    return std::nullopt;
  }
  if (g.call.bank != -1 && (g.call.bank < 0 || g.call.bank > 1 || (uint32_t(g.blinkSpare[0]) >> 25) != 0 ||
                            !ScriptExistsInBank(g.call.bank, g.call.script) || g.call.statementCount < 0)) {
    Refuse("it names a caller the game does not have");
    return std::nullopt;
  }
  if (const char* why = WhyModeCannotResume(g)) {
    Refuse(why);
    return std::nullopt;
  }
  if (g.objParts[7] != 0 && !SizeOnScreen(g.objParts[4], g.objParts[5])) {
    Refuse("its object parts are not of a screen size");
    return std::nullopt;
  }
  if (g.freeParts[8] != 0 && g.freeParts[7] != 0 && !SizeOnScreen(g.freeParts[4], g.freeParts[5])) {
    Refuse("its free parts are not of a screen size");
    return std::nullopt;
  }
  return g;
}

void RestoreSavedGame(const SavedGame& g, SaveVariant variant) {
  Lock lock(gEngineLock);
  // A count-down belongs to the choice on screen before the load, which the loaded game replaces: left
  // running, its time-out took a branch of the loaded script once the loaded game showed a choice.
  gTimedChoice.flags = 0;
  CopyRecords(g);
  ReloadPicturesAndSound(g, variant);
  ResumeMode(g, variant);
}

void RebuildMessageAfterLoad() {
  for (size_t i = 64; i >= 1; --i) gBacklog[i] = gBacklog[i - 1];
  std::array<ScriptCommand, 2> names;
  const int nameCount = FindStatementsBack("SetNameWindow", names.data(), 2);
  LayerState& plate = gLayers[LayerNamePlate];
  if (nameCount == 0) {
    plate.flags = 0;
  } else {
    const int32_t n = names[0].n[0];
    const int32_t h = NarrowScreen() ? 30 : 34;
    int32_t x = NarrowScreen() ? 0 : 9, y = NarrowScreen() ? 345 : 435, w = NarrowScreen() ? 120 : 136;
    if (gWindowLayout[LayoutNameOrigin].shown) {
      x = gWindowLayout[LayoutNameOrigin].x;
      y = gWindowLayout[LayoutNameOrigin].y;
      w = 256;
    }
    SetLayerRect(plate, x, y, int32_t(int64_t(n % 5) * w), int32_t(int64_t(n / 5) * h), w, h);
    plate.image = n;
    plate.alpha = 0;
    plate.flags = LayerEffectShown;
    gBacklog[1].name = n;
    if (nameCount == 2) {
      gBacklog[65].name = names[1].n[0];
      gBacklog[65].voice = 1;
    }
  }
  ScriptCommand message;
  const bool found = FindStatementsBack("SetMessage", &message, 1) == 1;
  std::array<char, 512> text{};
  if (found) std::strncpy(text.data(), message.s[0].data(), text.size() - 1);
  Lock lock(gEngineLock);
  FillMessageTextColour(uint8_t(message.n[2]), uint8_t(message.n[1]), uint8_t(message.n[0]));
  const int glyphs = std::min(RenderMessageText(text, gTextAlpha, true), kMaxRevealGlyphs);
  LayerState& t = gLayers[LayerText];
  t.value5 = glyphs;
  t.speed = glyphs;
  t.value4 = 0;
  t.image = 0;
  t.alpha = 255;
  t.flags = LayerEffectShown;
  if (gWindowLayout[LayoutTextOrigin].shown) {
    t.value0 = gWindowLayout[LayoutTextOrigin].x;
    t.value1 = gWindowLayout[LayoutTextOrigin].y;
  } else {
    t.value0 = NarrowScreen() ? 60 : 55;
  }
  gBacklog[0].text = text;
  gBacklog[0].perCharLayout = 0;
  gBacklog[1] = gBacklog[0];
  gBacklog[66] = gBacklog[0];
  gMessagePerCharMode = 0;
}

void ResetSaveFileState() {
  gSaveReserved = 0;
  gLoadRequestMode = 0;
}
