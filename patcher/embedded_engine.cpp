#include "patcher/embedded_engine.h"

// Placed by embedded_engine.S around the engine's bytes.
extern "C" const uint8_t gEmbeddedEngineStart[];
extern "C" const uint8_t gEmbeddedEngineEnd[];

std::span<const uint8_t> EmbeddedEngine() {
  return {gEmbeddedEngineStart, static_cast<size_t>(gEmbeddedEngineEnd - gEmbeddedEngineStart)};
}
