/*
 * Carries out the script commands for the name plate, the message window, the page text, the end
 * of a page and the log. They meet in shared state: gLayers holds what is on screen, gWindowLayout
 * and gWindowFrame hold the window's geometry, and gBacklog record 0 is the current page with
 * older pages behind it. A command given a speed makes its layer active and clears gScriptReady,
 * which holds the script during the effect, while the instant forms write the end state directly.
 * Window and position commands come before the text, since SetMessage takes its origin from the
 * layout, and the page-end commands take the glyph count that the text commands left in the text
 * layer.
 */
#include "engine/script/message_commands.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/play_modes.h"
#include "engine/core/settings_files.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/screens/backlog_screen.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/screen_script.h"
#include "engine/screens/window_color.h"
#include "engine/screens/window_layout.h"
#include "engine/script/background_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/mouse.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/system_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/text.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using PageText = std::array<char, 512>;

// "SetMessage命令の文字列がありません。" and "文字数エラー"
constexpr const char* kNoTextMessage =
    "SetMessage\x96\xBD\x97\xDF\x82\xCC\x95\xB6\x8E\x9A\x97\xF1\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "\x42";
constexpr const char* kNoTextCaption = "\x95\xB6\x8E\x9A\x90\x94\x83\x47\x83\x89\x81\x5B";

// A line of the cell grid: 27 two-byte cells.
constexpr size_t kCellLineBytes = 54;

// A frame 640 wide takes the small set of coordinates; every other width takes the large one.
bool NarrowLayout() { return gFrameWidth == 640; }

// Layer fields are 32 bits wide, so the clock is cut to fit and wraps. Differences between such
// stamps need wrapping arithmetic, as in CmdSetMessage.
int32_t Now32() { return int32_t(platform::TimeMs()); }

// The timed-effect protocol: rate, start stamp, the layer made active, the script held.
void StartTimedEffect(int32_t layer, int32_t rate) {
  gLayers[size_t(layer)].speed = rate;
  gLayerEffectStart = platform::TimeMs();
  gActiveLayer = layer;
  gScriptReady = 0;
}

// Without a terminator the result is the whole span's size, so no byte past the buffer is read.
size_t TextLength(std::span<const char> text) {
  return size_t(std::find(text.begin(), text.end(), '\0') - text.begin());
}

// A record's text up to its terminator; a text that fills its buffer (from a save) ends with it.
std::string_view TextOf(const PageText& text) { return {text.data(), TextLength(text)}; }

// Appends src to dst (a zero-terminated text) up to the buffer's last byte, never splitting a
// two-byte character.
void AppendText(std::span<char> dst, std::string_view src) {
  // A full buffer without a terminator gives a length of 512, above the limit of 511, and nothing
  // is written. With 500 bytes in use, 11 remain for src and the last byte stays free for the
  // terminator.
  const size_t at = TextLength(dst);
  const size_t limit = dst.size() - 1;
  if (at >= limit) return;
  const size_t n = platform::SjisCutLength(src, limit - at, platform::LoneLeadByte::Keep);
  std::copy_n(src.begin(), n, dst.begin() + std::ptrdiff_t(at));
  dst[at + n] = '\0';
}

// Record 0 between pages: the speaker and sound fields stay, so their commands may come before the text.
void ClearPageKeepingHeader(MessageRecord& page) {
  // What is not copied over, such as the text, its colour and perCharLayout, falls back to the
  // record's defaults.
  MessageRecord cleared;
  cleared.name = page.name;
  cleared.voice = page.voice;
  cleared.voiceCharacter = page.voiceCharacter;
  cleared.pan = page.pan;
  cleared.se = page.se;
  cleared.seState = page.seState;
  page = cleared;
}

// SetMessage and AddMessage both call this before they render, so marks of the former text do not
// stay behind for the new one.
void ClearTextMarks() {
  gTextWaitMarks.fill(0);
  gTextWaitMarkCount = 0;
  gTextLineBreaks.fill(0);
  gTextLineBreakCount = 0;
}

// The bank is tested first: a page number from another bank must not be looked up among the
// scenario's read marks.
bool PageReadInScenario() { return GetActiveScriptBank() == ScriptBankScenario && IsCurrentPageRead(); }

