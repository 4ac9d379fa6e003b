#include "engine/core/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/app/shell.h"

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

// Every case at each vector width, so that each kernel is checked on a machine that has the widest:
// a processor without one runs the next narrower in its place.
class BlendTest : public ::testing::TestWithParam<BlendVectors> {
 protected:
  void SetUp() override {
    gCpuFeatures = kCpuFeatureBlend;
    LimitBlendVectors(GetParam());
  }
  void TearDown() override {
    gCpuFeatures = 0;
    LimitBlendVectors(BlendVectors::Avx512);
  }
};

std::string WidthName(const ::testing::TestParamInfo<BlendVectors>& info) {
  static const char* const kNames[] = {"Sse2", "Avx2", "Avx512"};
  return kNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Widths, BlendTest,
                         ::testing::Values(BlendVectors::Sse2, BlendVectors::Avx2, BlendVectors::Avx512), WidthName);

struct BlendCase {
  uint8_t d, s;
  int alpha;
  uint8_t want;
};

TEST_P(BlendTest, BlendsEveryByteTowardTheSource) {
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

TEST_P(BlendTest, MaskIsAppliedBeforeAlpha) {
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

TEST_P(BlendTest, RefusedSpansAreLeftAlone) {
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

// Spans that end inside a vector block, plain and masked, opaque or not: the bytes after are kept.
TEST_P(BlendTest, BlendsOnlyTheSpanAskedFor) {
  for (size_t count : {size_t(16), size_t(72), size_t(200)}) {
    for (int alpha : {128, 255}) {
      const uint8_t want = alpha == 128 ? 150 : 100;
      std::vector<uint8_t> plain(count + 64, 200), masked(count + 64, 200);
      const std::vector<uint8_t> src(count + 64, 100), mask(count + 64, 255);
      ASSERT_EQ(BlendBytes(plain.data(), src.data(), count, alpha), 0);
      ASSERT_EQ(BlendRows(masked.data(), 0, src.data(), 0, mask.data(), 0, count, 1, alpha), 0);
      for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(plain[i], i < count ? want : 200) << "count " << count << " alpha " << alpha << " byte " << i;
        // From above, mask 255 floors a whole step down: the mask alone already reaches 100.
        ASSERT_EQ(masked[i], i < count ? want : 200) << "count " << count << " alpha " << alpha << " byte " << i;
      }
    }
  }
}

// Random spans of every length class against the byte-at-a-time arithmetic, at unaligned offsets.
TEST_P(BlendTest, MatchesTheArithmeticForAnyBytes) {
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

// Blending over another picture is the copy of it and the blend in place, whatever the mask holds:
// runs of 0 and of 255 (which the widest vectors take apart) and levels between; `under` is left as
// it was, and a refused span leaves dst alone.
TEST_P(BlendTest, BlendingOverAPictureIsItsCopyBlendedInPlace) {
  std::mt19937 random(7380);
  std::uniform_int_distribution<int> byte(0, 255);
  const int kAlphas[] = {0, 1, 128, 200, 255, 256};
  for (size_t count : {8u, 24u, 40u, 96u, 2400u}) {
    for (int alpha : kAlphas) {
      std::vector<uint8_t> under(count), s(count), m(count), dst(count, 7);
      for (size_t i = 0; i < count; ++i) {
        under[i] = uint8_t(byte(random));
        s[i] = uint8_t(byte(random));
        const size_t run = i / 64 % 3;
        m[i] = run == 0 ? 0 : run == 1 ? 255 : uint8_t(byte(random));
      }
      std::vector<uint8_t> want = under;
      ASSERT_EQ(BlendBytesMasked(want.data(), s.data(), m.data(), count, alpha), 0);
      const std::vector<uint8_t> kept = under;
      ASSERT_EQ(BlendBytesMaskedOver(dst.data(), under.data(), s.data(), m.data(), count, alpha), 0);
      EXPECT_EQ(dst, want) << "count " << count << " alpha " << alpha;
      EXPECT_EQ(under, kept);
    }
  }
  std::vector<uint8_t> under(12, 1), s(12, 2), m(12, 255), dst(12, 7);
  EXPECT_EQ(BlendBytesMaskedOver(dst.data(), under.data(), s.data(), m.data(), 12, 255), -2);
  EXPECT_EQ(dst, std::vector<uint8_t>(12, 7));
}

// Every destination, source and mask byte at the levels where the vector arithmetic could slip: the
// ends of the range, both sides of the middle, and 256, the one value past 255 that takes the
// vector path. Whole spans go through the widest vectors; spans of 24 bytes through the 16- and
// 8-byte blocks.
TEST_P(BlendTest, EveryByteCombinationBlendsExactly) {
  std::vector<uint8_t> d(1 << 16), s(1 << 16);
  for (size_t i = 0; i < d.size(); ++i) {
    d[i] = uint8_t(i);
    s[i] = uint8_t(i >> 8);
  }
  // The first byte that differs from the arithmetic, as "d s": one report instead of millions.
  auto firstWrong = [&](const std::vector<uint8_t>& got, auto want) -> std::string {
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want(i)) return std::to_string(d[i]) + " " + std::to_string(s[i]);
    return "";
  };
  for (size_t span : {d.size(), size_t(24)}) {
    auto inSpans = [&](auto blend) {
      for (size_t at = 0; at < d.size(); at += span) ASSERT_EQ(blend(at, std::min(span, d.size() - at)), 0);
    };
    for (int alpha = 0; alpha <= 256; ++alpha) {
      std::vector<uint8_t> plain = d;
      inSpans([&](size_t at, size_t n) { return BlendBytes(plain.data() + at, s.data() + at, n, alpha); });
      EXPECT_EQ(firstWrong(plain, [&](size_t i) { return Reference(d[i], s[i], alpha); }), "")
          << "alpha " << alpha << " span " << span;
    }
    for (int alpha : {1, 128, 255, 256}) {
      for (int m = 0; m < 256; ++m) {
        std::vector<uint8_t> masked = d;
        const std::vector<uint8_t> level(d.size(), uint8_t(m));
        inSpans([&](size_t at, size_t n) {
          return BlendBytesMasked(masked.data() + at, s.data() + at, level.data() + at, n, alpha);
        });
        EXPECT_EQ(firstWrong(masked, [&](size_t i) { return ReferenceMasked(d[i], s[i], m, alpha); }), "")
            << "alpha " << alpha << " mask " << m << " span " << span;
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
