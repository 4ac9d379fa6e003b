#include "engine/core/screen_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/app/reset.h"
#include "engine/core/system_ini.h"
#include "engine/script/play_state.h"
#include "platform/headless.h"

namespace {

class ScreenEffectsTest : public ::testing::Test {
 public:
  void SetUp() override { Fresh(800, 600); }
  void TearDown() override { ResetEngineForRun(); }
  void Fresh(int w, int h) {
    engine_fixture::StartHeadlessEngine();
    gScreenWidth = w;
    gScreenHeight = h;
    ASSERT_TRUE(InitFrameBuffers(1));
    w_ = w;
    h_ = h;
  }
  // A frame whose every pixel names its place: blue = x / 4, green = screen row, red = 7.
  void PaintFrame() {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        uint8_t* p = &gFrameBuffer[(size_t(h_ - 1 - y) * size_t(w_) + size_t(x)) * 3];
        p[0] = uint8_t(x / 4);
        p[1] = uint8_t(y);
        p[2] = 7;
      }
  }
  // The (x, y) of the painted frame that pixel (x, y) shows now, or {-1, -1} for black.
  std::pair<int, int> ShownFrom(int x, int y) const {
    const uint8_t* p = &gFrameBuffer[(size_t(h_ - 1 - y) * size_t(w_) + size_t(x)) * 3];
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) return {-1, -1};
    return {p[0] * 4 + x % 4, p[1] + (y / 256) * 256};
  }
  // The screen shift (dx, dy) of the picture in the frame, read at the middle.
  std::pair<int, int> Shift() const {
    const auto [sx, sy] = ShownFrom(400, 300);
    return {400 - sx, 300 - sy};
  }
  void Start(int32_t effect, int32_t amplitude) {
    LayerState& screen = gLayers[LayerScreenEffect];
    screen.flags = effect;
    screen.value0 = amplitude;
    screen.speed = 0;
  }

  int w_ = 800, h_ = 600;
};

