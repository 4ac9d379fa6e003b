// The unlock flags and the read marks: kept in the flag file, read by the screens and the compositor.
// State only: the bounded access and the reset are in engine/script/variables.h.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int kOmakePages = 3;
inline constexpr int kOmakeFlagsPerPage = 1024;
inline constexpr int kReadMarkScripts = 512;
inline constexpr int kReadMarkPages = 1024;

// A flag or read mark counts as set only when its byte is exactly 1.
// Pages A, B and C of unlock flags.
inline std::array<std::array<uint8_t, kOmakeFlagsPerPage>, kOmakePages> gOmakeFlags{};
// 512 scripts x 1024 pages, entry script x 1024 + page.
inline std::array<uint8_t, kReadMarkScripts * kReadMarkPages> gReadMarks{};
