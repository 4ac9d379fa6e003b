#include "engine/core/transitions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/blend.h"
#include "engine/core/compositor.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/script/play_state.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/picture.h"

namespace fs = std::filesystem;

namespace {

struct Bgr {
  uint8_t b, g, r;
  bool operator==(const Bgr&) const = default;
};

// The two pictures of a change: the old one in the background, the incoming one.
Bgr OldPixel(int x, int y) { return {uint8_t(x * 5), uint8_t(y * 3), 40}; }
Bgr NewPixel(int x, int y) { return {200, uint8_t(x * 7 + 1), uint8_t(y * 11 + 2)}; }

// Rule masks of Data07.odn: 0 a diagonal gradient over the whole range, 1 hard-edged squares of
// two levels, 2 the gradient at 640 x 480, 3 a mask of a third of the screen's rows.
enum RuleMask { kGradient = 0, kSquares = 1, kGradient640 = 2, kShort = 3 };
uint8_t GradientRule(int w, int h, int x, int y) { return uint8_t((x + y) * 255 / (w + h - 2)); }
uint8_t SquaresRule(int x, int y) { return ((x / 100 + y / 100) % 2) ? 230 : 30; }
uint8_t RuleAt(RuleMask mask, int x, int y) {
  switch (mask) {
    case kGradient: return GradientRule(800, 600, x, y);
    case kGradient640: return GradientRule(640, 480, x, y);
    default: return SquaresRule(x, y);
  }
}

odnkit::RgbaImage GreyImage(int w, int h, const std::function<uint8_t(int, int)>& grey) {
  odnkit::RgbaImage image{uint32_t(w), uint32_t(h), {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t v = grey(x, y);
      image.pixels.insert(image.pixels.end(), {v, v, v, 255});
    }
  return image;
}

void WriteRuleArchive(const fs::path& folder) {
  odnkit::OdnArchiveWriter rules(odnkit::OdnOffsetMode::kRelative);
  const odnkit::RgbaImage masks[] = {
      GreyImage(800, 600, [](int x, int y) { return RuleAt(kGradient, x, y); }),
      GreyImage(800, 600, [](int x, int y) { return RuleAt(kSquares, x, y); }),
      GreyImage(640, 480, [](int x, int y) { return RuleAt(kGradient640, x, y); }),
      GreyImage(800, 200, [](int x, int y) { return SquaresRule(x, y); }),
  };
  for (const odnkit::RgbaImage& m : masks)
    rules.AddEntry(odnkit::EncodeOdnPicture(m, odnkit::OdnPictureKind::kMask).value());
  ASSERT_TRUE(rules.WriteFile(folder / "Data07.odn"));
}

// The blenders' arithmetic: d + floor((s - d) x a / 256).
int Floor256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }
uint8_t Ref(int d, int s, int a) { return uint8_t(std::clamp(d + Floor256((s - d) * a), 0, 255)); }
Bgr Ref(Bgr d, Bgr s, int a) { return {Ref(d.b, s.b, a), Ref(d.g, s.g, a), Ref(d.r, s.r, a)}; }

constexpr int kXs[] = {0, 1, 99, 100, 250, 399, 400, 401, 640 - 1, 700, 799};
constexpr int kYs[] = {0, 1, 99, 100, 199, 200, 300, 479, 599};

fs::path gGame;

class TransitionsTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    gGame = fs::temp_directory_path() / ("pim-transitions-" + std::to_string(::getpid()));
    fs::remove_all(gGame);
    fs::create_directories(gGame);
    WriteRuleArchive(gGame);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(gGame, ec);
  }
  void SetUp() override { Fresh(800, 600); }
  void TearDown() override { ResetEngineForRun(); }
  // Clean globals, the two pictures in place, the background shown.
  void Fresh(int w, int h) {
    h_ = &engine_fixture::StartHeadlessEngine(gGame);
    gScreenWidth = w;
    gScreenHeight = h;
    ASSERT_TRUE(InitFrameBuffers(1));
    gCpuFeatures = kCpuFeatureBlend;
    gGameMode = GameModeText;
    w_ = w;
    h_px_ = h;
    Paint(gBackgroundImage, OldPixel);
    Paint(gTransitionImage, NewPixel);
    gBackgroundMode = LayerEffectShown;
    gLayers[LayerBackground].alpha = 255;
  }
  void Paint(PixelBuffer& b, Bgr (*pixel)(int, int)) const {
    for (int y = 0; y < h_px_; ++y)
      for (int x = 0; x < w_; ++x) Set(b, x, y, pixel(x, y));
  }
  size_t At(int x, int y) const { return (size_t(h_px_ - 1 - y) * size_t(w_) + size_t(x)) * 3; }
  Bgr Get(const PixelBuffer& b, int x, int y) const { return {b[At(x, y)], b[At(x, y) + 1], b[At(x, y) + 2]}; }
  void Set(PixelBuffer& b, int x, int y, Bgr p) const {
    b[At(x, y)] = p.b;
    b[At(x, y) + 1] = p.g;
    b[At(x, y) + 2] = p.r;
  }
  void LoadRule(RuleMask mask) { ASSERT_TRUE(LoadScreenImage(std::span<uint8_t>(gRuleMask), 1, mask)); }
  // A frame composed from a black one, so that its pixels follow from this frame's layers alone.
  void Compose() {
    std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0));
    std::lock_guard lock(gEngineLock);
    ComposeAdventureFrame();
  }
  template <class F>
  void ForSamples(F f) const {
    for (int y : kYs)
      for (int x : kXs)
        if (x < w_ && y < h_px_) f(x, y);
  }
  void StartWipe(int32_t kind, int32_t step) {
    std::fill(gTransitionMask.begin(), gTransitionMask.end(), uint8_t(0));
    LayerState& wipe = gLayers[LayerRuleWipe];
    wipe.alpha = 255;
    wipe.speed = step;
    wipe.flags = kind;
    gActiveLayer = LayerRuleWipe;
    gScriptReady = 0;
  }

  platform::HeadlessBackend* h_ = nullptr;
  int w_ = 800, h_px_ = 600;
};

