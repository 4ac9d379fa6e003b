#include "engine/core/blend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/shell.h"

namespace {

// The arithmetic as written, one byte at a time, with the result saturated.
uint8_t Reference(int d, int s, int64_t alpha) {
  int64_t v = d + ((int64_t(s - d) * alpha) >> 8);
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}
uint8_t ReferenceMasked(int d, int s, int m, int64_t alpha) {
  int t = d + (((s - d) * m) >> 8);
  return Reference(d, t, alpha);
}

class BlendTest : public ::testing::Test {
 protected:
  void SetUp() override { gCpuFeatures = kCpuFeatureBlend; }
  void TearDown() override { gCpuFeatures = 0; }
};

struct BlendCase {
  uint8_t d, s;
  int alpha;
  uint8_t want;
};

TEST_F(BlendTest, BlendsEveryByteTowardTheSource) {
  const BlendCase kCases[] = {
      {200, 100, 128, 150}, {100, 200, 128, 150}, {0, 255, 255, 254}, {7, 99, 0, 7},
      {255, 0, 255, 0},     {10, 11, 128, 10},    {11, 10, 128, 10},  {255, 255, 200, 255},
      {0, 255, 256, 255},   {50, 100, 300, 108},  {100, 50, -64, 112}, {0, 255, 100000, 255},
      {255, 0, -100000, 255}, {200, 100, 1 << 20, 0},
  };
  for (const BlendCase& c : kCases) {
    // Every position of a 32-byte span, so both the vector blocks and the tail are covered.
    std::vector<uint8_t> dst(32, c.d), src(32, c.s);
    ASSERT_EQ(BlendBytes(dst.data(), src.data(), dst.size(), c.alpha), 0);
    for (size_t i = 0; i < dst.size(); ++i)
      ASSERT_EQ(dst[i], c.want) << int(c.d) << " " << int(c.s) << " alpha " << c.alpha << " byte " << i;
  }
}

TEST_F(BlendTest, MaskIsAppliedBeforeAlpha) {
  struct MaskCase {
    uint8_t d, s, m;
    int alpha;
    uint8_t want;
  };
  const MaskCase kCases[] = {
      {200, 100, 0, 255, 200},  {0, 255, 0, 128, 0},   {13, 200, 0, 0, 13},
      {0, 255, 255, 255, 253},  // floor(floor(255 x 255 / 256) x 255 / 256) = floor(254 x 255 / 256)
      {200, 100, 255, 255, 100}, {100, 200, 128, 128, 125}, {200, 100, 128, 128, 175},
      {0, 255, 255, 0, 0},
  };
  for (const MaskCase& c : kCases) {
    std::vector<uint8_t> dst(24, c.d), src(24, c.s), mask(24, c.m);
    ASSERT_EQ(BlendBytesMasked(dst.data(), src.data(), mask.data(), dst.size(), c.alpha), 0);
    for (uint8_t v : dst) ASSERT_EQ(v, c.want) << int(c.d) << " " << int(c.s) << " mask " << int(c.m);
  }
}

TEST_F(BlendTest, RefusedSpansAreLeftAlone) {
  struct RefuseCase {
    size_t count;
    uint32_t features;
    int want;
  };
  const RefuseCase kCases[] = {
      {0, kCpuFeatureBlend, -2}, {12, kCpuFeatureBlend, -2}, {7, kCpuFeatureBlend, -2},
      {2399, kCpuFeatureBlend, -2}, {16, 0, -1}, {16, ~kCpuFeatureBlend, -1}, {12, 0, -1},
  };
  for (const RefuseCase& c : kCases) {
    gCpuFeatures = c.features;
    std::vector<uint8_t> dst(c.count + 8, 200), src(c.count + 8, 100), mask(c.count + 8, 255);
    EXPECT_EQ(BlendBytes(dst.data(), src.data(), c.count, 128), c.want) << c.count;
    EXPECT_EQ(BlendBytesMasked(dst.data(), src.data(), mask.data(), c.count, 128), c.want) << c.count;
    for (uint8_t v : dst) ASSERT_EQ(v, 200);
  }
}

TEST_F(BlendTest, BlendsOnlyTheSpanAskedFor) {
  std::vector<uint8_t> dst(40, 200), src(40, 100);
  ASSERT_EQ(BlendBytes(dst.data(), src.data(), 16, 128), 0);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(dst[i], 150);
  for (size_t i = 16; i < dst.size(); ++i) EXPECT_EQ(dst[i], 200);
}

// Random spans of every length class against the byte-at-a-time arithmetic, at unaligned offsets.
TEST_F(BlendTest, MatchesTheArithmeticForAnyBytes) {
  std::mt19937 random(738);
  std::uniform_int_distribution<int> byte(0, 255);
  const int kAlphas[] = {0, 1, 2, 64, 127, 128, 129, 200, 254, 255, 256, -1, 257, 40000};
  for (size_t count : {8u, 16u, 24u, 40u, 1000u, 2400u}) {
    for (int alpha : kAlphas) {
      std::vector<uint8_t> d(count + 3), s(count + 3), m(count + 3);
      for (size_t i = 0; i < d.size(); ++i) {
        d[i] = uint8_t(byte(random));
        s[i] = uint8_t(byte(random));
        m[i] = uint8_t(byte(random));
      }
      std::vector<uint8_t> plain = d, masked = d;
      ASSERT_EQ(BlendBytes(plain.data() + 3, s.data() + 3, count, alpha), 0);
      ASSERT_EQ(BlendBytesMasked(masked.data() + 3, s.data() + 3, m.data() + 3, count, alpha), 0);
      for (size_t i = 3; i < d.size(); ++i) {
        ASSERT_EQ(plain[i], Reference(d[i], s[i], alpha)) << "count " << count << " alpha " << alpha << " i " << i;
        ASSERT_EQ(masked[i], ReferenceMasked(d[i], s[i], m[i], alpha)) << "count " << count << " alpha " << alpha;
      }
    }
  }
}

TEST(CpuFeatures, ProbeReportsTheBlendBit) {
  gCpuFeatures = 0;
  ProbeCpuFeatures();
  EXPECT_NE(gCpuFeatures & kCpuFeatureBlend, 0u);
  gCpuFeatures = 0;
}

}  // namespace
