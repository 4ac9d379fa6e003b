// Keyboard and mouse state. Key codes are the Windows virtual-key numbers.
#pragma once
#include <array>
#include <cstdint>

namespace platform {

enum VirtualKey : int {
  kVkLButton = 0x01,
  kVkRButton = 0x02,
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,  // PageUp
  kVkNext = 0x22,   // PageDown
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkDelete = 0x2E,
  kVkLWin = 0x5B,
  kVkRWin = 0x5C,
  kVkF1 = 0x70,
  kVkLShift = 0xA0,
  kVkRShift = 0xA1,
  kVkLControl = 0xA2,
  kVkRControl = 0xA3,
  kVkLMenu = 0xA4,
  kVkRMenu = 0xA5,
};
// Letters and digits are their ASCII upper-case codes ('A' .. 'Z', '0' .. '9').

// Key state as the message thread sees it: a key that is down reads with the high bits set
// (0xFF80, so both bit 0x8000 and bit 0x80 test as down). A key that went down between the last two
// polls reads as down too, until the next poll, even when it is up again.
int16_t GetKeyState(int vk);
// Polls the keys, once a frame before the frame reads them: the presses since the previous poll,
// however short, count as down once, for this frame's reads of GetKeyState.
void PollKeys();
// Key state at this moment: 0x8000 while down.
int16_t GetAsyncKeyState(int vk);
// 256 bytes, bit 0x80 set for every key that is down.
void GetKeyboardState(std::array<uint8_t, 256>& keys);

// Cursor position in client coordinates of the game window (may lie outside the client area).
void GetCursorClientPos(int& x, int& y);
void SetCursorClientPos(int x, int y);

enum class CursorShape { Engine, Arrow };
void SetCursorShape(CursorShape shape);

// The input method is switched off for the game window, so keys arrive as keys.
void DisableInputMethod();

}  // namespace platform
