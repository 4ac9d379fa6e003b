/*
 * Holds the layer tables and turns the time since one shared start into a fade level, which the
 * two fade steps write to a layer's alpha until they return false.
 */
#include "engine/core/layers.h"

#include <limits>

#include "platform/clock.h"

std::array<LayerState, 64> gLayers{};
std::array<LayerState, 32> gAuxLayers{};
std::atomic<int32_t> gActiveLayer{0};
int64_t gLayerEffectStart = 0;

// Speed counts units per ten seconds: 5000 gives 0.5 per millisecond, so 100 ms yield 50, with
// fractions cut toward zero.
int32_t EffectValueSince(int64_t start, int32_t speed) {
  const int64_t elapsed = platform::TimeMs() - start;
  const float rate = float(double(speed) / 10000.0);
  const float value = float(static_cast<long double>(elapsed) * static_cast<long double>(rate));
  // Out-of-range products (a huge script speed) saturate instead of overflowing the conversion.
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

void SetLayerRect(LayerState& layer, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  layer.value0 = x;
  layer.value1 = y;
  layer.value2 = sx;
  layer.value3 = sy;
  layer.value4 = w;
  layer.value5 = h;
}

int32_t EffectValue(int32_t speed) { return EffectValueSince(gLayerEffectStart, speed); }

// At speed 5000 alpha reaches 255 at 510 ms; from 512 ms this returns false and leaves alpha as
// last written, perhaps short of 255.
bool FollowFadeIn(LayerState& layer) {
  const int32_t t = EffectValue(layer.speed);
  if (t > 255) return false;
  layer.alpha = t;
  return true;
}

bool FollowFadeOut(LayerState& layer) {
  const int32_t v = 255 - EffectValue(layer.speed);
  if (v < 0) return false;
  layer.alpha = v;
  return true;
}

// Keeps the active layer index and the effect start; ResetLayerState zeroes those too.
void ClearLayers() {
  gLayers.fill(LayerState{});
  gAuxLayers.fill(LayerState{});
}

void ResetLayerState() {
  ClearLayers();
  gActiveLayer = 0;
  gLayerEffectStart = 0;
}
