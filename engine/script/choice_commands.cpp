#include "engine/script/choice_commands.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <span>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/play_modes.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/screens/custom_choice.h"
#include "engine/script/choice_slides.h"
#include "engine/script/frame_logic.h"
#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/variables.h"
#include "engine/state/menu_records.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/text.h"

std::array<PictureListEntry, 8> gPictureList{};

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kMaxItems = 4;
constexpr int kBoxHeight = 48;
constexpr int32_t kNormalBox = 48;
constexpr int32_t kOtherBox = 96;  // already taken, or the M variant
constexpr int kBoxSound = 4;
constexpr int kCountdownRecord = 4;
constexpr int kExpiredMarkRecord = 5;
constexpr int kCountdownSteps = 30;
// The timed choice's marker crosses 488 pixels in the time limit.
constexpr int32_t kMarkerTrack = 488;
// The swap back to the scene's background after the picture view, at the rate of its own swaps.
constexpr int32_t kPictureSwapRate = 4500;
constexpr int kSingleBoxKind = 32;

// The rows the boxes stand on, by item count.
constexpr int32_t kRows[3][4] = {{206, 284, 0, 0}, {168, 246, 324, 0}, {128, 206, 284, 362}};

// Appends as much of src as fits before the buffer's last byte, never half a two-byte character.
size_t AppendWhole(std::span<char> dst, size_t at, std::string_view src) {
  const size_t limit = dst.size() - 1;
  const size_t n = at < limit ? platform::SjisCutLength(src, limit - at, platform::LoneLeadByte::Keep) : 0;
  std::copy_n(src.begin(), n, dst.begin() + std::ptrdiff_t(at));
  at += n;
  dst[at] = '\0';
  return at;
}

std::span<uint8_t> TextStrip(PixelBuffer& buffer) {
  return std::span<uint8_t>(buffer).first(std::min(buffer.size(), size_t(kTextImageWidth) * kTextImageHeight * 3));
}

// A choice of fewer than two items would wait for an answer that has no branch: the script goes on.
bool EnoughItems(std::string_view command, int items) {
  if (items >= 2) return true;
  std::fprintf(stderr, "%.*s: a choice needs two to four items, %d given; the script goes on without it\n",
               int(command.size()), command.data(), items);
  return false;
}

void CommonEnd() {
  // Every choice ends skipping, not only the sliding boxes: the player chooses with the story stopped.
  gSkipMode = 0;
  gClickWait = 0;
  gScriptReady = 0;
  if (CtrlHeld()) gKeyReleased = 0;
  gAutoAdvanceFrom = 0;
  gChoiceKeyCursor = -1;
}

// The mode a choice waits in: text play keeps the live modes, anything else is a replayed scene.
int32_t ChoiceModeFrom(int32_t mode, int items, bool textRows) {
  const bool live = textRows ? (mode == GameModeText || mode == GameModeChoice2 || mode == GameModeChoice3)
                             : (mode == GameModeText || (mode >= GameModeChoice2 && mode <= GameModeChoice4));
  return (live ? GameModeChoice2 : GameModeReplayChoice2) + items - 2;
}

void WriteLivePage(const ChoiceText& joined) {
  MessageRecord& page = gBacklog[0];
  page = MessageRecord{};
  std::copy(joined.text.begin(), joined.text.end(), page.text.begin());
  page.colour = {255, 255, 255};
}

// Text rows: the joined text in the message window at once, and the choice mode.
void ShowTextRows(ChoiceText& joined) {
  const int glyphs = RenderMessageText(joined.text, gTextAlpha, true);
  LayerState& text = gLayers[LayerText];
  text.value5 = glyphs;
  text.speed = glyphs;
  text.flags = LayerEffectShown;
  text.alpha = 255;
  gReturnMode = gGameMode;
  gGameMode = ChoiceModeFrom(gReturnMode, joined.items, true);
}

// The box choices go on showing the page just ended under the boxes.
void KeepPageUnderBoxes() {
  gBacklog[66] = gBacklog[1];
  gBacklogIndex = 1;
}

// The box texts go into the caption strip; the slide starts (or, for the still style, stands).
void StartBoxes(ChoiceText& joined, int32_t kind, int32_t code) {
  LayerState& choice = gLayers[LayerChoice];
  choice.value5 = RenderMessageText(joined.text, TextStrip(gTransitionMask), true);
  gActiveLayer = LayerChoice;
  gLayers[LayerMenuHighlight].flags = 0;
  gScreenObjects.fill(ScreenObject{});
  choice.speed = 0;
  choice.flags = LayerEffectChoiceSlide;
  choice.alpha = kind;
  choice.image = code;
  choice.value1 = 0;
  gReturnMode = gGameMode;
  gGameMode = GameModeAnimating;
  gSkipMode = 0;
}

