#include "engine/core/compositor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/core/adventure_objects.h"
#include "engine/core/animations.h"
#include "engine/core/blit.h"
#include "engine/core/char_slots.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/play_modes.h"
#include "engine/core/screen_effects.h"
#include "engine/core/settings_files.h"
#include "engine/core/transitions.h"
#include "engine/state/menu_records.h"
#include "engine/state/message_log.h"
#include "engine/state/object_parts.h"
#include "engine/state/option_parts.h"
#include "engine/state/play_state.h"
#include "engine/state/script_position.h"
#include "engine/state/shell_state.h"
#include "engine/state/system_menu.h"
#include "engine/state/temp_movies.h"
#include "engine/state/timed_choice.h"
#include "engine/state/window_layout.h"
#include "platform/input.h"
#include "platform/random.h"

std::array<PixelBuffer, 8> gSpriteExBuffers;

// The main thread reads what this writes without the lock, so the writes are atomic.
void TickScriptFrameWait() {
  std::atomic_ref<int32_t> step(gTempMovie.stepCounter);
  const int32_t counted = int32_t(uint32_t(step.fetch_add(1, std::memory_order_relaxed)) + 1u);
  if (counted != std::atomic_ref<int32_t>(gTempMovie.stopStep).load(std::memory_order_relaxed)) return;
  gStatementCount = 0;
  gScriptReady = 1;
}

