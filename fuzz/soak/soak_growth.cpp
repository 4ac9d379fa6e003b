/*
 * Turns a run's memory checkpoints into one growth figure in MB a minute. JudgeGrowth picks the
 * stretch to judge, refuses it when too short, and takes the median of its parts' slopes from
 * TheilSenMbPerMinute.
 */
#include "fuzz/soak/soak_growth.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace soak {

namespace {

// Reorders the values it is given and needs at least one. With an even count it takes the upper
// middle: of four values, the third smallest.
double Median(std::vector<double>& values) {
  const auto middle = values.begin() + ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

std::optional<double> TheilSenMbPerMinute(std::span<const MemoryCheckpoint> part) {
  std::vector<double> slopes;
  for (size_t i = 0; i < part.size(); ++i)
    for (size_t j = i + 1; j < part.size(); ++j) {
      // Two checkpoints of the same moment have no slope between them.
      if (part[j].virtualMs <= part[i].virtualMs) continue;
      // Signed, so memory given back makes a negative slope: 512 kB less over 30,000 ms is -1 MB a
      // minute.
      const double mb = double(part[j].rssKb - part[i].rssKb) / 1024.0;
      slopes.push_back(mb * 60'000.0 / double(part[j].virtualMs - part[i].virtualMs));
    }
  if (slopes.empty()) return std::nullopt;
  return Median(slopes);
}

}  // namespace

GrowthVerdict JudgeGrowth(std::span<const MemoryCheckpoint> checkpoints) {
  size_t first = checkpoints.size() / 2;
  while (first < checkpoints.size() && checkpoints[first].virtualMs < kGrowthWarmUpMs) ++first;
  const std::span<const MemoryCheckpoint> later = checkpoints.subspan(first);
  GrowthVerdict verdict;
  // Ten checkpoints at least, so that each part has two to draw a slope between.
  if (later.size() < 2 * kGrowthParts) return verdict;
  verdict.fromMs = later.front().virtualMs;
  verdict.toMs = later.back().virtualMs;
  if (verdict.toMs - verdict.fromMs < kGrowthJudgedSpanMs) return verdict;
  std::vector<double> slopes;
  for (size_t k = 0; k < kGrowthParts; ++k) {
    // Multiplying before dividing spreads the remainder: 52 checkpoints are cut at 0, 10, 20, 31,
    // 41 and 52.
    const size_t from = later.size() * k / kGrowthParts, to = later.size() * (k + 1) / kGrowthParts;
    const std::optional<double> slope = TheilSenMbPerMinute(later.subspan(from, to - from));
    if (!slope) return verdict;
    verdict.partMbPerMinute[k] = *slope;
    slopes.push_back(*slope);
  }
  verdict.judged = true;
  verdict.mbPerMinute = Median(slopes);
  return verdict;
}

}  // namespace soak
