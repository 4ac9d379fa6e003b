#include "engine/script/background_commands.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <span>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/play_modes.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/random.h"

int32_t gWipeStyle = 0;
uint8_t gScreenLayerOn = 0;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kScreenBank = 0;
constexpr int kRuleBank = 1;

bool EffectsOff() { return gOptEffectsOff == 1; }
bool Skipping() { return gSkipMode != 0; }

int32_t Now32() { return int32_t(platform::TimeMs()); }

// Whole-screen pictures: width x height x 3 bytes of the screen in use, so the small layout stays
// inside its pictures.
size_t PictureBytes() { return size_t(std::max(gFrameWidth, 0)) * size_t(std::max(gFrameHeight, 0)) * 3; }

void ClearPicture(PixelBuffer& picture) {
  std::fill_n(picture.begin(), std::min(PictureBytes(), picture.size()), uint8_t(0));
}

void CopyPicture(const PixelBuffer& from, PixelBuffer& to) {
  const size_t bytes = PictureBytes();
  if (from.size() >= bytes && to.size() >= bytes) std::copy_n(from.begin(), bytes, to.begin());
}

void LoadPicture(PixelBuffer& into, int32_t picture) {
  LoadScreenImage(std::span<uint8_t>(into), kScreenBank, picture);
}
void LoadRule(int32_t rule) { LoadScreenImage(std::span<uint8_t>(gRuleMask), kRuleBank, rule); }

// The wait of a timed effect on `layer`; the layer record is filled first.
void StartEffect(int32_t layer) {
  gLayerEffectStart = int64_t(platform::TimeMs());
  gActiveLayer = layer;
  gScriptReady = 0;
}

// A cross-fade whose next step finds it over: the picture is copied into the background then.
void ChangeAtNextStep(LayerState& change) {
  change.alpha = 255;
  change.speed = 255;
  change.flags = LayerEffectCrossFade;
  gLayerEffectStart = 0;
  gActiveLayer = LayerBackgroundChange;
  gScriptReady = 0;
}

// Speed code 0 changes the picture at the next step; another starts the cross-fade at its rate. False
// for the change at the next step.
bool StartChangeCrossFade(LayerState& change, int32_t code) {
  if (code == 0) {
    ChangeAtNextStep(change);
    return false;
  }
  change.flags = LayerEffectCrossFade;
  change.speed = SpeedCodeRate(code);
  StartEffect(LayerBackgroundChange);
  return true;
}

// The rule kinds of the rule-mask background change and fade-out (kinds 0 to 4), and of the rule
// fade-in. Another kind has no bit that any step runs.
std::optional<int32_t> RuleWipeFlags(int32_t kind) {
  static constexpr int32_t kFlags[] = {0x2, 0x4, 0x12, 0x14, 0x8};
  if (kind < 0 || kind > 4) return std::nullopt;
  return kFlags[kind];
}
std::optional<int32_t> RuleFadeInFlags(int32_t kind) {
  static constexpr int32_t kFlags[] = {0x200, 0x400, 0x1200, 0x1400, 0x800};
  if (kind < 0 || kind > 4) return std::nullopt;
  return kFlags[kind];
}

// A rule fade that would never reach its end by itself: an unknown kind (no bit any step runs), or a
// step of 0 or less for the kinds that move by the step (the gradient kind 4 moves by 15 whatever the
// step). A click ends no rule fade, so these change at once.
bool RuleWouldStall(int32_t kind, int32_t step) { return kind < 0 || kind > 4 || (kind < 4 && step <= 0); }
// The same for a rule transition of the background, which a click ends unless its flags have bit
// 0x10 (kinds 2 and 3): kinds 0 and 1 with such a step stand until the click.
bool RuleTransitionWouldStall(int32_t kind, int32_t step) {
  const std::optional<int32_t> flags = RuleWipeFlags(kind);
  return !flags || (step <= 0 && (*flags & 0x10));
}

// ---- random picture choice ------------------------------------------------------------------------

