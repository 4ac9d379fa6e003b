#include "engine/core/frame_buffers.h"
#include "engine/app/engine_fixture_for_tests.h"
#include "engine/screens/save_screens.h"
#include "engine/app/reset.h"
#include "engine/screens/confirm_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/compositor.h"
#include "engine/core/layers.h"
#include "engine/core/presentation.h"
#include "engine/core/screen_registry.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/script/play_state.h"
#include "engine/state/play_state.h"
#include "engine/state/backlog_screen_state.h"
#include "platform/clock.h"
#include "platform/headless.h"

namespace {

class FrameBuffersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless = &engine_fixture::StartHeadlessEngine();
  }
  void TearDown() override {
    ResetEngineForRun();
  }
  // The adventure compositor shows through its background pass: a background at full level over a
  // black frame, which no other compositor draws.
  void MarkAdventureFrame() {
    gCpuFeatures = 1u << 23;
    std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0));
    std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), uint8_t(200));
    gBackgroundMode = LayerEffectShown;
    gLayers[LayerBackground].alpha = 255;
  }
  // Frame steps until `counter` counts one; the steps it took, or -1 after ten.
  static int StepsUntilCounted(uint64_t (*counter)()) {
    const uint64_t before = counter();
    for (int n = 1; n <= 10; ++n) {
      EXPECT_TRUE(RenderOneFrame().has_value());
      if (counter() != before) return n;
    }
    return -1;
  }
  // A text page whose click-wait icon waits, over a background; the parts sheet holds a pattern
  // so that the icon's frames differ.
  void WaitingPage() {
    MarkAdventureFrame();
    for (size_t i = 0; i < gPartsImage.size(); ++i) gPartsImage[i] = uint8_t(i * 7 / 3);
    std::fill(gPartsMask.begin(), gPartsMask.end(), uint8_t(255));
    gGameMode = GameModeText;
    gWindowState = 1;
    gLayers[LayerWindow].alpha = 255;
    gLayers[LayerMenuHighlight] = LayerState{.image = int32_t(platform::TimeMs()), .flags = LayerEffectShown};
    gClickWait = 1;
    gAutoMode = 0;
    gRenderEnabled = 1;
  }
  // A window of the game's size with its device and the work images.
  void OpenWindowWithDevice() {
    platform::RegisterWindowClass("c", [](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    const platform::WindowHandle w = platform::CreateGameWindow("c", "t", 0, 0, 0, 806, 625);
    ASSERT_EQ(InitDirect3D(w, 800, 600, true), 0);
    ASSERT_TRUE(InitFrameBuffers(w));
  }
  // The compositors of the frame step that show only through the adventure frame's mark.
  std::vector<std::string> ComposeCalls() {
    std::vector<std::string> calls;
    if (!gFrameBuffer.empty() && gFrameBuffer[0] == 199) calls.push_back("ComposeAdventureFrame");
    return calls;
  }
  platform::HeadlessBackend* headless = nullptr;
};

TEST_F(FrameBuffersTest, ImagesFollowTheScreenSizeZeroed) {
  struct SizeCase {
    int w, h;
    int plate, textX, textY, pitch, linePitch, rows;
  };
  const SizeCase kCases[] = {{800, 600, 166, 101, 88, 24, 32, 32}, {640, 480, 100, 55, 62, 20, 24, 20}};
  for (const SizeCase& c : kCases) {
    gScreenWidth = c.w;
    gScreenHeight = c.h;
    ASSERT_TRUE(InitFrameBuffers(1));
    const size_t screen = size_t(c.w) * c.h * 3 + 8, large = size_t(c.w) * c.h * 4 + 10000;
    for (const PixelBuffer* image : {&gFrameBuffer, &gBackgroundImage, &gTransitionImage, &gRuleMask, &gCharImage0,
                                     &gCharMask0, &gCharImage1, &gCharMask1, &gPartsImage, &gPartsMask,
                                     &gNamePlateImage, &gNamePlateMask, &gScreenPartsImage, &gScreenPartsMask,
                                     &gDialogImage}) {
      EXPECT_EQ(image->size(), screen);
      EXPECT_TRUE(std::all_of(image->begin(), image->end(), [](uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(gTransitionMask.size(), large);
    EXPECT_EQ(gOptionBackground.size(), large);
    EXPECT_EQ(gTextImage.size(), 422408u);
    EXPECT_EQ(gTextAlpha.size(), 422408u);
    EXPECT_EQ(gFrameWidth, c.w);
    EXPECT_EQ(gFrameHeight, c.h);
    EXPECT_EQ(gLayers[LayerWindow].value5, c.plate);
    EXPECT_EQ(gLayers[LayerText].value0, c.textX);
    EXPECT_EQ(gLayers[LayerText].value1, c.textY);
    EXPECT_EQ(gGlyphPitch, c.pitch);
    EXPECT_EQ(gLinePitch, c.linePitch);
    EXPECT_EQ(gGlyphRows, c.rows);
    EXPECT_EQ(gGlyphOffset, 0);
    // Headless runs compose on the main thread.
    EXPECT_FALSE(RenderThreadRunning());
    ReleaseFrameBuffers(1);
    EXPECT_TRUE(gFrameBuffer.empty());
    EXPECT_TRUE(gTransitionMask.empty());
  }
}

TEST_F(FrameBuffersTest, EachModeHasItsCompositor) {
  struct ModeCase {
    int mode;
    const char* compositor;  // nullptr: nothing is composed
  };
  // The extra-menu screens (61, 62) and the custom choice (63) show the background as the adventure
  // frame does, which is what the marked frame tells.
  const ModeCase kCases[] = {
      {0, "ComposeAdventureFrame"},   {7, "ComposeAdventureFrame"},   {26, "ComposeAdventureFrame"},
      {49, "ComposeAdventureFrame"},  {-5, "ComposeAdventureFrame"},  {50, "RenderOptionScreen"},
      {51, "ComposeSaveScreen"},      {52, "ComposeSaveScreen"},      {53, nullptr},
      {54, "ComposeChartScreen"},     {55, "ComposeChartScreen"},     {56, "ComposeChartScreen"},
      {57, "ComposeSaveScreen"},      {58, "ComposeChartScreen"},     {59, "ComposeChartScreen"},
      {60, "ComposeBacklogScreen"},   {61, "ComposeAdventureFrame"},   {62, "ComposeAdventureFrame"},
      {63, "ComposeAdventureFrame"}, {64, "ComposeSaveScreen"},   {69, "ComposeSaveScreen"},
      {70, nullptr},      {71, "ComposeSaveScreen"},      {1000, "ComposeSaveScreen"},
  };
  ASSERT_EQ(InitDirect3D(1, 800, 600, true), 0);
  ASSERT_TRUE(InitFrameBuffers(1));
  // The save screen's compositor is known by its picture: its opaque background.
  SetupSaveSystem(0, 0);
  gSaveScreenButtons[0].kind = SaveKindOpaqueBackground;
  std::fill(gTransitionImage.begin(), gTransitionImage.end(), uint8_t(0x3C));
  // The chart is known by its background (the adventure frame's, 200), the log by the snapshot
  // under it, the settings screen by its composed background.
  gBacklogSnapshot.assign(gFrameBuffer.size(), 0x77);
  gBacklogPicture.assign(gFrameBuffer.size(), 0);
  gBacklogPictureMask.assign(gFrameBuffer.size(), 0);
  std::fill(gOptionBackground.begin(), gOptionBackground.end(), uint8_t(0x4B));
  for (const ModeCase& c : kCases) {
    MarkAdventureFrame();
    gGameMode = c.mode;
    gRenderEnabled = 1;
    const size_t presented = headless->presentCount();
    // A compositor that leaves the frame as it was would not have it presented again.
    ForgetPresentedFrame();
    ASSERT_TRUE(RenderOneFrame().has_value());
    std::vector<std::string> want;
    const std::string name = c.compositor ? c.compositor : "";
    const int picture = name == "ComposeSaveScreen"      ? 0x3C
                        : name == "ComposeChartScreen"   ? 200
                        : name == "ComposeBacklogScreen" ? 0x77
                        : name == "RenderOptionScreen"   ? 0x4B
                                                         : -1;
    if (c.compositor && picture < 0) want.push_back(c.compositor);
    EXPECT_EQ(ComposeCalls(), want) << "mode " << c.mode;
    if (picture >= 0) {
      const platform::KeptFrame frame = headless->frames().back();
      EXPECT_EQ(frame.bgra[0], picture) << "mode " << c.mode;
    }
    EXPECT_EQ(headless->presentCount(), presented + 1) << "mode " << c.mode;
  }
  // Mode 70 shows the confirm box's frozen frame.
  std::fill(gConfirmBoxFrame.begin(), gConfirmBoxFrame.end(), uint8_t(0x5A));
  gGameMode = GameModeConfirm;
  ASSERT_TRUE(RenderOneFrame().has_value());
  EXPECT_EQ(gFrameBuffer[0], 0x5A);
  EXPECT_EQ(gFrameBuffer[800 * 600 * 3 - 1], 0x5A);
  ReleaseDirect3D();
}

TEST_F(FrameBuffersTest, NothingWhileRenderingIsOff) {
  ASSERT_TRUE(InitFrameBuffers(1));
  for (int mode : {0, 53, 70}) {
    MarkAdventureFrame();
    gGameMode = mode;
    gRenderEnabled = 0;
    EXPECT_FALSE(RenderOneFrame().has_value());
    EXPECT_TRUE(ComposeCalls().empty()) << "mode " << mode;
  }
}

// A frame reaches the display top-down, as 32-bit pixels, whatever the work image's row order.
TEST_F(FrameBuffersTest, PresentedFrameIsTheComposedPicture) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithDevice());
  // Screen row 0 is the last buffer row; mark its first pixel blue and the bottom-right pixel red.
  // Without a background (mode 0) the adventure frame keeps these pixels.
  uint8_t* top = &gFrameBuffer[size_t(599) * 800 * 3];
  top[0] = 255;
  uint8_t* bottomRight = &gFrameBuffer[size_t(799) * 3];
  bottomRight[2] = 255;
  gGameMode = 0;
  gRenderEnabled = 1;
  ASSERT_TRUE(RenderOneFrame().has_value());
  std::vector<platform::KeptFrame> frames = headless->frames();
  ASSERT_EQ(frames.size(), 1u);
  const platform::KeptFrame& f = frames[0];
  ASSERT_EQ(f.width, 800);
  ASSERT_EQ(f.height, 600);
  EXPECT_EQ(f.bgra[0], 255);
  EXPECT_EQ(f.bgra[2], 0);
  EXPECT_EQ(f.bgra[3], 255);
  const uint8_t* last = &f.bgra[(size_t(599) * 800 + 799) * 4];
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[2], 255);
  ReleaseDirect3D();
}

// A page with its window hidden that shows a still background and a still character is composed
// until a compose gives the bytes of the one before, and then shown again without composing, exactly
// as composing would draw it, until something it is drawn from changes.
TEST_F(FrameBuffersTest, AStillPageIsShownAgainUntilWhatItIsDrawnFromChanges) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithDevice());
  auto stillPage = [&] {
    MarkAdventureFrame();
    std::fill(gCharImage0.begin(), gCharImage0.end(), uint8_t(90));
    // The character is opaque in its upper half: the blend at 255 settles only in a second compose.
    std::fill(gCharMask0.begin(), gCharMask0.end(), uint8_t(0));
    std::fill_n(gCharMask0.begin() + 300 * 800 * 3, 300 * 800 * 3, uint8_t(255));
    gLayers[LayerChar0] = LayerState{.value0 = 0, .value1 = 0, .value4 = 400, .value5 = 600, .alpha = 255, .flags = 1};
    gGameMode = GameModeWindowHidden;
    gRenderEnabled = 1;
  };
  // What composing would draw over the frame as it is; the frame itself is left as it was.
  auto composedOver = [](const PixelBuffer& frame) {
    const PixelBuffer kept = frame;
    ComposeAdventureFrame();
    PixelBuffer drawn = gFrameBuffer;
    gFrameBuffer = kept;
    return drawn;
  };
  auto stepsToReuse = [] { return StepsUntilCounted(FramesReused); };
  stillPage();
  // Two composes settle the frame; the third step shows it again.
  EXPECT_EQ(stepsToReuse(), 3);
  const PixelBuffer shown = gFrameBuffer;
  {
    const size_t presented = headless->presentCount();
    const uint64_t reused = FramesReused();
    for (int n = 0; n < 5; ++n) ASSERT_TRUE(RenderOneFrame().has_value());
    EXPECT_EQ(FramesReused(), reused + 5);
    EXPECT_EQ(headless->presentCount(), presented);
    EXPECT_TRUE(gFrameBuffer == shown);
    EXPECT_TRUE(composedOver(gFrameBuffer) == shown);
  }
  // The display shows something else (a repaint): the frame shown again is presented whole.
  {
    // The check above wrote the frame back, which counts as a change.
    ASSERT_EQ(stepsToReuse(), 3);
    const size_t presented = headless->presentCount();
    ForgetPresentedFrame();
    const uint64_t reused = FramesReused();
    ASSERT_TRUE(RenderOneFrame().has_value());
    EXPECT_EQ(FramesReused(), reused + 1);
    EXPECT_EQ(headless->presentCount(), presented + 1);
  }

  struct ChangeCase {
    const char* name;
    void (*change)();
    bool staysStill;  // the changed page is still again afterwards
  };
  const ChangeCase kChanges[] = {
      {"a layer field", [] { gLayers[LayerChar0].value0 = 8; }, true},
      {"a picture written", [] { std::fill_n(gCharImage0.begin(), 800 * 3, uint8_t(60)); }, true},
      {"the background written", [] { gBackgroundImage[size_t(599) * 800 * 3] = 10; }, true},
      {"the frame written by another", [] { std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0)); }, true},
      {"the window shown", [] { gGameMode = GameModeText; }, true},
      {"a fade", [] { gFadeKind = LayerEffectFadeIn; }, false},
      {"a slideshow", [] { gLayers[LayerSlideshow] = LayerState{.alpha = 128, .flags = 0x2}; }, false},
      {"a screen effect", [] { gLayers[LayerScreenEffect].flags = 0x8000000; }, false},
  };
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.name);
    stillPage();
    ASSERT_GT(stepsToReuse(), 0);
    c.change();
    const PixelBuffer before = gFrameBuffer;
    const PixelBuffer want = composedOver(before);
    // composedOver wrote the frame back: the step must not see that as the change.
    gFrameBuffer.TakeWritten();
    c.change();
    const uint64_t reused = FramesReused();
    ASSERT_TRUE(RenderOneFrame().has_value());
    EXPECT_EQ(FramesReused(), reused);
    EXPECT_TRUE(gFrameBuffer == want);
    EXPECT_EQ(stepsToReuse() > 0, c.staysStill);
    gLayers[LayerSlideshow] = LayerState{};
    gFadeKind = 0;
    gLayers[LayerScreenEffect].flags = 0;
  }
  ReleaseDirect3D();
}

