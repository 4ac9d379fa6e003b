// The type of every work image and mask. State only: the images themselves are in
// engine/core/frame_buffers.h.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

// A work image: 3 bytes a pixel (blue, green, red), rows bottom-up (screen row y is buffer row
// height - 1 - y), width x 3 bytes a row without gaps. Screen-sized images carry 8 spare bytes so
// that blending in 8-byte blocks may run over the last pixel. A mask has the same layout, its alpha
// in all three bytes.
//
// The images take about 30 MB, most of them untouched until an effect needs them: they come zeroed
// from calloc, whose large blocks are fresh pages of the system, so start-up neither writes nor
// faults in what no picture uses yet.
template <typename T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <typename U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) { std::free(p); }
  // Value-initialising an element leaves the zero that calloc gave it.
  template <typename U>
  void construct(U*) {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};
using PixelBuffer = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;