// Candidate tables of the sources: 1 = gFlags, 2 to 4 = pages A to C of gOmakeFlags; a byte that is
// not 0 unlocks. Source 0 and unknown sources have none.
std::span<const uint8_t> OmakePage(int32_t page) {
  if (page >= 0 && page < kOmakePages) return gOmakeFlags[size_t(page)];
  return {};
}
std::span<const uint8_t> CandidateTable(int32_t source) {
  if (source == 1) return gFlags;
  return source >= 2 ? OmakePage(source - 2) : std::span<const uint8_t>();
}

// The first k of from..to - 1 whose byte table[index + k] is set; indexes outside the table read clear.
std::optional<int64_t> FirstUnlocked(std::span<const uint8_t> table, int64_t index, int64_t from, int64_t to) {
  from = std::max(from, -index);
  to = std::min(to, int64_t(table.size()) - index);
  for (int64_t k = from; k < to; ++k)
    if (table[size_t(index + k)] != 0) return k;
  return std::nullopt;
}

// ---- slideshows -------------------------------------------------------------------------------------

// An interval of 0 or less would start a picture load every frame tick.
int32_t SlideshowInterval(int64_t ms) {
  return int32_t(std::clamp<int64_t>(ms, 1, std::numeric_limits<int32_t>::max()));
}
// The soft edge divides by the step; a step of 0 would also never move the wipe.
int32_t SlideshowStep(int32_t step) { return std::max<int32_t>(step, 1); }

void SetSlideshowPictures(LayerState& show, int32_t base, int32_t count) {
  show.image = base;
  show.value0 = count;
  show.value2 = base == gCurrentBackground ? 1 : 0;
}

// The soft edge shows the incoming picture through gCharMask0, from the current background on.
void PrepareSoftEdge(LayerState& show) {
  show.flags |= 0x10;
  CopyPicture(gBackgroundImage, gCharImage0);
  ClearPicture(gCharMask0);
}

int StartCrossFadeSlideshow(const ScriptCommand& c, int32_t kind) {
  const int32_t base = c.n[0], count = c.n[1], interval = c.n[3], code = c.n[4];
  // The show steps through its pictures modulo their count: a show of none is refused.
  if (count <= 0) return CommandResultYield;
  // The copy below must not meet a loader still filling the same picture.
  StopSlideshowLoader();
  Lock lock(gEngineLock);
  LayerState& show = gLayers[LayerSlideshow];
  show.flags = kind;
  SetSlideshowPictures(show, base, count);
  show.value1 = 0;
  show.value3 = 0;
  show.value4 = SlideshowInterval(int64_t(interval) + 2000);
  show.value5 = Now32();
  show.speed = code == 0 ? -1 : SpeedCodeRate(code);
  CopyPicture(gBackgroundImage, gCharImage0);
  gScreenLayerOn = 1;
  return CommandResultYield;
}

// The unlock-gated rule slideshows; fewer than `least` unlocked pictures switch the show off.
int StartUnlockSlideshow(const ScriptCommand& c, int32_t kind, int64_t least) {
  const int32_t base = c.n[0], count = c.n[1], page = c.n[2], index = c.n[3], rule = c.n[4], interval = c.n[5],
                soft = c.n[6], step = c.n[7];
  if (soft != 0) StopSlideshowLoader();
  Lock lock(gEngineLock);
  LayerState& show = gLayers[LayerSlideshow];
  show.flags = kind;
  show.alpha = 255;
  show.value1 = page;
  show.value3 = index;
  SetSlideshowPictures(show, base, count);
  const std::span<const uint8_t> table = OmakePage(page);
  int64_t unlocked = 0;
  for (std::optional<int64_t> k = FirstUnlocked(table, index, 0, count); k && unlocked < least;
       k = FirstUnlocked(table, index, *k + 1, count))
    ++unlocked;
  if (unlocked < least) {
    show.flags = 0;
    return CommandResultContinue;
  }
  if (rule != 0) LoadRule(rule);
  show.value4 = SlideshowInterval(interval);
  show.value5 = 0;
  if (soft != 0) PrepareSoftEdge(show);
  gScreenLayerOn = 1;
  show.speed = SlideshowStep(step);
  return CommandResultYield;
}

}  // namespace