namespace {

constexpr int32_t kMovieBits = 0x800 | 0x1000 | 0x2000 | 0x4000;
constexpr int32_t kObjPartsDepthBits = 0x1000000 | 0x2000000 | 0x4000000 | 0x10000000;
// A page holds at most 256 glyphs; larger counts come only from damaged saves.
constexpr int kMaxGlyphs = 256;
constexpr int kGlyphsPerLine = 26;

ConstPixelView Screen(const PixelBuffer& buffer) { return ScreenView(buffer); }
ConstPixelView TextImage() { return TextView(gTextImage); }
ConstPixelView TextAlpha() { return TextView(gTextAlpha); }

// Layout records and the window-button highlight cover the rows y + 1 to y + h, from the source rows
// srcY + 1 to srcY + h.
void DrawLayoutRect(PixelView dst, int x, int y, int w, int h, ConstPixelView colour, ConstPixelView mask,
                    int srcX, int srcY, int alpha) {
  BlendRectMasked(dst, x, y + 1, w, h, colour, mask, srcX, srcY + 1, alpha);
}

void DrawLayoutItem(PixelView dst, const WindowLayoutItem& item, int srcX, int srcY, int alpha) {
  DrawLayoutRect(dst, item.x, item.y, item.width, item.height, Screen(gPartsImage), Screen(gPartsMask), srcX, srcY,
                 alpha);
}

// ---- pass 1: background ---------------------------------------------------------------------------

void EndBackgroundMovie() {
  gTempMovie.active = 0;
  gScriptReady = 1;
  gBackgroundMode = 1;
}

// The next of the random clips, never the one that just played when there are two or more.
void PickRandomClip() {
  // Counts outside the ten clip pairs come only from damaged saves; no pick without a clip.
  const int32_t count = std::min<int32_t>(gRandomMovie.count, 10);
  if (count < 1) return;
  int32_t n = platform::Rand() % count;
  if (n == gCurrentBackground) n += 1;
  n %= count;
  gCurrentBackground = n;
  const int32_t clip = int32_t(gJpegClips[size_t(10 + 2 * n)]) * 255 + gJpegClips[size_t(11 + 2 * n)];
  std::memcpy(&gJpegClips[96], &clip, sizeof clip);
  char name[49] = {};
  std::memcpy(name, &gJpegClips[48], 48);
  OpenJpegMovie(clip, name);
}

void StepBackgroundMovie(int32_t mode) {
  LayerState& background = gLayers[LayerBackground];
  const int next = DecodeJpegMovieFrame(gFrameBuffer, background.speed);
  background.speed = next;
  if (next == 0) {
    if (mode & 0x800) {
      TickScriptFrameWait();
    } else if (mode & 0x1000) {
      // A limit of 0 or less would never be met and the script would wait for good: it plays once.
      gTempMovie.playCounter += 1;
      if (gTempMovie.playCounter >= std::max<int32_t>(gTempMovie.playLimit, 1)) EndBackgroundMovie();
    } else if (mode & 0x4000) {
      EndBackgroundMovie();
    }
  }
  if ((mode & 0x2000) && next == 0) {
    gRandomMovie.repeatCounter += 1;
    if (gRandomMovie.repeatCounter >= std::max<int32_t>(gRandomMovie.repeatLimit, 1)) {
      gRandomMovie.repeatCounter = 0;
      PickRandomClip();
    }
  }
  BlendBuffer(gBackgroundImage, gFrameBuffer, ScreenBytes(), 255);
}

// The background picture at its level; a movie or a scroll draws itself.
void DrawBackgroundPicture(int32_t mode, int alpha) {
  // Mode 0 blends at 0: the frame keeps what the previous frame left in it.
  if (mode != 0) BlendBuffer(gFrameBuffer, gBackgroundImage, ScreenBytes(), alpha);
}

bool BackgroundIsPicture(int32_t mode) { return !(mode & (kMovieBits | 0x20000)); }

void DrawBackground() {
  const int32_t mode = gBackgroundMode;
  if (mode & kMovieBits)
    StepBackgroundMovie(mode);
  else if (mode & 0x20000)
    StepScrollTransition(gFrameBuffer);
  else
    DrawBackgroundPicture(mode, gLayers[LayerBackground].alpha);
}

// ---- passes 2 to 4: slideshow, background change, rule transition ----------------------------------

void DrawSlideshow(const LayerState& show) {
  if (show.flags == 0) return;
  if (show.flags & (0x2 | 0x20))
    BlendBuffer(gFrameBuffer, gCharImage0, ScreenBytes(), show.alpha);
  else if (show.flags & 0x10)
    BlendBufferMasked(gFrameBuffer, gCharImage0, gCharMask0, ScreenBytes(), 255);
}

void DrawBackgroundChange(const LayerState& change) {
  if (change.flags == 0) return;
  if (change.flags & (0x1 | 0x8 | 0x800000)) BlendBuffer(gFrameBuffer, gTransitionImage, ScreenBytes(), change.alpha);
  if (change.flags & (0x10 | 0x20))
    BlendBufferMasked(gFrameBuffer, gTransitionImage, gTransitionMask, ScreenBytes(), change.alpha);
}

void DrawRuleTransition(int32_t flags) {
  if (flags & (0x4 | 0x8)) BlendBufferMasked(gFrameBuffer, gTransitionImage, gTransitionMask, ScreenBytes(), 255);
}

// ---- pass 5: characters --------------------------------------------------------------------------

// The slot picture holds the character from its top row (srcY 0); a motion moves its source row.
void DrawCharacter(const LayerState& c, const PixelBuffer& image, const PixelBuffer& mask, int srcY, int alpha) {
  BlendRectMasked(ScreenView(gFrameBuffer), c.value0, c.value1, c.value4, c.value5, Screen(image), Screen(mask),
                  c.value2, srcY, alpha);
}

// The two characters (or the one drawn alone) and the change over them; drawing only.
struct CharacterLayers {
  LayerState c0, c1, change;
};

CharacterLayers CharacterLayersNow() { return {gLayers[LayerChar0], gLayers[LayerChar1], gLayers[LayerCharChange]}; }

bool DrawnAlone(const CharacterLayers& c) { return (c.c0.flags | c.c1.flags) & CharDrawnAlone; }

void DrawCharacterPictures(const CharacterLayers& c) {
  if (c.c0.flags == 0 && c.c1.flags == 0) return;
  if (c.c0.flags & CharDrawnAlone) {
    DrawCharacter(c.c0, gCharImage0, gCharMask0, c.c0.value3, 255);
    return;
  }
  if (c.c1.flags & CharDrawnAlone) {
    DrawCharacter(c.c1, gCharImage1, gCharMask1, c.c1.value3, 255);
    return;
  }
  if (c.c0.flags != 0) DrawCharacter(c.c0, gCharImage0, gCharMask0, 0, c.c0.alpha);
  if (c.c1.flags != 0) DrawCharacter(c.c1, gCharImage1, gCharMask1, 0, c.c1.alpha);
  if (c.change.flags != 0) DrawCharacter(c.change, gTransitionImage, gTransitionMask, 0, c.change.alpha);
}

// After the draws: the animations of the characters step once a frame.
void TickCharacterAnimes(const CharacterLayers& c) {
  if (DrawnAlone(c)) return;
  if (c.c1.flags & CharAnimeRunning) TickAnime(gLayers[LayerChar1], 1, gCharImage1, gCharMask1);
  if (c.c0.flags & CharAnimeRunning) TickAnime(gLayers[LayerChar0], 0, gCharImage0, gCharMask0);
}

void DrawCharacters() {
  const CharacterLayers c = CharacterLayersNow();
  if (DrawCharSlots()) return;
  DrawCharacterPictures(c);
  TickCharacterAnimes(c);
}

// ---- passes 1 to 5 in bands ---------------------------------------------------------------------------

// Each of these passes draws a pixel of the frame from the same pixel of its pictures and of the
// frame, so they can run band by band: a band's rows of the frame then stay in the cache from one
// pass to the next, where whole passes would read and write the whole frame five times. The layers
// are read once for all bands, as each pass read them once.
struct UnderlayLayers {
  int32_t backgroundMode;
  int backgroundAlpha;
  LayerState slideshow, change;
  int32_t ruleFlags;
  CharacterLayers characters;
};

constexpr int kBandRows = 64;

// False when a pass has more to do than draw (a movie or scroll background steps, the character
// slots keep their own timers), or when the whole-screen blends could not keep to a band (rows that
// are not whole 8-byte blocks): the passes then run whole, as ComposeAdventureFrame lists them.
bool DrawUnderlayInBands() {
  const int32_t mode = gBackgroundMode;
  if (!BackgroundIsPicture(mode) || gCharPartBuffersReady || (gFrameWidth * 3) % 8 != 0) return false;
  const UnderlayLayers u{mode,
                         gLayers[LayerBackground].alpha,
                         gLayers[LayerSlideshow],
                         gLayers[LayerBackgroundChange],
                         gLayers[LayerRuleWipe].flags,
                         CharacterLayersNow()};
  ForEachFrameBand(kBandRows, [&] {
    DrawBackgroundPicture(u.backgroundMode, u.backgroundAlpha);
    DrawSlideshow(u.slideshow);
    DrawBackgroundChange(u.change);
    DrawRuleTransition(u.ruleFlags);
    DrawCharacterPictures(u.characters);
  });
  TickCharacterAnimes(u.characters);
  return true;
}

// ---- pass 7: message window ------------------------------------------------------------------------

// The plate level: the window colour's opacity, never above the window's own level while it fades.
int WindowPlateLevel(bool store) {
  LayerState& window = gLayers[LayerWindow];
  const int colour = GetWindowAlpha();
  const int level = gWindowState == 1 ? colour : std::min<int>(window.alpha, colour);
  if (store) window.alpha = level;
  return level;
}

void DrawWindowButtons(PixelView dst, int32_t mode, int level) {
  const bool customFrame = gWindowFrame.flags != 0;
  if (!(gLayers[LayerWindowIcons].flags & LayerEffectShown) && !customFrame) return;
  const auto& layout = gWindowLayout;
  auto draw = [&](int record, int dx, int dy) {
    const WindowLayoutItem& item = layout[size_t(record)];
    if (item.shown) DrawLayoutItem(dst, item, item.sourceX + dx, item.sourceY + dy, level);
  };
  const bool voice = ShownRecord().voice != 0;
  draw(9, 0, voice ? (customFrame ? layout[9].height : 26) : 0);
  draw(7, 0, !customFrame && (gClickWait != 0 || IsBoxChoiceMode(mode)) ? 26 : 0);
  // The save, load and quick-save/quick-load buttons (records 4, 5, 2, 3) belong to the window styles
  // with a menu strip, as their clicks and hover do; the rest of the row shows with every style.
  if (gLayers[LayerWindowIcons].image != 0) {
    for (int record : {4, 5, 2, 3}) draw(record, 0, 0);
  }
  draw(10, gAutoMode && !customFrame ? 68 : 0, 0);
  draw(11, gSkipMode && !customFrame ? 68 : 0, 0);
  draw(6, 0, 0);
  draw(12, 0, 0);
  draw(8, 0, 0);
}

void DrawQuickSaveNotice(PixelView dst) {
  LayerState& notice = gLayers[LayerQuickSaveNotice];
  if (notice.flags == 0) return;
  const int32_t alpha = notice.alpha;
  const LayerState place = gLayers[LayerQuickSave];
  BlendRectMasked(dst, place.value0, place.value1, 128, 23, Screen(gPartsImage), Screen(gPartsMask), place.value2,
                  place.value3, alpha > 128 ? 255 : alpha + 30);
  if ((notice.alpha -= 4) <= 0) notice.flags = 0;
}

void DrawFreeParts(PixelView dst) {
  const LayerState parts = gFreeParts;
  if (parts.flags == 0) return;
  BlendRectMasked(dst, parts.value0, parts.value1, parts.value4, parts.value5,
                  ViewOf(std::as_const(gFreePartsImage), parts.value4, parts.value5),
                  ViewOf(std::as_const(gFreePartsMask), parts.value4, parts.value5), parts.value2, parts.value3,
                  parts.alpha);
}

// A still (the save thumbnail) draws the same window without advancing or storing anything.
void DrawMessageWindow(PixelView dst, int32_t mode, bool still) {
  if (gWindowState == 0 || mode == GameModeWindowHidden) return;
  // The buttons take the window's level as it was before the plate level is stored into it.
  const int buttons = gWindowState == 1 ? 255 : int(gLayers[LayerWindow].alpha);
  const int plate = WindowPlateLevel(!still);
  const int w = gFrameWidth, h = gFrameHeight;
  const auto& layout = gWindowLayout;
  if (layout[0].shown) {
    const WindowLayoutItem& item = layout[0];
    DrawLayoutRect(dst, item.x, item.y, item.width, item.height, Screen(gWindowImage), Screen(gWindowMask),
                   item.sourceX, item.sourceY, buttons);
  } else {
    // The plate is the sheet's bottom rows, drawn onto the frame's bottom rows.
    const int rows = std::clamp<int32_t>(gLayers[LayerWindow].value5, 0, h);
    BlendRectMasked(dst, 0, h - rows, w, rows, Screen(gPartsImage), Screen(gPartsMask), 0, h - rows, plate);
  }
  auto draw = [&](int record, int dx) {
    const WindowLayoutItem& item = layout[size_t(record)];
    DrawLayoutItem(dst, item, item.sourceX + dx, item.sourceY, buttons);
  };
  if (layout[1].shown) draw(1, 0);
  if (layout[LayoutSideMenu].open && layout[LayoutSideMenu].extra) draw(LayoutSideMenu, 0);
  if (layout[18].shown) draw(18, 0);
  if (layout[19].shown) draw(19, layout[19].extra ? layout[19].width : 0);
  DrawWindowButtons(dst, mode, buttons);
  const LayerState chart = gLayers[LayerChartButton];
  // Screen rows 575 and below, whatever the layer's y says.
  if (chart.flags != 0)
    BlendRectMasked(dst, chart.value0, 575, chart.value4, chart.value5, Screen(gPartsImage), Screen(gPartsMask),
                    chart.value2, 173, buttons);
  for (int record = 20; record <= 27; ++record)
    if (layout[size_t(record)].shown) draw(record, 0);
  const LayerState highlight = gLayers[LayerWindowHighlight];
  if (highlight.flags & LayerEffectShown)
    DrawLayoutRect(dst, highlight.value0, highlight.value1, highlight.value4, highlight.value5, Screen(gPartsImage),
                   Screen(gPartsMask), highlight.value2, highlight.value3, buttons);
  if (still) return;
  DrawQuickSaveNotice(dst);
  if ((gLayers[LayerObjParts].flags & kObjPartsDepthBits) == 0x12000000) DrawObjPartsOverlay();
  DrawFreeParts(dst);
}

// ---- pass 9: name plate ------------------------------------------------------------------------------

void DrawNamePlate(PixelView dst, int32_t mode, bool still) {
  LayerState& live = gLayers[LayerNamePlate];
  const LayerState plate = live;
  if (plate.flags == 0 || mode == GameModeWindowHidden) return;
  const bool browsing = mode == GameModeBacklogView;
  const int32_t n = (browsing ? ShownRecord() : gBacklog[0]).name;
  if (!gNameTemplateLoaded) {
    if (browsing ? n == 0 : plate.image == 0) return;
    BlendRectMasked(dst, plate.value0, plate.value1, plate.value4, plate.value5, Screen(gPartsImage),
                    Screen(gPartsMask), plate.value2, plate.value3,
                    gWindowState == 1 ? 255 : int(gLayers[LayerWindow].alpha));
    return;
  }
  if (browsing ? n == 0 : plate.image == 0) return;
  const int level = WindowPlateLevel(!still);
  int32_t x = plate.value0, cellX = plate.value2, cellY = plate.value3, cellW = plate.value4;
  auto cellOf = [&](int32_t name) {
    cellX = 256 * ((name - 1) % 3);
    cellY = 32 * ((name - 1) / 3 + 1);
  };
  const bool namePosition = gWindowLayout[LayoutNameOrigin].shown != 0;
  int width = 256;
  if (n != 0) {
    cellOf(n);
    cellW = 256;
    if (!namePosition) x = 0;
  } else {
    const int32_t previous = gBacklog[1].name;
    if (namePosition && previous != 0) {
      cellOf(previous);
      width = cellW;
    } else if ((gClickWait != 0 || mode > GameModeTextReplay) && mode != GameModeWait) {
      return;
    } else {
      cellOf(previous);
      cellW = 256;
      x = 0;
    }
  }
  if (!still) {
    live.value0 = x;
    live.value2 = cellX;
    live.value3 = cellY;
    live.value4 = cellW;
  }
  // The plate background (atlas rows from 0), then the name cell over the same rows.
  const ConstPixelView atlas = Screen(gNamePlateImage), atlasMask = Screen(gNamePlateMask);
  const int rows = plate.value5 - 1;
  BlendRectMasked(dst, x, plate.value1, width, rows, atlas, atlasMask, 0, 0, level);
  BlendRectMasked(dst, x, plate.value1, width, rows, atlas, atlasMask, cellX, cellY, plate.alpha);
}

// ---- pass 11 and 16: text --------------------------------------------------------------------------

struct GlyphCell {
  int srcX, srcY, width;
};

GlyphCell CellOf(int glyph) {
  const int j = glyph % kGlyphsPerLine, l = glyph / kGlyphsPerLine;
  return {j * gLinePitch, l * gLinePitch, j == kGlyphsPerLine - 1 ? 2 * gLinePitch : gLinePitch};
}

void DrawGlyph(PixelView dst, int glyph, int x, int y, int alpha) {
  const GlyphCell cell = CellOf(glyph);
  BlendRectMasked(dst, x, y, cell.width, gGlyphRows, TextImage(), TextAlpha(), cell.srcX, cell.srcY, alpha);
}

// The shadow is the glyph's coverage over a colour strip of the parts sheet.
void DrawGlyphShadow(PixelView dst, int glyph, int x, int y, int alpha) {
  const GlyphCell cell = CellOf(glyph);
  BlitSource source;
  source.colour = Screen(gPartsImage);
  source.x = gFrameWidth - 64;
  source.y = 31;
  source.rowsAdvance = false;
  source.mask = TextAlpha();
  source.maskX = cell.srcX;
  source.maskY = cell.srcY;
  BlendRect(dst, x, y, cell.width, gGlyphRows, source, alpha);
}

void DrawMessageText(PixelView dst, int32_t mode) {
  const LayerState text = gLayers[LayerText];
  if (text.flags == 0 || mode == GameModeWindowHidden || gLayers[LayerTelop].flags != 0 || text.speed <= 0) return;
  const int count = std::min<int32_t>(text.speed, kMaxGlyphs);
  const bool shadow = gOptTextShadow == 1 && !CtrlHeld();
  const int top = gFrameHeight - text.value1 - gGlyphRows - 2;
  for (int i = 0; i < count; ++i) {
    const int j = i % kGlyphsPerLine, l = i / kGlyphsPerLine;
    const int x = text.value0 + j * gGlyphPitch - 1;
    const int y = top + l * (gLinePitch + gGlyphOffset);
    if (shadow) DrawGlyphShadow(dst, i, x + 1, y + 1, text.alpha);
    DrawGlyph(dst, i, x, y, text.alpha);
  }
}

void DrawCaption() {
  const LayerState telop = gLayers[LayerTelop];
  if (telop.flags == 0) return;
  BlendBufferMasked(gFrameBuffer, gTransitionImage, gTransitionMask, ScreenBytes(), telop.alpha);
  const LayerState text = gLayers[LayerText];
  const PixelView frame = ScreenView(gFrameBuffer);
  auto draw = [&](int i, int alpha) {
    const int j = i % kGlyphsPerLine, l = i / kGlyphsPerLine;
    DrawGlyph(frame, i, text.value0 + j * telop.value4 - 1, text.value1 - gGlyphRows - 1 + l * telop.value5, alpha);
  };
  const int shown = std::clamp<int32_t>(text.speed, 0, kMaxGlyphs);
  const int total = std::clamp<int32_t>(text.value5, 0, kMaxGlyphs);
  const int32_t flags = text.flags;
  if (flags & 0x20) {
    for (int i = shown; i < total; ++i) draw(i, text.alpha);
  } else if (flags & 0x80) {
    // A fade length of 0 would divide by zero; it counts as one step.
    const int step = 255 / std::max<int32_t>(telop.speed, 1);
    for (int i = 0; i < shown; ++i) draw(i, std::max(0, 255 - step * (shown - i)));
    for (int i = shown; i < total; ++i) draw(i, text.alpha);
  } else if (flags & 0x100) {
    for (int i = shown; i < total; ++i) draw(i, i == shown ? int(text.value4) : 255);
  } else if (flags & 0x200) {
    for (int i = 0; i < shown; ++i) draw(i, i == shown - 1 ? int(text.value4) : 255);
  } else {
    for (int i = 0; i < shown; ++i) draw(i, text.alpha);
  }
}

// ---- passes 15 and 17: fades -------------------------------------------------------------------------

void DrawRuleFade() {
  if (gFadeMask.flags & (0x2 | 0x4 | 0x8 | 0x200 | 0x400 | 0x800))
    BlendBufferMasked(gFrameBuffer, gTransitionImage, gTransitionMask, ScreenBytes(), 255);
}

// ---- the still of the 640 x 480 layout -----------------------------------------------------------------

void DrawStill640(PixelView dst, int32_t mode) {
  const ConstPixelView sheet = Screen(gPartsImage), sheetMask = Screen(gPartsMask);
  const int w = gFrameWidth, h = gFrameHeight;
  const LayerState window = gLayers[LayerWindow];
  if (gWindowState != 0 && mode != GameModeWindowHidden) {
    const int rows = std::min(100, h);
    BlendRectMasked(dst, 0, h - rows, w, rows, sheet, sheetMask, 0, h - rows, window.alpha);
    LayerState& icons = gLayers[LayerWindowIcons];
    if (icons.flags & LayerEffectShown) {
      icons.alpha = window.alpha;
      const LayerState i = icons;
      BlendRectMasked(dst, i.value0, i.value1, i.value4, i.value5, sheet, sheetMask, i.value2, i.value3, window.alpha);
      if (ShownRecord().voice != 0) BlendRectMasked(dst, 580, 353, 24, 24, sheet, sheetMask, 208, i.value3, 255);
    }
    const LayerState button = gModeFlagButton;
    if (button.flags != 0) {
      BlendRectMasked(dst, button.value0, button.value1, button.value5, button.value5 + 1, sheet, sheetMask,
                      button.value2 + button.speed, button.value3, window.alpha);
      if (button.alpha != 0)
        BlendRectMasked(dst, button.value0, button.value1, button.value5, button.value5 + 1, sheet, sheetMask,
                        button.value2 + button.alpha, button.value3, window.alpha);
    }
    const LayerState highlight = gLayers[LayerWindowHighlight];
    if ((highlight.flags & LayerEffectShown) && window.alpha == 255)
      BlendRectMasked(dst, highlight.value0, highlight.value1, highlight.value4, highlight.value5, sheet, sheetMask,
                      highlight.value2, highlight.value3, highlight.alpha);
  }
  const LayerState plate = gLayers[LayerNamePlate];
  if (plate.flags != 0 && mode != GameModeWindowHidden)
    BlendRectMasked(dst, plate.value0, plate.value1, plate.value4, plate.value5, sheet, sheetMask, plate.value2,
                    plate.value3, window.alpha);
  const LayerState text = gLayers[LayerText];
  if (text.flags == 0 || mode == GameModeWindowHidden) return;
  const bool shadow = gOptTextShadow == 1 && !CtrlHeld();
  const int count = std::clamp<int32_t>(text.speed, 0, kMaxGlyphs);
  for (int i = 0; i < count; ++i) {
    const int j = i % kGlyphsPerLine, l = i / kGlyphsPerLine;
    const int cellW = j == kGlyphsPerLine - 1 ? 48 : 24;
    const int x = 59 + 20 * j, y = h - 90 + 24 * l;
    if (shadow) {
      BlitSource source;
      source.colour = sheet;
      source.x = 608;
      source.y = h - 1;  // buffer row 0
      source.rowsAdvance = false;
      source.mask = TextAlpha();
      source.maskX = 24 * j;
      source.maskY = 24 * l;
      BlendRect(dst, x + 1, y + 1, cellW, 21, source, text.alpha);
    }
    BlendRectMasked(dst, x, y, cellW, 21, TextImage(), TextAlpha(), 24 * j, 24 * l, text.alpha);
  }
}

// ---- frames composed in part, or not at all ---------------------------------------------------------

// What the next frame's passes draw from: every layer field, the window's records and the other values
// that the window, name and text passes read, the screen size.
struct FrameKey {
  static constexpr size_t kLayerFields =
      (std::tuple_size_v<decltype(gLayers)> + std::tuple_size_v<decltype(gAuxLayers)>) * 10;
  static constexpr size_t kLayoutFields = std::tuple_size_v<decltype(gWindowLayout)> * 12;
  static constexpr size_t kValues = 19;
  std::array<int32_t, kLayerFields + kLayoutFields + kValues> fields;
  bool operator==(const FrameKey&) const = default;
};

void KeepFields(const LayerState& layer, int32_t*& out) {
  for (int32_t v : {int32_t(layer.value0), int32_t(layer.value1), int32_t(layer.value2), int32_t(layer.value3),
                    int32_t(layer.value4), int32_t(layer.value5), int32_t(layer.alpha), int32_t(layer.image),
                    int32_t(layer.flags), int32_t(layer.speed)})
    *out++ = v;
}

void KeepFields(const WindowLayoutItem& item, int32_t*& out) {
  for (int32_t v : {item.x, item.y, item.width, item.height, item.sourceX, item.sourceY, item.hoverSourceX,
                    item.hoverSourceY, item.shown, item.frame, item.open, item.extra})
    *out++ = v;
}

// The key of the next frame when every pass that draws it depends on nothing but the key, the
// pictures of kFramePictures and the frame under it, apart from the rows that a pass notes as
// moving with the clock (NoteRowsThatMove): no random number, no movie, no animation, no state that
// a pass advances. Nothing otherwise. Each condition is the gate of a pass above that would draw.
// The modes: the window hidden (nothing of the window is drawn) and text play, its page waiting.
std::optional<FrameKey> FrameKeyNow() {
  const int32_t mode = gGameMode;
  if (mode != GameModeWindowHidden && mode != GameModeText) return std::nullopt;
  if (gBackgroundMode & (kMovieBits | LayerEffectScroll)) return std::nullopt;
  if (gLayers[LayerSlideshow].flags != 0 || SlideshowLoaderWriting()) return std::nullopt;
  if (gLayers[LayerBackgroundChange].flags != 0 || (gLayers[LayerRuleWipe].flags & (0x4 | 0x8))) return std::nullopt;
  if ((gLayers[LayerChar0].flags | gLayers[LayerChar1].flags) & CharAnimeRunning) return std::nullopt;
  if (gLayers[LayerCharChange].flags != 0) return std::nullopt;
  if (gCharPartBuffersReady) {
    for (int layer = LayerCharEx0; layer <= LayerCharExEffect; ++layer)
      if (layer < LayerCharExParts0 || layer > LayerCharExParts2)
        if (gLayers[size_t(layer)].flags != 0) return std::nullopt;
  }
  if (gLayers[LayerObjParts].flags & kObjPartsDepthBits) return std::nullopt;
  if (gLayers[LayerQuickSaveNotice].flags != 0 || gFreeParts.flags != 0) return std::nullopt;
  if (gTimedChoice.flags & (1 | 2)) return std::nullopt;
  if (gLayers[LayerObjectAnime].flags != 0 || gLayers[LayerAnimeBuffer].flags != 0) return std::nullopt;
  if (gFadeKind != 0 || (gLayers[LayerQuickSave].flags & LayerEffectLoad)) return std::nullopt;
  if (gLayers[LayerTelop].flags != 0) return std::nullopt;
  if (gFadeMask.flags & (0x2 | 0x4 | 0x8 | 0x200 | 0x400 | 0x800)) return std::nullopt;
  if (gLayers[LayerScreenEffect].flags & LayerEffectScreen) return std::nullopt;
  FrameKey key;
  int32_t* out = key.fields.data();
  for (const LayerState& layer : gLayers) KeepFields(layer, out);
  for (const LayerState& layer : gAuxLayers) KeepFields(layer, out);
  for (const WindowLayoutItem& item : gWindowLayout) KeepFields(item, out);
  // The log's records are written without the lock at times (a new scene clears them), so they are
  // read only where the window's passes read them: the voice button's look where the buttons are
  // drawn, the names where the name plate is.
  const bool buttons = gWindowState != 0 && mode != GameModeWindowHidden &&
                       ((gLayers[LayerWindowIcons].flags & LayerEffectShown) || gWindowFrame.flags != 0);
  const bool plate = gLayers[LayerNamePlate].flags != 0 && mode != GameModeWindowHidden;
  const int32_t values[] = {mode, gFrameWidth, gFrameHeight, int32_t(gCharPartBuffersReady), int32_t(gClickWait),
                            int32_t(gAutoMode), int32_t(gSkipMode), GetWindowAlpha(), int32_t(gBacklogIndex),
                            buttons ? ShownRecord().voice : 0, plate ? gBacklog[0].name : 0,
                            plate ? gBacklog[1].name : 0, int32_t(gNameTemplateLoaded), int32_t(gOptTextShadow),
                            int32_t(CtrlHeld()), gLinePitch, gGlyphPitch, gGlyphRows, gGlyphOffset};
  static_assert(std::size(values) == FrameKey::kValues);
  std::copy(std::begin(values), std::end(values), out);
  return key;
}

// The pictures that such a frame is drawn from, and the frame itself.
PixelBuffer* const kFramePictures[] = {&gFrameBuffer,   &gBackgroundImage, &gCharImage0,     &gCharMask0,
                                       &gCharImage1,    &gCharMask1,       &gPartsImage,     &gPartsMask,
                                       &gWindowImage,   &gWindowMask,      &gNamePlateImage, &gNamePlateMask,
                                       &gTextImage,     &gTextAlpha};

struct PlanState {
  std::optional<FrameKey> next, composed;  // the key taken for this step; that of the last compose
  bool written = false;                    // a picture changed since the step before
  // Rows that the passes noted as moving in the compose under way, and in the last one.
  std::optional<FrameRows> moving, composedMoving;
  // The last compose left every row outside the moving ones as the compose before it had.
  bool settled = false;
};
PlanState gPlan;

bool Within(FrameRows inner, std::optional<FrameRows> outer) {
  if (inner.count == 0) return true;
  return outer && inner.first >= outer->first && inner.first + inner.count <= outer->first + outer->count;
}

}  // namespace