// The reveal pace that SetMessage and AddMessage share once the instant cases are past.
void PaceByTextSpeed(LayerState& text, int32_t n) {
  text.value2 = GlyphTicksOfTextSpeed();
  // One tick is the fastest setting, and it counts as instant: all n glyphs are marked as shown.
  if (text.value2 == 1) text.speed = n;
  // Text from a called script appears at once whatever the speed setting, unless gOptFontFlag is
  // set.
  if (gInCalledScript && gOptFontFlag == 0) {
    text.speed = n;
    text.value2 = 1;
  }
}

void ShowClickWaitIcon(int32_t height) {
  LayerState& icon = gLayers[LayerMenuHighlight];
  icon.value5 = height;
  icon.flags = 1;
  // In this layer `image` holds the icon's start time, not a picture number.
  icon.image = Now32();
}

// Needs the page's glyph count in the text layer, so the text must be set first. A start time
// already running is kept, so a second call does not begin the wait again.
void ArmAutoAdvance() {
  gAutoAdvanceDelay = AutoAdvanceDelayFor(gLayers[LayerText].value5);
  if (gAutoAdvanceFrom == 0) gAutoAdvanceFrom = Now32();
}

bool IsTextPlayIconMode(int32_t mode) {
  return mode == GameModeText || mode == GameModeTextReplay || mode == GameModePictureView ||
         mode == GameModePictureViewPlain;
}

// Writes both bytes or neither. With less than a whole cell left it moves o to the end, which also
// stops the loops of its callers.
void PutCell(size_t& o, char first, char second) {
  if (o + 1 >= gMessageCells.size()) {
    o = gMessageCells.size();
    return;
  }
  gMessageCells[o++] = first;
  gMessageCells[o++] = second;
}

void PutFullWidthSpace(size_t& o) { PutCell(o, char(0x81), char(0x40)); }

// A "/r" in the grid: dropped at a line start and after 、。？！ that ran over onto a new line,
// otherwise written and the line filled with spaces. Another full-width character of lead byte
// 0x81 that ran over keeps its line break.
void PutLineBreak(size_t& o) {
  for (;;) {
    const size_t q = o / kCellLineBytes, m = o % kCellLineBytes;
    if (m == 0) return;
    // One full-width character has run over onto this line. With 28 characters ending in 。 o is
    // 56, q is 1 and m is 2, and the bytes at 54 and 55 are 0x81 0x42: the break is dropped and
    // later text goes on after the mark.
    if (m == 2 && q > 0 && uint8_t(gMessageCells[o - 2]) == 0x81) {
      const uint8_t mark = uint8_t(gMessageCells[o - 1]);
      if (mark == 0x41 || mark == 0x42 || mark == 0x48 || mark == 0x49) return;
    }
    // Only the last cell is free. A space fills it, and the next pass finds m at 0 and returns, so
    // no "/r" is written for this break.
    if (m == 52) {
      PutFullWidthSpace(o);
      if (o >= gMessageCells.size()) return;
      continue;
    }
    PutCell(o, '/', 'r');
    const size_t h = (o % kCellLineBytes) / 2;
    // The fill goes one cell past the line's end, so the next line opens with a space. After five
    // characters o is 10, "/r" makes it 12, h is 6, and 22 spaces bring it to 56, two bytes into
    // the second line.
    const size_t spaces = h == 0 ? 1 : 28 - h;
    for (size_t k = 0; k < spaces && o < gMessageCells.size(); ++k) PutFullWidthSpace(o);
    return;
  }
}

// Clears the frame's `image` but not its `flags`: during a fade the custom window still counts as
// present, and the instant paths clear the flags themselves.
void StopWindowExtras() {
  gLayers[LayerWindowIcons].flags = 0;
  gLayers[LayerQuickSave].flags = 0;
  gLayers[LayerQuickSaveNotice].flags = 0;
  gLayers[LayerChartButton].flags = 0;
  gWindowFrame.image = 0;
}

const WindowLayoutItem& NamePositionRecord() { return gWindowLayout[LayoutNameOrigin]; }

}  // namespace

// Tens of milliseconds per glyph for the text-speed setting.
int32_t GlyphTicksOfTextSpeed() {
  switch (gOptTextSpeed) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 6;
    // Any other setting takes the slowest pace: 12 ticks, or 120 ms a glyph.
    default:
      return 12;
  }
}

// With voice at 0, AutoAdvanceDelayFor goes by the page's length instead of waiting for the voice.
void ClearCurrentVoice() {
  gBacklog[0].voice = 0;
  gBacklog[0].voiceCharacter = 0;
}

