/*
 * Turns one entry of a script archive into a table of 128 button records, then draws that table
 * and answers the mouse from it. SetupSaveSystem must run first, since it makes the buffers and
 * stores the two entry numbers; OpenSaveScreen then parses an entry, and each statement fills
 * records or loads pictures. The compositor, the hover handler and the click handler all read the
 * same records, and hover passes its result to the compositor through the LayerMenuHighlight
 * layer. A click on a slot only opens a question, whose yes leads to SaveIntoSlot or LoadFromSlot.
 */
#include "engine/screens/save_screens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/archive_reader.h"
#include "engine/core/blit.h"
#include "engine/core/fatal_error.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/save_file.h"
#include "engine/screens/screen_objects.h"
#include "engine/screens/screen_script.h"
#include "engine/screens/slot_snapshot.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_control.h"
#include "engine/script/sound_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/state/shell_state.h"
#include "format/odn_format.h"
#include "format/save_layout.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window.h"

// The index decides the role: 0 is the background, 1 to 14 the slots, 20 UpDataMenu, 21
// ChangeMode, 40 to 126 SetObject and 127 the close button. SetPageButton picks its own index from
// 1 to 126.
std::array<SaveScreenButton, kSaveScreenButtonCount> gSaveScreenButtons{};
// The mode that closing goes back to. Switching between the save and load screens or turning a
// page leaves it alone, so it still names the mode from before the first of them opened.
int32_t gSaveScreenReturnMode = 0;
int32_t gSaveHoverRecord = -1;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr uint32_t kSaveScreenMissingError = 0x17854606;
constexpr int kGlyphWidth = kTextImageWidth;  // the glyph buffers are 880 pixels wide, rows from the top
constexpr int kPreviewRows = 256;
constexpr int kLabelCells = 18;

std::array<int32_t, 2> gSaveScreenEntries{};
// Slot records that SetLoadMenu defined; the others are neither drawn nor hit.
std::array<bool, kLastSlotRecord + 1> gSlotDefined{};
bool gSaveSystemReady = false;
// All are 3 bytes per pixel. The two glyph buffers act as blend masks over gGlyphWhite, which
// supplies the colour, so text comes out white.
PixelBuffer gSavePreviewGlyphs, gSlotLabelGlyphs, gGlyphWhite;
PixelBuffer gSaveButtonSheet, gSaveButtonMask;

bool Narrow() { return gFrameWidth == 640; }
// Fourteen bands need 14 * 24 = 336 rows on the 640-wide screen and 14 * 32 = 448 on the other,
// and the label buffer has as many rows as the frame.
int BandRows() { return Narrow() ? 24 : 32; }
int LabelRows() { return std::max(gFrameHeight, 0); }

ConstPixelView GlyphView(const PixelBuffer& b, int rows) {
  ConstPixelView v = ViewOf(b, kGlyphWidth, rows);
  // Band counts its rows from the start of the buffer, so the view has to do the same or a label
  // would be drawn from another record's band.
  v.topDown = true;
  return v;
}

// The label band of slot record n (1 to 14): band n - 1.
std::span<uint8_t> Band(int record) {
  // The record must be at least 1, because record - 1 becomes unsigned. With 32-row bands, record
  // 2 starts at row 32, which is byte 32 * 880 * 3 = 84480. A band that does not fit, as after
  // FreeSaveSystem, comes back empty and RenderLabel then does nothing.
  const size_t row = size_t(record - 1) * size_t(BandRows());
  const size_t bytes = size_t(BandRows()) * kGlyphWidth * 3;
  if ((row + size_t(BandRows())) * kGlyphWidth * 3 > gSlotLabelGlyphs.size()) return {};
  return std::span<uint8_t>(gSlotLabelGlyphs).subspan(row * kGlyphWidth * 3, bytes);
}

void RenderLabel(int record, std::string_view text) {
  std::span<uint8_t> band = Band(record);
  if (band.empty()) return;
  // Wiping the band first leaves nothing of an earlier, longer label behind the new text.
  std::fill(band.begin(), band.end(), uint8_t(0));
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  RenderMessageText(buffer, band, false);
}

