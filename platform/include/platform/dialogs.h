// Modal message boxes.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace platform {

enum MessageBoxStyle : uint32_t {
  kMbOk = 0x00,
  kMbYesNo = 0x04,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  // Above every other window, also those raised after it (a box without owner can otherwise open
  // under the window that holds the player's eye).
  kMbTopMost = 0x40000,
};

enum MessageBoxResult : int { kIdOk = 1, kIdYes = 6, kIdNo = 7 };

// Text and caption are Shift-JIS. Returns the button pressed. Safe to call from any thread.
int MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t style);

}  // namespace platform
