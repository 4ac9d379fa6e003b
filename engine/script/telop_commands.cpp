/*
 * Script commands that run a caption plate and its text by writing parameters into two layer
 * records, LayerTelop and LayerText, for later frames to animate. Setting the mode parks the
 * message text's value1 in the plate's record and ending the mode puts it back, so the two belong
 * in pairs. In between, a message is rendered once into the glyph buffers and revealed, and
 * erasing only starts an effect on it. Commands that start a timed effect clear gScriptReady.
 */
#include "engine/script/telop_commands.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/play_modes.h"
#include "engine/core/settings_files.h"
#include "engine/core/text_raster.h"
#include "engine/script/background_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Caption text effect bits, in both the caption's and the text's flags.
constexpr int32_t kCaptionTextFadeOut = 0x10;
constexpr int32_t kCaptionTypewriter = 0x20;
constexpr int32_t kCaptionTypewriterHold = 0x80;
constexpr int32_t kCaptionGlyphFadeOut = 0x100;
constexpr int32_t kCaptionGlyphFadeIn = 0x200;

// Cuts the clock to the 32 bits of a layer field, so a stored start can wrap to a negative number.
int32_t Now32() { return int32_t(platform::TimeMs()); }
void StampNow() { gLayerEffectStart = int64_t(platform::TimeMs()); }

// The caption as a message page would show it: at once while skipping or with Ctrl, and with the
// font flag off also on replayed text, a read scenario page and inside a called script.
bool PageAtOnce() {
  if (gSkipMode || CtrlHeld()) return true;
  if (gOptFontFlag != 0) return false;
  const bool readPage = GetActiveScriptBank() == ScriptBankScenario && IsCurrentPageRead();
  return gGameMode == GameModeTextReplay || readPage || gInCalledScript != 0;
}

// Here the speed field counts revealed glyphs: setting it to n, with no active layer left, ends
// the reveal and frees the script.
void ShowAllGlyphs(LayerState& text, int32_t n) {
  gActiveLayer = 0;
  text.flags = LayerEffectShown;
  text.value2 = 1;
  text.speed = n;
  gScriptReady = 1;
}

}  // namespace

int CmdSetTelopMode(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  LoadSpriteImage(c.n[0], gTransitionImage, gTransitionMask, gFrameWidth, gFrameHeight);
  LayerState& telop = gLayers[LayerTelop];
  LayerState& text = gLayers[LayerText];
  gGameMode = GameModeAnimating;
  // The plate's level is a blend alpha: a level outside the byte would overflow the blender.
  telop.image = std::clamp<int32_t>(c.n[1], 0, 255);
  telop.alpha = 0;
  gWindowState = 0;
  text.flags = 0;
  // Kept here because each caption overwrites the text's value1.
  telop.value1 = text.value1;
  gSystemLock = 1;
  // Speed code 0 shows the plate within this call and continues; any other fades it in from alpha
  // 0 and yields, code 2 at a rate of 2800.
  if (c.n[2] == 0) {
    telop.flags = LayerEffectShown;
    telop.alpha = 255;
    return CommandResultContinue;
  }
  telop.flags = LayerEffectFadeIn;
  telop.speed = SpeedCodeRate(c.n[2]);
  StampNow();
  gScriptReady = 0;
  return CommandResultYield;
}

int CmdEndTelopMode(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  LayerState& telop = gLayers[LayerTelop];
  LayerState& text = gLayers[LayerText];
  gGameMode = c.n[0];
  gScriptReady = 0;
  gSystemLock = 0;
  telop.flags = LayerEffectFadeOut;
  text.flags = 0;
  // Right only while LayerTelop still holds what CmdSetTelopMode saved, so nothing in between may
  // write its value1.
  text.value1 = telop.value1;
  text.speed = 0;
  if (c.n[1] == 0) {
    telop.flags = 0;
    telop.alpha = 0;
    gScriptReady = 1;
    return CommandResultContinue;
  }
  telop.speed = SpeedCodeRate(c.n[1]);
  StampNow();
  return CommandResultYield;
}