// ---- rule transition ------------------------------------------------------------------------------

// The level a pixel of rule value r has after k steps of a masked kind, stepped here one threshold
// at a time.
int SoftLevel(int r, int step, int k) {
  int level = 0;
  for (int j = 1; j <= k; ++j)
    if (r >= 255 - j * step) level = std::min(level + step, 255);
  return level;
}
int GradientLevel(int r, int k) {
  const int threshold = 255 - 15 * k;
  return r >= threshold ? std::min(r - threshold, 255) : 0;
}

struct WipeCase {
  const char* name;
  int32_t kind;
  int32_t step;
  RuleMask mask;
  int endStep;  // the step in which the transition ends
};

// Composed frames at sampled steps against the mask, then the end: the whole incoming picture in the
// background, the wait over, nothing drawn through the mask any more.
TEST_F(TransitionsTest, RuleWipeFramesFollowTheMaskToTheEnd) {
  const WipeCase kCases[] = {
      {"hard cut, gradient", 0x2, 10, kGradient, 26},        // 245 .. 5, then -5
      {"hard cut, squares, click-proof", 0x12, 20, kSquares, 13},
      {"hard cut at 255", 0x2, 255, kGradient, 2},           // threshold 0 copies every pixel
      {"soft, gradient, step 10", 0x4, 10, kGradient, 51},   // ends once the threshold passes -250
      {"soft, squares, step 7", 0x14, 7, kSquares, 73},      // the limit is -252
      {"gradient, gradient", 0x8, 3, kGradient, 34},         // 15 a step whatever the step
      {"gradient, squares", 0x8, 0, kSquares, 34},
  };
  for (const WipeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(800, 600);
    LoadRule(c.mask);
    StartWipe(c.kind, c.step);
    const bool masked = (c.kind & (0x4 | 0x8)) != 0;
    for (int k = 1; k < c.endStep; ++k) {
      StepRuleTransition();
      ASSERT_EQ(gActiveLayer, LayerRuleWipe) << "step " << k;
      if (k != 1 && k != c.endStep / 2 && k != c.endStep - 1) continue;
      Compose();
      ForSamples([&](int x, int y) {
        const int r = RuleAt(c.mask, x, y);
        const Bgr shown = Ref(Bgr{0, 0, 0}, r >= 255 - k * c.step && !masked ? NewPixel(x, y) : OldPixel(x, y), 255);
        Bgr want = shown;
        if (masked) {
          const int level = (c.kind & 0x8) ? GradientLevel(r, k) : SoftLevel(r, c.step, k);
          want = Ref(shown, Ref(shown, NewPixel(x, y), level), 255);
        }
        ASSERT_EQ(Get(gFrameBuffer, x, y), want) << "step " << k << " at " << x << "," << y << " rule " << r;
      });
      EXPECT_EQ(gScriptReady, 0);
    }
    StepRuleTransition();
    EXPECT_EQ(gLayers[LayerRuleWipe].flags, 0);
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gScriptReady, 1);
    Compose();
    ForSamples([&](int x, int y) {
      ASSERT_EQ(Get(gBackgroundImage, x, y), NewPixel(x, y)) << x << "," << y;
      ASSERT_EQ(Get(gFrameBuffer, x, y), Ref(Bgr{0, 0, 0}, NewPixel(x, y), 255)) << x << "," << y;
    });
  }
}

