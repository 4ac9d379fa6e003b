// The engine's window icon, drawn by us: a speech bubble on a night-blue tile.
#pragma once
#include <cstdint>
#include <vector>

struct EngineIcon {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top-down, 4 bytes a pixel
};

// The icon at `size` x `size` pixels (32 for the window), drawn with soft edges.
EngineIcon DrawEngineIcon(int size = 32);