void FillMessageTextColour(uint8_t blue, uint8_t green, uint8_t red) {
  // Every page and every skipped page fills it: one row is painted, the others are copies of it.
  const size_t bytes = std::min(gTextImage.size(), size_t(kTextImageWidth) * kTextImageHeight * 3);
  const size_t row = std::min(bytes, size_t(kTextImageWidth) * 3);
  uint8_t* const image = gTextImage.data();
  for (size_t i = 0; i + 2 < row; i += 3) {
    image[i] = blue;
    image[i + 1] = green;
    image[i + 2] = red;
  }
  // The last copy is cut to the bytes that remain. An empty image makes row 0, and without the
  // test for it the loop would never advance.
  for (size_t at = row; row != 0 && at < bytes; at += row) std::memcpy(image + at, image, std::min(row, bytes - at));
}

// The move runs from the back so that no record is overwritten before it has been copied. The
// record at index 64 drops out, and the page just ended lands in record 1, where AddMessage looks
// for it.
void ShiftMessageLog() {
  std::move_backward(gBacklog.begin(), gBacklog.begin() + 64, gBacklog.begin() + 65);
  gBacklog[0] = MessageRecord{};
}

// Turns page text into the fixed cell grid, byte by byte, until the text ends or the grid is full.
// Looking for '/' in single bytes works because 0x2F cannot be the second byte of a Shift-JIS
// character, so no character is cut in two.
void BuildMessageCells(std::span<const char> text) {
  gMessageCells.fill(0);
  auto byteAt = [&](size_t k) { return k < text.size() ? uint8_t(text[k]) : uint8_t(0); };
  size_t o = 0;
  for (size_t i = 0; o < gMessageCells.size() && byteAt(i) != 0;) {
    const uint8_t c = byteAt(i);
    if (c != '/') {
      gMessageCells[o++] = char(c);
      ++i;
      continue;
    }
    const uint8_t code = byteAt(i + 1);
    // A lone '/' at the end stops the walk; stepping over two bytes would jump the terminator.
    if (code == 0) break;
    if (code == 's') PutFullWidthSpace(o);
    if (code == 'r') PutLineBreak(o);
    // Other codes ("/w") take no cell, as the rasteriser gives them none.
    i += 2;
  }
}

// Gives the wait in milliseconds for a page of n glyphs, or 0 when the page has a voice that is
// switched on and the option asks to wait for it. The character number is checked against its
// range before it indexes gSoundOn.
int32_t AutoAdvanceDelayFor(int32_t n) {
  const MessageRecord& page = gBacklog[0];
  const int32_t ch = page.voiceCharacter;
  const bool voiceOn = ch >= 0 && ch <= kLastVoiceCharacter && gSoundOn[size_t(3 + ch)] != 0;
  if (page.voice != 0 && gOptAutoWaitVoice != 0 && voiceOn) return 0;
  switch (gOptAutoSpeed) {
    case 1:
      // The flat part and the slope meet at 22 glyphs: 75 * 22 - 50 is 1600, and 23 glyphs give
      // 1675. The other two speeds join at the same point, with 2400 and 800.
      return n <= 22 ? 1600 : 75 * n - 50;
    case 2:
      return n <= 22 ? 2400 : 125 * n - 350;
    default:
      return n <= 22 ? 800 : 25 * n + 250;
  }
}

// Copies the plate, layout record 0, into the frame's value0 to value5. RestoreWindowFrameGeometry
// reads them back in the same order, so a change here must be made there too. Call it after the
// layout has been loaded or changed, or the copy is out of date.
void StoreWindowFrameGeometry() {
  const WindowLayoutItem& plate = gWindowLayout[0];
  gWindowFrame.value0 = plate.x;
  gWindowFrame.value1 = plate.y;
  gWindowFrame.value2 = plate.width;
  gWindowFrame.value3 = plate.height;
  gWindowFrame.value4 = plate.sourceX;
  gWindowFrame.value5 = plate.sourceY;
}

void RestoreWindowFrameGeometry() {
  WindowLayoutItem& plate = gWindowLayout[0];
  plate.x = gWindowFrame.value0;
  plate.y = gWindowFrame.value1;
  plate.width = gWindowFrame.value2;
  plate.height = gWindowFrame.value3;
  plate.sourceX = gWindowFrame.value4;
  plate.sourceY = gWindowFrame.value5;
}