void NoteRowsThatMove(int y, int h) {
  const int first = std::clamp(y, 0, std::max(gFrameHeight, 0));
  const int end = std::clamp(y + std::max(h, 0), first, std::max(gFrameHeight, 0));
  if (end <= first) return;
  if (!gPlan.moving) {
    gPlan.moving = FrameRows{first, end - first};
    return;
  }
  const int from = std::min(gPlan.moving->first, first);
  const int to = std::max(gPlan.moving->first + gPlan.moving->count, end);
  gPlan.moving = FrameRows{from, to - from};
}

FramePlan PlanNextFrame() {
  gPlan.written = false;
  for (PixelBuffer* picture : kFramePictures) gPlan.written |= picture->TakeWritten();
  gPlan.next = FrameKeyNow();
  gPlan.moving.reset();
  if (gPlan.written || !gPlan.settled || !gPlan.next || gPlan.next != gPlan.composed) return {};
  if (!gPlan.composedMoving) {
    // Nothing moves: the frame is the last one again, and no pass needs to run. The passes' stores
    // are of values already stored, or the key would differ.
    platform::SetCursorShape(platform::CursorShape::Engine);
    return {FramePlan::None, {}};
  }
  return {FramePlan::Rows, *gPlan.composedMoving};
}

bool PlanStillHolds() { return gPlan.next && FrameKeyNow() == gPlan.next; }