// Picture b + r for a draw r in 0..n-1. From source 0 a draw of the current background takes the next
// picture; from the flag sources the first unlocked candidate from r on, round to r - 1. Nothing when
// n is not positive (no candidate) or no candidate is unlocked.
std::optional<int32_t> PickRandomBackground(int32_t source, int32_t base, int32_t index, int32_t count) {
  if (count <= 0) return std::nullopt;
  const float drawn = float(int64_t(platform::Rand()) * count) / 32767.0f;
  // A draw of 32767 gives r = n, one past the range.
  const int64_t r = std::min<int64_t>(int64_t(drawn), count - 1);
  if (source == 0) {
    const int32_t pick = WrapAdd(base, int32_t(r));
    return pick != gCurrentBackground ? pick : WrapAdd(base, int32_t((r + 1) % count));
  }
  const std::span<const uint8_t> table = CandidateTable(source);
  std::optional<int64_t> k = FirstUnlocked(table, index, r, count);
  if (!k) k = FirstUnlocked(table, index, 0, r);
  if (!k) return std::nullopt;
  return WrapAdd(base, int32_t(*k));
}

int32_t SpeedCodeRate(int32_t code) {
  switch (code) {
    case 0:
      return 0;
    case 1:
      return kSpeedRateSlow;
    case 2:
      return kSpeedRateMedium;
    case 3:
      return kSpeedRateFast;
    default:
      return kSpeedRateFastest;
  }
}

void ResetBackgroundCommandState() {
  gWipeStyle = 0;
  gScreenLayerOn = 0;
}

// ---- background pictures ------------------------------------------------------------------------------

int CmdSetBackGround(const ScriptCommand& c) {
  const int32_t picture = c.n[0];
  int32_t code = c.n[1];
  // A code outside 0..4 names no fade: the wait it started had nothing to end it. It shows at once.
  if (code < 0 || code > 4) code = 0;
  Lock lock(gEngineLock);
  // Picture 8 is always reloaded: the title return leaves it current with another picture on screen.
  if (picture != gCurrentBackground || picture == 8) LoadPicture(gBackgroundImage, picture);
  LayerState& background = gLayers[LayerBackground];
  gCurrentBackground = picture;
  background.alpha = 0;
  gJpegClips.fill(0);
  if (code == 0) {
    gBackgroundMode = LayerEffectShown;
    background.alpha = 255;
    return CommandResultContinue;
  }
  gBackgroundMode = LayerEffectFadeIn;
  background.speed = SpeedCodeRate(code);
  StartEffect(LayerBackground);
  return CommandResultContinue;
}

int CmdEraseBackGround(const ScriptCommand& c) {
  const int32_t code = c.n[0];
  Lock lock(gEngineLock);
  LayerState& background = gLayers[LayerBackground];
  gCurrentBackground = 0;
  background.alpha = 255;
  if (code == 0) {
    gBackgroundMode = 0;
    background.alpha = 0;
    return CommandResultContinue;
  }
  gBackgroundMode = LayerEffectFadeOut;
  background.speed = SpeedCodeRate(code);
  StartEffect(LayerBackground);
  return CommandResultContinue;
}

int CmdChangeBackGround(const ScriptCommand& c) {
  const int32_t picture = c.n[0], wipe = c.n[2];
  int32_t code = c.n[1];
  // A code outside 0..4 kept the layer's old flags and a wait nothing could end: it changes at once.
  if (code < 0 || code > 4) code = 0;
  Lock lock(gEngineLock);
  ClearPicture(gTransitionMask);
  gJpegClips.fill(0);
  LoadPicture(gTransitionImage, picture);
  gCurrentBackground = picture;
  LayerState& change = gLayers[LayerBackgroundChange];
  change.alpha = 0;
  if (!StartChangeCrossFade(change, code)) return CommandResultContinue;
  // Held Ctrl and skip mode keep the cross-fade, which the skip loop ends at once.
  if (wipe == 0 || CtrlHeld() || Skipping()) return CommandResultContinue;
  if (wipe == 1 || wipe == 2) {
    const bool vertical = wipe == 1;
    change.flags = LayerEffectBandWipe;
    change.alpha = 255;
    change.value0 = 0;
    change.value1 = 0;
    change.value2 = vertical ? 32 : 0;
    change.value3 = vertical ? 0 : 32;
    change.value4 = 0;
    change.value5 = vertical ? GetScreenHeight() : 0;
    // The band step shifts by 3 - code; code 4 gave -1, which is no shift: it wipes as code 3 does.
    change.speed = std::max(3 - code, 0);
    gWipeStyle = wipe;
    ClearPicture(gTransitionMask);
  } else if (wipe == 3) {
    // Nothing draws or ends the third style, so its wait would never end: the picture changes at
    // the next step instead.
    ChangeAtNextStep(change);
  }
  return CommandResultContinue;
}

