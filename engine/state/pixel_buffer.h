// The type of every work image and mask. State only: the images themselves are in
// engine/core/frame_buffers.h.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// A work image: 3 bytes a pixel (blue, green, red), rows bottom-up (screen row y is buffer row
// height - 1 - y), width x 3 bytes a row without gaps. Screen-sized images carry 8 spare bytes so
// that blending in 8-byte blocks may run over the last pixel. A mask has the same layout, its alpha
// in all three bytes.
//
// The images take about 30 MB, most of them untouched until an effect needs them: they come zeroed
// from calloc, whose large blocks are fresh pages of the system, so start-up neither writes nor
// faults in what no picture uses yet. A vector with an allocator of that kind would construct and
// destroy its bytes one by one, a loop that only an optimiser removes: a build without one (or one
// instrumented for coverage) spent most of each engine reset in it. The buffer is therefore a block
// of bytes of its own, with the part of a vector's interface that the images use.
class PixelBuffer {
 public:
  using value_type = uint8_t;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = uint8_t&;
  using const_reference = const uint8_t&;
  using pointer = uint8_t*;
  using const_pointer = const uint8_t*;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  PixelBuffer() = default;
  explicit PixelBuffer(size_t n) { resize(n); }
  PixelBuffer(size_t n, uint8_t value) { assign(n, value); }
  PixelBuffer(std::initializer_list<uint8_t> bytes) { assign(bytes.begin(), bytes.end()); }
  template <typename It>
    requires(!std::is_integral_v<It>)
  PixelBuffer(It first, It last) {
    assign(first, last);
  }
  PixelBuffer(const PixelBuffer& other) { assign(other.begin(), other.end()); }
  PixelBuffer(PixelBuffer&& other) noexcept { swap(other); }
  PixelBuffer& operator=(const PixelBuffer& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  PixelBuffer& operator=(PixelBuffer&& other) noexcept {
    PixelBuffer(std::move(other)).swap(*this);
    return *this;
  }
  ~PixelBuffer() { std::free(data_); }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  // Every access that can write the bytes marks the buffer written, whether it writes or not.
  uint8_t* data() { return Wrote(data_); }
  const uint8_t* data() const { return data_; }
  uint8_t& operator[](size_t i) { return *Wrote(data_ + i); }
  const uint8_t& operator[](size_t i) const { return data_[i]; }
  uint8_t* begin() { return Wrote(data_); }
  uint8_t* end() { return Wrote(data_ + size_); }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t& front() { return *Wrote(data_); }
  uint8_t& back() { return *Wrote(data_ + size_ - 1); }
  const uint8_t& front() const { return data_[0]; }
  const uint8_t& back() const { return data_[size_ - 1]; }
  const uint8_t* cbegin() const { return data_; }
  const uint8_t* cend() const { return data_ + size_; }

  // Whether the bytes may have changed since the last call, which clears the mark. Writers that hold
  // gEngineLock mark the buffer before they write, and a reader under the lock then sees their bytes;
  // a writer without the lock must mark it again when it is done (MarkWritten).
  bool TakeWritten() { return written_.exchange(false, std::memory_order_relaxed); }
  void MarkWritten() { written_.store(true, std::memory_order_relaxed); }

  // New bytes are zero, as a vector's value-initialised ones are.
  void resize(size_t n) { resize(n, 0); }
  void resize(size_t n, uint8_t value) {
    MarkWritten();
    if (n > capacity_) Grow(n);
    if (n > size_ && (value != 0 || size_ < zeroFrom_)) std::memset(data_ + size_, value, n - size_);
    SetSize(n);
  }
  void assign(size_t n, uint8_t value) {
    MarkWritten();
    if (n > capacity_ && value == 0) {
      PixelBuffer().swap(*this);
      Grow(n);  // a new zeroed block: nothing to write
    } else {
      if (n > capacity_) Grow(n);
      if (n) std::memset(data_, value, n);
    }
    SetSize(n);
  }
  template <typename It>
    requires(!std::is_integral_v<It>)
  void assign(It first, It last) {
    const size_t n = size_t(std::distance(first, last));
    MarkWritten();
    if (n > capacity_) {
      PixelBuffer().swap(*this);
      Grow(n);
    }
    std::copy(first, last, data_);
    SetSize(n);
  }
  void clear() {
    MarkWritten();
    size_ = 0;
  }
  void shrink_to_fit() {
    if (size_ == capacity_) return;
    PixelBuffer(begin(), end()).swap(*this);
  }
  void swap(PixelBuffer& other) noexcept {
    MarkWritten();
    other.MarkWritten();
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(zeroFrom_, other.zeroFrom_);
  }
  friend void swap(PixelBuffer& a, PixelBuffer& b) noexcept { a.swap(b); }
  friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) {
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
  }

 private:
  // Moves the bytes kept so far into a zeroed block of n bytes.
  void Grow(size_t n) {
    uint8_t* block = static_cast<uint8_t*>(std::calloc(n, 1));
    if (!block) throw std::bad_alloc();
    if (size_) std::memcpy(block, data_, size_);
    std::free(data_);
    data_ = block;
    capacity_ = n;
    zeroFrom_ = size_;
  }
  template <typename T>
  T* Wrote(T* p) {
    MarkWritten();
    return p;
  }
  void SetSize(size_t n) {
    size_ = n;
    if (zeroFrom_ < n) zeroFrom_ = n;
  }

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  // Every byte from here to the capacity is zero: only bytes below the size are ever written, and a
  // block comes zeroed from calloc.
  size_t zeroFrom_ = 0;
  // Atomic because the slideshow loader writes its picture without gEngineLock.
  std::atomic<bool> written_{true};
};
