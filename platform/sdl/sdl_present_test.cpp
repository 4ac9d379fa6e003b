#include <gtest/gtest.h>

#include "sdl_backend_class.h"

namespace platform {
namespace {

TEST(SdlPresent, BackBufferFitsCentredInTheWindow) {
  struct Case {
    int backW, backH, physW, physH;
    float scale, x, y;
  };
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

}  // namespace
}  // namespace platform
