#include "engine/script/choice_slides.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/play_state.h"

namespace {

class ChoiceSlideTest : public frame_fixture::FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    OpenSound();
  }
  // A slide of `kind` over boxes of box-count `code`, as its starter leaves it.
  static void Start(int32_t kind, int32_t code, int32_t returnMode) {
    LayerState& choice = gLayers[LayerChoice];
    choice = {};
    choice.alpha = kind;
    choice.image = code;
    choice.flags = LayerEffectChoiceSlide;
    gActiveLayer = LayerChoice;
    gReturnMode = returnMode;
    gGameMode = GameModeAnimating;
  }
  static bool Running() { return gActiveLayer == LayerChoice && gLayers[LayerChoice].flags == LayerEffectChoiceSlide; }
  // Steps until the slide ends (at most `limit` steps); the number of steps it took.
  static int StepsUntilEnd(int limit) {
    for (int step = 1; step <= limit; ++step) {
      EXPECT_EQ(StepChoiceSlide(), LayerStepRunning);
      if (!Running()) return step;
    }
    return -1;
  }
  // Sound effects played by one step (the SE slots turn round every four plays).
  static int SoundsOfStep() {
    const int before = GetSeSlotCounter();
    StepChoiceSlide();
    return (GetSeSlotCounter() - before + 4) % 4;
  }
  static ScreenObject& Box(int i) { return gScreenObjects[size_t(i)]; }
};

// Split from the middle: four moves, then the rows, whatever rows the boxes started on.
TEST_F(ChoiceSlideTest, SplitReachesItsRowsOnTheFifthStep) {
  struct Case {
    int32_t code;
    std::vector<int32_t> firstStep;  // y of each box after the first step from 246
    std::vector<int32_t> rows;
  };
  const Case kCases[] = {{0, {234, 258}, {206, 284}},
                         {1, {227, 246, 265}, {168, 246, 324}},
                         {2, {222, 234, 258, 270}, {128, 206, 284, 362}}};
  for (int32_t back : {0, 33}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message() << "code " << c.code << " from mode " << back);
      gScreenObjects.fill(ScreenObject{});
      for (size_t i = 0; i < c.rows.size(); ++i) Box(int(i)) = {76, 246, 664, 48, 76, 48, 0, 0, 1};
      Start(1, c.code, back);
      StepChoiceSlide();
      for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Box(int(i)).y, c.firstStep[i]) << "box " << i;
      // Rows the starter did not give are reached all the same.
      Box(0).y = 10;
      EXPECT_EQ(StepsUntilEnd(10), 4);
      for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Box(int(i)).y, c.rows[i]) << "box " << i;
      EXPECT_EQ(gLayers[LayerChoice].flags, LayerEffectShown);
      EXPECT_EQ(gActiveLayer, 0);
      EXPECT_EQ(gGameMode, (back == 0 ? 9 : 33) + c.code);
      EXPECT_EQ(gReturnMode, 0);
      EXPECT_EQ(gScriptReady, 1) << "standing leaves the script gate alone";
    }
  }
}

// Unroll: every box grows, steps right and stands at x 76; a box is shown, with its sound, once its
// width is no longer negative; finished boxes are counted anew in each step.
TEST_F(ChoiceSlideTest, UnrollStandsInTheStepInWhichEveryBoxIsFinished) {
  struct Case {
    int32_t code, returnMode;
    int standsAt;
    int32_t mode;
  };
  const Case kCases[] = {{0, 0, 10, 9}, {1, 10, 12, 10}, {2, 0, 13, 11}, {0, 33, 10, 33}, {2, 1, 13, 35}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " from mode " << c.returnMode);
    gScreenObjects.fill(ScreenObject{});
    for (int i = 0; i < c.code + 2; ++i) Box(i) = {0, 128 + 78 * i, -120 * i, 48, 76, 48, 0, 0, 0};
    Start(2, c.code, c.returnMode);
    std::vector<int> sounds;
    int step = 0;
    while (Running() && step < 30) {
      sounds.push_back(SoundsOfStep());
      ++step;
      if (step == 9) {
        EXPECT_EQ(gLayers[LayerChoice].speed, 1) << "box 0 finished";
      }
      if (step == 10 && c.code > 0) {
        EXPECT_EQ(gLayers[LayerChoice].speed, 2) << "box 0 counts again";
      }
    }
    EXPECT_EQ(step, c.standsAt);
    for (int i = 0; i < step; ++i) EXPECT_EQ(sounds[size_t(i)], i < c.code + 2 ? 1 : 0) << "step " << i + 1;
    for (int i = 0; i < c.code + 2; ++i) {
      EXPECT_EQ(Box(i).x, 76);
      EXPECT_EQ(Box(i).width, 664);
      EXPECT_EQ(Box(i).state, 1);
    }
    EXPECT_EQ(gGameMode, c.mode);
    EXPECT_EQ(gReturnMode, c.returnMode);
    EXPECT_EQ(gLayers[LayerChoice].flags, LayerEffectShown);
  }
}

