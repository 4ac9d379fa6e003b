#include "engine/script/variables.h"

std::array<uint8_t, 100> gFlags{};
std::array<uint8_t, 100> gCounters{};
std::array<uint8_t, 3 * 1024> gOmakeFlags{};
std::array<uint8_t, 512 * 1024> gReadMarks{};