void ResetMessageCommandsState() {
  gNameTemplateLoaded = 0;
  gMessagePerCharMode = 0;
  // Empties the older pages as well, so AddMessage finds no ended page to bring back.
  gBacklog.fill(MessageRecord{});
  gMessageCells.fill(0);
}

// ---- name plate -----------------------------------------------------------------------------------

int CmdSetNameWindow(const ScriptCommand& c) {
  // The atlas has five plates to a row. In the large layout cell 7 is column 2 of row 1, so its
  // source starts at 272, 34. The products are taken in 64 bits because a huge cell number would
  // overflow 32.
  const int32_t cell = c.n[0], v = c.n[1];
  Lock lock(gEngineLock);
  const bool narrow = NarrowLayout();
  const int32_t w = narrow ? 120 : 136, h = narrow ? 30 : 34;
  int32_t x = narrow ? 0 : 9, y = narrow ? 345 : 435;
  if (NamePositionRecord().shown) {
    x = NamePositionRecord().x;
    y = NamePositionRecord().y;
  }
  LayerState& plate = gLayers[LayerNamePlate];
  // A negative cell gives a source outside the atlas, which the compositor's clipped blit skips.
  SetLayerRect(plate, x, y, int32_t(int64_t(cell % 5) * w), int32_t(int64_t(cell / 5) * h), w, h);
  plate.image = cell;
  plate.alpha = 0;
  plate.flags = LayerEffectFadeIn;
  // Kept in the page record as well, where it survives the clearing that SetMessage does, so the
  // plate may be set before its text.
  gBacklog[0].name = cell;
  if (v == 0) {
    plate.alpha = 255;
    plate.flags = LayerEffectShown;
    plate.speed = 255;
    gLayerEffectStart = 0;
    return CommandResultContinue;
  }
  // A raw rate: v = 1 takes minutes, as the scripts may mean it.
  StartTimedEffect(LayerNamePlate, WrapAdd(v, 1));
  return CommandResultYield;
}

// The argument works the other way round from EraseWindow and EraseMessage: nonzero removes the
// plate at once, and 0 fades it at a fixed rate.
int CmdEraseNameWindow(const ScriptCommand& c) {
  LayerState& plate = gLayers[LayerNamePlate];
  plate.flags = LayerEffectFadeOut;
  plate.alpha = 255;
  plate.image = 0;
  gBacklog[0].name = 0;
  if (c.n[0] != 0) {
    plate.flags = 0;
    return CommandResultContinue;
  }
  StartTimedEffect(LayerNamePlate, 6200);
  return CommandResultYield;
}

int CmdLoadNameTemplate(const ScriptCommand& c) {
  LoadSpriteImage(c.n[0], gNamePlateImage, gNamePlateMask, 800, 600);
  gNameTemplateLoaded = 1;
  return CommandResultYield;
}

int CmdSetNamePosition(const ScriptCommand& c) {
  gLayers[LayerNamePlate].value0 = c.n[0];
  gLayers[LayerNamePlate].value1 = c.n[1];
  gWindowLayout[LayoutNameOrigin].x = c.n[0];
  gWindowLayout[LayoutNameOrigin].y = c.n[1];
  return CommandResultYield;
}

// ---- window ---------------------------------------------------------------------------------------

