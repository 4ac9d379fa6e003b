#include "engine/core/presentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/app/reset.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "platform/headless.h"

namespace {

constexpr uint32_t kWindowedStyle =
    platform::kWsClipChildren | platform::kWsCaption | platform::kWsSysMenu | platform::kWsMinimizeBox;

// The headless backend with a raster that is outside the vertical blank for a few polls.
class RasterHeadless : public platform::HeadlessBackend {
 public:
  int RasterOutsideVerticalBlank() override {
    ++polls;
    return outsideFor-- > 0 ? 1 : rasterAfter;
  }
  // A device that reports its loss before the next present finds it, as the real one does.
  platform::PresentStatus TestCooperativeLevel() override {
    return reportsLoss ? platform::PresentStatus::DeviceNotReset : HeadlessBackend::TestCooperativeLevel();
  }
  int outsideFor = 0, rasterAfter = -1, polls = 0;
  bool reportsLoss = false;
};

class PresentationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<RasterHeadless>();
    h_ = owned.get();
    platform::InstallBackend(std::move(owned));
    ResetEngineForRun();
    platform::RegisterWindowClass("Pim0738", [](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t {
      return 0;
    });
    window_ = platform::CreateGameWindow("Pim0738", "Pim0738", kWindowedStyle, 0, 0, 806, 625);
    gMainWindow = window_;
    gFullScreen = gOptWideFullScreen = 0;
    gLayers.fill(LayerState{});
    gFrameWidth = 800;
    gFrameHeight = 600;
  }
  void TearDown() override {
    ResetEngineForRun();
    gFullScreen = gOptWideFullScreen = 0;
  }
  std::vector<std::string> DeviceCalls() {
    std::vector<std::string> calls;
    for (const std::string& entry : h_->trace())
      if (entry.find("PresentDevice") != std::string::npos || entry == "ShowWindow Show") calls.push_back(entry);
    return calls;
  }
  RasterHeadless* h_ = nullptr;
  platform::WindowHandle window_ = platform::kNoWindow;
};

// A bottom-up frame of w x h whose four screen corners have colours of their own.
std::vector<uint8_t> CornerFrame(int w, int h) {
  std::vector<uint8_t> frame(size_t(w) * h * 3 + 8, 40);
  auto put = [&](int screenRow, int col, uint8_t b, uint8_t g, uint8_t r) {
    uint8_t* p = &frame[(size_t(h - 1 - screenRow) * w + col) * 3];
    p[0] = b;
    p[1] = g;
    p[2] = r;
  };
  put(0, 0, 1, 2, 3);
  put(0, w - 1, 4, 5, 6);
  put(h - 1, 0, 7, 8, 9);
  put(h - 1, w - 1, 10, 11, 12);
  return frame;
}

