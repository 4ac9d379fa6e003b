/*
 * Turns one entry of the screen scripts into tables of windows, text origins and clickable areas,
 * then draws them and reacts to the mouse. Loading clears the choice windows, read looks, areas
 * and texts before the entry's statements fill them, so texts and read looks have to be set after
 * the load. The compositor and the mouse handlers meet only in shared state: a hover leaves a
 * rectangle for the next frame to draw, and a click moves the script cursor and returns to text
 * mode.
 */
#include "engine/screens/custom_choice.h"

#include <algorithm>
#include <cstdio>
#include <array>
#include <mutex>
#include <vector>

#include "engine/core/blit.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/media/audio.h"
#include "engine/screens/screen_objects.h"
#include "engine/screens/screen_script.h"
#include "engine/script/interpreter.h"
#include "engine/script/mouse.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "engine/state/extra_screens.h"
#include "engine/state/shell_state.h"
#include "platform/text.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// A row of the glyph area holds 880 pixels: 27 whole cells of 32.
constexpr int kGlyphCellWidth = 32;
constexpr int kGlyphCells = kTextImageWidth / kGlyphCellWidth;
constexpr int kGlyphAreaRows = 32;
constexpr int kCellRows = 31;
// Cells are 32 wide but step by 24, so each one overlaps its right neighbour by 8 pixels.
constexpr int kCellAdvance = 24;
constexpr int kLineAdvance = 32;

// The colour of the choice texts: black.
const std::array<uint8_t, kGlyphCellWidth * kGlyphAreaRows * 3 + 8> kBlack{};

// Choice numbers come from the screen scripts and the script: outside 1-4 they name nothing.
bool IsChoice(int64_t i) { return i >= 1 && i <= kCustomChoices; }
bool IsChoiceOf(const ScreenStatement& s, int32_t i) {
  if (IsChoice(i)) return true;
  std::fprintf(stderr, "data06.odn: %.*s names choice %d, outside 1-4; the statement is passed over\n",
               int(s.Name().size()), s.Name().data(), int(i));
  return false;
}

// a[0] is the choice number, already used by the caller as the index.
// SetSelectWindow(1,10,20,32,40,5,6) gives choice 1 a 32 x 40 window at (10, 20), taken from (5,
// 6) of the choice picture.
void SetWindow(ChoiceWindow& w, const std::array<int32_t, kScreenArgumentCount>& a, int32_t roll) {
  w = ChoiceWindow{a[1], a[2], a[3], a[4], a[5], a[6], 1, roll};
}

// The choice number is the first argument of the window and font statements but the fifth of
// SetMouseArea. A keyword not listed here is ignored.
void RunKeyword(const ScreenStatement& s) {
  const std::string_view name = s.Name();
  const auto& a = s.args;
  if (name == "SetSelectWindow" || name == "SetRollWindow" || name == "SetReadedWindow") {
    if (!IsChoiceOf(s, a[0])) return;
    const size_t i = size_t(a[0]);
    if (name == "SetSelectWindow")
      SetWindow(gChoiceWindows[i], a, 0);
    else if (name == "SetRollWindow")
      SetWindow(gChoiceRollWindows[i], a, 1);
    else
      SetWindow(gChoiceReadWindows[i], a, 0);
  } else if (name == "SetMouseArea") {
    if (!IsChoiceOf(s, a[4])) return;
    // Each statement takes the first free slot, so a choice may have several areas. Once all slots
    // are taken, a further area is dropped without a message.
    for (MouseArea& area : gChoiceAreas[size_t(a[4])]) {
      if (area.used) continue;
      area = MouseArea{1, a[0], a[1], a[2], a[3]};
      return;
    }
  } else if (name == "SetSelectFont") {
    if (IsChoiceOf(s, a[0])) gChoiceTextOrigins[size_t(a[0])] = {a[1], a[2]};
  }
}

// Kind 0 names a game flag, kinds 1 to 3 the unlock pages counted from 1.
bool ReadFlag(int64_t kind, int64_t n) {
  if (kind == 0) return n >= 0 && n < kFlagCount && gFlags[size_t(n)] != 0;
  // Kind 3 with n = 9 reads gOmakeFlags[2][9]. Both numbers are checked before indexing, and one
  // out of range counts as a clear flag.
  if (kind >= 1 && kind <= 3) return n >= 0 && n < kOmakeFlagsPerPage && gOmakeFlags[size_t(kind - 1)][size_t(n)] != 0;
  return false;
}

