// A value that the main thread writes without gEngineLock while the render thread reads it (a fade's
// alpha, a setting the settings screen changes): every access is a relaxed atomic, a plain load or
// store on the processors we build for, and no data race for the sanitizers. A frame may see a value
// one step old, or fields of one record from two steps; a record whose fields must be seen together
// is written under gEngineLock. Read-modify-write operators are atomic as a whole.
#pragma once
#include <atomic>
#include <cstdint>

template <class T>
class SharedValue {
 public:
  constexpr SharedValue(T v = 0) noexcept : v_(v) {}
  SharedValue(const SharedValue& other) noexcept : v_(other.load()) {}
  SharedValue& operator=(const SharedValue& other) noexcept {
    store(other.load());
    return *this;
  }
  SharedValue& operator=(T v) noexcept {
    store(v);
    return *this;
  }
  operator T() const noexcept { return load(); }

  T operator+=(T d) noexcept { return T(v_.fetch_add(d, std::memory_order_relaxed) + d); }
  T operator-=(T d) noexcept { return T(v_.fetch_sub(d, std::memory_order_relaxed) - d); }
  T operator|=(T m) noexcept { return T(v_.fetch_or(m, std::memory_order_relaxed) | m); }
  T operator&=(T m) noexcept { return T(v_.fetch_and(m, std::memory_order_relaxed) & m); }
  T operator^=(T m) noexcept { return T(v_.fetch_xor(m, std::memory_order_relaxed) ^ m); }
  T operator++() noexcept { return *this += 1; }
  T operator--() noexcept { return *this -= 1; }
  T operator++(int) noexcept { return v_.fetch_add(1, std::memory_order_relaxed); }
  T operator--(int) noexcept { return v_.fetch_sub(1, std::memory_order_relaxed); }

  T load() const noexcept { return v_.load(std::memory_order_relaxed); }
  void store(T v) noexcept { v_.store(v, std::memory_order_relaxed); }

 private:
  std::atomic<T> v_;
};

using SharedInt32 = SharedValue<int32_t>;
using SharedUint8 = SharedValue<uint8_t>;
static_assert(std::atomic<int32_t>::is_always_lock_free && sizeof(SharedInt32) == 4);
static_assert(std::atomic<uint8_t>::is_always_lock_free && sizeof(SharedUint8) == 1);
