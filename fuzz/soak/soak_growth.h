// The soak run's verdict on memory: whether resident memory keeps growing while the game is played.
// The first part of a run fills the heap as each screen is visited for the first time, so only the
// later half is judged. It is cut into five parts, each part's slope is the median of the slopes
// between every two of its checkpoints (Theil-Sen), and the verdict is the median of the five: a
// leak raises every part by its rate, while a one-time step or a bump (a screen's buffers, the
// heap's high-water mark) raises one or two of them.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace soak {

struct MemoryCheckpoint {
  uint32_t virtualMs;  // of play since the run began
  long rssKb;
};

// The later half starts no earlier than this: the first minute of play sets up the game.
inline constexpr uint32_t kGrowthWarmUpMs = 60'000;
// A slope over less play than this says more about when the screens came than about a leak.
inline constexpr uint32_t kGrowthJudgedSpanMs = 5 * 60'000;
inline constexpr size_t kGrowthParts = 5;

struct GrowthVerdict {
  bool judged = false;  // false when the later half spans too little play to tell
  double mbPerMinute = 0;
  std::array<double, kGrowthParts> partMbPerMinute{};
  uint32_t fromMs = 0, toMs = 0;  // the play judged
};

// The checkpoints in the order they were taken, one every so many frame ticks.
GrowthVerdict JudgeGrowth(std::span<const MemoryCheckpoint> checkpoints);

}  // namespace soak
