/*
 * Checks three decisions of the SDL backend without opening a window: where the back buffer lands,
 * whether a driver's name means CPU drawing, and whether a device folder shows a graphics device.
 * The first two run through lists of cases. The last builds a scratch folder and changes it
 * between checks, so the order of its steps matters.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sdl_backend_class.h"

namespace platform {
namespace {

TEST(SdlPresent, BackBufferFitsCentredInTheWindow) {
  struct Case {
    int backW, backH, physW, physH;
    float scale, x, y;
  };
  // The scale is the smaller of the two side ratios, and the spare space is halved: for 1280 x
  // 1024, min(1.6, 1.707) gives 1.6, the picture is 960 high, and (1024 - 960) / 2 puts y at 32.
  const Case kCases[] = {
      {800, 600, 800, 600, 1.0f, 0.0f, 0.0f},      // windowed: one to one
      {800, 600, 1024, 768, 1.28f, 0.0f, 0.0f},    // desktop full screen of the same aspect
      {800, 600, 1920, 1080, 1.8f, 240.0f, 0.0f},  // bars left and right
      {800, 600, 1280, 1024, 1.6f, 0.0f, 32.0f},   // bars above and below
      {1280, 720, 1024, 768, 0.8f, 0.0f, 96.0f},   // the wide mode on a smaller desktop
      {800, 600, 0, 0, 1.0f, 0.0f, 0.0f},          // no window yet
  };
  for (const Case& c : kCases) {
    BackBufferPlacement p = PlaceBackBuffer(c.backW, c.backH, c.physW, c.physH);
    EXPECT_FLOAT_EQ(p.scale, c.scale) << c.physW << "x" << c.physH;
    EXPECT_FLOAT_EQ(p.x, c.x) << c.physW << "x" << c.physH;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.physW << "x" << c.physH;
  }
}

// What OpenGL drivers call themselves: Mesa's CPU rasterisers, then GPU drivers.
TEST(SdlPresent, TellsTheCpuRasterisersByName) {
  for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer"})
    EXPECT_TRUE(IsCpuRasteriser(name)) << name;
  // A GPU driver's name may mention LLVM too, so that word alone must not decide.
  for (const char* name : {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)",
                           "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", ""})
    EXPECT_FALSE(IsCpuRasteriser(name)) << name;
}

TEST(SdlPresent, AGraphicsDeviceIsADriNodeOrAnNvidiaDevice) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto root = std::filesystem::temp_directory_path() / ("sdl-present-dev-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "input");
  std::ofstream(root / "null").put('\0');
  EXPECT_FALSE(MayHaveGraphicsDevice(root)) << "no dri folder";
  std::filesystem::create_directories(root / "dri");
  EXPECT_FALSE(MayHaveGraphicsDevice(root)) << "an empty dri folder";
  std::ofstream(root / "nvidia0").put('\0');
  EXPECT_TRUE(MayHaveGraphicsDevice(root)) << "nvidia0";
  // With this gone, only the dri node can make the next check true.
  std::filesystem::remove(root / "nvidia0");
  std::ofstream(root / "dri" / "renderD128").put('\0');
  EXPECT_TRUE(MayHaveGraphicsDevice(root)) << "dri/renderD128";
  EXPECT_FALSE(MayHaveGraphicsDevice(root / "missing"));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace platform
