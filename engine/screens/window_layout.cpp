#include "engine/screens/window_layout.h"

#include <algorithm>
#include <string>

#include "engine/core/placeholder_calls.h"

std::array<WindowLayoutItem, 28> gWindowLayout{};
PixelBuffer gWindowImage, gWindowMask;

// Placeholder until the message-window layout is built: clears the records it names.
bool ClearWindowLayout() {
  PlaceholderCall("ClearWindowLayout", 1);
  std::fill(gWindowLayout.begin(), gWindowLayout.begin() + 16, WindowLayoutItem{});
  return true;
}

// Placeholder until the message-window layout is built.
void ClearWindowLayoutRecords(int first, int last) {
  PlaceholderCall("ClearWindowLayoutRecords", 0, std::to_string(first) + "," + std::to_string(last));
}