int CmdSetWindow(const ScriptCommand& c) {
  // Done before the state test, so the colour is filled again even when a window is already up and
  // the rest is skipped.
  FillWindowColor();
  if (gWindowState != 0) return CommandResultContinue;
  const int32_t speed = c.n[0], chartArg = c.n[2];
  int32_t style = c.n[1];
  LayerState& icons = gLayers[LayerWindowIcons];
  LayerState& window = gLayers[LayerWindow];
  icons.alpha = 0;
  icons.image = 0;
  gModeFlagButton.flags = 0;
  window.alpha = 0;
  // The icon positions below are written for the 640 layout; the large one shifts them. A strip at
  // 552, 353 lands at 666, 455.
  const int32_t ox = NarrowLayout() ? 0 : 114, oy = NarrowLayout() ? 0 : 102;
  // Replay gets the same quick-save place as style 10, but with the icon layer's image at 0.
  if (style == 10 && gGameMode == GameModeTextReplay) style = 11;
  SetDefaultWindowLayout();

  auto strip = [&](int32_t x, int32_t sx, int32_t w, int32_t image) {
    SetLayerRect(icons, x + ox, 353 + oy, sx, 183, w, 24);
    icons.image = image;
    icons.flags = 1;
  };
  // The button sits 28 pixels left of the strip in both styles that have it: 524 beside 552, and
  // 496 beside 524.
  auto modeFlagButton = [&](int32_t x) {
    SetLayerRect(gModeFlagButton, x + ox, 353 + oy, 378, 183, 24, 24);
    gModeFlagButton.alpha = 0;
    gModeFlagButton.flags = 1;
    if (gModeFlag) gModeFlagButton.speed = 30;
  };
  auto quickSave = [&](int32_t image) {
    icons.image = image;
    icons.flags = 1;
    LayerState& place = gLayers[LayerQuickSave];
    place.flags = 1;
    SetLayerRect(place, 670, 479, 0, 270, 128, 22);
  };
  switch (style) {
    case 1:
      strip(552, 28, 80, 1);
      gLayers[LayerWindowHighlight] = LayerState{};
      break;
    case 2:
      strip(524, 0, 112, 2);
      gLayers[LayerWindowHighlight] = LayerState{};
      break;
    case 3:
      strip(552, 28, 80, 4);
      modeFlagButton(524);
      break;
    case 4:
      strip(524, 0, 112, 8);
      modeFlagButton(496);
      break;
    case 10:
      quickSave(10);
      break;
    case 11:
      quickSave(0);
      break;
    case 20: {
      quickSave(20);
      LayerState& chart = gLayers[LayerChartButton];
      // Placed in final coordinates, like the quick-save area, without the ox and oy shift.
      SetLayerRect(chart, 416, 576, 469, 174, 72, 18);
      chart.flags = 1;
      chart.image = chartArg;
      window.value2 = chartArg;
      break;
    }
    default:
      break;
  }
  gLayers[LayerMenuHighlight].value5 = 24;
  if (speed == 0) {
    gWindowState = 1;
    window.alpha = 255;
  } else {
    gWindowState = LayerEffectFadeIn;
    // The command still returns Continue; it is the cleared gScriptReady that holds the script for
    // the fade.
    StartTimedEffect(LayerWindow, SpeedCodeRate(speed));
  }
  return CommandResultContinue;
}

// Puts up a custom window from a picture and a layout entry. Unlike SetWindow it does not test
// gWindowState, so it also replaces a window that is already up.
int CmdSetWindowEx(const ScriptCommand& c) {
  const int32_t picture = c.n[0], entry = c.n[1], speed = c.n[2];
  Lock lock(gEngineLock);
  gWindowFrame.flags = 1;
  gWindowFrame.image = entry;
  // The frame record borrows its fields: `speed` holds the picture number and `image` the layout
  // entry.
  gWindowFrame.speed = picture;
  LoadWindowLayout(entry);
  LoadSpriteImage(picture, gWindowImage, gWindowMask, gFrameWidth, gFrameHeight);
  FillWindowColor();
  gLayers[LayerWindowIcons].flags = 1;
  gLayers[LayerWindowIcons].image = 255;
  // Stored on both paths: a save restores the plate from the frame, also after an instant window.
  StoreWindowFrameGeometry();
  if (speed == 0) {
    gWindowState = 1;
    gLayers[LayerWindow].alpha = 255;
  } else {
    gWindowState = LayerEffectFadeIn;
    StartTimedEffect(LayerWindow, SpeedCodeRate(speed));
  }
  return CommandResultContinue;
}

// Works on a custom window only. Picture 0 keeps the present image and changes just the plate's
// geometry.
int CmdChangeWindow(const ScriptCommand& c) {
  if (gWindowFrame.flags == 0) return CommandResultContinue;
  const int32_t picture = c.n[0];
  Lock lock(gEngineLock);
  gWindowFrame.flags = 1;
  if (picture != 0) {
    gWindowFrame.speed = picture;
    LoadSpriteImage(picture, gWindowImage, gWindowMask, gFrameWidth, gFrameHeight);
    FillWindowColor();
  }
  WindowLayoutItem& plate = gWindowLayout[0];
  plate.x = c.n[1];
  plate.y = c.n[2];
  plate.width = c.n[3];
  plate.height = c.n[4];
  plate.sourceX = c.n[5];
  // The script counts source rows from 1, so 1 means row 0. WrapAdd keeps the smallest integer
  // from overflowing.
  plate.sourceY = WrapAdd(c.n[6], -1);
  StoreWindowFrameGeometry();
  return CommandResultYield;
}