struct BoxLook {
  int32_t x = 76, width = 664, sourceX = 76;  // where a standing box is
  std::array<int32_t, 4> sourceY{kNormalBox, kNormalBox, kNormalBox, kNormalBox};
};

void PlaceBoxes(int32_t style, int n, const BoxLook& look) {
  const int code = n - 2;
  LayerState& choice = gLayers[LayerChoice];
  for (int k = 0; k < n; ++k) {
    ScreenObject& box = gScreenObjects[size_t(k)];
    box.height = kBoxHeight;
    box.sourceY = look.sourceY[size_t(k)];
    box.x = look.x;
    box.width = look.width;
    box.sourceX = look.sourceX;
    box.y = kRows[code][k];
    box.state = 1;
    switch (style) {
      case SlideSplit:
        box.y = 246;
        break;
      case SlideUnroll:
        box.x = 0;
        box.width = -120 * k;
        box.sourceX = 76;
        box.state = 0;
        break;
      case SlideDrop:
        box.y = 0;
        break;
      case SlideFromSides:
        box.x = k % 2 == 0 ? 0 : 800;
        box.sourceX = k % 2 == 0 ? 720 : 80;
        box.width = 0;
        break;
      default:
        break;
    }
  }
  if (style == SlideSplit || style == SlideDrop) {
    choice.speed = n;
    PlaySoundByKind(SoundKindSe, kBoxSound);
  }
  if (style == SlideStill) {
    choice.speed = n;
    choice.flags = LayerEffectShown;
    gActiveLayer = 0;
    // The standing rule of the slides: a choice from a replayed scene answers back into it, where a
    // called script can still return.
    gGameMode = ChoiceModeFrom(gReturnMode, n, false);
  }
}

// A style that no slide knows shows its boxes at once.
int32_t KnownStyle(int32_t style) { return style >= SlideStill && style <= SlideFromSides ? style : SlideStill; }

// The common body of the box choices; false when there is no choice to show.
bool ShowBoxChoice(const ScriptCommand& c, int32_t style, const BoxLook& look) {
  ChoiceText joined = JoinChoiceItems(c, kMaxItems);
  if (!EnoughItems(c.Name(), joined.items)) return false;
  style = KnownStyle(style);
  StartBoxes(joined, style, joined.items - 2);
  PlaceBoxes(style, joined.items, look);
  KeepPageUnderBoxes();
  return true;
}

// Flag `index` of the table that `kind` names: 0 the game flags, 1 to 3 the unlock pages A to C;
// any other kind, or an index outside its table, reads clear.
bool ChoiceFlagSet(int32_t kind, int32_t index) {
  if (kind == 0) return FlagSet(index);
  if (kind >= 1 && kind <= 3) return OmakeFlagSet(kind - 1, index);
  return false;
}

}  // namespace

ChoiceText JoinChoiceItems(const ScriptCommand& c, int maxItems) {
  ChoiceText joined;
  size_t at = 0;
  for (int k = 0; k < maxItems && k < int(c.s.size()); ++k) {
    const std::string_view item = c.Str(k);
    if (item.empty()) break;
    if (k > 0) at = AppendWhole(joined.text, at, "/r");
    at = AppendWhole(joined.text, at, item);
    ++joined.items;
  }
  return joined;
}

int CmdSetSelect(const ScriptCommand& c) {
  ChoiceText joined = JoinChoiceItems(c, kMaxItems);
  if (!EnoughItems(c.Name(), joined.items)) return CommandResultContinue;
  Lock lock(gEngineLock);
  gLayers[LayerText].value0 = 128;
  gLayers[LayerMenuHighlight].flags = 0;
  ShowTextRows(joined);
  WriteLivePage(joined);
  CommonEnd();
  return CommandResultYield;
}

int CmdSetSelectPlusPlus(const ScriptCommand& c) {
  ChoiceText joined = JoinChoiceItems(c, kMaxItems);
  if (!EnoughItems(c.Name(), joined.items)) return CommandResultContinue;
  Lock lock(gEngineLock);
  ShowTextRows(joined);
  std::move_backward(gBacklog.begin(), gBacklog.begin() + 63, gBacklog.begin() + 64);
  WriteLivePage(joined);
  gClickWait = 0;
  gScriptReady = 0;
  gKeyReleased = 0;
  // It has no common end, but it ends skipping as every other choice does: a skip left on would pass
  // the pages of the branch the time-out takes before the player has seen the choice.
  gSkipMode = 0;
  const int32_t limit = c.n[3];
  gTimedChoice.start = int32_t(platform::TimeMs());
  gTimedChoice.limit = limit;
  // The compositor divides by it: a limit under one step of the track still moves the marker.
  gTimedChoice.digit = std::max(1, limit / kMarkerTrack);
  gTimedChoice.flags = 1;
  return CommandResultContinue;
}

int CmdSetSelectEx(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  if (!ShowBoxChoice(c, c.n[0], BoxLook{})) return CommandResultContinue;
  CommonEnd();
  return CommandResultYield;
}