void NoteFrameComposed(std::optional<FrameRows> changed) {
  // The same key twice, nothing written between, the same moving rows, and the presented frame
  // changed only in them: every other row is at the fixed point of the compose.
  gPlan.settled = gPlan.next && gPlan.next == gPlan.composed && !gPlan.written && gPlan.moving == gPlan.composedMoving &&
                  changed && Within(*changed, gPlan.moving);
  gPlan.composed = std::move(gPlan.next);
  gPlan.composedMoving = gPlan.moving;
  gPlan.next.reset();
  gPlan.moving.reset();
  // The compose's own writes are not a change.
  gFrameBuffer.TakeWritten();
}

void DrawFade() {
  if (gFadeKind != 0) {
    if (gLayers[LayerFade].image != 0)
      BlendBufferMasked(gFrameBuffer, gTransitionImage, gTransitionMask, ScreenBytes(), gFadeAlpha);
    else
      BlendBuffer(gFrameBuffer, gTransitionImage, ScreenBytes(), gFadeAlpha);
  } else if (gLayers[LayerQuickSave].flags & LayerEffectLoad) {
    BlendBuffer(gFrameBuffer, gTransitionImage, ScreenBytes(), gFadeAlpha);
  }
}

bool ComposeAdventureFrame() {
  const int32_t mode = gGameMode;
  const PixelView frame = ScreenView(gFrameBuffer);
  if (!DrawUnderlayInBands()) {
    DrawBackground();
    DrawSlideshow(gLayers[LayerSlideshow]);
    DrawBackgroundChange(gLayers[LayerBackgroundChange]);
    DrawRuleTransition(gLayers[LayerRuleWipe].flags);
    DrawCharacters();
  }
  if (gLayers[LayerObjParts].flags & 0x1000000) DrawObjPartsOverlay();
  DrawMessageWindow(frame, mode, false);
  if ((gLayers[LayerObjParts].flags & kObjPartsDepthBits) == 0x2000000) DrawObjPartsOverlay();
  DrawNamePlate(frame, mode, false);
  DrawAdventureObjects();
  DrawMessageText(frame, mode);
  DrawAdventureHighlights();
  if (gLayers[LayerObjParts].flags & 0x4000000) DrawObjPartsOverlay();
  if (gLayers[LayerObjectAnime].flags != 0) DrawTitleAnimations();
  if (gLayers[LayerAnimeBuffer].flags != 0) DrawFrameAnimations();
  DrawFade();
  DrawCaption();
  DrawRuleFade();
  ApplyScreenEffect();
  platform::SetCursorShape(platform::CursorShape::Engine);
  return true;
}