int CmdSetWindowParts(const ScriptCommand& c) {
  const int32_t n = c.n[6];
  // The part's index is the last argument, and one outside the table is ignored. The test for
  // negatives must come before the cast to size_t, which would turn them into huge indexes.
  if (n < 0 || n >= int32_t(gScreenObjects.size())) return CommandResultYield;
  ScreenObject& part = gScreenObjects[size_t(n)];
  part.x = c.n[0];
  part.y = c.n[1];
  part.width = c.n[2];
  part.height = c.n[3];
  part.sourceX = c.n[4];
  part.sourceY = c.n[5];
  part.state = 1;
  return CommandResultYield;
}

int CmdSetWindowColor(const ScriptCommand& c) {
  SetWindowColor(c.n[0], c.n[1], c.n[2], c.n[3]);
  return CommandResultContinue;
}

int CmdSetWindowOption(const ScriptCommand& c) {
  // Clearing comes first, since afterwards it would wipe the buttons the entry has just set up.
  ClearMenuButtonsAndObjects();
  RunMenuScript(c.n[0], 0);
  Lock lock(gEngineLock);
  gLayers[LayerWindowOption].flags = 1;
  gLayers[LayerWindow].image = c.n[0];
  return CommandResultContinue;
}

int CmdEraseWindowOption(const ScriptCommand&) {
  gLayers[LayerWindowOption].flags = 0;
  return CommandResultContinue;
}

int CmdEraseWindow(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  if (gWindowState == 0) return CommandResultContinue;
  // With no fade to finish the work, this path clears the custom window, the layout and the
  // mode-flag button itself.
  if (c.n[0] == 0) {
    gWindowState = 0;
    gLayers[LayerWindow].alpha = 0;
    StopWindowExtras();
    gWindowFrame.flags = 0;
    ClearWindowLayout();
    gModeFlagButton.flags = 0;
    return CommandResultContinue;
  }
  // The fade's end clears the custom window, the layout and the mode-flag button.
  gWindowState = LayerEffectFadeOut;
  StopWindowExtras();
  StartTimedEffect(LayerWindow, SpeedCodeRate(c.n[0]));
  return CommandResultYield;
}

// Fades only when a speed is given, skip mode is off and effects are on. Otherwise it ends at
// once, even for a nonzero speed, and takes the name plate and the text down with the window.
int CmdEraseMessageWindow(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  if (gWindowState == 0) return CommandResultContinue;
  if (c.n[0] != 0 && !gSkipMode && gOptEffectsOff == 0) {
    gWindowState = LayerEffectFadeOut;
    StopWindowExtras();
    // The effect step runs this fade under the background's id, with its rate in aux record 1.
    gAuxLayers[1].speed = SpeedCodeRate(c.n[0]);
    gLayerEffectStart = platform::TimeMs();
    gActiveLayer = LayerBackground;
    gScriptReady = 0;
    return CommandResultYield;
  }
  gWindowState = 0;
  gLayers[LayerWindow].alpha = 0;
  gLayers[LayerNamePlate].flags = 0;
  gLayers[LayerText].flags = 0;
  gLayers[LayerQuickSave].flags = 0;
  gLayers[LayerWindowIcons].flags = 0;
  gWindowFrame.flags = 0;
  gWindowFrame.image = 0;
  ClearWindowLayout();
  return CommandResultContinue;
}

// ---- text -----------------------------------------------------------------------------------------

int CmdSetFontPosition(const ScriptCommand& c) {
  // The script measures y up from the bottom edge. With a frame 600 high, a glyph pitch of 30 and
  // an argument of 100, y is 470.
  const int32_t y = WrapAdd(WrapAdd(gFrameHeight, -gGlyphPitch), -c.n[1]);
  gLayers[LayerText].value0 = c.n[0];
  gLayers[LayerText].value1 = y;
  WindowLayoutItem& origin = gWindowLayout[LayoutTextOrigin];
  origin.x = c.n[0];
  origin.y = y;
  // Marks the origin as set, which makes SetMessage take its position from here instead of its own
  // default.
  origin.shown = 1;
  return CommandResultYield;
}