int CmdSetSelectExM(const ScriptCommand& c) {
  BoxLook look;
  look.sourceY.fill(kOtherBox);
  Lock lock(gEngineLock);
  if (!ShowBoxChoice(c, c.n[0], look)) return CommandResultContinue;
  CommonEnd();
  return CommandResultYield;
}

int CmdSetSelectExPlus(const ScriptCommand& c) {
  BoxLook look;
  for (size_t k = 0; k < look.sourceY.size(); ++k)
    look.sourceY[k] = ChoiceFlagSet(c.n[1], c.n[2 + k]) ? kOtherBox : kNormalBox;
  Lock lock(gEngineLock);
  if (!ShowBoxChoice(c, c.n[0], look)) return CommandResultContinue;
  CommonEnd();
  return CommandResultYield;
}

int CmdSetSelectTM(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  BoxLook look;
  look.x = 80;
  look.width = 656;
  look.sourceX = 80;
  if (!ShowBoxChoice(c, c.n[0], look)) return CommandResultContinue;
  ScreenObject& countdown = gScreenObjects[kCountdownRecord];
  countdown = ScreenObject{};
  countdown.y = 400;
  countdown.width = 800;
  countdown.height = 32;
  countdown.sourceY = 340;
  countdown.state = 1;
  countdown.kindValue1 = kCountdownSteps;
  countdown.number = 0;
  countdown.extra = c.n[1];  // frames per step
  ScreenObject& mark = gScreenObjects[kExpiredMarkRecord];
  mark = countdown;
  mark.sourceY = 372;
  mark.height = 0;
  mark.state = 0;
  SetLastCountdownTick(kCountdownSteps);
  PreloadChoiceHoverSound();
  CommonEnd();
  return CommandResultYield;
}

int CmdSetSelectSingle(const ScriptCommand& c) {
  Lock lock(gEngineLock);
  ChoiceText joined = JoinChoiceItems(c, 1);
  StartBoxes(joined, kSingleBoxKind, 0);
  ScreenObject& box = gScreenObjects[0];
  box.y = 246;
  box.height = kBoxHeight;
  box.sourceX = 76;
  box.sourceY = ChoiceFlagSet(c.n[0], c.n[1]) ? kOtherBox : kNormalBox;
  box.state = 1;
  KeepPageUnderBoxes();
  CommonEnd();
  return CommandResultYield;
}

int CmdSetSelectCst(const ScriptCommand& c) {
  ChoiceText joined = JoinChoiceItems(c, kMaxItems);
  if (!EnoughItems(c.Name(), joined.items)) return CommandResultContinue;
  const int32_t entry = c.n[0], picture = c.n[1], look = c.n[2], flagKind = c.n[3];
  LoadCustomChoiceScreen(entry, picture);
  Lock lock(gEngineLock);
  LayerState& screen = gAuxLayers[15];
  screen.image = entry;
  screen.speed = picture;
  screen.flags = look == 1 ? 2 : look == 2 ? 4 : look == 3 ? 8 : 1;
  if (flagKind != 10)
    for (int k = 1; k <= 4; ++k) ApplyReadChoiceWindow(flagKind, c.n[size_t(3 + k)], k);
  gReturnMode = gGameMode;
  gGameMode = GameModeCustomChoice;
  gLayers[LayerChoice].value5 = RenderMessageText(joined.text, TextStrip(gTransitionMask), true);
  KeepPageUnderBoxes();
  CommonEnd();
  for (int k = 1; k <= 4; ++k) SetCustomChoiceText(c.Str(k - 1), k);
  return CommandResultYield;
}

int CmdSetButton(const ScriptCommand& c) {
  gPictureList.fill(PictureListEntry{});
  // The last entry stays the list's end.
  const size_t room = gPictureList.size() - 1;
  for (size_t i = 0; i < c.n.size() && i < room && c.n[i] != 0; ++i) gPictureList[i].picture = c.n[i];
  gPendingScript = 0;
  return CommandResultContinue;
}

int CmdEraseButton(const ScriptCommand&) {
  gPictureList.fill(PictureListEntry{});
  LayerState& button = gLayers[LayerPictureButton];
  gGameMode = int32_t(button.image);
  button.flags = 0;
  if (gPendingScript != 0) {
    // A picture of the list is on the screen: the scene's own background comes back.
    LoadScreenImage(gTransitionImage, 0, gCurrentBackground);
    LayerState& swap = gLayers[LayerBackgroundChange];
    swap.alpha = 0;
    swap.flags = LayerEffectSwapPicture;
    swap.speed = kPictureSwapRate;
    gLayerEffectStart = platform::TimeMs();
    gActiveLayer = LayerBackgroundChange;
    gPendingScript = 0;
  }
  return CommandResultContinue;
}

void ResetChoiceCommandsState() { gPictureList.fill(PictureListEntry{}); }