int CmdEffectBackGround(const ScriptCommand& c) {
  const int32_t picture = c.n[0], rule = c.n[1], step = c.n[2], kind = c.n[3];
  Lock lock(gEngineLock);
  LoadPicture(gTransitionImage, picture);
  gCurrentBackground = picture;
  if (EffectsOff() || (CtrlHeld() && kind < 3) || Skipping() || RuleTransitionWouldStall(kind, step)) {
    CopyPicture(gTransitionImage, gBackgroundImage);
    return CommandResultContinue;
  }
  LoadRule(rule);
  ClearPicture(gTransitionMask);
  LayerState& wipe = gLayers[LayerRuleWipe];
  wipe.alpha = 255;
  wipe.speed = step;
  wipe.flags = *RuleWipeFlags(kind);
  gScriptReady = 0;
  gActiveLayer = LayerRuleWipe;
  return CommandResultYield;
}

int CmdSetBGRandam(const ScriptCommand& c) {
  const int32_t code = c.n[4];
  const std::optional<int32_t> pick = PickRandomBackground(c.n[0], c.n[1], c.n[2], c.n[3]);
  if (!pick) return CommandResultYield;
  Lock lock(gEngineLock);
  LoadPicture(gTransitionImage, *pick);
  LayerState& change = gLayers[LayerBackgroundChange];
  change.alpha = 0;
  gCurrentBackground = *pick;
  if (!StartChangeCrossFade(change, code)) return CommandResultContinue;
  return CommandResultYield;
}

int CmdEffectBGRandam(const ScriptCommand& c) {
  const int32_t rule = c.n[4], kind = c.n[5], step = c.n[6];
  // The pick comes first: with no candidate no transition starts over a stale incoming picture.
  const std::optional<int32_t> pick = PickRandomBackground(c.n[0], c.n[1], c.n[2], c.n[3]);
  if (!pick) return CommandResultContinue;
  Lock lock(gEngineLock);
  if (RuleTransitionWouldStall(kind, step)) {
    LoadPicture(gTransitionImage, *pick);
    CopyPicture(gTransitionImage, gBackgroundImage);
    gCurrentBackground = *pick;
    return CommandResultContinue;
  }
  LoadRule(rule);
  ClearPicture(gTransitionMask);
  LayerState& wipe = gLayers[LayerRuleWipe];
  wipe.alpha = 255;
  wipe.speed = step;
  wipe.flags = *RuleWipeFlags(kind);
  gScriptReady = 0;
  gActiveLayer = LayerRuleWipe;
  LoadPicture(gTransitionImage, *pick);
  gLayers[LayerBackgroundChange].alpha = 0;
  gCurrentBackground = *pick;
  return CommandResultYield;
}

// ---- slideshows -----------------------------------------------------------------------------------------

int CmdScreenBackGround(const ScriptCommand& c) { return StartCrossFadeSlideshow(c, 0x2); }

int CmdScreenBackGroundRnd(const ScriptCommand& c) { return StartCrossFadeSlideshow(c, 0x20); }

int CmdScreenMaskBackGround(const ScriptCommand& c) {
  const int32_t base = c.n[0], count = c.n[1], rule = c.n[2], interval = c.n[3], soft = c.n[4], step = c.n[5];
  if (count <= 0) return CommandResultYield;
  if (soft != 0) StopSlideshowLoader();
  Lock lock(gEngineLock);
  // Turns a running show into the rule kind; it neither starts one nor restarts its clock.
  LayerState& show = gLayers[LayerSlideshow];
  show.flags = 0x4;
  show.alpha = 255;
  SetSlideshowPictures(show, base, count);
  show.value1 = rule;
  if (rule != 0) LoadRule(rule);
  show.value4 = SlideshowInterval(int64_t(interval) + 2000);
  if (soft != 0) PrepareSoftEdge(show);
  show.speed = SlideshowStep(step);
  return CommandResultYield;
}

