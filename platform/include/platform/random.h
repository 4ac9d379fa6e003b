// The engine's random generator: a 15-bit linear congruential generator, identical on every platform.
#pragma once
#include <cstdint>

namespace platform {

void SeedRandom(uint32_t seed);
// 0..32767.
int Rand();

inline constexpr int kRandMax = 0x7FFF;

}  // namespace platform
