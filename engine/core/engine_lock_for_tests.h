// Test support: whether the engine lock is free, seen from a thread other than the caller's. Tests only.
#pragma once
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
