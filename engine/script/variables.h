// Game variables: flags, counters, the unlock flags and the read marks of every page.
#pragma once
#include <array>
#include <cstdint>

extern std::array<uint8_t, 100> gFlags;
extern std::array<uint8_t, 100> gCounters;
// Three pages (A, B, C) of 1024 unlock flags, entry page x 1024 + index; 1 = unlocked.
extern std::array<uint8_t, 3 * 1024> gOmakeFlags;
// 512 scripts x 1024 pages, entry script x 1024 + page; a mark counts as set when its byte is 1.
extern std::array<uint8_t, 512 * 1024> gReadMarks;
