// Time services: the engine's millisecond counter, sleeps and wall-clock readings.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds of a counter that starts near 100,000,000 and wraps like a 32-bit millisecond counter.
// The large start makes an effect whose start stamp was written as 0 end at its next step.
uint32_t TimeMs();

// Elapsed time since a 64-bit start stamp taken from TimeMs(), as a signed difference.
inline int64_t ElapsedSince(int64_t stamp) { return static_cast<int64_t>(TimeMs()) - stamp; }

void Sleep(uint32_t ms);

// Timer resolution requests; the backends keep millisecond resolution anyway.
void BeginTimerPeriod(uint32_t ms);
void EndTimerPeriod(uint32_t ms);

// Seconds since the epoch, as the C time() function gives them (used to seed the random generator).
int64_t WallClockSeconds();

// Local date and time in the field order of the original's save files.
struct LocalDateTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
LocalDateTime LocalTime();

inline constexpr uint32_t kClockStartMs = 100'000'000;

}  // namespace platform