bool IsSlotRecord(int i) { return i >= kFirstSlotRecord && i <= kLastSlotRecord; }
bool OnRecord(const SaveScreenButton& b, int x, int y) { return Hit(x, y, b.x, b.y, b.w, b.h); }
bool LoadScreen() { return gGameMode == GameModeLoadScreen; }
bool UsedSlot(int i) { return gSaveScreenButtons[size_t(i)].kind == SaveKindUsedSlot; }

// The title stored in a slot file, as its label; empty when the file is not there.
std::optional<std::string> SlotTitle(int slot, std::FILE* f) {
  // All 50 bytes must be readable or the title is empty, but at most 48 are decoded. The title
  // ends at the first byte that is zero after unmasking, not at a zero in the file.
  uint8_t raw[50] = {};
  if (std::fseek(f, long(odnkit::save::kSlotTail), SEEK_SET) != 0 || std::fread(raw, 1, sizeof raw, f) != sizeof raw)
    return std::string();
  std::string title;
  for (size_t i = 0; i < 48; ++i) {
    const char c = char(raw[i] ^ odnkit::kSaveMaskA);
    if (c == 0) break;
    title.push_back(c);
  }
  (void)slot;
  return title;
}

void DefineSlot(const std::array<int32_t, 16>& n) {
  // The numbers are x, y, slot number and position. SetLoadMenu(100,140,9,1) therefore fills
  // record 2 at (100, 140) with value 9: the record index follows the position on the screen, the
  // value names the file.
  const int32_t index = n[3];
  if (index < 0 || index > 13) return;  // the records and bands hold 14 slots
  const int record = index + 1;
  SaveScreenButton& b = gSaveScreenButtons[size_t(record)];
  b = SaveScreenButton{n[0], n[1], Narrow() ? 288 : 435, 20, 400, 0, 0, 0, SaveKindEmptySlot, n[2]};
  gSlotDefined[size_t(record)] = true;
  std::string label = platform::Utf8ToSjis("－－－－－－－－－－－－－－－－－－");
  const int32_t slot = n[2];
  // Only a numbered slot shows a file: slot 99 would show, and then be saved over, the quick save.
  std::FILE* f = IsSaveSlot(slot) ? platform::OpenGameFile(SlotSaveName(slot).data(), "rb") : nullptr;
  // That the file opens is enough to make the slot used. If its title cannot be read, the label is
  // blank rather than the dashes of an empty slot. SlotTitle seeks for itself, so it does not
  // matter where the timestamp read leaves the file.
  if (f) {
    if (std::fseek(f, long(odnkit::save::kSnapshot), SEEK_SET) == 0) ReadSlotTimestamp(f, slot);
    label = SlotTitle(slot, f).value_or("");
    std::fclose(f);
    b.kind = SaveKindUsedSlot;
  }
  RenderLabel(record, label);
}

void SetRecord(int i, const std::array<int32_t, 16>& n, int32_t kind, int32_t value) {
  if (i < 0 || i >= kSaveScreenButtonCount) return;
  gSaveScreenButtons[size_t(i)] = SaveScreenButton{n[0], n[1], n[2], n[3], n[4], n[5], 0, 0, kind, value};
}