int CmdScreenMaskBackGroundEx(const ScriptCommand& c) { return StartUnlockSlideshow(c, 0x100, 1); }

int CmdScreenMaskBackGroundRnd(const ScriptCommand& c) { return StartUnlockSlideshow(c, 0x200, 2); }

int CmdStopScreen(const ScriptCommand&) {
  Lock lock(gEngineLock);
  gScreenLayerOn = 0;
  return CommandResultYield;
}

int CmdEraseScreen(const ScriptCommand&) {
  Lock lock(gEngineLock);
  gLayers[LayerSlideshow].flags = 0;
  gLayers[LayerObjectAnime].flags = 0;
  return CommandResultYield;
}

// ---- scroll -----------------------------------------------------------------------------------------------

int CmdScrollBackGround(const ScriptCommand& c) {
  const int32_t picture = c.n[0], direction = c.n[1], pixels = c.n[2];
  // Another direction or a step of 0 or less never ends the scroll, and no click ends a scroll: the
  // picture is shown at once instead.
  if (EffectsOff() || Skipping() || direction < 0 || direction > 3 || pixels <= 0) {
    LoadPicture(gBackgroundImage, picture);
    gCurrentBackground = picture;
    return CommandResultContinue;
  }
  Lock lock(gEngineLock);
  LoadPicture(gTransitionImage, picture);
  LayerState& change = gLayers[LayerBackgroundChange];
  // The 800 x 600 geometry on every screen; on the 640 layout the step, which clips to the screen,
  // then shows the incoming picture only once it has come that far in.
  constexpr int32_t w = 800, h = 600;
  change.value0 = 0;
  change.value1 = 0;
  gCurrentBackground = picture;
  gBackgroundMode = LayerEffectScroll;
  change.alpha = direction + 1;
  change.speed = pixels;
  switch (direction) {
    case 0:  // enters from the right
      change.value0 = w;
      change.value2 = 0;
      change.value3 = 0;
      change.value4 = 0;
      break;
    case 1:  // from the left
      change.value2 = w;
      change.value3 = 0;
      change.value4 = 0;
      break;
    case 2:  // from the top
      change.value2 = 0;
      change.value3 = h;
      break;
    default:  // from the bottom
      change.value1 = h;
      change.value2 = 0;
      change.value3 = 0;
      break;
  }
  gActiveLayer = LayerBackground;
  gScriptReady = 0;
  return CommandResultYield;
}

// ---- full-screen fades ------------------------------------------------------------------------------------

int CmdFadeOUT(const ScriptCommand& c) {
  const int32_t picture = c.n[0], code = c.n[1], sprite = c.n[3];
  // The screen is covered already.
  if (gFadeAlpha == 255) return CommandResultContinue;
  Lock lock(gEngineLock);
  gLayers[LayerFade].image = sprite;
  if (sprite == 0)
    LoadPicture(gTransitionImage, picture);
  else
    LoadSpriteImage(picture, gTransitionImage, gTransitionMask, GetScreenWidth(), GetScreenHeight());
  gActiveLayer = LayerFade;
  gFadeAlpha = 0;
  if (code == 0) {
    gFadeKind = LayerEffectShown;
    gFadeAlpha = 255;
    gActiveLayer = 0;
    return CommandResultContinue;
  }
  // The band styles 1 and 2 (argument 2) have no settled look: one borrows the last background
  // change's wipe, the other waits for a click that ends nothing. Both run the plain fade.
  gFadeKind = LayerEffectFadeIn;
  gFadeSpeed = SpeedCodeRate(code);
  gLayerEffectStart = int64_t(platform::TimeMs());
  gScriptReady = 0;
  return CommandResultContinue;
}

int CmdFadeIN(const ScriptCommand& c) {
  const int32_t code = c.n[0];
  if (gFadeKind == 0) {
    gScriptReady = 1;
    return CommandResultContinue;
  }
  Lock lock(gEngineLock);
  gFadeAlpha = 255;
  if (code == 0) {
    gFadeKind = 0;
    gFadeAlpha = 0;
    return CommandResultContinue;
  }
  gFadeKind = LayerEffectFadeOut;
  gFadeSpeed = SpeedCodeRate(code);
  StartEffect(LayerFade);
  return CommandResultContinue;
}