std::vector<uint8_t> At(const std::vector<uint8_t>& bgra, int w, int row, int col) {
  const uint8_t* p = &bgra[(size_t(row) * w + col) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(PresentationTest, WindowToGameCoordsInTheScaledMode) {
  SetDisplayMode(window_, false, true, 1280.0f, 720.0f);
  struct Case {
    int x, y;
    bool inside;
    int gameX, gameY;
  };
  const Case kCases[] = {
      {159, 0, false, 159, 0}, {160, 0, true, 0, 0},       {1119, 719, true, 799, 599},
      {1120, 600, true, 800, 500}, {1121, 10, false, 1121, 10}, {640, 360, true, 400, 300},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    int x = c.x, y = c.y;
    EXPECT_EQ(WindowToGameCoords(x, y), c.inside);
    EXPECT_EQ(x, c.gameX);
    EXPECT_EQ(y, c.gameY);
  }
  int x = 799, y = 599;
  EXPECT_TRUE(GameToWindowCoords(x, y));
  EXPECT_EQ(x, 1118);  // 958.8 + 160
  EXPECT_EQ(y, 718);

  // Unscaled, both mappings leave the point as it is.
  SetDisplayMode(window_, true, false, 800.0f, 600.0f);
  for (int v : {-5, 0, 159, 1121, 5000}) {
    x = v;
    y = v;
    EXPECT_TRUE(WindowToGameCoords(x, y));
    EXPECT_TRUE(GameToWindowCoords(x, y));
    EXPECT_EQ(x, v);
    EXPECT_EQ(y, v);
  }
}

TEST_F(PresentationTest, MeasureDesktopTellsStandardFromWide) {
  struct Case {
    int w, h;
    bool standard;
  };
  const Case kCases[] = {{1024, 768, true},  {1280, 1024, true}, {1600, 1200, true}, {800, 600, true},
                         {1280, 800, false}, {1366, 768, false}, {1920, 1080, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    h_->SetDesktopSize(c.w, c.h);
    MeasureDesktop();
    EXPECT_EQ(GetDesktopWidth(), c.w);
    EXPECT_EQ(GetDesktopHeight(), c.h);
    EXPECT_EQ(IsDesktopStandardAspect(), c.standard);
  }
}

TEST_F(PresentationTest, DisplayModes) {
  ASSERT_EQ(InitDirect3D(window_, 800, 600, true), 0);
  // Scaled from the reset state, and again: the picture does not drift.
  for (int i = 0; i < 2; ++i) {
    SetDisplayMode(window_, false, true, 1280.0f, 720.0f);
    EXPECT_EQ(gD3DScaled, 1);
    EXPECT_EQ(gD3DScale, 1.2f);
    EXPECT_EQ(gD3DPictureWidth, 960.0f);
    EXPECT_EQ(gD3DPictureHeight, 720.0f);
    EXPECT_EQ(gD3DOffsetX, 160.0f);
    EXPECT_EQ(gD3DOffsetY, 0.0f);
  }
  platform::DisplaySettings d = h_->displaySettings();
  EXPECT_EQ(d.width, 1280);
  EXPECT_EQ(d.height, 720);
  EXPECT_FALSE(d.windowed);
  EXPECT_EQ(d.refreshHz, 60);
  EXPECT_EQ(h_->windowStyle(), platform::kWsClipChildren | platform::kWsSysMenu);

  // Leaving full screen resets the scale and the offsets, and gives the window back its caption.
  SetDisplayMode(window_, true, false, 800.0f, 600.0f);
  EXPECT_EQ(gD3DScaled, 0);
  EXPECT_EQ(gD3DScale, 1.0f);
  EXPECT_EQ(gD3DOffsetX, 0.0f);
  EXPECT_EQ(gD3DPictureWidth, 800.0f);
  d = h_->displaySettings();
  EXPECT_TRUE(d.windowed);
  EXPECT_EQ(d.refreshHz, 0);
  EXPECT_EQ(h_->windowStyle(), kWindowedStyle);
  EXPECT_EQ(h_->windowRect().Width(), 800);

  SetDisplayMode(window_, false, false, 800.0f, 600.0f);
  EXPECT_EQ(gD3DScaled, 0);
  EXPECT_EQ(h_->displaySettings().width, 800);
  EXPECT_FALSE(h_->displaySettings().windowed);
}

// The frame reaches the display top-down, 4 bytes a pixel, opaque, at its own size.
TEST_F(PresentationTest, FrameIsConvertedTopDownAtTheFrameSize) {
  ASSERT_EQ(InitDirect3D(window_, 800, 600, true), 0);
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{640, 480}}) {
    SCOPED_TRACE(w);
    gFrameWidth = w;
    gFrameHeight = h;
    // Exactly the frame's size: a presenter that read 800 x 600 of a 640 x 480 frame would overrun it.
    std::vector<uint8_t> frame = CornerFrame(w, h);
    frame.resize(size_t(w) * h * 3);
    frame.shrink_to_fit();
    ASSERT_TRUE(PresentFrameDirect3D(frame));
    const platform::KeptFrame kept = h_->frames().back();
    for (const std::vector<uint8_t>* bgra : {&std::as_const(gD3DStaging), &kept.bgra}) {
      EXPECT_EQ(At(*bgra, w, 0, 0), (std::vector<uint8_t>{1, 2, 3, 255}));
      EXPECT_EQ(At(*bgra, w, 0, w - 1), (std::vector<uint8_t>{4, 5, 6, 255}));
      EXPECT_EQ(At(*bgra, w, h - 1, 0), (std::vector<uint8_t>{7, 8, 9, 255}));
      EXPECT_EQ(At(*bgra, w, h - 1, w - 1), (std::vector<uint8_t>{10, 11, 12, 255}));
      EXPECT_EQ(At(*bgra, w, 1, 1), (std::vector<uint8_t>{40, 40, 40, 255}));
    }
    EXPECT_EQ(kept.width, w);
    EXPECT_EQ(kept.height, h);
  }
  // A frame smaller than its size is not presented.
  const size_t presented = h_->presentCount();
  EXPECT_FALSE(PresentFrameDirect3D(std::vector<uint8_t>(100)));
  EXPECT_EQ(h_->presentCount(), presented);
}

// The display's picture of a bottom-up frame: top-down, 4 bytes a pixel, opaque.
std::vector<uint8_t> Displayed(const std::vector<uint8_t>& frame, int w, int h) {
  std::vector<uint8_t> out(size_t(w) * h * 4);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const uint8_t* src = &frame[(size_t(h - 1 - r) * w + c) * 3];
      uint8_t* dst = &out[(size_t(r) * w + c) * 4];
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = 255;
    }
  return out;
}

