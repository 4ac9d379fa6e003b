// The box's process is a fork of the engine, made while other threads run.
#include "sdl_box_closer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform {
namespace {

// Another thread is inside the sanitizer's allocator, holding its locks, when the box's thread forks:
// the copy must still allocate (the box's first allocation hung for good, and the box never came up).
TEST(BoxFork, TheCopyAllocatesWhileAnotherThreadHeldTheAllocator) {
#ifndef PIM_LOCK_SANITIZER_AROUND_FORK
  GTEST_SKIP() << "only AddressSanitizer's allocator before clang 18 has no fork handling of its own";
#else
  ASSERT_TRUE(__asan::asan_mz_force_lock && __asan::asan_mz_force_unlock) << "the sanitizer runtime lacks its locks";
  KeepForksSafeUnderAddressSanitizer();
  std::atomic<bool> held{false};
  std::thread holder([&held] {
    __asan::asan_mz_force_lock();
    held.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    __asan::asan_mz_force_unlock();
  });
  while (!held.load()) std::this_thread::yield();
  const pid_t child = ::fork();
  if (child == 0) {
    // A large block, from the part of the allocator that one lock guards; written, so that the
    // allocation is not optimised away.
    char* volatile block = static_cast<char*>(std::malloc(1 << 20));
    if (block == nullptr) ::_exit(1);
    block[0] = 1;
    std::free(block);
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  holder.join();
  int status = -1;
  pid_t ended = 0;
  for (int i = 0; i < 600 && ended == 0; ++i) {  // a generous bound: the copy needs milliseconds
    ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  EXPECT_EQ(ended, child) << "the copy hung in its first allocation";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}

}  // namespace
}  // namespace platform