void RunStatement(std::string_view name, const std::array<int32_t, 16>& n) {
  if (name == "SetSaveSysState") {
    SaveScreenButton& b = gSaveScreenButtons[0];
    // The ninth number chooses between a background with a mask, blended over what the frame
    // already holds, and an opaque one that replaces it.
    if (n[8] != 0) {
      LoadSpriteImage(n[0], gTransitionImage, gTransitionMask, gFrameWidth, gFrameHeight);
      b.kind = SaveKindBackground;
    } else {
      LoadScreenImage(gTransitionImage, 0, n[0]);
      b.kind = SaveKindOpaqueBackground;
    }
    LoadSpriteImage(n[1], gSaveButtonSheet, gSaveButtonMask, gFrameWidth, gFrameHeight);
    b.x = n[2];
    b.y = n[3];
    b.w = n[4];
    b.h = n[5];
    b.spare0 = n[6];
    b.spare1 = n[7];
    // This wipes every label, so within an entry SetSaveSysState has to come before the
    // SetLoadMenu statements that render them. A page entry without SetSaveSysState keeps the
    // background, the button sheet and the labels it does not redefine.
    std::fill(gSlotLabelGlyphs.begin(), gSlotLabelGlyphs.end(), uint8_t(0));
  } else if (name == "SetLoadMenu") {
    DefineSlot(n);
  } else if (name == "UpDataMenu") {
    // Here the value comes first and the rectangle starts at the second number, unlike the
    // statements that go through SetRecord.
    gSaveScreenButtons[20] = SaveScreenButton{n[1], n[2], n[3], n[4], n[5], n[6], 0, 0, SaveKindUpdate, n[0]};
  } else if (name == "ChangeMode") {
    const bool toSave = n[0] == 0;
    gSaveScreenButtons[21] = SaveScreenButton{n[1], n[2], n[3], n[4], n[5], n[6], 0, 0,
                                              toSave ? SaveKindToSave : SaveKindToLoad,
                                              toSave ? gSaveScreenEntries[0] : gSaveScreenEntries[1]};
  } else if (name == "SetPageButton") {
    // The limits keep a page button off the background record 0 and the close record 127.
    // SetPageButton(600,20,64,24,0,0,2,22) makes record 22 a button that opens entry 2.
    if (n[7] >= 1 && n[7] <= 126) SetRecord(n[7], n, SaveKindPage, n[6]);
  } else if (name == "CloseSaveSystem") {
    SetRecord(kCloseRecord, n, SaveKindClose, 0);
  } else if (name == "SetObject") {
    // The highest number, 86, lands on record 126, just below the close record.
    if (n[6] >= 0 && n[6] <= 86) SetRecord(40 + n[6], n, SaveKindDecoration, 0);
  }
}

// The statements of one entry up to its '$': a name up to '(', then up to 16 decimal numbers up to
// ';'. Other bytes are skipped; missing numbers are 0.
void RunEntry(std::span<const uint8_t> text) {
  size_t i = 0;
  while (i < text.size() && text[i] != '$') {
    size_t start = i;
    while (i < text.size() && text[i] != '(' && text[i] != '$' && text[i] != ';') ++i;
    // Text without a '(' is no statement: a ';' is stepped over so that the scan moves on, while a
    // '$' or the end of the text stops the outer loop.
    if (i >= text.size() || text[i] != '(') {
      if (i < text.size() && text[i] == ';') ++i;
      continue;
    }
    while (start < i && (text[start] <= ' ' || text[start] == '%')) ++start;
    const std::string_view name(reinterpret_cast<const char*>(text.data() + start), i - start);
    std::array<int32_t, 16> n{};
    size_t k = 0;
    for (++i; i < text.size() && text[i] != ';' && text[i] != '$'; ++i) {
      const uint8_t c = text[i];
      if (c >= '0' && c <= '9') {
        // The sum is formed in 64 bits and capped at each digit, so a number that is too long
        // stays at INT32_MAX instead of overflowing. Numbers after the sixteenth are dropped. A
        // minus sign is skipped like any other byte, so "-5" reads as 5.
        if (k < n.size()) n[k] = int32_t(std::min<int64_t>(int64_t(n[k]) * 10 + (c - '0'), INT32_MAX));
      } else if (c == ',') {
        ++k;
      }
    }
    // A '$' is left in place to end the outer loop, yet the statement it cut short still runs with
    // the numbers read so far.
    if (i < text.size() && text[i] == ';') ++i;
    RunStatement(name, n);
  }
}

void HideHighlight() { gLayers[LayerMenuHighlight].flags = 0; }

void DrawDigits(PixelView frame, const SaveScreenButton& b) {
  // Players see slots counted from 1, so value 3 is shown as 4. A value of INT32_MAX wraps to a
  // negative number here, and the units formula below still yields a digit from 0 to 9.
  const int32_t number = int32_t(int64_t(b.value) + 1);
  const int tens = int((number / 10) % 10), units = int(((number % 10) + 10) % 10);
  const ConstPixelView sheet = ScreenView(std::as_const(gSaveButtonSheet));
  const ConstPixelView mask = ScreenView(std::as_const(gSaveButtonMask));
  const int sx = Narrow() ? 480 : 640, sy = Narrow() ? 42 : 584;
  const int y = b.y + (Narrow() ? 1 : 4);
  if (number >= 10) BlendRectMasked(frame, Narrow() ? 12 : 16, y, 16, 16, sheet, mask, sx + 16 * tens, sy, 255);
  // The x positions are fixed on the screen and only y follows the record. On the wide screen a
  // single digit stands at 25 and a pair at 16 and 30; as cells are 16 wide, the units digit,
  // drawn second, covers the last two columns of the tens digit.
  const int ux = number >= 10 ? (Narrow() ? 26 : 30) : (Narrow() ? 21 : 25);
  BlendRectMasked(frame, ux, y, 16, 16, sheet, mask, sx + 16 * units, sy, 255);
}

