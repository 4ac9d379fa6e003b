#include "fuzz/soak/soak_growth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using soak::JudgeGrowth;
using soak::MemoryCheckpoint;

// Resident memory of the sample game played with seed 1 for 100,000 frame ticks, one checkpoint every
// 1,000 ticks (33 s of play): it climbs while the screens are first visited, then stays within a
// megabyte, with one short bump. The rule that judged the highest point after the first minute
// against the point at the first minute called this 24 MB of growth.
constexpr double kSampleSeed1Mb[] = {
    39.9, 47.3, 51.6, 54.1, 54.1, 59.8, 59.8, 60.3, 60.3, 60.3, 60.3, 60.3, 60.3, 60.3, 60.3, 60.3, 60.3,
    60.3, 60.3, 63.0, 63.0, 63.0, 63.0, 63.0, 64.4, 64.3, 64.3, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7,
    64.3, 65.7, 65.7, 65.7, 65.7, 66.2, 66.2, 65.7, 65.7, 66.2, 66.2, 66.2, 65.7, 65.7, 65.7, 65.7, 65.7,
    65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 66.2, 65.7, 65.7, 66.2, 66.2, 66.2, 66.2,
    66.2, 66.2, 66.2, 66.2, 66.2, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7, 65.7,
    65.7, 65.7, 65.7, 65.7, 71.4, 65.7, 65.7, 65.7, 65.7, 66.2, 66.2, 64.4, 65.7, 65.7, 64.3,
};
constexpr uint32_t kCheckpointMs = 33'000;

// `count` checkpoints of memory(i, minutes of play) megabytes.
std::vector<MemoryCheckpoint> MakeRun(size_t count, const std::function<double(size_t, double)>& memory) {
  std::vector<MemoryCheckpoint> run;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t ms = uint32_t(i + 1) * kCheckpointMs;
    run.push_back({ms, std::lround(memory(i, ms / 60'000.0) * 1024.0)});
  }
  return run;
}

double Sample(size_t i) { return kSampleSeed1Mb[i]; }
// A fixed pattern of a megabyte up and down, as the heap breathes between screens.
double Wobble(size_t i) { return (i * 7 % 5) * 0.25 - 0.5; }

TEST(SoakGrowth, LeaksAreTheSlopeOfTheLaterHalfAndStepsAreNot) {
  constexpr size_t kSample = std::size(kSampleSeed1Mb);
  struct Case {
    const char* what;
    size_t count;
    std::function<double(size_t, double)> memory;
    bool judged;
    double atLeast, atMost;  // MB a minute
  };
  const Case kCases[] = {
      {"the sample's run, flat after its screens came", kSample, [](size_t i, double) { return Sample(i); }, true,
       -0.02, 0.02},
      {"the same with a megabyte a minute leaked", kSample, [](size_t i, double m) { return Sample(i) + m; }, true,
       0.95, 1.05},
      {"the same with a quarter megabyte a minute", kSample, [](size_t i, double m) { return Sample(i) + m / 4; },
       true, 0.2, 0.3},
      {"a 10 MB step in the middle of the later half", 100, [](size_t i, double) { return i < 75 ? 60.0 : 70.0; },
       true, 0, 0.01},
      {"two steps of 5 MB", 100, [](size_t i, double) { return 60.0 + (i >= 62 ? 5 : 0) + (i >= 83 ? 5 : 0); }, true,
       0, 0.01},
      {"a 6 MB bump over eight checkpoints", 100,
       [](size_t i, double) { return i >= 80 && i < 88 ? 66.0 : 60.0; }, true, 0, 0.01},
      {"a leak under the heap's wobble", 100, [](size_t i, double m) { return 60 + Wobble(i) + m / 2; }, true, 0.4,
       0.6},
      {"memory given back", 100, [](size_t, double m) { return 90 - m / 2; }, true, -0.55, -0.45},
      {"a short run: its later half is a minute", 4, [](size_t, double m) { return 60 + m * 10; }, false, 0, 0},
      {"a later half of under five minutes", 20, [](size_t, double m) { return 60 + m * 10; }, false, 0, 0},
      {"a later half of five minutes and more", 22, [](size_t, double m) { return 60 + m * 10; }, true, 9.9, 10.1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<MemoryCheckpoint> run = MakeRun(c.count, c.memory);
    const soak::GrowthVerdict verdict = JudgeGrowth(run);
    EXPECT_EQ(verdict.judged, c.judged);
    if (!c.judged) continue;
    EXPECT_GE(verdict.mbPerMinute, c.atLeast);
    EXPECT_LE(verdict.mbPerMinute, c.atMost);
    EXPECT_EQ(verdict.fromMs, run[c.count / 2].virtualMs) << "the later half";
    EXPECT_EQ(verdict.toMs, run.back().virtualMs);
  }
}

}  // namespace
