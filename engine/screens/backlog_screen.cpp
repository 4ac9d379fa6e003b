/*
 * Shows the message history as four pages stacked upwards from the newest, over a frozen copy of
 * the screen the log was opened from. Opening composes that screen once into gBacklogSnapshot and
 * renders records 1 to 4 into gBacklogSlots; composing then blends these prepared buffers into
 * gFrameBuffer. The slots form a ring: gBacklogRing is the slot at the bottom and gBacklogTop the
 * record it holds, so a scroll renders a single new page and turns the ring. InitBacklogScreen has
 * to run before the log can open, and drawing and input share this state under gEngineLock.
 */
#include "engine/screens/backlog_screen.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "engine/core/blend.h"
#include "engine/core/blit.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/settings_files.h"
#include "engine/core/text_raster.h"
#include "engine/screens/screen_objects.h"
#include "engine/screens/screen_table.h"
#include "engine/script/keyboard.h"
#include "engine/script/play_state.h"
#include "engine/state/shell_state.h"
#include "engine/state/backlog_screen_state.h"
#include "engine/state/message_log.h"
#include "engine/state/window_layout.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kCellsPerLine = 26;
constexpr int kSlotStep = 146;  // every slot stands this many rows above the one below it
constexpr int kNameAtlasRows = 600;
constexpr int kNamePlateRows = 34;

// Click areas; the hit test includes the edges.
constexpr ScreenRect kUpArrow{736, 21, 62, 42};
constexpr ScreenRect kDownArrow{736, 516, 62, 62};
// Starts one pixel up and left of its click area: (735, 20) against (736, 21).
constexpr BacklogHighlight kUpHighlight{735, 20, 428, 220, 64, 64, 1};
constexpr BacklogHighlight kDownHighlight{735, 515, 492, 220, 64, 64, 1};

// Position k counts upwards from the bottom of the screen: with four slots and gBacklogRing at 3,
// position 2 is slot 1.
int SlotOf(int k) { return (gBacklogRing + k) % kBacklogSlotCount; }

// Strictly between 451 and 473 for slot position 0: rows 452 to 472.
ScreenRect VoiceArea(int k) { return {711, 452 - kSlotStep * k, 22, 20}; }

size_t GlyphBytes() { return size_t(kTextImageWidth) * kTextImageHeight * 3 + 8; }

// Leaves the pixel buffers as they are: the zero count, name and voice are what keep text, plate
// and icon off the screen.
void ClearSlot(BacklogSlot& slot) {
  slot.glyphCount = 0;
  slot.name = 0;
  slot.voice = 0;
  slot.voiceCharacter = 0;
}

// A number outside 1 to kBacklogLastRecord, or a record without text, leaves the slot empty
// instead of showing its previous page.
void FillSlot(BacklogSlot& slot, int record) {
  ClearSlot(slot);
  if (record < 1 || record > kBacklogLastRecord) return;
  const MessageRecord& r = gBacklog[size_t(record)];
  if (r.text[0] == 0) return;
  // The text colour becomes a solid plane which DrawSlotText draws through the glyphs. The buffer
  // holds a multiple of three bytes plus 8, so the bound stops the loop before a triple that would
  // not fit whole.
  for (size_t i = 0; i + 3 <= slot.colour.size(); i += 3) {
    slot.colour[i] = r.colour[0];
    slot.colour[i + 1] = r.colour[1];
    slot.colour[i + 2] = r.colour[2];
  }
  // The rasteriser rewrites the text in place; the record keeps its own.
  std::array<char, 512> text = r.text;
  // Ends the copy even if the record fills all 512 bytes without a terminator.
  text.back() = 0;
  slot.glyphCount = RenderMessageText(text, slot.glyphs, true);
  slot.name = r.name;
  slot.voice = r.voice;
  slot.voiceCharacter = r.voiceCharacter;
}

// The snapshot stands for the whole set, since InitBacklogScreen makes it together with the other
// buffers and FreeBacklogScreen drops them together.
bool Allocated() { return !gBacklogSnapshot.empty(); }

void DrawSlotText(PixelView frame, const BacklogSlot& slot, int k) {
  const ConstPixelView colour = TextView(slot.colour), glyphs = TextView(slot.glyphs);
  const bool shadow = gOptTextShadow == 1;
  // Glyphs past the buffer's last line were never rendered: only whole cells of the buffer draw.
  const int lines = kTextImageHeight / std::max(gLinePitch, 1);
  const int count = std::clamp(slot.glyphCount, 0, std::min(kMaxRevealGlyphs, lines * kCellsPerLine));
  for (int i = 0; i < count; ++i) {
    const int column = i % kCellsPerLine, line = i / kCellsPerLine;
    // The last column is drawn two cells wide, so it also takes in what the buffer holds to the
    // right of the 26th cell.
    const int width = column == kCellsPerLine - 1 ? 2 * gLinePitch : gLinePitch;
    const int x = 10 + column * gGlyphPitch;
    // Places the glyph's lowest row: 507 for the first line of position 0, 361 for that of
    // position 1, and gLinePitch further down for each following line.
    const int y = 507 - kSlotStep * k + line * gLinePitch - gGlyphRows + 1;
    // Cells lie gLinePitch apart in the buffer in both directions, while on screen the columns are
    // gGlyphPitch apart.
    const int sx = column * gLinePitch, sy = line * gLinePitch;
    if (shadow) {
      // The shadow goes first so that the glyph covers it. It uses the same glyph cell, but takes
      // its colour from the parts picture.
      BlitSource s{ScreenView(std::as_const(gPartsImage)), gFrameWidth - 64, 31, false, glyphs, sx, sy};
      BlendRect(frame, x + 1, y + 1, width, gGlyphRows, s, 255);
    }
    BlendRect(frame, x, y, width, gGlyphRows, BlitSource{colour, sx, sy, true, glyphs, sx, sy}, 255);
  }
}