// The first choice with a used area under the point, 0 for none.
int ChoiceAt(int x, int y) {
  // Where areas overlap the lowest choice number wins, even though the window of a higher number
  // is drawn later and so lies on top.
  for (int g = 1; g <= kCustomChoices; ++g)
    for (const MouseArea& area : gChoiceAreas[size_t(g)])
      if (area.used && Hit(x, y, area.x, area.y, area.width, area.height)) return g;
  return 0;
}

void DrawWindow(PixelView frame, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) {
  BlendRectMasked(frame, x, y, w, h, ScreenView(std::as_const(gChoiceImage)), ScreenView(std::as_const(gChoiceMask)),
                  sx, sy, 255);
}

// The text of choice i, two bytes a character, each cell's coverage from the choice's glyph area;
// the blit clips what would leave the frame.
void DrawChoiceText(PixelView frame, int i) {
  const ConstPixelView glyphs = TextView(gTransitionMask);
  if (glyphs.data == nullptr) return;
  const ConstPixelView black{kBlack.data(), kGlyphCellWidth, kGlyphAreaRows, true};
  const std::array<char, kChoiceTextBytes>& text = gChoiceTexts[size_t(i)];
  // The origin comes from the screen script and may be any 32-bit number, so positions are summed
  // in 64 bits and checked before they are narrowed for the blit.
  int64_t x = gChoiceTextOrigins[size_t(i)][0], y = gChoiceTextOrigins[size_t(i)][1];
  int column = 0;
  for (int j = 0; j < kGlyphCells; ++j) {
    const size_t at = size_t(2 * j);
    if (at >= text.size() || text[at] == 0) break;
    // The "/n" pair uses up a glyph cell like any other pair and is drawn after the line change.
    // With origin (100, 100), "aabb/ncc" puts cells 0 and 1 at x 100 and 124, cell 2 (the "/n") at
    // (100, 132) and cell 3 at (124, 132).
    if (at + 1 < text.size() && text[at] == '/' && text[at + 1] == 'n') {
      y += kLineAdvance;
      column = 0;
    }
    const int64_t cx = x + int64_t(kCellAdvance) * column;
    if (cx > INT32_MIN && cx < INT32_MAX && y > INT32_MIN && y < INT32_MAX) {
      BlitSource source;
      source.colour = black;
      source.mask = glyphs;
      source.maskX = kGlyphCellWidth * j;
      // Each choice owns one 32-row band of the glyph area: cell 3 of choice 2 is read from (96,
      // 32).
      source.maskY = kGlyphAreaRows * (i - 1);
      BlendRect(frame, int(cx), int(y), kGlyphCellWidth, kCellRows, source, 255);
    }
    ++column;
  }
}

}  // namespace

bool LoadCustomChoiceScreen(int entry, int picture) {
  const size_t bytes = ScreenImageBytes(gFrameWidth, gFrameHeight);
  {
    Lock lock(gEngineLock);
    gChoiceWindows.fill(ChoiceWindow{});
    gChoiceReadWindows.fill(ChoiceWindow{});
    for (auto& areas : gChoiceAreas) areas.fill(MouseArea{});
    for (auto& origin : gChoiceTextOrigins) origin = {0, 0};
    for (auto& text : gChoiceTexts) text.fill(0);
    gChoiceHover = ChoiceHover{};
    // The picture's size decides for the mask too, as both are allocated and released together.
    if (gChoiceImage.size() != bytes) {
      gChoiceImage.assign(bytes, 0);
      gChoiceMask.assign(bytes, 0);
    }
    LoadSpriteImage(picture, gChoiceImage, gChoiceMask, gFrameWidth, gFrameHeight);
  }
  std::vector<uint8_t> file;
  size_t start = 0;
  // The tables are already cleared here, so a failure leaves no choice window to draw and no area
  // to click.
  if (!LoadScreenScriptEntry(entry, file, start)) return false;
  Lock lock(gEngineLock);
  // A repeated window or font statement replaces the earlier one of that choice, while mouse areas
  // add up.
  ForEachScreenStatement(file, start, RunKeyword);
  return true;
}

bool SetCustomChoiceText(std::string_view text, int window) {
  if (!IsChoice(window)) return true;
  std::array<char, kChoiceTextBytes>& slot = gChoiceTexts[size_t(window)];
  // Clearing the whole slot removes the rest of a longer earlier text and leaves the zero byte at
  // which DrawChoiceText stops.
  slot.fill(0);
  // At most 99 bytes, never half a two-byte character.
  const size_t kept = platform::SjisCutLength(text, kChoiceTextBytes - 1, platform::LoneLeadByte::Drop);
  std::copy_n(text.begin(), kept, slot.begin());
  return true;
}

