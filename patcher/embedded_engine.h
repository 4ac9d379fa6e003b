// The engine program built with this patcher, carried in the patcher's own file so the two match.
#pragma once
#include <cstdint>
#include <span>

std::span<const uint8_t> EmbeddedEngine();