// Drop from above: 40 pixels a step while above the limit, then the row; after the step count all
// boxes go to their rows at once.
TEST_F(ChoiceSlideTest, DropFallsByFortyThenSnapsToItsRows) {
  struct Case {
    int32_t code;
    int standsAt;
    int box;
    std::vector<int32_t> path;  // y of `box` after each step, the last one the standing step
  };
  const Case kCases[] = {{0, 7, 0, {40, 80, 120, 160, 200, 206, 206}},
                         {0, 7, 1, {40, 80, 120, 160, 200, 240, 284}},
                         {1, 9, 2, {40, 80, 120, 160, 200, 240, 280, 320, 324}},
                         {2, 10, 3, {40, 80, 120, 160, 200, 240, 280, 320, 360, 362}},
                         {2, 10, 0, {40, 80, 120, 128, 128, 128, 128, 128, 128, 128}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " box " << c.box);
    gScreenObjects.fill(ScreenObject{});
    for (int i = 0; i < c.code + 2; ++i) Box(i) = {76, 0, 664, 48, 76, 48, 0, 0, 1};
    Start(3, c.code, 0);
    std::vector<int32_t> path;
    while (Running() && path.size() < 20) {
      StepChoiceSlide();
      path.push_back(Box(c.box).y);
    }
    EXPECT_EQ(int(path.size()), c.standsAt);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(gLayers[LayerChoice].speed, c.code + 2);
    EXPECT_EQ(gGameMode, 9 + c.code);
  }
}

// From the sides: left boxes grow and step to x 80, right boxes move in; at the end every box is
// 656 wide.
TEST_F(ChoiceSlideTest, SideSlideEndsWithEveryBoxInPlace) {
  const int kStandsAt[] = {11, 12, 21};
  for (int32_t code = 0; code <= 2; ++code) {
    SCOPED_TRACE(code);
    gScreenObjects.fill(ScreenObject{});
    for (int i = 0; i < code + 2; ++i) {
      const bool left = i % 2 == 0;
      Box(i) = {left ? 0 : 800, 128 + 78 * i, 0, 48, left ? 720 : 80, 48, 0, 0, 1};
    }
    Start(4, code, 34);
    EXPECT_EQ(StepsUntilEnd(40), kStandsAt[code]);
    for (int i = 0; i < code + 2; ++i) {
      EXPECT_EQ(Box(i).width, 656) << i;
      EXPECT_EQ(Box(i).sourceX, 80) << i;
    }
    EXPECT_EQ(Box(1).x, 80);
    EXPECT_EQ(gLayers[LayerChoice].speed, code + 2);
    EXPECT_EQ(gGameMode, 33 + code);
    EXPECT_EQ(gReturnMode, 0);
  }
  // Boxes off the 80-pixel grid still arrive.
  gScreenObjects.fill(ScreenObject{});
  Box(0) = {0, 206, 0, 48, 720, 48, 0, 0, 1};
  Box(1) = {790, 284, 0, 48, 80, 48, 0, 0, 1};
  Start(4, 0, 0);
  EXPECT_GT(StepsUntilEnd(40), 0);
  EXPECT_EQ(gGameMode, GameModeChoice2);
}

// Slide-out: only box 0 starts; each box starts the next when it first reaches x 316, and the last
// box leaving the screen ends the choice.
TEST_F(ChoiceSlideTest, SlideOutChainsTheBoxesAndEndsWithTheLast) {
  struct Case {
    int32_t code, x, returnMode;
    int endsAt;
    int32_t mode;
  };
  const Case kCases[] = {{0, 76, 9, 12, 0},  {1, 76, 10, 14, 0}, {2, 76, 35, 16, 1},
                         {2, 80, 11, 15, 0}, {0, 80, 33, 11, 1}, {1, 76, 21, 14, 21}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " x " << c.x << " from mode " << c.returnMode);
    gScreenObjects.fill(ScreenObject{});
    for (int i = 0; i < c.code + 2; ++i) Box(i) = {c.x, 128 + 78 * i, 664, 48, 76, 48, 0, 0, 1};
    Box(0).state = 4;
    gTimedChoice.flags = 1;
    gScriptReady = 0;
    gLayers[LayerWindowIcons].flags = LayerEffectShown;
    gLayers[LayerWindowIcons].image = 1;
    Start(5, c.code, c.returnMode);
    std::vector<int> sounds;
    int step = 0;
    while (Running() && step < 40) {
      sounds.push_back(SoundsOfStep());
      ++step;
      if (step == 2) {
        EXPECT_EQ(Box(1).state, 1);
      }
      if (step == 3) {
        EXPECT_EQ(Box(1).state, 4) << "box 0 passed 316 and started box 1";
      }
      EXPECT_EQ(gScreenObjects[4].state, 0) << "the record after the boxes is never started";
    }
    EXPECT_EQ(step, c.endsAt);
    // One sound per box, when it passes 316.
    int total = 0;
    for (int s : sounds) total += s;
    EXPECT_EQ(total, c.code + 2);
    for (int i = 0; i < c.code + 2; ++i) EXPECT_EQ(Box(i).state, 0);
    EXPECT_EQ(gGameMode, c.mode);
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gTimedChoice.flags, 0);
    EXPECT_EQ(gLayers[LayerChoice].flags, 0);
    EXPECT_EQ(gLayers[LayerWindowIcons].value2, 28);
  }
}

