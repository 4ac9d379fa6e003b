#include "engine/screens/window_layout.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until the message-window layout is built.
void ClearWindowLayoutRecords(int first, int last) {
  PlaceholderCall("ClearWindowLayoutRecords", 0, std::to_string(first) + "," + std::to_string(last));
}