void DrawLabel(PixelView frame, int record, const SaveScreenButton& b) {
  const ConstPixelView glyphs = GlyphView(gSlotLabelGlyphs, LabelRows());
  const ConstPixelView white = GlyphView(gGlyphWhite, LabelRows());
  const int band = (record - 1) * BandRows();
  if (Narrow()) {
    BlendRect(frame, b.x, b.y - 1, 288, 21, BlitSource{white, 0, band, true, glyphs, 0, band}, 255);
    return;
  }
  // Cells 32 pixels wide are placed 24 apart, so neighbours overlap by 8 and 18 cells span 17 * 24
  // + 32 = 440 pixels. The narrow screen copies its label in one piece instead.
  for (int cell = 0; cell < kLabelCells; ++cell)
    BlendRect(frame, b.x + 24 * cell, b.y - 1, 32, 33, BlitSource{white, 32 * cell, band, true, glyphs, 32 * cell, band},
              255);
}

void DrawPreview(PixelView frame) {
  const ConstPixelView thumb = ViewOf(std::as_const(gScreenPartsImage), 256, 192);
  CopyRect(frame, Narrow() ? 365 : 518, Narrow() ? 48 : 128, thumb, 0, 0, 256, 192);
  const ConstPixelView glyphs = GlyphView(gSavePreviewGlyphs, kPreviewRows);
  const ConstPixelView white = GlyphView(gGlyphWhite, kPreviewRows);
  // The layer's value5 holds the glyph count of the date text. It is clamped to two lines of 26,
  // the most this layout addresses.
  const int count = std::clamp(int(gLayers[LayerText].value5), 0, 2 * 26);
  for (int i = 0; i < count; ++i) {
    const int line = i / 26, column = i % 26;
    const int cell = Narrow() ? 24 : 32;
    const int w = column == 25 ? (Narrow() ? 32 : 48) : cell;
    const int x = Narrow() ? 410 + 20 * column : 540 + 19 * column;
    const int y = Narrow() ? 259 + 24 * line : 337 + 35 * line;
    BlendRect(frame, x, y, w, Narrow() ? 21 : 33,
              BlitSource{white, cell * column, cell * line, true, glyphs, cell * column, cell * line}, 255);
  }
}

void ShowSlotHover(int record) {
  const SaveScreenButton& b = gSaveScreenButtons[size_t(record)];
  LayerState& h = gLayers[LayerMenuHighlight];
  if (Narrow())
    ShowHighlight(h, b.x, b.y - 2, 320, 0, 288, 21);
  else
    ShowHighlight(h, b.x - 2, b.y - 4, 240, 520, 440, 31);
  h.speed = record;
  // A non-zero image makes the compositor draw the preview. It is cleared first and set again only
  // after PreviewSlotInfo has run, so an empty slot never shows the preview of the slot hovered
  // before it.
  h.image = 0;
  HoverSoundOnChange(gSaveHoverRecord, record);
  if (UsedSlot(record)) {
    PreviewSlotInfo(b.value, gGlyphWhite, gSavePreviewGlyphs);
    h.image = record;
  }
}

// An untouched record has kind 0, which is also SaveKindEmptySlot, so the kind alone cannot tell a
// slot the script never named from an empty one.
bool Defined(int i) { return !IsSlotRecord(i) || gSlotDefined[size_t(i)]; }

}  // namespace

void SetupSaveSystem(int saveEntry, int loadEntry) {
  Lock lock(gEngineLock);
  gSaveScreenEntries = {saveEntry, loadEntry};
  const size_t screen = ScreenImageBytes(gFrameWidth, gFrameHeight);
  const size_t labels = size_t(LabelRows()) * kGlyphWidth * 3 + 8;
  // The entries above are replaced on every call, but the buffers are rebuilt only when they are
  // absent or the frame size has changed. Reuse keeps the loaded button sheet and the rendered
  // labels.
  if (gSaveSystemReady && gSaveButtonSheet.size() == screen && gSlotLabelGlyphs.size() == labels) return;
  gSavePreviewGlyphs.assign(size_t(kPreviewRows) * kGlyphWidth * 3 + 8, 0);
  gSlotLabelGlyphs.assign(labels, 0);
  // One white colour picture under every glyph blend, as large as the largest glyph buffer.
  gGlyphWhite.assign(std::max(labels, gSavePreviewGlyphs.size()), 255);
  gSaveButtonSheet.assign(screen, 0);
  gSaveButtonMask.assign(screen, 0);
  gSaveSystemReady = true;
}