// At a page that waits for a click only the click-wait icon moves, with the clock: once the rest of
// the frame stays as it is, each frame composes the icon's rows alone, and only they are compared
// and handed to the display. Every such frame is checked against the frame composed whole (the
// fixture's check), also while the icon changes its picture.
TEST_F(FrameBuffersTest, AWaitingPageComposesTheRowsOfItsIconAlone) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithDevice());
  ASSERT_TRUE(gCheckReusedFrames);
  auto stepsToPart = [] { return StepsUntilCounted(FramesComposedInPart); };
  WaitingPage();
  // Two composes with the same key settle the frame; the first stores the window's level, which
  // changes the key once more.
  const int steps = stepsToPart();
  EXPECT_GT(steps, 2);
  EXPECT_LE(steps, 4);
  {
    const uint64_t inPart = FramesComposedInPart();
    const size_t presented = headless->presentCount();
    for (int n = 0; n < 30; ++n) {
      platform::Sleep(33);
      ASSERT_TRUE(RenderOneFrame().has_value());
    }
    EXPECT_EQ(FramesComposedInPart(), inPart + 30);
    // The icon shows a new picture every 100 ms.
    EXPECT_GE(headless->presentCount(), presented + 9);
    for (const platform::KeptFrame& f : headless->frames()) {
      EXPECT_GE(f.changedRowFirst, 540);
      EXPECT_LE(f.changedRowFirst + f.changedRowCount, 572);
    }
  }
  struct ChangeCase {
    const char* name;
    void (*change)();
    bool inPartAgain;  // the changed page composes in part again afterwards
  };
  const ChangeCase kChanges[] = {
      {"auto play", [] { gAutoMode = 1; }, true},
      {"a window button lit", [] { gLayers[LayerWindowHighlight] = LayerState{.value0 = 8, .value1 = 8, .value4 = 16, .value5 = 16, .flags = LayerEffectShown}; }, true},
      {"the text written", [] { gTextImage[0] = 1; }, true},
      {"the parts sheet written", [] { gPartsImage[size_t(100) * 800 * 3] = 3; }, true},
      {"the page read", [] { gClickWait = 0; }, false},
      // The notice fades out over 64 frames.
      {"a quick save's notice", [] { gLayers[LayerQuickSaveNotice] = LayerState{.alpha = 255, .flags = 1}; }, false},
  };
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.name);
    WaitingPage();
    ASSERT_GT(stepsToPart(), 0);
    c.change();
    const uint64_t inPart = FramesComposedInPart(), reused = FramesReused();
    ASSERT_TRUE(RenderOneFrame().has_value());
    EXPECT_EQ(FramesComposedInPart(), inPart) << "composed in part after a change";
    EXPECT_EQ(FramesReused(), reused) << "shown again after a change";
    EXPECT_EQ(stepsToPart() > 0, c.inPartAgain);
    gLayers[LayerWindowHighlight] = LayerState{};
    gLayers[LayerQuickSaveNotice] = LayerState{};
  }
  ReleaseDirect3D();
}