void DrawNamePlate(PixelView frame, int32_t name, int k) {
  if (name <= 0) return;
  // The sheet has three cells a row: name 5 gives x 256 and y 64. The 64-bit arithmetic keeps a
  // huge name number from overflowing before the range check below, which lets names up to 51
  // through.
  const int64_t cellX = 256 * ((int64_t(name) - 1) % 3);
  const int64_t cellY = 32 + 32 * ((int64_t(name) - 1) / 3);
  // A name number past the atlas has no cell: no plate rather than rows of another picture.
  if (cellY + kNamePlateRows > kNameAtlasRows) return;
  const int width = gWindowLayout[LayoutNameOrigin].shown != 0 ? 256 : int(gLayers[LayerNamePlate].value4);
  BlendRectMasked(frame, 1, 442 - kSlotStep * k, width, kNamePlateRows, ScreenView(std::as_const(gNamePlateImage)),
                  ScreenView(std::as_const(gNamePlateMask)), int(cellX), int(cellY), 255);
}

void ShowHighlightOf(const BacklogHighlight& h) { gBacklogHighlight = h; }

}  // namespace

bool InitBacklogScreen(int picture) {
  Lock lock(gEngineLock);
  gBacklogScreenReady = 1;
  gBacklogRing = 0;
  // Made once: a script that names the picture again only loads it again.
  const size_t screen = ScreenImageBytes(gFrameWidth, gFrameHeight);
  // The snapshot's size tells whether the buffers fit the frame, so a changed frame size makes
  // them anew and empties the slots.
  if (gBacklogSnapshot.size() != screen) {
    for (PixelBuffer* b : {&gBacklogSnapshot, &gBacklogPicture, &gBacklogPictureMask}) b->assign(screen, 0);
    for (BacklogSlot& slot : gBacklogSlots) {
      slot.colour.assign(GlyphBytes(), 0);
      slot.glyphs.assign(GlyphBytes(), 0);
      ClearSlot(slot);
    }
  }
  LoadSpriteImage(picture, gBacklogPicture, gBacklogPictureMask, gFrameWidth, gFrameHeight);
  return true;
}

bool FreeBacklogScreen() {
  Lock lock(gEngineLock);
  // Assigning a fresh buffer gives the memory back and makes Allocated false, which turns
  // composing and clicks into no-ops.
  for (PixelBuffer* b : {&gBacklogSnapshot, &gBacklogPicture, &gBacklogPictureMask}) *b = PixelBuffer();
  for (BacklogSlot& slot : gBacklogSlots) slot = BacklogSlot{};
  gBacklogScreenReady = 0;
  return true;
}

bool HasBacklogScreen() { return gBacklogScreenReady != 0; }

bool OpenBacklogScreen() {
  if (!gBacklogScreenReady || !Allocated()) return true;
  const int32_t mode = gGameMode;
  if (mode == GameModeText || mode == GameModeTextReplay) {
    // A text page still being shown cannot be covered by the log; the choice modes need no such
    // wait.
    if (gClickWait == 0) return true;
  } else if (mode != GameModeBacklogView && mode != GameModeChoice2 && mode != GameModeChoice3 &&
             mode != GameModeSingleChoice && mode != GameModeCustomChoice) {
    return false;
  }
  Lock lock(gEngineLock);
  // The picture under the log is the screen as the current mode composes it.
  const ScreenHandlers* screen = ScreenForMode(mode);
  // Has to come before the mode changes, because the snapshot is taken from the frame this leaves
  // behind.
  if (screen && screen->compose)
    screen->compose();
  else
    ComposeAdventureFrame();
  std::copy_n(gFrameBuffer.begin(), std::min({ScreenBytes(), gFrameBuffer.size(), gBacklogSnapshot.size()}),
              gBacklogSnapshot.begin());
  for (int k = 0; k < kBacklogSlotCount; ++k) FillSlot(gBacklogSlots[size_t(k)], k + 1);
  gBacklogRing = 0;
  gBacklogReturnMode = mode;
  gGameMode = GameModeBacklog;
  gBacklogTop = 1;
  gBacklogHighlight.shown = 0;
  return true;
}