void FreeSaveSystem() {
  for (PixelBuffer* b : {&gSavePreviewGlyphs, &gSlotLabelGlyphs, &gGlyphWhite, &gSaveButtonSheet, &gSaveButtonMask})
    *b = PixelBuffer();
  gSaveSystemReady = false;
}

int GetSaveScreenEntry() { return gSaveScreenEntries[0]; }
int GetLoadScreenEntry() { return gSaveScreenEntries[1]; }

bool SaveScreenCanOpen() {
  if (gSaveSystemReady) return true;
  // Opened anyway, it would run whatever entry 0 holds: a screen without a close button, a game
  // stuck in it.
  std::fputs("Pim0738: the save and load screens are not set up yet (no SetSaveSysSetup has run); "
             "they do not open\n",
             stderr);
  return false;
}

bool OpenSaveScreen(int entry, int mode) {
  Lock lock(gEngineLock);
  if (!SaveScreenCanOpen()) return false;
  // The save and load screens pass their own modes, 51 and 52, when they switch or turn a page;
  // those fail this test, so the return mode survives.
  if (mode == GameModeChartMain || mode == GameModeCustomChoice || mode < 50) gSaveScreenReturnMode = mode;
  std::vector<uint8_t> bytes;
  if (!ReadScreenScriptArchive(bytes)) {
    ReportMissingArchive(kSaveScreenMissingError);
    return false;
  }
  const std::optional<uint64_t> start = FindOdnEntryStart(bytes, entry, odnkit::OdnOffsetMode::kRelative);
  // Records are not cleared beforehand, so an entry changes only what it names and a page may
  // redefine a single slot. An entry missing from the index is reported, yet the call still
  // returns true and the earlier records stay.
  if (start && *start < bytes.size()) RunEntry(std::span<const uint8_t>(bytes).subspan(size_t(*start)));
  else ReportScreenScriptDamage(entry, "is not in the index; the save screen has no slots");
  return true;
}

void ComposeSaveScreen() {
  if (!gSaveSystemReady || gFrameBuffer.size() < ScreenBytes()) return;
  const PixelView frame = ScreenView(gFrameBuffer);
  const SaveScreenButton& background = gSaveScreenButtons[0];
  if (background.kind == SaveKindOpaqueBackground)
    std::copy_n(gTransitionImage.begin(), std::min(ScreenBytes(), gTransitionImage.size()), gFrameBuffer.begin());
  else if (background.kind == SaveKindBackground)
    BlendBufferMasked(gFrameBuffer, gTransitionImage, gTransitionMask, ScreenBytes(), 255);
  const ConstPixelView sheet = ScreenView(std::as_const(gSaveButtonSheet));
  const ConstPixelView mask = ScreenView(std::as_const(gSaveButtonMask));
  // Of the buttons, only records 30 to 126 are drawn at rest. A page button at 22, the mode switch
  // at 21 and the close button at 127 get their sheet picture only through the highlight.
  for (int i = 30; i <= 126; ++i) {
    const SaveScreenButton& b = gSaveScreenButtons[size_t(i)];
    if (b.kind != 0) BlendRectMasked(frame, b.x, b.y, b.w, b.h, sheet, mask, b.sourceX, b.sourceY, 255);
  }
  const LayerState h = gLayers[LayerMenuHighlight];
  if (h.flags & LayerEffectShown) {
    BlendRectMasked(frame, h.value0, h.value1, h.value4, h.value5, sheet, mask, h.value2, h.value3, 255);
    if (h.image != 0) DrawPreview(frame);
  }
  // Numbers and labels come after the highlight so that they stay readable on top of it.
  for (int i = kFirstSlotRecord; i <= kLastSlotRecord; ++i) {
    if (!gSlotDefined[size_t(i)]) continue;
    DrawDigits(frame, gSaveScreenButtons[size_t(i)]);
    DrawLabel(frame, i, gSaveScreenButtons[size_t(i)]);
  }
}

