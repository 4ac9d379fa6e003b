#include "engine/script/choice_slides.h"

#include <algorithm>
#include <mutex>

#include "engine/core/layers.h"
#include "engine/media/audio.h"
#include "engine/script/layer_effect_step.h"
#include "engine/state/menu_records.h"
#include "engine/state/play_state.h"
#include "engine/state/shell_state.h"
#include "engine/state/timed_choice.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kCountdownRecord = 4;
constexpr int32_t kScreenRight = 800;
// A sliding-out box that passes this column starts the next one.
constexpr int32_t kNextBoxColumn = 316;
constexpr int32_t kStandingX = 76;
constexpr int32_t kStandingWidth = 664;

constexpr int kUnrollSound = 4;
constexpr int kSlideOutSound = 5;

// The rows the boxes stand on, by box-count code.
constexpr int32_t kRows[3][4] = {{206, 284, 0, 0}, {168, 246, 324, 0}, {128, 206, 284, 362}};

LayerState& Choice() { return gLayers[LayerChoice]; }
ScreenObject& Box(int i) { return gScreenObjects[size_t(i)]; }
ScreenObject& Countdown() { return gScreenObjects[kCountdownRecord]; }

bool KnownCode(int32_t code) { return code >= 0 && code <= 2; }

bool FromTextPlay(int32_t mode) { return mode == 0 || (mode >= GameModeChoice2 && mode <= GameModeChoice4); }

// The choice mode that waits for the player once the boxes stand.
int32_t StandingMode(int32_t code) {
  return (FromTextPlay(gReturnMode) ? GameModeChoice2 : GameModeReplayChoice2) + code;
}

void StandBoxes(int32_t code) {
  Choice().flags = LayerEffectShown;
  gActiveLayer = 0;
  gGameMode = StandingMode(std::clamp<int32_t>(code, 0, 2));
  ScreenObject& countdown = Countdown();
  if (countdown.state != 0) {
    countdown.number = 255;
    countdown.kindValue0 = 0;
    countdown.kindValue1 = 30;
  }
}

void PlaceOnRows(int32_t code) {
  for (int i = 0; i < code + 2; ++i) Box(i).y = kRows[code][i];
}

void StepSplit(int32_t code) {
  LayerState& choice = Choice();
  if (choice.value1 < 4) {
    if (code == 0) {
      Box(0).y -= 12;
      Box(1).y += 12;
    } else if (code == 1) {
      Box(0).y -= 19;
      Box(2).y += 19;
    } else {
      Box(0).y -= 24;
      Box(3).y += 24;
      Box(1).y -= 12;
      Box(2).y += 12;
    }
    ++choice.value1;
    return;
  }
  // The middle box of three stays where the starter put it.
  if (code == 1) {
    Box(0).y = kRows[1][0];
    Box(2).y = kRows[1][2];
  } else {
    PlaceOnRows(code);
  }
  StandBoxes(code);
  gReturnMode = 0;
}

// One box of the unroll; true when it is finished.
bool UnrollBox(ScreenObject& box) {
  bool finished = false;
  if (box.width <= 544) {
    box.width += 96;
  } else if (box.x < kStandingX) {
    box.x += 40;
    box.width = kStandingWidth;
  } else {
    box.x = kStandingX;
    finished = true;
  }
  if (box.width >= 0 && box.state == 0) {
    box.state = 1;
    PlaySoundByKind(SoundKindSe, kUnrollSound);
  }
  return finished;
}

void StepUnroll(int32_t code) {
  LayerState& choice = Choice();
  const int count = code + 2;
  choice.speed = 0;
  for (int i = 0; i < count; ++i)
    if (UnrollBox(Box(i))) ++choice.speed;
  if (choice.speed == count) StandBoxes(code);
}

