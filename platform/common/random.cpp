#include "platform/random.h"

#include <atomic>

namespace platform {
namespace {
// The generator state is shared by every thread, like the C library's; relaxed is enough because
// the engine draws from the main thread only.
std::atomic<uint32_t> gState{1};
}  // namespace

void SeedRandom(uint32_t seed) { gState.store(seed, std::memory_order_relaxed); }

int Rand() {
  uint32_t x = gState.load(std::memory_order_relaxed) * 214013u + 2531011u;
  gState.store(x, std::memory_order_relaxed);
  return static_cast<int>((x >> 16) & 0x7FFF);
}

}  // namespace platform