// The count-down display of a timed choice: brighter by 25 a step while the boxes move, full and
// restarted when they stand, and cleared by the slide-out even before its time ran out.
TEST_F(ChoiceSlideTest, CountdownDisplayFollowsTheSlide) {
  gScreenObjects.fill(ScreenObject{});
  for (int i = 0; i < 2; ++i) Box(i) = {0, 206 + 78 * i, -120 * i, 48, 76, 48, 0, 0, 0};
  ScreenObject& countdown = gScreenObjects[4];
  countdown = {0, 400, 800, 32, 0, 340, 5, 12, 1, 0, 0, 30};
  Start(2, 0, 0);
  const int32_t kLevels[] = {25, 50, 75, 100, 125, 150, 175, 200, 225};
  for (int32_t level : kLevels) {
    StepChoiceSlide();
    EXPECT_EQ(countdown.number, level);
  }
  StepChoiceSlide();  // 250
  EXPECT_EQ(gGameMode, GameModeChoice2);
  EXPECT_EQ(countdown.number, 255);
  EXPECT_EQ(countdown.kindValue0, 0);
  EXPECT_EQ(countdown.kindValue1, 30);

  Box(0).state = 4;
  gTimedChoice.flags = 1;
  Start(5, 0, GameModeChoice2);
  EXPECT_GT(StepsUntilEnd(40), 0);
  EXPECT_EQ(countdown.state, 0);
  EXPECT_EQ(countdown.y, 0);
  EXPECT_EQ(countdown.extra, 0);
  EXPECT_EQ(gTimedChoice.flags, 0);
  EXPECT_EQ(gGameMode, GameModeText);
}

TEST_F(ChoiceSlideTest, SingleBoxUnrollsAndSlidesOutByItsMode) {
  struct Case {
    int32_t kind, returnMode, mode;
    int steps;
  };
  const Case kCases[] = {{32, 0, 28, 9}, {32, 11, 28, 9}, {32, 28, 28, 9}, {32, 1, 29, 9},
                         {33, 28, 0, 10}, {33, 29, 1, 10}, {33, 9, 21, 10}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " from mode " << c.returnMode);
    gScreenObjects.fill(ScreenObject{});
    Box(0) = c.kind == 32 ? ScreenObject{0, 246, 0, 48, 76, 48, 0, 0, 1} : ScreenObject{76, 246, 664, 48, 76, 48, 0, 0, 4};
    Box(1) = {76, 300, 664, 48, 76, 48, 0, 0, 1};
    Start(c.kind, 0, c.returnMode);
    gScriptReady = 0;
    const int before = GetSeSlotCounter();
    EXPECT_EQ(StepsUntilEnd(20), c.steps);
    EXPECT_EQ((GetSeSlotCounter() - before + 4) % 4, 1) << "one sound: the unroll's start, or x 316";
    EXPECT_EQ(gGameMode, c.mode);
    EXPECT_EQ(Box(1).state, 1) << "a single box starts no other";
    if (c.kind == 32) {
      EXPECT_EQ(Box(0).x, 76);
      EXPECT_EQ(gLayers[LayerChoice].flags, LayerEffectShown);
      EXPECT_EQ(gScriptReady, 0);
    } else {
      EXPECT_EQ(Box(0).state, 0);
      EXPECT_EQ(gLayers[LayerChoice].flags, 0);
      EXPECT_EQ(gScriptReady, 1);
    }
  }
}

// A kind or box count that no step knows (a damaged save) never leaves the game in mode 21.
TEST_F(ChoiceSlideTest, UnknownKindOrCountEndsAtOnce) {
  struct Case {
    int32_t kind, code, returnMode, mode;
  };
  const Case kCases[] = {{0, 0, 0, 9},   {6, 1, 0, 10},  {3, 7, 0, 11},  {1, -1, 33, 33},
                         {2, 24, 1, 35}, {5, 25, 34, 1}, {5, -3, 9, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " code " << c.code);
    gScreenObjects.fill(ScreenObject{});
    Box(0) = {76, 128, 664, 48, 76, 48, 0, 0, 4};
    Start(c.kind, c.code, c.returnMode);
    EXPECT_EQ(StepChoiceSlide(), LayerStepRunning);
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gGameMode, c.mode);
    EXPECT_EQ(gScreenObjects[4].state, 0);
  }
  // A slide-out whose boxes never started (no box has bit 4) ends instead of waiting for them.
  gScreenObjects.fill(ScreenObject{});
  Box(0) = {76, 128, 664, 48, 76, 48, 0, 0, 1};
  Start(5, 0, GameModeChoice2);
  EXPECT_EQ(StepsUntilEnd(3), 1);
  EXPECT_EQ(gGameMode, GameModeText);
  ExpectNoBox();
}

}  // namespace
