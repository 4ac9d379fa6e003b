#include "tools/odnkit/raw_frames.h"

#include <gtest/gtest.h>

namespace odnkit {
namespace {

RgbaImage Flat(uint32_t w, uint32_t h, uint8_t red) {
  RgbaImage image{w, h, {}};
  for (uint32_t i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {red, 2, 3, 255});
  return image;
}

// Frames follow each other whole, each bottom row first, so frame n starts at n x w x h x 3.
TEST(RawFramesTest, FramesFollowEachOtherInEngineOrder) {
  RgbaImage first = Flat(2, 2, 10);
  first.pixels[0] = 99;  // top-left red
  const RgbaImage frames[] = {first, Flat(2, 2, 20), Flat(2, 2, 30)};
  const std::optional<std::vector<uint8_t>> bytes = BuildRawFrames(frames);
  ASSERT_TRUE(bytes.has_value());
  ASSERT_EQ(bytes->size(), 3u * 2 * 2 * 3);
  // The top-left pixel is the first of the last row: pixel 2, blue, green, red.
  EXPECT_EQ((*bytes)[2 * 3 + 2], 99);
  EXPECT_EQ((*bytes)[0], 3);
  EXPECT_EQ((*bytes)[2], 10);
  EXPECT_EQ((*bytes)[2 * 12 + 2], 30);
}

TEST(RawFramesTest, RefusesFramesOfAnotherSize) {
  const RgbaImage frames[] = {Flat(2, 2, 1), Flat(2, 3, 1)};
  std::string error;
  EXPECT_FALSE(BuildRawFrames(frames, &error).has_value());
  EXPECT_NE(error.find("frame 1 is 2 x 3"), std::string::npos) << error;
  EXPECT_FALSE(BuildRawFrames({}, &error).has_value());
}

}  // namespace
}  // namespace odnkit