// A frame that the display already shows is not presented again; whatever may have changed what the
// display shows, or where, makes the next frame go out even when its pixels are the same. A frame that
// goes out names the rows that changed since the last (all of them when the display may show
// something else), and is converted only there: the picture handed over is still the whole frame.
TEST_F(PresentationTest, UnchangedFrameIsNotPresentedAgain) {
  ASSERT_EQ(InitDirect3D(window_, 800, 600, true), 0);
  std::vector<uint8_t> frame = CornerFrame(800, 600);
  // Bottom-up row r of the frame is row 599 - r on the display.
  auto change = [&](int frameRow, int col) { frame[(size_t(frameRow) * 800 + col) * 3 + 1] ^= 1; };
  struct Case {
    const char* name;
    std::function<void()> before;
    bool presented;
    int rowFirst = 0, rowCount = 600;  // top-down, when presented
  };
  const Case kCases[] = {
      {"the first frame", [] {}, true},
      {"the same frame again", [] {}, false},
      {"one byte changed", [&] { change(300, 0); }, true, 299, 1},
      {"two rows far apart and all between", [&] { change(10, 799), change(500, 400); }, true, 99, 491},
      {"the bottom row of the display", [&] { change(0, 5); }, true, 599, 1},
      {"the top row of the display", [&] { change(599, 5); }, true, 0, 1},
      {"a movie plays over it", [] { gLayers[LayerMovie].flags = 1; }, true},
      {"the movie goes on under the same frame", [] {}, true},
      {"the movie ended", [] { gLayers[LayerMovie].flags = 0; }, true},
      {"the same frame again after the movie", [] {}, false},
      {"a row changed after the movie", [&] { change(200, 1); }, true, 399, 1},
      {"the wide full screen moved the picture", [&] { SetDisplayMode(window_, false, true, 1280.0f, 720.0f); }, true},
      {"the same frame in the wide full screen", [] {}, false},
      {"back to the window", [&] { SetDisplayMode(window_, true, false, 800.0f, 600.0f); }, true},
      {"the device reports a loss", [&] { h_->reportsLoss = true; }, true},
      {"the device is back", [&] { h_->reportsLoss = false; }, false},
      {"the device was made again", [] { RecreateDirect3DDevice(); }, true},
      {"a picture was shown past the presenter", [] { ForgetPresentedFrame(); }, true},
      {"and the frame again", [] {}, false},
      {"a change after all that", [&] { change(300, 0); }, true, 299, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.before();
    const size_t presented = h_->presentCount();
    ASSERT_TRUE(PresentFrameDirect3D(frame));
    ASSERT_EQ(h_->presentCount(), presented + (c.presented ? 1 : 0));
    if (!c.presented) continue;
    const platform::KeptFrame kept = h_->frames().back();
    EXPECT_EQ(kept.changedRowFirst, c.rowFirst);
    EXPECT_EQ(kept.changedRowCount, c.rowCount);
    EXPECT_TRUE(kept.bgra == Displayed(frame, 800, 600)) << "the picture handed over is not the frame";
  }
}

TEST_F(PresentationTest, MovieTextureIsDrawnAtTheMovieLayer) {
  ASSERT_EQ(InitDirect3D(window_, 800, 600, true), 0);
  SetDisplayMode(window_, false, true, 1280.0f, 720.0f);
  {
    std::lock_guard lock(gMovieTexture.mutex);
    ASSERT_EQ(gMovieTexture.width, 512);
    ASSERT_EQ(gMovieTexture.height, 256);
    for (size_t i = 0; i < gMovieTexture.pixels.size(); i += 4) {
      gMovieTexture.pixels[i] = 200;
      gMovieTexture.pixels[i + 3] = 255;
    }
  }
  const std::vector<uint8_t> frame = CornerFrame(800, 600);
  gLayers[LayerMovie].flags = 0;
  ASSERT_TRUE(PresentFrameDirect3D(frame));
  EXPECT_FALSE(h_->frames().back().hasMovie);

  // The small movie is 320 x 240 at the layer's position, scaled and offset with the picture.
  gLayers[LayerMovie] = {100, 50, 0, 0, 320, 240, 0, 0, 1, 0};
  ASSERT_TRUE(PresentFrameDirect3D(frame));
  platform::KeptFrame kept = h_->frames().back();
  EXPECT_TRUE(kept.hasMovie);
  // The display maps it back onto the frame within a pixel of rounding.
  EXPECT_EQ(At(kept.bgra, 800, 51, 101)[0], 200);
  EXPECT_EQ(At(kept.bgra, 800, 50 + 237, 100 + 317)[0], 200);
  EXPECT_EQ(At(kept.bgra, 800, 47, 101)[0], 40);
  EXPECT_EQ(At(kept.bgra, 800, 51, 97)[0], 40);
  EXPECT_EQ(At(kept.bgra, 800, 50 + 242, 101)[0], 40);
  EXPECT_EQ(At(kept.bgra, 800, 51, 100 + 322)[0], 40);

  // The full-screen movie covers the picture.
  CreateFullMovieTexture(800, 600);
  {
    std::lock_guard lock(gMovieTexture.mutex);
    for (size_t i = 0; i < gMovieTexture.pixels.size(); i += 4) {
      gMovieTexture.pixels[i] = 99;
      gMovieTexture.pixels[i + 3] = 255;
    }
  }
  gLayers[LayerMovie].flags = 0x1000;
  ASSERT_TRUE(PresentFrameDirect3D(frame));
  kept = h_->frames().back();
  EXPECT_EQ(At(kept.bgra, 800, 0, 0)[0], 99);
  EXPECT_EQ(At(kept.bgra, 800, 599, 799)[0], 99);

  // Without a texture movie, the window movie's frame is stretched to its rectangle.
  gLayers[LayerMovie].flags = 0;
  {
    std::lock_guard lock(gWindowMovieTexture.mutex);
    gWindowMovieTexture.width = 160;
    gWindowMovieTexture.height = 120;
    gWindowMovieTexture.pixels.assign(160 * 120 * 4, 255);
    for (size_t i = 0; i < gWindowMovieTexture.pixels.size(); i += 4) gWindowMovieTexture.pixels[i] = 77;
    gWindowMovieView = {200, 100, 320, 240, 160, 120, true};
  }
  ASSERT_TRUE(PresentFrameDirect3D(frame));
  kept = h_->frames().back();
  EXPECT_TRUE(kept.hasMovie);
  EXPECT_EQ(At(kept.bgra, 800, 102, 202)[0], 77);
  EXPECT_EQ(At(kept.bgra, 800, 100 + 237, 200 + 317)[0], 77);
  EXPECT_EQ(At(kept.bgra, 800, 100 + 244, 202)[0], 40);
  EXPECT_EQ(At(kept.bgra, 800, 102, 200 + 324)[0], 40);
  std::lock_guard lock(gWindowMovieTexture.mutex);
  gWindowMovieView = {};
}

TEST_F(PresentationTest, PresentWaitsForTheVerticalBlank) {
  ASSERT_EQ(InitDirect3D(window_, 800, 600, true), 0);
  h_->outsideFor = 3;
  h_->rasterAfter = 0;
  ASSERT_TRUE(PresentFrameDirect3D(CornerFrame(800, 600)));
  EXPECT_EQ(h_->polls, 4);
  // A raster that cannot be read is not waited for.
  h_->polls = 0;
  h_->rasterAfter = -1;
  std::vector<uint8_t> changed = CornerFrame(800, 600);
  changed[0] ^= 0xFF;
  ASSERT_TRUE(PresentFrameDirect3D(changed));
  EXPECT_EQ(h_->polls, 1);
}

TEST_F(PresentationTest, LostDeviceIsRestored) {
  struct Case {
    const char* name;
    bool resettable;
    bool fullScreen;
    int desktopW, desktopH;
    std::vector<std::string> want;
  };
  const Case kCases[] = {
      {"reset", true, false, 1920, 1080, {"ResetPresentDevice 800x600 windowed"}},
      {"made again", false, false, 1920, 1080,
       {"ShowWindow Show", "ReleasePresentDevice", "CreatePresentDevice 800x600 windowed"}},
      {"made again, wide full screen re-applied", false, true, 1366, 768,
       {"ShowWindow Show", "ReleasePresentDevice", "CreatePresentDevice 800x600 windowed",
        "ResetPresentDevice 1280x720 full"}},
      {"a 4:3 desktop never gets the wide mode", true, true, 1600, 1200,
       {"ResetPresentDevice 800x600 windowed", "ResetPresentDevice 800x600 full"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetPresentationModuleState();
    h_->SetDesktopSize(c.desktopW, c.desktopH);
    MeasureDesktop();
    ASSERT_EQ(InitDirect3D(window_, 800, 600, true), 0);
    gFullScreen = c.fullScreen;
    gOptWideFullScreen = 1;
    h_->ClearTrace();
    h_->LoseDevice(c.resettable);
    const size_t presented = h_->presentCount();
    ASSERT_TRUE(PresentFrameDirect3D(CornerFrame(800, 600)));
    EXPECT_EQ(h_->presentCount(), presented);
    EXPECT_EQ(DeviceCalls(), c.want);
    ASSERT_TRUE(PresentFrameDirect3D(CornerFrame(800, 600)));
    EXPECT_EQ(h_->presentCount(), presented + 1);
    EXPECT_EQ(gScreenTexture.width, 800);
  }
}

// The render thread may not make the platform's video calls: it leaves a missing device to the main thread.
TEST_F(PresentationTest, DeviceMissingAtPresentIsMadeOnTheMainThread) {
  ASSERT_EQ(InitDirect3D(window_, 800, 600, true), 0);
  ReleaseDirect3D();
  h_->ClearTrace();
  std::thread([] { EXPECT_TRUE(PresentFrameDirect3D(CornerFrame(800, 600))); }).join();
  EXPECT_TRUE(DeviceCalls().empty());
  RestoreDirect3DDeviceIfLost();
  EXPECT_EQ(DeviceCalls(), (std::vector<std::string>{"ShowWindow Show", "CreatePresentDevice 800x600 windowed"}));
  EXPECT_TRUE(platform::HasPresentDevice());
  h_->ClearTrace();
  RestoreDirect3DDeviceIfLost();  // nothing is wanted any more
  EXPECT_TRUE(DeviceCalls().empty());
}

// A device that cannot make an 800 x 600 texture holds the frame in a 1024 x 1024 one, and the wide mode
// is off for the run.
TEST_F(PresentationTest, TextureFallbackForcesTheStandardAspect) {
  h_->SetDesktopSize(1920, 1080);
  MeasureDesktop();
  ASSERT_FALSE(IsDesktopStandardAspect());
  gTexturesPowerOfTwoOnly = true;
  ASSERT_EQ(InitDirect3D(window_, 800, 600, true), 0);
  EXPECT_EQ(gScreenTexture.width, 1024);
  EXPECT_EQ(gScreenTexture.height, 1024);
  EXPECT_TRUE(IsDesktopStandardAspect());
  ASSERT_TRUE(PresentFrameDirect3D(CornerFrame(800, 600)));
  const platform::KeptFrame kept = h_->frames().back();
  EXPECT_EQ(kept.width, 800);
  EXPECT_EQ(At(kept.bgra, 800, 599, 799), (std::vector<uint8_t>{10, 11, 12, 255}));
}

}  // namespace
