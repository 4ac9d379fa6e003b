#include "platform/movie.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Frames that fit keep their size, larger ones are scaled down to fit with their aspect, and a
// stretching movie always gets the target's size.
TEST(MovieFrameSize, FitsTheFrameIntoTheTexture) {
  struct Case {
    int srcW, srcH, dstW, dstH;
    bool stretch;
    int wantW, wantH;
  };
  const Case kCases[] = {
      {320, 240, 512, 256, false, 320, 240},   // the small movie in its texture
      {512, 256, 512, 256, false, 512, 256},   // exactly the texture
      {640, 480, 512, 256, false, 341, 256},   // too tall: the height decides
      {1024, 256, 512, 256, false, 512, 128},  // too wide: the width decides
      {800, 600, 800, 600, false, 800, 600},
      {1920, 1080, 800, 600, false, 800, 450},
      {4000, 1, 512, 256, false, 512, 1},  // never 0 rows
      {320, 240, 800, 600, true, 800, 600},
      {0, 240, 512, 256, false, 0, 0},
      {320, 240, 0, 256, false, 0, 0},
  };
  for (const Case& c : kCases) {
    platform::MovieSettings s;
    s.width = c.dstW;
    s.height = c.dstH;
    s.stretch = c.stretch;
    const platform::MovieFrameSize got = platform::MovieFrameSizeFor(c.srcW, c.srcH, s);
    EXPECT_EQ(std::tie(got.width, got.height), std::tie(c.wantW, c.wantH))
        << c.srcW << "x" << c.srcH << " into " << c.dstW << "x" << c.dstH;
  }
}

}  // namespace