// The main thread writes some layer fields without the lock. One that changes while a frame is
// composed in part must not show in the moving rows alone: that frame is composed whole.
TEST_F(FrameBuffersTest, ALayerThatChangesDuringAComposeInPartIsComposedWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithDevice());
  static bool changeOnce = false;
  static const ScreenHandlers kText{GameModeText, GameModeText, [] {
                                      ComposeAdventureFrame();
                                      if (std::exchange(changeOnce, false)) gLayers[LayerBackground].alpha = 128;
                                    }};
  // The real table comes back however the test ends.
  static ScreenRegistration real;
  real = RegisterScreens({});
  struct PutBack {
    ~PutBack() { RegisterScreens(real); }
  } putBack;
  ScreenRegistration mine = real;
  mine.screenForMode = [](int32_t mode) { return mode == GameModeText ? &kText : real.screenForMode(mode); };
  RegisterScreens(mine);
  WaitingPage();
  ASSERT_GT(StepsUntilCounted(FramesComposedInPart), 0);
  const PixelBuffer before = gFrameBuffer;
  changeOnce = true;
  const uint64_t inPart = FramesComposedInPart();
  ASSERT_TRUE(RenderOneFrame().has_value());
  EXPECT_EQ(FramesComposedInPart(), inPart);
  const PixelBuffer shown = gFrameBuffer;
  gFrameBuffer = before;
  ComposeAdventureFrame();
  EXPECT_TRUE(gFrameBuffer == shown) << "the frame is not the one composed whole with the new level";
  ReleaseDirect3D();
}

}  // namespace