void ApplyReadChoiceWindow(int kind, int index, int window) {
  if (!IsChoice(window)) return;
  ChoiceWindow& w = gChoiceWindows[size_t(window)];
  // The window must have been defined first; a read look alone does not make a choice appear.
  if (!ReadFlag(kind, index) || !w.defined) return;
  const ChoiceWindow& read = gChoiceReadWindows[size_t(window)];
  // Only position, size and source change. If the entry gave no read window these are all zero, so
  // the choice stays defined but has no size. The normal look is overwritten and returns only with
  // the next load.
  w.x = read.x;
  w.y = read.y;
  w.width = read.width;
  w.height = read.height;
  w.sourceX = read.sourceX;
  w.sourceY = read.sourceY;
}

void ComposeCustomChoiceScreen() {
  ComposeAdventureFrame();
  if (gFrameBuffer.size() < ScreenBytes()) return;
  const PixelView frame = ScreenView(gFrameBuffer);
  for (int i = 1; i <= kCustomChoices; ++i) {
    const ChoiceWindow& w = gChoiceWindows[size_t(i)];
    if (w.defined) DrawWindow(frame, w.x, w.y, w.width, w.height, w.sourceX, w.sourceY);
  }
  const ChoiceHover hover = gChoiceHover;
  // The hover look covers the window beneath it, and the texts come after both so that they stay
  // readable on either.
  if (hover.shown) DrawWindow(frame, hover.x, hover.y, hover.width, hover.height, hover.sourceX, hover.sourceY);
  for (int i = 1; i <= kCustomChoices; ++i) DrawChoiceText(frame, i);
  // The window-button highlight stays above the choice windows (rows of the window layout).
  const LayerState highlight = gLayers[LayerWindowHighlight];
  if (highlight.flags & LayerEffectShown)
    BlendRectMasked(frame, highlight.value0, highlight.value1 + 1, highlight.value4, highlight.value5,
                    ScreenView(std::as_const(gPartsImage)), ScreenView(std::as_const(gPartsMask)), highlight.value2,
                    highlight.value3 + 1, highlight.alpha);
}

bool CustomChoiceMouseMove(int x, int y) {
  Lock lock(gEngineLock);
  HoverChoiceScreenButtons(x, y);
  const int g = ChoiceAt(x, y);
  if (g == 0) {
    gChoiceHover.shown = 0;
    return true;
  }
  const ChoiceWindow& roll = gChoiceRollWindows[size_t(g)];
  // The roll rectangle is copied, so the compositor draws the hover without looking up the choice
  // again.
  gChoiceHover = ChoiceHover{roll.x, roll.y, roll.width, roll.height, roll.sourceX, roll.sourceY, g, 1};
  return true;
}

bool CustomChoiceClick(int x, int y) {
  Lock lock(gEngineLock);
  // The window buttons come before the areas: a click they use up ends here, and any other goes on
  // to the choice beneath.
  if (ChoiceWindowButtonsClick(GameModeCustomChoice, x, y)) return true;
  const int g = ChoiceAt(x, y);
  if (g == 0) return true;
  PlaySoundByKind(SoundKindClickSound, 9);
  // The branches follow the choice statement, each behind a marker, so choice g skips g markers.
  // With "a # b # c" ahead of the cursor, choice 2 continues at c. The mode and ready flag then
  // let the script run on from there.
  SkipPastChar(BranchMarker, g);
  gGameMode = GameModeText;
  gScriptReady = 1;
  return true;
}

void ResetCustomChoiceState() {
  gChoiceWindows.fill(ChoiceWindow{});
  gChoiceRollWindows.fill(ChoiceWindow{});
  gChoiceReadWindows.fill(ChoiceWindow{});
  for (auto& areas : gChoiceAreas) areas.fill(MouseArea{});
  for (auto& origin : gChoiceTextOrigins) origin = {0, 0};
  for (auto& text : gChoiceTexts) text.fill(0);
  gChoiceHover = ChoiceHover{};
  // A choice whose picture does not load must not show the picture of an earlier run.
  gChoiceImage = PixelBuffer();
  // Empty buffers also fail the size check of the next load, which then allocates picture and mask
  // afresh, filled with zeros.
  gChoiceMask = PixelBuffer();
}