// Starts a new page: clears the old marks and record, renders the text into gTextAlpha, then
// chooses how fast it appears. The layer's value5 holds the glyph total, speed the glyphs already
// shown, value2 the ticks per glyph and value4 the start time. Speed equal to the total means
// nothing is left to reveal.
int CmdSetMessage(const ScriptCommand& c) {
  std::unique_lock lock(gEngineLock);
  FillMessageTextColour(uint8_t(c.n[2]), uint8_t(c.n[1]), uint8_t(c.n[0]));
  ClearTextMarks();
  MessageRecord& page = gBacklog[0];
  ClearPageKeepingHeader(page);
  LayerState& text = gLayers[LayerText];
  if (gWindowLayout[LayoutTextOrigin].shown) {
    text.value0 = gWindowLayout[LayoutTextOrigin].x;
    text.value1 = gWindowLayout[LayoutTextOrigin].y;
  } else {
    text.value0 = NarrowLayout() ? 60 : 55;
  }
  gMessagePerCharMode = c.n[3] != 0 ? 1 : 0;
  page.perCharLayout = gMessagePerCharMode;

  PageText rendered{};
  AppendText(rendered, c.Str(0));
  int32_t n = RenderMessageText(rendered, gTextAlpha, true);
  if (n == 0) {
    // The box is modal: the render thread must not wait on the lock while it is open.
    lock.unlock();
    platform::MessageBox(GetMainWindow(), kNoTextMessage, kNoTextCaption, platform::kMbOk);
    return CommandResultContinue;
  }
  n = std::min(n, kMaxRevealGlyphs);
  text.value5 = n;
  text.image = 0;
  text.alpha = 255;
  text.speed = 0;
  text.value3 = 0;
  text.flags = LayerEffectTextReveal;
  gActiveLayer = LayerText;
  gScriptReady = 0;

  if (gSkipMode || CtrlHeld()) {
    // Nothing is left to reveal, and no effect would ever set the script going again.
    gActiveLayer = 0;
    text.flags = LayerEffectShown;
    text.speed = n;
    text.value2 = 1;
    gScriptReady = 1;
  } else if (gOptFontFlag == 0 && (gGameMode == GameModeTextReplay || PageReadInScenario())) {
    text.speed = n;
    text.value2 = 1;
  } else {
    PaceByTextSpeed(text, n);
  }

  page.text = rendered;
  // Blue comes first, the order FillMessageTextColour paints in, while the script gives red,
  // green, blue.
  page.colour = {uint8_t(c.n[2]), uint8_t(c.n[1]), uint8_t(c.n[0])};
  BuildMessageCells(page.text);

  if (text.speed < n) {
    const int32_t now = Now32();
    text.value4 = now;
    // A start past the end would report more glyphs shown than the page has.
    const int32_t start = std::clamp<int32_t>(c.n[4], 0, n);
    if (start != 0) {
      // The start time is set back so that a reveal reckoned from the clock begins at glyph
      // `start`. With start 20 and 3 ticks a glyph it lies 600 ms in the past. Unsigned
      // subtraction lets the 32-bit stamp wrap.
      text.value4 = int32_t(uint32_t(now) - uint32_t(10 * text.value2 * start));
      text.speed = start;
      text.value3 = start;
    }
  } else {
    text.value4 = 0;
  }
  return CommandResultContinue;
}

// Adds text to the current page, or to the last one if that has already ended and the current one
// is empty. The joined text is rendered again as a whole, so value5 becomes the total of old and
// new glyphs.
int CmdAddMessage(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  ClearTextMarks();
  PageText combined{};
  // Only a page that really ended comes back: an empty record 1 means no page ended. The system bank
  // counts no pages, and a scene's page 0 follows the last scene's page: there the number stays 0.
  if (gBacklog[0].text[0] == '\0' && gBacklog[1].text[0] != '\0') {
    if (gMessageIndex > 0) --gMessageIndex;
    AppendText(combined, TextOf(gBacklog[1].text));
    std::move(gBacklog.begin() + 1, gBacklog.begin() + 64, gBacklog.begin());
  } else {
    AppendText(combined, TextOf(gBacklog[0].text));
  }
  AppendText(combined, c.Str(0));

  const int32_t n = std::min(RenderMessageText(combined, gTextAlpha, true), kMaxRevealGlyphs);
  LayerState& text = gLayers[LayerText];
  text.value5 = n;
  text.image = 0;
  text.alpha = 255;
  text.flags = LayerEffectTextReveal;
  gActiveLayer = LayerText;
  gScriptReady = 0;
  // The read marks are the scenario's: as for SetMessage, a system script's page of the same number
  // is not read, or a page SetMessage revealed slowly would have its added text shown at once.
  if (gSkipMode || (gOptFontFlag == 0 && PageReadInScenario())) {
    text.value2 = 1;
    text.speed = n;
  } else {
    // Unlike SetMessage, this path does not set speed back to 0, so at a slow pace the count of
    // glyphs already shown carries over.
    PaceByTextSpeed(text, n);
  }
  // The joined text is stored, so a further AddMessage builds on all of it.
  gBacklog[0].text = combined;
  return CommandResultYield;
}