// Shakes cycle their phases one composed frame at a time: down, still, up, still at amplitudes up
// to 8, and down, still, up at 16; what a shift uncovers is black.
TEST_F(ScreenEffectsTest, ShakesCycleTheirPhases) {
  const struct {
    const char* name;
    int32_t effect, amplitude;
    std::vector<std::pair<int, int>> shifts;  // screen dx, dy per frame
  } kCases[] = {
      {"vertical 8", 0x1000000, 8, {{0, 8}, {0, 0}, {0, -8}, {0, 0}, {0, 8}}},
      {"vertical 16", 0x1000000, 16, {{0, 16}, {0, 0}, {0, -16}, {0, 16}}},
      {"horizontal 4", 0x2000000, 4, {{4, 0}, {0, 0}, {-4, 0}, {0, 0}}},
      {"horizontal 16", 0x2000000, 16, {{16, 0}, {0, 0}, {-16, 0}, {16, 0}}},
      {"vertical beats horizontal", 0x3000000, 8, {{0, 8}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(800, 600);
    Start(c.effect, c.amplitude);
    for (size_t i = 0; i < c.shifts.size(); ++i) {
      PaintFrame();
      ApplyScreenEffect();
      EXPECT_EQ(Shift(), c.shifts[i]) << "frame " << i;
      EXPECT_EQ(gLayers[LayerScreenEffect].speed, int32_t(i + 1));
      const auto [dx, dy] = c.shifts[i];
      // The edge the picture moved away from is black.
      if (dy > 0) {
        EXPECT_EQ(ShownFrom(10, dy - 1), std::make_pair(-1, -1));
      }
      if (dy < 0) {
        EXPECT_EQ(ShownFrom(10, 600 + dy), std::make_pair(-1, -1));
      }
      if (dx > 0) {
        EXPECT_EQ(ShownFrom(dx - 1, 10), std::make_pair(-1, -1));
      }
      if (dx < 0) {
        EXPECT_EQ(ShownFrom(800 + dx, 10), std::make_pair(-1, -1));
      }
    }
  }
}

// A quake moves the picture diagonally and never shows the phase of the frame before.
TEST_F(ScreenEffectsTest, QuakeNeverRepeatsItsPhase) {
  Start(0x4000000, 16);
  std::pair<int, int> last{0, 0};
  for (int i = 0; i < 12; ++i) {
    PaintFrame();
    ApplyScreenEffect();
    const std::pair<int, int> shift = Shift();
    EXPECT_EQ(std::abs(shift.first), 16) << i;
    EXPECT_EQ(std::abs(shift.second), 16) << i;
    EXPECT_NE(shift, last) << i;
    last = shift;
  }
  // Phase 0 after phase 0 is drawn as phase 2: right and up, then left and up.
  Fresh(800, 600);
  Start(0x4000000, 8);
  gLastQuakePhase = 0;
  PaintFrame();
  ApplyScreenEffect();
  EXPECT_EQ(Shift(), std::make_pair(-8, -8));
  EXPECT_EQ(gLastQuakePhase, 2);
}

// The negative inverts every byte and keeps the counter; the mask of a running wipe or kept fade
// picture is not touched by any effect.
TEST_F(ScreenEffectsTest, NegativeInvertsAndMasksStay) {
  std::fill(gTransitionMask.begin(), gTransitionMask.end(), uint8_t(0x44));
  Start(0x8000000, 0);
  PaintFrame();
  ApplyScreenEffect();
  const uint8_t* p = &gFrameBuffer[(size_t(599 - 20) * 800 + 100) * 3];
  EXPECT_EQ(p[0], 255 - 25);
  EXPECT_EQ(p[1], 255 - 20);
  EXPECT_EQ(p[2], 255 - 7);
  EXPECT_EQ(gLayers[LayerScreenEffect].speed, 0);
  Start(0x4000000, 16);
  PaintFrame();
  ApplyScreenEffect();
  EXPECT_TRUE(std::all_of(gTransitionMask.begin(), gTransitionMask.end(), [](uint8_t v) { return v == 0x44; }));
  // No effect bit: the frame stays as composed.
  Start(0x10, 8);
  PaintFrame();
  ApplyScreenEffect();
  EXPECT_EQ(Shift(), std::make_pair(0, 0));
}

// Amplitudes outside the screen shift at most the whole picture away; a 640 x 480 screen shakes on
// its own size.
TEST_F(ScreenEffectsTest, AmplitudeStaysInsideThePicture) {
  for (int32_t amplitude : {-50, 100000}) {
    SCOPED_TRACE(amplitude);
    Fresh(800, 600);
    for (int32_t effect : {0x1000000, 0x2000000, 0x4000000}) {
      Start(effect, amplitude);
      PaintFrame();
      EXPECT_TRUE(ApplyScreenEffect());
    }
  }
  Fresh(640, 480);
  Start(0x1000000, 8);
  PaintFrame();
  ApplyScreenEffect();
  const auto [x, y] = ShownFrom(320, 479);
  EXPECT_EQ(y, 471);
  EXPECT_EQ(x, 320);
}

// ---- character motions ----------------------------------------------------------------------------

struct MotionCase {
  const char* name;
  int32_t state;
  LayerState layer;  // the layer as the starter leaves it
  int steps;         // steps until the motion ends
  std::function<void(const LayerState&)> atEnd;
};

// Target of every entry: x 100, y 50, source 10, 20, 240 x 300; step 16.
LayerState Target(int32_t state) {
  return LayerState{.value0 = 100, .value1 = 50, .value2 = 10, .value3 = 20, .value4 = 240, .value5 = 300,
                    .flags = state, .speed = 16};
}

TEST_F(ScreenEffectsTest, EveryMotionEndsInItsPlace) {
  auto atTarget = [](int32_t flags) {
    return [flags](const LayerState& l) {
      EXPECT_EQ(l.value0, 100);
      EXPECT_EQ(l.value1, 50);
      EXPECT_EQ(l.value2, 10);
      EXPECT_EQ(l.value3, 20);
      EXPECT_EQ(l.value4, 240);
      EXPECT_EQ(l.value5, 300);
      EXPECT_EQ(l.flags, flags);
    };
  };
  auto off = [](const LayerState& l) { EXPECT_EQ(l.flags, 0); };
  const MotionCase kCases[] = {
      // Unrolls 240 pixels in 15 steps, then slides from x 0 past 100 in 7.
      {"enter from the left", 0x1, LayerState{.value2 = 250, .flags = 0x8001}, 22, atTarget(0x8001)},
      {"enter from the right", 0x10, LayerState{.value0 = 800, .flags = 0x8001}, 15 + 29, atTarget(0x8001)},
      {"enter from the bottom", 0x100, LayerState{.value1 = 350, .value2 = 10, .flags = 0x8001}, 19, atTarget(0x8001)},
      {"enter from the top shows it steady", 0x1000, LayerState{.value3 = 320, .flags = 0x8001}, 19, atTarget(1)},
      // x 100 falls below 0 in 7 steps, then 240 rolls up past 0 in 16.
      {"leave to the left", 0x4, LayerState{.value0 = 100, .value4 = 240, .flags = 0x8001}, 7 + 16, off},
      // x 500 + 240 reaches 800 in 4 steps, then 240 rolls up to 0 in 15.
      {"leave to the right", 0x40, LayerState{.value0 = 500, .value4 = 240, .flags = 0x8001}, 4 + 15, off},
      {"leave downwards", 0x400, LayerState{.value5 = 300, .flags = 0x8001}, 19, off},
      {"leave upwards", 0x4000, LayerState{.value5 = 300, .flags = 0x8001}, 19, off},
  };
  for (const MotionCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(800, 600);
    gCharMotions[0] = Target(c.state);
    gLayers[LayerChar0] = c.layer;
    gActiveLayer = LayerIdCharMotion;
    gScriptReady = 0;
    for (int k = 1; k < c.steps; ++k) {
      StepCharEffects();
      ASSERT_EQ(gActiveLayer, LayerIdCharMotion) << "step " << k;
    }
    StepCharEffects();
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gCharMotions[0].flags, 0);
    c.atEnd(gLayers[LayerChar0]);
  }
}

// An unrolling entry whose width is no multiple of its step ends its unrolling at the target width,
// with the last step's overshoot left in the left entry's source x or the right entry's x: the slide
// draws the picture that far off its place, and its end puts it on the target. A source x the
// overshoot takes below 0 is the compositor's to clip.
TEST_F(ScreenEffectsTest, UnrollingLeavesItsOvershootUntilTheSlideEnds) {
  struct Case {
    const char* name;
    int32_t state, slide;
    int32_t targetSourceX;
    LayerState layer;
    int32_t x, sourceX;  // the layer's x and source x when the slide begins
  };
  // 250 pixels at 16 a step: 16 steps unroll 256, 6 past the width.
  const Case kCases[] = {
      {"from the left", 0x1, 0x2, 10, LayerState{.value2 = 260, .flags = 0x8001}, 0, 10 - 6},
      {"from the left, past the picture's edge", 0x1, 0x2, 2, LayerState{.value2 = 252, .flags = 0x8001}, 0, 2 - 6},
      {"from the right", 0x10, 0x20, 10, LayerState{.value0 = 800, .value2 = 10, .flags = 0x8001}, 800 - 256, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(800, 600);
    gCharMotions[0] = Target(c.state);
    gCharMotions[0].value2 = c.targetSourceX;
    gCharMotions[0].value4 = 250;
    gLayers[LayerChar0] = c.layer;
    gActiveLayer = LayerIdCharMotion;
    for (int k = 0; k < 100 && gCharMotions[0].flags == c.state; ++k) StepCharEffects();
    ASSERT_EQ(gCharMotions[0].flags, c.slide);
    const LayerState& l = gLayers[LayerChar0];
    EXPECT_EQ(l.value4, 250);
    EXPECT_EQ(l.value0, c.x);
    EXPECT_EQ(l.value2, c.sourceX);
    for (int k = 0; k < 100 && gActiveLayer != 0; ++k) StepCharEffects();
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(l.value0, 100);
    EXPECT_EQ(l.value2, c.targetSourceX);
    EXPECT_EQ(l.value4, 250);
  }
}

// Two motions end together when the first arrives: the second keeps its state and place.
TEST_F(ScreenEffectsTest, FirstMotionToEndEndsBoth) {
  gCharMotions[0] = Target(0x400);
  gLayers[LayerChar0] = LayerState{.value5 = 32, .flags = 0x8001};
  gCharMotions[1] = Target(0x400);
  gLayers[LayerChar1] = LayerState{.value5 = 300, .flags = 0x8001};
  gActiveLayer = LayerIdCharMotion;
  StepCharEffects();
  StepCharEffects();
  EXPECT_EQ(gLayers[LayerChar1].value5, 300 - 2 * 16);
  StepCharEffects();  // slot 0 falls below 0 and ends; slot 1 is not stepped
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gLayers[LayerChar0].flags, 0);
  EXPECT_EQ(gCharMotions[1].flags, 0x400);
  EXPECT_EQ(gLayers[LayerChar1].value5, 300 - 2 * 16);
}

// A step of 0 or less would never arrive and no click ends a motion: it ends at once in its final
// place. A state no motion knows does nothing.
TEST_F(ScreenEffectsTest, MotionThatCouldNotEnd) {
  gCharMotions[0] = Target(0x1);
  gCharMotions[0].speed = 0;
  gLayers[LayerChar0] = LayerState{.flags = 0x8001};
  gActiveLayer = LayerIdCharMotion;
  StepCharEffects();
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gLayers[LayerChar0].value4, 240);
  EXPECT_EQ(gLayers[LayerChar0].value0, 100);

  gCharMotions[0] = Target(0x4000);
  gCharMotions[0].speed = -8;
  gLayers[LayerChar0] = LayerState{.value5 = 300, .flags = 0x8001};
  gActiveLayer = LayerIdCharMotion;
  StepCharEffects();
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gLayers[LayerChar0].flags, 0);

  gCharMotions[0] = Target(0x3);
  gLayers[LayerChar0] = LayerState{.value0 = 7, .flags = 0x8001};
  gActiveLayer = LayerIdCharMotion;
  StepCharEffects();
  EXPECT_EQ(gActiveLayer, LayerIdCharMotion);
  EXPECT_EQ(gLayers[LayerChar0].value0, 7);
}

}  // namespace