bool ComposeFrameIntoBackground() {
  ComposeAdventureFrame();
  const size_t bytes = ScreenBytes();
  if (bytes != 0 && gFrameBuffer.size() >= bytes && gBackgroundImage.size() >= bytes)
    std::copy_n(gFrameBuffer.begin(), bytes, gBackgroundImage.begin());
  return true;
}

void DrawObjPartsOverlay() {
  if (gGameMode == GameModeBacklogView) return;
  // The picture is value4 x value5, rows bottom-up; value2 moves the start within each row.
  const LayerState parts = gLayers[LayerObjParts];
  BlendRectMasked(ScreenView(gFrameBuffer), parts.value0, parts.value1, parts.value4, parts.value5,
                  ViewOf(std::as_const(gObjPartsImage), parts.value4, parts.value5),
                  ViewOf(std::as_const(gObjPartsMask), parts.value4, parts.value5), parts.value2, 0, parts.alpha);
}

bool ComposeStillForThumbnail() {
  const int32_t mode = gGameMode;
  const size_t bytes = ScreenBytes();
  if (bytes == 0 || gDibBits.size() < bytes) return false;
  std::fill_n(gDibBits.begin(), 4, uint8_t(0));
  BlendBuffer(gDibBits, gBackgroundImage, bytes, 255);
  const PixelView dib = ScreenView(gDibBits);
  if (gFrameWidth == 640) {
    DrawStill640(dib, mode);
    return true;
  }
  // On the 800 x 600 screen the still takes the frame's own window, name and text geometry: the
  // fixed positions of the small layout would garble it.
  DrawMessageWindow(dib, mode, true);
  DrawNamePlate(dib, mode, true);
  DrawMessageText(dib, mode);
  return true;
}

