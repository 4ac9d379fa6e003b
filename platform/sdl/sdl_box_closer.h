// Closes SDL's message box when the session ends while it is up. SDL shows the box from a child
// process of the thread that asks for it (X11's box and zenity alike) and waits for that child, so a
// box would hold a logout up until the player answered; the child ended, the wait returns as if the
// box had been closed.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <thread>
#include <vector>

#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer) && __clang_major__ < 18
#define PIM_LOCK_SANITIZER_AROUND_FORK 1
// The sanitizer runtime's own locks, as its fork handler takes them from clang 18 on. Weak, so that
// a runtime without them links and is left alone.
namespace __lsan {
[[gnu::weak]] void LockThreadRegistry();
[[gnu::weak]] void UnlockThreadRegistry();
}  // namespace __lsan
namespace __asan {
// The allocator with its fallback for threads that are starting or ending.
[[gnu::weak]] void asan_mz_force_lock();
[[gnu::weak]] void asan_mz_force_unlock();
}  // namespace __asan
namespace __sanitizer {
[[gnu::weak]] void StackDepotLockAll();
[[gnu::weak]] void StackDepotUnlockAll();
}  // namespace __sanitizer
#endif
#endif

namespace platform {

// SDL's box is a fork of this process, which has other threads (the render thread, the sound
// decoders). The C library's allocator is ready for that; AddressSanitizer's, before clang 18, is
// not: a fork while another thread held one of its locks left the copy stuck in its first
// allocation, and the box never came up. Takes those locks around every fork of this process, as
// later sanitizers do themselves; does nothing in other builds. Called once, before SDL starts.
void KeepForksSafeUnderAddressSanitizer();

// The processes started by thread `tid` of this process that are still there.
std::vector<pid_t> ChildrenOfThread(pid_t tid);

class BoxCloser {
 public:
  // Made on the thread that shows the box, just before it shows it.
  BoxCloser();
  // After the box: stops watching.
  ~BoxCloser();
  BoxCloser(const BoxCloser&) = delete;
  BoxCloser& operator=(const BoxCloser&) = delete;

  // True when the box was closed because the session ends.
  bool closed() const { return closed_.load(); }

 private:
  void Watch();
  void CloseBox();

  pid_t tid_;
  std::vector<pid_t> before_;  // the thread's children before the box: not the box
  int stop_[2] = {-1, -1};
  std::atomic<bool> closed_{false};
  std::atomic<bool> watching_{false};  // the watcher has started and allocates no more before the end
  std::thread thread_;
};

}  // namespace platform
