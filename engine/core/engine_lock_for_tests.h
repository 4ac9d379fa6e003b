// Test support: whether the engine lock is free, seen from a thread other than the caller's. Tests only.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <mutex>
#include <thread>

#include "engine/app/shell.h"

// The lock is recursive, so only another thread can tell whether the caller holds it.
inline bool AnotherThreadCanTakeEngineLock() {
  bool free = false;
  std::thread([&] {
    free = gEngineLock.try_lock();
    if (free) gEngineLock.unlock();
  }).join();
  return free;
}

// A look at the lock from inside the work under test, wherever a test's probe is reached (a sound
// that is played, a glyph that is rendered, a file that is opened): how often, and how often free.
struct EngineLockProbe {
  static inline int looks = 0, free = 0;
  static void Look() {
    ++looks;
    if (AnotherThreadCanTakeEngineLock()) ++free;
  }
};

struct LockedStep {
  const char* what;
  void (*run)();
};

// Runs the steps in turn: in each the probe must look at least once and find the lock held every time.
inline void ExpectEachStepHoldsTheLock(std::initializer_list<LockedStep> steps) {
  for (const LockedStep& step : steps) {
    SCOPED_TRACE(step.what);
    EngineLockProbe::looks = EngineLockProbe::free = 0;
    step.run();
    EXPECT_GT(EngineLockProbe::looks, 0) << "the probe was never reached";
    EXPECT_EQ(EngineLockProbe::free, 0) << "the lock was free";
  }
}