// Steps that would never reach the end, and flags without a kind: with bit 0x10 (or no kind) no click
// would end them either, and they end at once; without it they stand, the old picture on screen
// but for the pixels of the top rule value, and the soft edge unmoved, until a click ends them.
TEST_F(TransitionsTest, RuleWipeThatCouldNotEndEndsAtOnceOrStandsForAClick) {
  const struct {
    const char* name;
    int32_t kind, step;
    bool endsAtOnce;
  } kCases[] = {
      {"hard, step 0, not for a click", 0x12, 0, true},
      {"soft, negative step, not for a click", 0x14, -7, true},
      {"no kind", 0x10, 10, true},
      {"hard, step 0", 0x2, 0, false},
      {"hard, negative step", 0x2, -3, false},
      {"soft, step 0", 0x4, 0, false},
      {"soft, negative step", 0x4, -7, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(800, 600);
    LoadRule(kGradient);
    StartWipe(c.kind, c.step);
    for (int i = 0; i < (c.endsAtOnce ? 1 : 40); ++i) EXPECT_TRUE(StepRuleTransition());
    if (c.endsAtOnce) {
      EXPECT_EQ(gLayers[LayerRuleWipe].flags, 0);
      EXPECT_EQ(gActiveLayer, 0);
      EXPECT_EQ(gScriptReady, 1);
      EXPECT_EQ(Get(gBackgroundImage, 799, 599), NewPixel(799, 599));
      continue;
    }
    EXPECT_EQ(gLayers[LayerRuleWipe].flags, c.kind);
    EXPECT_EQ(gActiveLayer, LayerRuleWipe);
    EXPECT_EQ(gScriptReady, 0);
    EXPECT_EQ(Get(gBackgroundImage, 0, 0), OldPixel(0, 0));
    EXPECT_EQ(Get(gBackgroundImage, 400, 300), OldPixel(400, 300));
    EXPECT_TRUE(std::all_of(gTransitionMask.begin(), gTransitionMask.end(), [](uint8_t v) { return v == 0; }));
  }
}

// A rule picture shorter than the screen fills only its rows (the bottom of the screen, the buffer's
// first rows); the rest keep rule 0 and turn last. A rule buffer shorter than the screen is read
// only as far as it goes.
TEST_F(TransitionsTest, RuleMaskSmallerThanTheScreen) {
  LoadRule(kShort);
  StartWipe(0x2, 20);
  for (int k = 0; k < 12; ++k) StepRuleTransition();  // threshold 15
  // Buffer row 0 is screen row 599: rule row 0 of the short mask.
  EXPECT_EQ(Get(gBackgroundImage, 150, 599), NewPixel(150, 599));  // inside the short mask
  EXPECT_EQ(Get(gBackgroundImage, 50, 400), NewPixel(50, 400));
  EXPECT_EQ(Get(gBackgroundImage, 50, 300), OldPixel(50, 300));  // past it: rule 0
  StepRuleTransition();  // threshold -5: the end
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(Get(gBackgroundImage, 50, 300), NewPixel(50, 300));

  Fresh(800, 600);
  LoadRule(kSquares);
  gRuleMask.resize(800 * 3 * 100);
  StartWipe(0x4, 255);
  StepRuleTransition();  // threshold 0: every pixel the buffer holds
  EXPECT_EQ(gTransitionMask[At(799, 500)], 255);
  EXPECT_EQ(gTransitionMask[At(0, 499)], 0);
}

// On a 640 x 480 screen the steps cover that screen's pixels and nothing past them.
TEST_F(TransitionsTest, RuleWipeOnA640Screen) {
  Fresh(640, 480);
  LoadRule(kGradient640);
  StartWipe(0x8, 0);
  for (int k = 1; k <= 17; ++k) StepRuleTransition();
  ForSamples([&](int x, int y) {
    const int r = RuleAt(kGradient640, x, y);
    ASSERT_EQ(gTransitionMask[At(x, y)], GradientLevel(r, 17)) << x << "," << y;
  });
  const size_t screen = size_t(640) * 480 * 3;
  EXPECT_TRUE(std::all_of(gTransitionMask.begin() + long(screen), gTransitionMask.end(), [](uint8_t v) { return v == 0; }));
  for (int k = 18; k <= 34; ++k) StepRuleTransition();
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(Get(gBackgroundImage, 639, 479), NewPixel(639, 479));
}

// ---- rule fade ------------------------------------------------------------------------------------

struct FadeCase {
  const char* name;
  int32_t kind, step;
  int endStep;     // the step that ends the fade or sets the mark
  bool marked;     // the wait ends one step later, through the 0x1000000 mark
  int32_t kindAtEnd, alphaAtEnd;
  bool keepsImage;  // the fade keeps its picture number
  std::function<int(int r, int k)> level;  // the mask level of rule r after step k, -1 unchecked
};

TEST_F(TransitionsTest, RuleFadeKindsStepAndEnd) {
  const FadeCase kCases[] = {
      {"hard out", 0x2, 20, 13, true, 1, 255, true, [](int r, int k) { return r >= 255 - 20 * k ? 255 : 0; }},
      {"soft out", 0x14, 10, 51, false, 1, 255, true, [](int r, int k) { return SoftLevel(r, 10, k); }},
      {"gradient out", 0x8, 1, 34, true, 1, 255, false, [](int r, int k) { return GradientLevel(r, k); }},
      {"hard in", 0x1200, 20, 13, true, 0, 0, true, [](int r, int k) { return r <= 20 * k ? 0 : 255; }},
      {"soft in", 0x400, 10, 51, false, 0, 0, false, [](int r, int k) {
         return std::max(255 - 10 * std::max(0, k - r / 10), 0);
       }},
      {"gradient in", 0x800, 1, 17, true, 0, 0, false, [](int r, int k) {
         // Pixels below the threshold keep the level they had when the threshold passed them.
         return r >= 15 * k ? r - 15 * k : (r < 15 ? 255 : r % 15);
       }},
  };
  for (const FadeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(800, 600);
    LoadRule(kGradient);
    const bool fadeIn = c.kind >= 0x200;
    std::fill(gTransitionMask.begin(), gTransitionMask.end(), uint8_t(fadeIn ? 255 : 0));
    gLayers[LayerFade].image = fadeIn ? 0 : 7;
    gFadeMask.alpha = fadeIn ? 0 : 255;
    gFadeMask.speed = c.step;
    gFadeMask.flags = c.kind;
    gActiveLayer = LayerFade;
    gScriptReady = 0;
    for (int k = 1; k < c.endStep; ++k) {
      StepRuleFade();
      ASSERT_EQ(gFadeMask.flags, c.kind) << "step " << k;
      if (k != c.endStep / 2) continue;
      ForSamples([&](int x, int y) {
        const int r = RuleAt(kGradient, x, y);
        ASSERT_EQ(gTransitionMask[At(x, y)], c.level(r, k)) << "step " << k << " at " << x << "," << y << " rule " << r;
      });
    }
    EXPECT_EQ(gScriptReady, 0);
    StepRuleFade();
    EXPECT_EQ(gFadeKind, c.kindAtEnd);
    EXPECT_EQ(gFadeAlpha, c.alphaAtEnd);
    EXPECT_EQ(gLayers[LayerFade].image, c.keepsImage && !fadeIn ? 7 : 0);
    if (c.marked) {
      EXPECT_EQ(gFadeMask.flags, 0x1000000);
      EXPECT_EQ(gScriptReady, 0);
      StepRuleFade();
    }
    EXPECT_EQ(gFadeMask.flags, 0);
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gScriptReady, 1);
  }
  // The hard fade-out leaves the whole mask full, so the kept picture covers the screen.
  Fresh(800, 600);
  LoadRule(kGradient);
  std::fill(gTransitionMask.begin(), gTransitionMask.end(), uint8_t(0));
  gFadeMask = LayerState{.alpha = 255, .flags = 0x2, .speed = 100};
  for (int k = 0; k < 3; ++k) StepRuleFade();
  EXPECT_EQ(gFadeMask.flags, 0x1000000);
  EXPECT_TRUE(std::all_of(gTransitionMask.begin(), gTransitionMask.begin() + 800 * 600 * 3, [](uint8_t v) { return v == 255; }));
}