struct DropRow {
  int32_t limit, row;
};
constexpr DropRow kDropRows[3][4] = {{{166, 206}, {284, 284}},
                                     {{128, 168}, {206, 246}, {284, 324}},
                                     {{88, 128}, {166, 206}, {244, 284}, {322, 362}}};
constexpr int32_t kDropSteps[3] = {6, 8, 9};

void StepDrop(int32_t code) {
  LayerState& choice = Choice();
  const int count = code + 2;
  if (choice.value1 >= kDropSteps[code]) {
    choice.speed = count;
    PlaceOnRows(code);
    StandBoxes(code);
    gReturnMode = 0;
    return;
  }
  for (int i = 0; i < count; ++i) {
    ScreenObject& box = Box(i);
    const DropRow& d = kDropRows[code][i];
    box.y = box.y < d.limit ? box.y + 40 : d.row;
  }
  ++choice.value1;
}

// The side slide: left boxes grow from the left edge (their source x moving left with them), then
// step to x 80; right boxes move in from the right edge. "Arrived" is tested as reached, not as
// equal, so that boxes off the 80-pixel grid (a damaged save) still arrive.
constexpr int32_t kSideColumn = 80;
constexpr int32_t kSideWidth = 640;

// True when the box grew in this step.
bool StepLeftBox(ScreenObject& box) {
  if (box.width < kSideWidth) {
    box.sourceX -= kSideColumn;
    box.width = std::min(box.width + kSideColumn, kSideWidth);
    return true;
  }
  if (box.x < kSideColumn) box.x = std::min(box.x + kSideColumn, kSideColumn);
  return false;
}

void StepRightBox(ScreenObject& box) {
  if (box.x <= kSideColumn) return;
  box.x = std::max(box.x - kSideColumn, kSideColumn);
  box.width += kSideColumn;
}

bool RightBoxArrived(const ScreenObject& box) { return box.x <= kSideColumn; }
bool LeftBoxArrived(const ScreenObject& box) { return box.width >= kSideWidth && box.x >= kSideColumn; }

void FinishFromSides(int32_t code) {
  for (int i = 0; i < code + 2; ++i) Box(i).width = 656;
  Choice().speed = code + 2;
  StandBoxes(code);
  gReturnMode = 0;
}

void StepFromSides(int32_t code) {
  ScreenObject &b0 = Box(0), &b1 = Box(1), &b2 = Box(2), &b3 = Box(3);
  if (code == 0) {
    if (StepLeftBox(b0) && b0.width < 160) return;
    const bool arrived = RightBoxArrived(b1);
    StepRightBox(b1);
    if (arrived) FinishFromSides(code);
  } else if (code == 1) {
    StepLeftBox(b0);
    if (b0.width >= 160) StepRightBox(b1);
    if (b1.x > kSideWidth) return;
    const bool arrived = LeftBoxArrived(b2);
    StepLeftBox(b2);
    if (arrived) FinishFromSides(code);
  } else {
    StepLeftBox(b0);
    if (b0.width >= 320) StepRightBox(b1);
    if (b1.x <= 320) StepLeftBox(b2);
    if (b2.width < 320) return;
    const bool arrived = RightBoxArrived(b3);
    StepRightBox(b3);
    if (arrived) FinishFromSides(code);
  }
}

// The end of every slide-out: play goes on where the answer or the timeout branch put the cursor.
void EndSlideOut() {
  gActiveLayer = 0;
  gScriptReady = 1;
  gTimedChoice.flags = 0;
  Choice().flags = 0;
  LayerState& icons = gLayers[LayerWindowIcons];
  if (icons.flags & LayerEffectShown) icons.value2 = icons.image == 1 || gLayers[LayerQuickSave].flags != 0 ? 28 : 0;
  if (Countdown().state != 0) Countdown() = ScreenObject{};
}

void LeaveToText() {
  const int32_t back = gReturnMode;
  if (back >= GameModeChoice2 && back <= GameModeChoice4)
    gGameMode = GameModeText;
  else if (back >= GameModeReplayChoice2 && back <= GameModeReplayChoice4)
    gGameMode = GameModeTextReplay;
}