void SaveScreenMouseMove(int x, int y) {
  Lock lock(gEngineLock);
  // The highlight starts hidden on every move and is shown again only by a hit, so leaving a
  // button needs no handling of its own. The lowest matching index wins.
  HideHighlight();
  for (int i = 1; i < kSaveScreenButtonCount; ++i) {
    const SaveScreenButton& b = gSaveScreenButtons[size_t(i)];
    if (!Defined(i) || !OnRecord(b, x, y)) continue;
    if (IsSlotRecord(i) && (b.kind == SaveKindEmptySlot || b.kind == SaveKindUsedSlot)) {
      // An empty slot cannot be loaded, so it gets no highlight. The break also resets
      // gSaveHoverRecord below and keeps any later record at the same point from answering.
      if (LoadScreen() && b.kind == SaveKindEmptySlot) break;
      ShowSlotHover(i);
      return;
    }
    if (b.kind == SaveKindToSave || b.kind == SaveKindToLoad || b.kind == SaveKindClose || b.kind == SaveKindPage) {
      HoverSoundOnChange(gSaveHoverRecord, i);
      // A page button's hover picture lies directly to the right of its normal one in the sheet:
      // source x 0 with width 64 gives 64. The other buttons highlight from their own source
      // position.
      const int32_t sx = b.kind == SaveKindPage ? b.sourceX + b.w : b.sourceX;
      ShowHighlight(gLayers[LayerMenuHighlight], b.x, b.y, sx, b.sourceY, b.w, b.h);
      gLayers[LayerMenuHighlight].image = 0;
      return;
    }
  }
  gSaveHoverRecord = -1;
}

bool SaveScreenClick(int x, int y) {
  Lock lock(gEngineLock);
  for (int i = 1; i < kSaveScreenButtonCount; ++i) {
    // This is a copy because OpenSaveScreen below may overwrite the very record that was clicked.
    const SaveScreenButton b = gSaveScreenButtons[size_t(i)];
    if (!Defined(i) || !OnRecord(b, x, y)) continue;
    if (IsSlotRecord(i) && (b.kind == SaveKindEmptySlot || b.kind == SaveKindUsedSlot)) {
      if (!LoadScreen())
        OpenConfirmBox(ConfirmAction::SaveSlot, i);
      else if (b.kind == SaveKindUsedSlot)
        OpenConfirmBox(ConfirmAction::LoadSlot, i);
      return true;
    }
    if (b.kind == SaveKindToSave || b.kind == SaveKindToLoad) {
      PlaySoundByKind(SoundKindClickSound, 9);
      HideHighlight();
      const bool toSave = b.kind == SaveKindToSave;
      // The mode has to change before OpenSaveScreen, which receives it and must see a save or
      // load screen mode to leave the return mode untouched.
      gGameMode = toSave ? GameModeSaveScreen : GameModeLoadScreen;
      OpenSaveScreen(toSave ? gSaveScreenEntries[0] : gSaveScreenEntries[1], gGameMode);
      return true;
    }
    if (b.kind == SaveKindPage) {
      PlaySoundByKind(SoundKindClickSound, 9);
      OpenSaveScreen(b.value, gGameMode);
      return true;
    }
    if (b.kind == SaveKindClose) {
      gSkipMode = 0;
      gAutoMode = 0;
      const int32_t mode = gSaveScreenReturnMode;
      gGameMode = mode;
      // Back in text play with a click still awaited, the highlight layer is not hidden but takes
      // over as the wait mark, with the settings below. Every other return hides it.
      if (gClickWait == 0 || mode != GameModeText) {
        HideHighlight();
        if (mode == GameModeTempMovie) ResumeSoundLinesWithSettings();
      }
      if (mode == GameModeText && gClickWait != 0) {
        LayerState& h = gLayers[LayerMenuHighlight];
        h.value5 = 32;
        h.alpha = 255;
        h.flags = 1;
      }
      return true;
    }
  }
  return true;
}

bool SaveScreenRightClick(int, int) {
  const SaveScreenButton& close = gSaveScreenButtons[kCloseRecord];
  // The pointer position is ignored: this is a left click one pixel inside the close record. It
  // goes through the usual search, so a lower record covering that point would answer first.
  return SaveScreenClick(close.x + 1, close.y + 1);
}

