#include "engine/screens/window_layout.h"

#include <algorithm>
#include <string>

#include "engine/core/placeholder_calls.h"
#include "engine/state/shell_state.h"

// Placeholder until the message-window layout is built: clears the records it names.
bool ClearWindowLayout() {
  PlaceholderCall("ClearWindowLayout", 1);
  // The render thread draws the window from these records.
  std::lock_guard<std::recursive_mutex> lock(gEngineLock);
  std::fill(gWindowLayout.begin(), gWindowLayout.begin() + 16, WindowLayoutItem{});
  return true;
}

// Placeholder until the message-window layout is built.
void ClearWindowLayoutRecords(int first, int last) {
  PlaceholderCall("ClearWindowLayoutRecords", 0, std::to_string(first) + "," + std::to_string(last));
}

// Placeholder until the message-window layout is built: clears the records the layout fills.
void SetDefaultWindowLayout() {
  PlaceholderCall("SetDefaultWindowLayout", 0);
  // The render thread draws the window from these records.
  std::lock_guard<std::recursive_mutex> lock(gEngineLock);
  std::fill(gWindowLayout.begin(), gWindowLayout.begin() + 16, WindowLayoutItem{});
}

// Placeholder until the message-window layout is built: clears the records the layout fills.
bool LoadWindowLayout(int entry) {
  {
    std::lock_guard<std::recursive_mutex> lock(gEngineLock);
    std::fill(gWindowLayout.begin(), gWindowLayout.begin() + 16, WindowLayoutItem{});
  }
  return PlaceholderCall("LoadWindowLayout", 1, std::to_string(entry)) != 0;
}

// Placeholder until the message-window layout is built: no side menu.
bool UpdateSideMenu(int x, int y) {
  return PlaceholderCall("UpdateSideMenu", 0, std::to_string(x) + "," + std::to_string(y)) != 0;
}

void ResetWindowLayout() {
  gWindowLayout = {};
  gWindowImage = PixelBuffer();
  gWindowMask = PixelBuffer();
}