// A fade's step that never gets there (no click shortens a rule fade) goes to its end at once;
// flags with no kind end the wait instead of holding every other effect back.
TEST_F(TransitionsTest, RuleFadeThatCouldNotEndEndsAtOnce) {
  const struct {
    const char* name;
    int32_t kind, step;
    int32_t flagsAfter;
  } kCases[] = {
      {"hard out, step 0", 0x2, 0, 0x1000000}, {"soft out, step 0", 0x4, 0, 0},
      {"hard in, negative", 0x200, -3, 0x1000000}, {"soft in, step 0", 0x400, 0, 0}, {"no kind", 0x10, 10, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(800, 600);
    LoadRule(kGradient);
    gFadeMask = LayerState{.alpha = 128, .flags = c.kind, .speed = c.step};
    gActiveLayer = LayerFade;
    gScriptReady = 0;
    StepRuleFade();
    EXPECT_EQ(gFadeMask.flags, c.flagsAfter);
    if (c.flagsAfter != 0) StepRuleFade();
    EXPECT_EQ(gFadeMask.flags, 0);
    EXPECT_EQ(gScriptReady, 1);
  }
}

// ---- scroll ---------------------------------------------------------------------------------------

// Where pixel (x, y) of the frame comes from after a scroll of s pixels (or rows): the old picture
// or the incoming one, at its own position.
struct Source {
  bool incoming;
  int x, y;
};
Source ScrollSource(int direction, int w, int h, int s, int x, int y) {
  switch (direction) {
    case 1: return x < w - s ? Source{false, x + s, y} : Source{true, x - (w - s), y};
    case 2: return x >= s ? Source{false, x - s, y} : Source{true, x + (w - s), y};
    case 3: return y >= s ? Source{false, x, y - s} : Source{true, x, y + (h - s)};
    default: return y < h - s ? Source{false, x, y + s} : Source{true, x, y - (h - s)};
  }
}

struct ScrollCase {
  const char* name;
  int w, h;
  int direction, speed;
  int endStep;
};

// Every direction pushes the old picture off by the step's total and ends with the whole incoming
// picture in the frame.
TEST_F(TransitionsTest, ScrollInEachDirection) {
  const ScrollCase kCases[] = {
      {"from the right", 800, 600, 1, 16, 50},
      {"from the left", 800, 600, 2, 24, 34},
      {"from the top at 25", 800, 600, 3, 25, 24},
      {"from the bottom", 800, 600, 4, 7, 86},
      {"from the right on 640", 640, 480, 1, 32, 20},
      {"from the top on 640", 640, 480, 3, 25, 20},
      {"from the bottom on 640", 640, 480, 4, 40, 12},
  };
  for (const ScrollCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(c.w, c.h);
    LayerState& s = gLayers[LayerBackgroundChange];
    // As ScrollBackGround leaves it.
    s = LayerState{};
    s.alpha = c.direction;
    s.speed = c.speed;
    if (c.direction == 1) s.value0 = c.w;
    if (c.direction == 2) s.value2 = c.w;
    if (c.direction == 3) s.value3 = c.h;
    if (c.direction == 4) s.value1 = c.h;
    for (int k = 1; k < c.endStep; ++k) {
      std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0));
      StepScrollTransition(gFrameBuffer);
      ASSERT_EQ(s.alpha, c.direction) << "step " << k;
      if (k != 1 && k != c.endStep / 2 && k != c.endStep - 1) continue;
      ForSamples([&](int x, int y) {
        const Source from = ScrollSource(c.direction, c.w, c.h, k * c.speed, x, y);
        const Bgr want = Ref(Bgr{0, 0, 0}, from.incoming ? NewPixel(from.x, from.y) : OldPixel(from.x, from.y), 255);
        ASSERT_EQ(Get(gFrameBuffer, x, y), want) << "step " << k << " at " << x << "," << y;
      });
    }
    StepScrollTransition(gFrameBuffer);
    EXPECT_EQ(s.alpha, 0);
    ForSamples([&](int x, int y) { ASSERT_EQ(Get(gFrameBuffer, x, y), NewPixel(x, y)) << x << "," << y; });
  }
}