int CmdSetTelopMessage(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  LayerState& telop = gLayers[LayerTelop];
  LayerState& text = gLayers[LayerText];
  // The script gives red, green, blue but the buffer is filled blue first: 10, 20, 30 becomes the
  // bytes 30, 20, 10.
  FillMessageTextColour(uint8_t(c.n[2]), uint8_t(c.n[1]), uint8_t(c.n[0]));
  text.value0 = c.n[3];
  text.value1 = c.n[4];
  telop.value4 = c.n[5];
  telop.value5 = c.n[6];
  gTextWaitMarks.fill(0);
  gTextWaitMarkCount = 0;
  gTextLineBreaks.fill(0);
  gTextLineBreakCount = 0;
  gMessagePerCharMode = 0;

  // Zero-filled and one byte longer than the 200 copied at most, so the text keeps its closing
  // zero.
  std::array<char, 201> caption{};
  const std::string_view s = c.Str(0);
  std::copy_n(s.begin(), std::min(s.size(), caption.size() - 1), caption.begin());
  const int32_t n = std::min(RenderMessageText(caption, gTextAlpha, true), kMaxCaptionGlyphs);
  text.value5 = n;
  text.image = 0;
  text.alpha = 255;
  text.speed = 0;
  text.value3 = 0;
  text.value2 = 0;
  text.flags = LayerEffectTextReveal;
  gActiveLayer = LayerText;
  gScriptReady = 0;

  int32_t kind = c.n[7];
  // Only kinds 0 to 7 have a pace; any other shows at once rather than reveal at no pace.
  if (kind < 0 || kind > 7) kind = 0;
  // Kind 0 shows the caption at once, 1 to 3 reveal it at fixed ticks a glyph, 4 follows the text
  // speed setting and 5 to 7 fade the glyphs in.
  switch (kind) {
    case 4:
      if (PageAtOnce()) {
        ShowAllGlyphs(text, n);
      } else {
        text.value2 = GlyphTicksOfTextSpeed();
        // One tick is the setting's value for no reveal at all, so it takes the same path as
        // skipping.
        if (text.value2 == 1) ShowAllGlyphs(text, n);
      }
      break;
    case 1:
    case 2:
    case 3:
      text.value2 = std::array<int32_t, 3>{3, 6, 12}[size_t(kind - 1)];
      break;
    case 5:
    case 6:
    case 7:
      telop.speed = std::array<int32_t, 3>{50, 75, 100}[size_t(kind - 5)];
      telop.flags = kCaptionGlyphFadeIn;
      text.flags = kCaptionGlyphFadeIn;
      gActiveLayer = 0;
      break;
    default:
      ShowAllGlyphs(text, n);
      break;
  }
  // A non-zero n[8] holds the caption and keeps Ctrl from cutting its reveal short here; kind 4
  // has already checked the key.
  if (c.n[8] != 0)
    telop.value2 = 1;
  else if (CtrlHeld())
    ShowAllGlyphs(text, n);
  gMessageCells.fill(0);
  // Must follow the switch and the Ctrl check, since ShowAllGlyphs raises speed to n. Only a paced
  // reveal gets a start time; a whole or empty caption and a glyph fade get 0.
  text.value4 = text.speed < n && kind < 5 ? Now32() : 0;
  return CommandResultContinue;
}

int CmdEraseTelopMessage(const ScriptCommand& c) {
  LayerState& telop = gLayers[LayerTelop];
  LayerState& text = gLayers[LayerText];
  telop.speed = 0;
  StampNow();
  // Code 0 returns before the effect and hold arguments are read, so telop.value2 stays as it was.
  if (c.n[0] == 0) {
    telop.flags = 0;
    text.flags = 0;
    gLayerEffectStart = 0;
    return CommandResultContinue;
  }
  struct Pace {
    int32_t ticks, rate;
  };
  constexpr std::array<Pace, 4> kPaces{{{3, 1593}, {6, 2800}, {12, 4500}, {12, 6200}}};
  // Codes 1 to 3 have their own pace; every other non-zero code, a negative one too, the fastest.
  const int32_t code = c.n[0];
  // Code 2 takes entry 1, 6 ticks and rate 2800; codes 9 and -1 both take entry 3, 12 ticks and
  // rate 6200.
  const Pace pace = kPaces[size_t(code >= 1 && code <= 3 ? code - 1 : 3)];
  text.value2 = pace.ticks;
  telop.speed = pace.rate;
  gScriptReady = 0;
  const int32_t effect = c.n[1], hold = c.n[2];
  auto setEffect = [&](int32_t bits) {
    telop.flags = bits;
    text.flags = bits;
  };
  switch (effect) {
    case 0:
      setEffect(kCaptionTextFadeOut);
      break;
    case 1:
      setEffect(kCaptionTypewriter);
      text.speed = 0;
      text.value4 = Now32();
      break;
    case 2:
      setEffect(kCaptionTypewriterHold);
      text.speed = 0;
      text.value4 = Now32();
      // Replaces the rate from the table: with this effect the hold argument also picks the speed,
      // so hold 5 gives 3.
      telop.speed = hold == 0 ? 12 : hold == 1 ? 6 : 3;
      if (hold == 1) telop.value2 = 1;
      break;
    case 3:
      setEffect(kCaptionGlyphFadeOut);
      text.speed = 0;
      text.value4 = 255;
      telop.speed = hold == 1 ? 75 : 100;
      if (hold == 1) telop.value2 = 1;
      break;
    default:
      break;
  }
  if (!((effect == 2 || effect == 3) && hold == 1)) {
    if (hold != 0) {
      telop.value2 = 1;
    } else if (CtrlHeld()) {
      // The text goes at once but the plate stays, ready for the next caption.
      telop.flags = LayerEffectShown;
      text.flags = 0;
      gScriptReady = 1;
    }
  }
  return CommandResultYield;
}
