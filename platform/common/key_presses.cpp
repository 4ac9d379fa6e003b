/*
 * Presses gather in one set until a poll moves them to a second, which queries read, so a tap
 * between polls still counts.
 */
#include "platform/key_presses.h"

#include <bitset>
#include <mutex>

#include "platform/input.h"

namespace platform {
namespace {

std::mutex gPressesMutex;
std::bitset<256> gWentDown;   // since the last poll
std::bitset<256> gThisPoll;   // between the last two polls

// Bitset's set and test throw for an index past 255.
bool InRange(int vk) { return vk > 0 && vk < 256; }

}  // namespace

void NoteKeyWentDown(int vk) {
  if (!InRange(vk)) return;
  std::lock_guard lock(gPressesMutex);
  gWentDown.set(size_t(vk));
}

void PollKeys() {
  std::lock_guard lock(gPressesMutex);
  // Overwrites instead of merging, so a press lasts for one poll.
  gThisPoll = gWentDown;
  gWentDown.reset();
}

bool KeyWentDownBeforePoll(int vk) {
  if (!InRange(vk)) return false;
  std::lock_guard lock(gPressesMutex);
  auto any = [](int a, int b, int c) { return gThisPoll.test(size_t(a)) || gThisPoll.test(size_t(b)) || gThisPoll.test(size_t(c)); };
  // A generic modifier also matches its left and right keys.
  if (vk == kVkShift) return any(kVkShift, kVkLShift, kVkRShift);
  if (vk == kVkControl) return any(kVkControl, kVkLControl, kVkRControl);
  if (vk == kVkMenu) return any(kVkMenu, kVkLMenu, kVkRMenu);
  return gThisPoll.test(size_t(vk));
}

void ClearKeyPresses() {
  std::lock_guard lock(gPressesMutex);
  // Without this, a press already noted would surface at the next poll.
  gWentDown.reset();
  gThisPoll.reset();
}

}  // namespace platform