bool BakeObjectsIntoBackground(int count) {
  const size_t bytes = ScreenBytes();
  BlendBuffer(gTransitionImage, gBackgroundImage, bytes, 255);
  const PixelView target = ScreenView(gTransitionImage);
  const int n = std::clamp(count, 0, int(gScreenObjects.size()));
  for (int i = 0; i < n; ++i) {
    const ScreenObject& o = gScreenObjects[size_t(i)];
    BlendRectMasked(target, o.x, o.y, o.width, o.height, Screen(gPartsImage), Screen(gPartsMask), o.sourceX,
                    o.sourceY, 255);
  }
  BlendBuffer(gBackgroundImage, gTransitionImage, bytes, 255);
  return true;
}

bool WriteObjectToBackground(int n) {
  if (n < 0 || n >= int(gScreenObjects.size())) return false;
  std::lock_guard lock(gEngineLock);
  const ScreenObject& o = gScreenObjects[size_t(n)];
  BlendRectPlain(ScreenView(gBackgroundImage), o.x, o.y, o.width, o.height, Screen(gPartsImage), o.sourceX,
                 o.sourceY, 255);
  return true;
}

bool CreateFreePartsSpace(int w, int h) {
  if (w <= 0 || h <= 0 || w > gFrameWidth || h > gFrameHeight) return false;
  PixelBuffer image, mask;
  try {
    image.assign(size_t(w) * size_t(h) * 3, 0);
    mask.assign(size_t(w) * size_t(h) * 3, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::lock_guard lock(gEngineLock);
  gFreePartsImage = std::move(image);
  gFreePartsMask = std::move(mask);
  gFreeParts.value4 = w;
  gFreeParts.value5 = h;
  return true;
}

bool AllocSpriteExBuffers() {
  const size_t bytes = ScreenImageBytes(gFrameWidth, gFrameHeight);
  std::lock_guard lock(gEngineLock);
  if (gSpriteExBuffers[0].size() == bytes) return true;
  try {
    for (PixelBuffer& buffer : gSpriteExBuffers) buffer.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    for (PixelBuffer& buffer : gSpriteExBuffers) buffer = PixelBuffer();
    return false;
  }
  return true;
}

void FreeCompositorBuffers() {
  gFreePartsImage = PixelBuffer();
  gFreePartsMask = PixelBuffer();
  for (PixelBuffer& buffer : gSpriteExBuffers) buffer = PixelBuffer();
}