void ComposeBacklogScreen() {
  Lock lock(gEngineLock);
  if (!Allocated() || gFrameBuffer.size() < ScreenBytes()) return;
  const size_t bytes = ScreenBytes();
  // The snapshot with the log's picture over it, in one pass. Where the pictures are not whole, or
  // the blend is refused (a refusal leaves the frame as it was), the snapshot shows alone.
  if (gBacklogSnapshot.size() < bytes || gBacklogPicture.size() < bytes || gBacklogPictureMask.size() < bytes ||
      BlendBytesMaskedOver(gFrameBuffer.data(), gBacklogSnapshot.data(), gBacklogPicture.data(),
                           gBacklogPictureMask.data(), bytes, 255) != 0)
    std::copy_n(gBacklogSnapshot.begin(), std::min(bytes, gBacklogSnapshot.size()), gFrameBuffer.begin());
  const PixelView frame = ScreenView(gFrameBuffer);
  const ConstPixelView parts = ScreenView(std::as_const(gPartsImage)), partsMask = ScreenView(std::as_const(gPartsMask));
  for (int k = 0; k < kBacklogSlotCount; ++k) {
    const BacklogSlot& slot = gBacklogSlots[size_t(SlotOf(k))];
    // Text, plate and icon are drawn in this order, and the hover highlight after all slots, so
    // that it covers the plain icon.
    if (slot.glyphCount > 0) DrawSlotText(frame, slot, k);
    DrawNamePlate(frame, slot.name, k);
    if (slot.voice != 0) BlendRectMasked(frame, 710, 452 - kSlotStep * k, 24, 22, parts, partsMask, 206, 247, 255);
  }
  const BacklogHighlight h = gBacklogHighlight;
  if (h.shown != 0) BlendRectMasked(frame, h.x, h.y, h.width, h.height, parts, partsMask, h.sourceX, h.sourceY, 255);
}

bool BacklogScreenClick(int x, int y) {
  Lock lock(gEngineLock);
  if (!Allocated()) return true;
  if (Hit(x, y, kUpArrow)) {
    // The page that would appear at the top. With gBacklogTop at 1 that is record 5; if it is
    // empty or past the last record, the log stays where it is.
    const int32_t older = gBacklogTop + 4;
    if (older < kBacklogLastRecord + 1 && gBacklog[size_t(older)].text[0] != 0) {
      ++gBacklogTop;
      // The bottom page leaves the screen, so its slot is reused for the new top page; advancing
      // the ring then makes it position 3. From records 1 to 4, slot 0 receives record 5 and slot
      // 1 becomes the bottom.
      FillSlot(gBacklogSlots[size_t(gBacklogRing)], gBacklogTop + 3);
      gBacklogRing = (gBacklogRing + 1) % kBacklogSlotCount;
    }
  }
  if (Hit(x, y, kDownArrow) && gBacklogTop > 1) {
    --gBacklogTop;
    // The reverse of scrolling up: the ring steps back first, so the slot that was at the top
    // becomes the bottom one and takes the newer record.
    gBacklogRing = (gBacklogRing + kBacklogSlotCount - 1) % kBacklogSlotCount;
    FillSlot(gBacklogSlots[size_t(gBacklogRing)], gBacklogTop);
  }
  // An arrow click cannot also replay a voice: the icons end at x 733 and the arrows begin at 736.
  for (int k = 0; k < kBacklogSlotCount; ++k) {
    const BacklogSlot& slot = gBacklogSlots[size_t(SlotOf(k))];
    if (slot.voice == 0 || !Hit(x, y, VoiceArea(k))) continue;
    ReplayVoice(slot.voiceCharacter, slot.voice);
    break;
  }
  return true;
}

bool BacklogScreenMouseMove(int x, int y) {
  Lock lock(gEngineLock);
  // Cleared first, so that moving off an arrow or icon removes its highlight.
  gBacklogHighlight.shown = 0;
  if (Hit(x, y, kUpArrow)) ShowHighlightOf(kUpHighlight);
  if (Hit(x, y, kDownArrow)) ShowHighlightOf(kDownHighlight);
  for (int k = 0; k < kBacklogSlotCount; ++k) {
    if (gBacklogSlots[size_t(SlotOf(k))].voice == 0 || !Hit(x, y, VoiceArea(k))) continue;
    ShowHighlightOf(BacklogHighlight{710, 451 - kSlotStep * k, 206, 272, 24, 22, 1});
  }
  return true;
}

bool CloseBacklogScreen() {
  Lock lock(gEngineLock);
  // The buffers stay allocated; the next opening overwrites the snapshot and refills the slots.
  gGameMode = gBacklogReturnMode;
  gBacklogHighlight.shown = 0;
  return true;
}

void ResetBacklogScreen() {
  FreeBacklogScreen();
  gBacklogTop = 1;
  gBacklogRing = 0;
  gBacklogReturnMode = 0;
  gBacklogHighlight = BacklogHighlight{};
}

bool BacklogLeftClick(int x, int y) { return BacklogScreenClick(x, y); }
// Closes the log wherever the pointer is.
bool BacklogRightClick(int, int) { return CloseBacklogScreen(); }
void BacklogHover(int x, int y) { BacklogScreenMouseMove(x, y); }