// On the 640 x 480 layout the scroll command keeps the 800 x 600 geometry: the step stays inside the
// pictures, the incoming picture shows only once it has come inside the screen, and the scroll ends,
// a whole picture in the frame, when the screen's own size is passed.
TEST_F(TransitionsTest, ScrollWithThe800GeometryOnA640Screen) {
  struct Case {
    const char* name;
    LayerState start;  // as ScrollBackGround leaves it
    int endStep;
    int x, y;  // a pixel that the incoming picture has not reached at the third step
  };
  const Case kCases[] = {
      {"from the right", LayerState{.value0 = 800, .alpha = 1, .speed = 32}, 20, 639, 0},
      {"from the left", LayerState{.value2 = 800, .alpha = 2, .speed = 32}, 20, 0, 0},
      {"from the top", LayerState{.value3 = 600, .alpha = 3, .speed = 24}, 20, 0, 479},
      {"from the bottom", LayerState{.value1 = 600, .alpha = 4, .speed = 30}, 20, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(640, 480);
    LayerState& s = gLayers[LayerBackgroundChange];
    s = c.start;
    for (int k = 1; k < c.endStep; ++k) {
      std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0));
      StepScrollTransition(gFrameBuffer);
      ASSERT_EQ(s.alpha, c.start.alpha) << "step " << k;
      if (k == 3 && c.start.alpha != 3) {
        EXPECT_NE(Get(gFrameBuffer, c.x, c.y), NewPixel(c.x, c.y));
      }
    }
    StepScrollTransition(gFrameBuffer);
    EXPECT_EQ(s.alpha, 0);
    ForSamples([&](int x, int y) { ASSERT_EQ(Get(gFrameBuffer, x, y), NewPixel(x, y)) << x << "," << y; });
  }
}