int CmdEffectFadeOut(const ScriptCommand& c) {
  const int32_t picture = c.n[0], rule = c.n[1], step = c.n[2], kind = c.n[3];
  Lock lock(gEngineLock);
  if (EffectsOff() || (CtrlHeld() && kind < 3) || Skipping() || RuleWouldStall(kind, step)) {
    ClearPicture(gTransitionMask);
    LoadPicture(gTransitionImage, picture);
    gFadeKind = LayerEffectShown;
    gFadeAlpha = 255;
    gLayers[LayerFade].image = 0;
    return CommandResultContinue;
  }
  LoadPicture(gTransitionImage, picture);
  LoadRule(rule);
  ClearPicture(gTransitionMask);
  gFadeMask.speed = step;
  gFadeMask.alpha = 255;
  gFadeMask.flags = *RuleWipeFlags(kind);
  // The masked drawing keeps the picture on screen through the full mask once the fade is over.
  gLayers[LayerFade].image = picture;
  gScriptReady = 0;
  gActiveLayer = LayerFade;
  return CommandResultYield;
}

int CmdEffectFadeIn(const ScriptCommand& c) {
  const int32_t rule = c.n[0], step = c.n[1], kind = c.n[2];
  Lock lock(gEngineLock);
  LayerState& fade = gLayers[LayerFade];
  if (EffectsOff() || (CtrlHeld() && kind < 3) || RuleWouldStall(kind, step)) {
    gFadeKind = 0;
    gFadeAlpha = 0;
    fade.image = 0;
    return CommandResultContinue;
  }
  // A cover drawn without the mask (FadeOUT, a rule fade-out done at once or ended by its gradient)
  // would leave the fade-in only empty levels to lower, and the scene would show at once.
  const bool unmaskedCover = gFadeKind != 0 && fade.image == 0;
  gFadeKind = 0;
  fade.image = 0;
  if (Skipping()) {
    gFadeAlpha = 0;
    return CommandResultContinue;
  }
  LoadRule(rule);
  if (unmaskedCover) std::fill_n(gTransitionMask.begin(), std::min(PictureBytes(), gTransitionMask.size()), uint8_t(255));
  gFadeMask.alpha = 0;
  gFadeMask.speed = step;
  gFadeMask.flags = *RuleFadeInFlags(kind);
  gScriptReady = 0;
  gActiveLayer = LayerFade;
  return CommandResultYield;
}

// ---- screen effects and the parts sheet -------------------------------------------------------------------

int CmdSetEffect(const ScriptCommand& c) {
  const int32_t effect = c.n[0], amplitude = c.n[1], duration = c.n[2];
  // An effect outside 0..3 has no bit, and its wait could not end: nothing happens.
  if (effect < 0 || effect > 3) return CommandResultContinue;
  Lock lock(gEngineLock);
  LayerState& screen = gLayers[LayerScreenEffect];
  screen = LayerState{};
  screen.flags = int32_t(0x1000000u << effect);  // vertical, horizontal shake, quake, negative
  screen.value0 = amplitude == 0 ? 4 : amplitude == 1 ? 8 : amplitude == 2 ? 16 : 0;
  screen.value1 = duration;
  screen.speed = 0;
  screen.alpha = Now32();
  gActiveLayer = LayerScreenEffect;
  gScriptReady = 0;
  if (!gSkipForbidden && (CtrlHeld() || Skipping())) {
    screen.flags = 0;
    gActiveLayer = 0;
    gScriptReady = 1;
  }
  return CommandResultContinue;
}

int CmdSetBuffer(const ScriptCommand& c) {
  const int32_t sheet = c.n[0];
  LayerState& change = gLayers[LayerBackgroundChange];
  // Only sheet 1 is kept when it is asked for again; any other number is read every time.
  if (sheet == change.image && sheet == 1) return CommandResultContinue;
  change.image = sheet;
  LoadSpriteImage(sheet, gPartsImage, gPartsMask, GetScreenWidth(), GetScreenHeight());
  return CommandResultContinue;
}