// One box of a slide-out; true when it has just left the screen.
bool SlideBoxOut(ScreenObject& box, ScreenObject* next) {
  const int32_t before = box.x;
  box.x += 80;
  if (before < kNextBoxColumn && box.x >= kNextBoxColumn) {
    PlaySoundByKind(SoundKindSe, kSlideOutSound);
    if (next) next->state = 4;
  }
  if (int64_t(box.x) + box.width > kScreenRight) box.width = 796 - box.x;
  if (box.x < kScreenRight) return false;
  box.state = 0;
  return true;
}

bool SlidingOut(const ScreenObject& box) { return (box.state & 4) && box.x < kScreenRight; }

void StepSlideOut(int32_t code) {
  // A box-count code that names no choice (a damaged save) would slide records that are no boxes.
  if (!KnownCode(code)) {
    LeaveToText();
    EndSlideOut();
    return;
  }
  const int count = code + 2;
  bool moving = false;
  for (int i = 0; i < count; ++i) {
    ScreenObject& box = Box(i);
    if (!SlidingOut(box)) continue;
    moving = true;
    // Only a box that is left is started: the record after the last box is the count-down.
    const bool left = SlideBoxOut(box, i + 1 < count ? &Box(i + 1) : nullptr);
    if (left && i == count - 1) {
      LeaveToText();
      EndSlideOut();
      return;
    }
  }
  // Nothing moves any more, yet the last box never left (a chain broken by a damaged save): end.
  if (!moving) {
    LeaveToText();
    EndSlideOut();
  }
}

void StepSingleUnroll() {
  LayerState& choice = Choice();
  ScreenObject& box = Box(0);
  choice.speed = 0;
  if (box.width == 0) PlaySoundByKind(SoundKindSe, kUnrollSound);
  if (!UnrollBox(box)) return;
  choice.speed = 1;
  choice.flags = LayerEffectShown;
  gActiveLayer = 0;
  gGameMode = FromTextPlay(gReturnMode) || gReturnMode == GameModeSingleChoice ? GameModeSingleChoice
                                                                                : GameModeSingleChoiceReplay;
}

void StepSingleOut() {
  ScreenObject& box = Box(0);
  if (SlidingOut(box) && !SlideBoxOut(box, nullptr)) return;
  if (gReturnMode == GameModeSingleChoice)
    gGameMode = GameModeText;
  else if (gReturnMode == GameModeSingleChoiceReplay)
    gGameMode = GameModeTextReplay;
  EndSlideOut();
}

void RaiseCountdownLevel() {
  ScreenObject& countdown = Countdown();
  if (countdown.state == 0) return;
  countdown.number = countdown.number >= 230 ? 255 : countdown.number + 25;
}

}  // namespace

int StepChoiceSlide() {
  Lock lock(gEngineLock);
  const int32_t kind = Choice().alpha;
  const int32_t code = Choice().image;
  const bool boxes = kind >= SlideSplit && kind <= SlideOut;
  if (boxes && !KnownCode(code) && kind != SlideOut) {
    // No step knows these boxes: they stand where they are, so that the game never hangs in mode 21.
    StandBoxes(code);
  } else {
    switch (kind) {
      case SlideSplit:
        StepSplit(code);
        break;
      case SlideUnroll:
        StepUnroll(code);
        break;
      case SlideDrop:
        StepDrop(code);
        break;
      case SlideFromSides:
        StepFromSides(code);
        break;
      case SlideOut:
        StepSlideOut(code);
        break;
      case SlideSingleUnroll:
        StepSingleUnroll();
        break;
      case SlideSingleOut:
        StepSingleOut();
        break;
      default:
        StandBoxes(code);
        break;
    }
  }
  RaiseCountdownLevel();
  return LayerStepRunning;
}