// Sideways rows are drawn only when their widths are multiples of 8 pixels (the blenders refuse
// other spans): at 10 pixels a step the frame keeps what it held until the 4th step.
TEST_F(TransitionsTest, SidewaysScrollDrawsOnlyWholeBlocks) {
  LayerState& s = gLayers[LayerBackgroundChange];
  s.alpha = 1;
  s.speed = 10;
  s.value0 = 800;
  std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0x5A));
  for (int k = 1; k <= 3; ++k) StepScrollTransition(gFrameBuffer);
  EXPECT_EQ(Get(gFrameBuffer, 0, 0), (Bgr{0x5A, 0x5A, 0x5A}));
  StepScrollTransition(gFrameBuffer);
  EXPECT_EQ(Get(gFrameBuffer, 0, 0), Ref(Bgr{0x5A, 0x5A, 0x5A}, OldPixel(40, 0), 255));
  EXPECT_EQ(Get(gFrameBuffer, 799, 0), Ref(Bgr{0x5A, 0x5A, 0x5A}, NewPixel(39, 0), 255));
}

// A direction no step knows or a step of 0 or less would never end (no click ends a scroll): the
// incoming picture is shown at once. Positions out of the screen draw only what lies inside.
TEST_F(TransitionsTest, ScrollThatCouldNotEndOrLeavesTheScreen) {
  const struct {
    const char* name;
    LayerState state;
    bool ends;
  } kCases[] = {
      {"direction 5", LayerState{.alpha = 5, .speed = 8}, true},
      {"direction -1", LayerState{.alpha = -1, .speed = 8}, true},
      {"step 0", LayerState{.value0 = 800, .alpha = 1, .speed = 0}, true},
      {"negative step", LayerState{.value1 = 600, .alpha = 4, .speed = -25}, true},
      {"source far right", LayerState{.value0 = 800, .value2 = 100000, .alpha = 1, .speed = 8}, false},
      {"source far left", LayerState{.value0 = -4000, .value2 = -100000, .value4 = -5000, .alpha = 2, .speed = 8},
       false},
      {"rows past the top", LayerState{.value1 = -5000, .value3 = -9000, .alpha = 3, .speed = 25}, false},
      {"rows past the bottom", LayerState{.value1 = 90000, .value3 = -9000, .alpha = 4, .speed = 25}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(800, 600);
    gLayers[LayerBackgroundChange] = c.state;
    EXPECT_TRUE(StepScrollTransition(gFrameBuffer));
    EXPECT_EQ(gLayers[LayerBackgroundChange].alpha == 0, c.ends);
    if (c.ends) {
      EXPECT_EQ(Get(gFrameBuffer, 400, 300), NewPixel(400, 300));
    }
  }
}

}  // namespace
