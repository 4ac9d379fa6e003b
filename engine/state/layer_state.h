// The record type of the layers and of the other ten-field records that the compositor draws. State
// only: the layer table is in engine/core/layers.h, the step of its effects in
// engine/script/layer_effect_step.h.
#pragma once
#include <atomic>
#include <cstdint>

// One field of a layer record. The main thread writes single fields without gEngineLock (a fade's
// alpha, flags, speed) while the render thread composes from them, so every access is a relaxed
// atomic: a plain load or store on the processors we build for, and no data race for the sanitizers.
// A frame may see a value one step old, or fields of one record from two steps; the passes read a
// record once and work on that copy. Read-modify-write operators are atomic as a whole.
class SharedInt32 {
 public:
  constexpr SharedInt32(int32_t v = 0) noexcept : v_(v) {}
  SharedInt32(const SharedInt32& other) noexcept : v_(other.load()) {}
  SharedInt32& operator=(const SharedInt32& other) noexcept {
    store(other.load());
    return *this;
  }
  SharedInt32& operator=(int32_t v) noexcept {
    store(v);
    return *this;
  }
  operator int32_t() const noexcept { return load(); }

  int32_t operator+=(int32_t d) noexcept { return v_.fetch_add(d, std::memory_order_relaxed) + d; }
  int32_t operator-=(int32_t d) noexcept { return v_.fetch_sub(d, std::memory_order_relaxed) - d; }
  int32_t operator|=(int32_t m) noexcept { return v_.fetch_or(m, std::memory_order_relaxed) | m; }
  int32_t operator&=(int32_t m) noexcept { return v_.fetch_and(m, std::memory_order_relaxed) & m; }
  int32_t operator^=(int32_t m) noexcept { return v_.fetch_xor(m, std::memory_order_relaxed) ^ m; }
  int32_t operator++() noexcept { return *this += 1; }
  int32_t operator--() noexcept { return *this -= 1; }
  int32_t operator++(int) noexcept { return v_.fetch_add(1, std::memory_order_relaxed); }
  int32_t operator--(int) noexcept { return v_.fetch_sub(1, std::memory_order_relaxed); }

 private:
  int32_t load() const noexcept { return v_.load(std::memory_order_relaxed); }
  void store(int32_t v) noexcept { v_.store(v, std::memory_order_relaxed); }
  std::atomic<int32_t> v_;
};
static_assert(std::atomic<int32_t>::is_always_lock_free && sizeof(SharedInt32) == 4);

// Ten signed 32-bit fields whose meaning each layer fixes; stored as such in save files.
struct LayerState {
  SharedInt32 value0 = 0, value1 = 0, value2 = 0, value3 = 0, value4 = 0, value5 = 0;
  SharedInt32 alpha = 0;
  SharedInt32 image = 0;
  SharedInt32 flags = 0;
  SharedInt32 speed = 0;
};
static_assert(sizeof(LayerState) == 40);
