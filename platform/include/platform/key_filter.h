// Filters that see every key event of the game window before the engine's input does, and may
// swallow it: how the engine keeps system key combinations from leaving full screen. Filters chain
// as the system's keyboard hooks do, the newest first. Main thread only.
#pragma once
#include <cstddef>

namespace platform {

struct KeyEvent {
  int code = 0;       // 0 for a key event; other codes are notices that every filter passes on
  int vk = 0;         // virtual-key code
  bool down = false;  // key-down and key-up reach the filter alike
  bool altDown = false;
};

// Returns true to swallow the event: no later filter, no key state and no message sees it.
using KeyFilter = bool (*)(const KeyEvent& event);
using KeyFilterHandle = int;
inline constexpr KeyFilterHandle kNoKeyFilter = 0;

// Adds a filter at the head of the chain; kNoKeyFilter when none can be set.
KeyFilterHandle InstallKeyFilter(KeyFilter filter);
// False when the handle names no installed filter.
bool RemoveKeyFilter(KeyFilterHandle handle);
size_t KeyFilterCount();
// Runs the chain on one event (the backends call it for each key event of the window).
bool FilterKeyEvent(const KeyEvent& event);
// Forgets every filter (a new backend starts with none).
void ClearKeyFilters();

}  // namespace platform