// Takes the text off the screen but leaves record 0 alone, so the page stays in the log and can
// still be added to. StartTimedEffect does not fit here because it puts the rate in `speed`.
int CmdEraseMessage(const ScriptCommand& c) {
  LayerState& text = gLayers[LayerText];
  if (c.n[0] == 0) {
    text.flags = 0;
    text.alpha = 0;
    return CommandResultContinue;
  }
  // This fade reads its rate from `image`.
  text.flags = LayerEffectTextFadeOut;
  text.image = SpeedCodeRate(c.n[0]);
  gLayerEffectStart = platform::TimeMs();
  gActiveLayer = LayerText;
  gScriptReady = 0;
  return CommandResultYield;
}

// ---- page end -------------------------------------------------------------------------------------

int CmdMoveAll(const ScriptCommand& c) {
  const int32_t clicks = c.n[0];
  const int32_t mode = gGameMode;
  gClickWait = clicks;
  if (IsTextPlayIconMode(mode)) ShowClickWaitIcon(NarrowLayout() ? 24 : 32);
  ArmAutoAdvance();
  gScriptReady = 0;
  // No clicks to wait for: the hold set just above is lifted again and the script runs on.
  if (clicks == 0) {
    gScriptReady = 1;
    gClickWait = 0;
  }
  if (!gSkipMode && !CtrlHeld()) return CommandResultPageEnd;
  // Reached only while skipping. Modes above replay just yield, and replay ends the page without
  // asking whether it was read. In the remaining modes an unread page stops the skip if only read
  // text may be skipped.
  if (mode > GameModeTextReplay) return CommandResultYield;
  if (mode == GameModeTextReplay) return CommandResultPageEnd;
  return !IsCurrentPageRead() && gOptSkipReadOnly == 1 ? CommandResultStopSkip : CommandResultPageEnd;
}

// Restarts the temp movie's play count with the argument as both its limit and the click wait. The
// icon is shown in every mode, and the script is held even for 0, unlike in MoveAll.
int CmdMoveAllEx(const ScriptCommand& c) {
  gBackgroundMode = 0x1000;
  gLayers[LayerBackground].speed = 0;
  gLayers[LayerObjects].flags = 1;
  gTempMovie.active = 1;
  gTempMovie.playCounter = 0;
  gTempMovie.playLimit = c.n[0];
  gClickWait = c.n[0];
  ShowClickWaitIcon(24);
  gLayers[LayerMenuHighlight].alpha = 255;
  gScriptReady = 0;
  return CommandResultYield;
}

int CmdMoveAllB(const ScriptCommand& c) {
  const int32_t clicks = c.n[0];
  // Saved before the next line changes the count, or the place to resume from would be lost.
  gResumeStatementCount = gStatementCount;
  // Goes back n[1] statements, less one. At statement 50 with n[1] at 4 the count becomes 47,
  // while gResumeStatementCount keeps 50.
  gStatementCount = WrapAdd(WrapAdd(gStatementCount, 1), -c.n[1]);
  gClickWait = clicks;
  gCurrentBackground = 8;
  gTempMovie.active = 1;
  if (IsTextPlayIconMode(gGameMode)) ShowClickWaitIcon(24);
  ArmAutoAdvance();
  gScriptReady = 0;
  if (clicks == 0) {
    gScriptReady = 1;
    gClickWait = 0;
  }
  return CommandResultContinue;
}

// ---- log ------------------------------------------------------------------------------------------

int CmdLogReset(const ScriptCommand&) {
  // Record 0 goes too, and with it the current page's text, name and voice.
  gBacklog.fill(MessageRecord{});
  return CommandResultYield;
}

// Writes no file: it notes the voice and sound effect in the current page's record. SetMessage
// keeps both fields, so this may come before the text.
int CmdWriteLogFile(const ScriptCommand& c) {
  gBacklog[0].voice = c.n[0];
  gBacklog[0].se = c.n[1];
  return CommandResultYield;
}

int CmdSetFullLogMode(const ScriptCommand& c) {
  InitBacklogScreen(c.n[0]);
  return CommandResultYield;
}