bool SaveIntoSlot(int record) {
  if (!IsSlotRecord(record)) return false;
  Lock lock(gEngineLock);
  SaveScreenButton& b = gSaveScreenButtons[size_t(record)];
  // The highlight is hidden while the game is saved and put back afterwards, whether or not the
  // save succeeded.
  const int32_t highlight = gLayers[LayerMenuHighlight].flags;
  // The thumbnail shows the game under the screen.
  gGameMode = gSaveScreenReturnMode;
  HideHighlight();
  const bool saved = SaveGameToSlot(b.value);
  if (saved) {
    SaveSettingsWithGame();
    RefreshSlotTimestamp(b.value);
  }
  // The save screen's mode returns on failure too, so the player stays on the screen. The record
  // becomes used only after the file was written.
  gGameMode = GameModeSaveScreen;
  if (saved) {
    b.kind = SaveKindUsedSlot;
    std::array<char, 49> title{};
    // The array is zeroed and 49 bytes long, so copying 47 always leaves a terminator.
    std::memcpy(title.data(), gSceneTitle.data(), 47);
    RenderLabel(record, title.data());
  }
  gLayers[LayerMenuHighlight].flags = highlight;
  return saved;
}

// Does not read the save file. It stops what is playing, keeps a picture of the screen and starts
// a fade; the slot number waits in gPendingTarget for the fade to restore the game.
void LoadFromSlot(int record) {
  if (!IsSlotRecord(record)) return;
  Lock lock(gEngineLock);
  const int32_t slot = gSaveScreenButtons[size_t(record)].value;
  std::fill_n(gBackgroundImage.begin(), std::min<size_t>(4, gBackgroundImage.size()), uint8_t(0));
  gLayers[LayerWindow].flags = 0;
  gLayers[LayerText].flags = 0;
  gLayers[LayerNamePlate].flags = 0;
  gLayers[LayerBackground].flags = 1;
  gJpegClips.fill(0);
  gTempMovie = TempMovieRecord{};
  ClearFakePoint();
  CloseJpegMovie();
  for (int line = 0; line < 5; ++line) StopSoundLine(line);
  if (gGameMode != GameModeLinkMenu && gGameMode != GameModeLinkChosen) gGameMode = GameModeSceneChange;
  gActiveLayer = LayerFade;
  gScriptReady = 0;
  gPendingTarget = slot;
  gClickWait = 0;
  gLayers[LayerBackgroundChange].flags = 0;
  gPendingScript = 0;
  // The screen must be composed before the transition image and mask are cleared below, as its
  // background is drawn from them. It also comes before HideHighlight, so a highlight still shown
  // is part of the picture that the fade starts from.
  ComposeSaveScreen();
  const size_t bytes = ScreenBytes();
  if (gFrameBuffer.size() >= bytes && gBackgroundImage.size() >= bytes)
    std::copy_n(gFrameBuffer.begin(), bytes, gBackgroundImage.begin());
  gLayers[LayerChar0].flags = 0;
  gLayers[LayerChar1].flags = 0;
  std::fill_n(gTransitionImage.begin(), std::min(bytes, gTransitionImage.size()), uint8_t(0));
  std::fill_n(gTransitionMask.begin(), std::min(bytes, gTransitionMask.size()), uint8_t(0));
  gFadeKind = LayerEffectLoad;
  gFadeAlpha = 0;
  gFadeSpeed = 2000;
  gBgmFadeState = 2;
  HideHighlight();
  gRandomSe.count = 0;
  // Taken after the composing and copying, so the time they need does not count as part of the
  // fade.
  gLayerEffectStart = platform::TimeMs();
  platform::SetFocus(GetMainWindow());
}

void ResetSaveScreens() {
  // The slot flags are reset together with the records; otherwise zeroed records would pass for
  // empty slots. FreeSaveSystem then clears the ready flag, and no screen opens until
  // SetupSaveSystem runs again.
  gSaveScreenButtons.fill(SaveScreenButton{});
  gSlotDefined.fill(false);
  gSaveScreenEntries = {};
  gSaveScreenReturnMode = 0;
  gSaveHoverRecord = -1;
  FreeSaveSystem();
}
