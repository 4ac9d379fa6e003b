/*
 * Key translation is checked in three ways: chosen events against expected codes, a sweep over all
 * scancodes for range and collisions, and the merging of left and right modifiers. The cases are
 * independent and need no SDL window or initialisation.
 */
#include "sdl_keys.h"

#include <gtest/gtest.h>

#include "platform/input.h"

namespace platform {
namespace {

// One key event as SDL reports it, place and layout meaning, with the code expected for it.
struct KeyCase {
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  int want;
};

TEST(SdlKeys, KeyEventsGiveWindowsCodes) {
  // Where scancode and keycode disagree, the row shows which one wins. F12 is written as the
  // number 0x7B, which checks the table's kVkF1 + 11 independently.
  const KeyCase kCases[] = {
      {SDL_SCANCODE_A, SDLK_a, 'A'},
      {SDL_SCANCODE_Q, SDLK_a, 'A'},             // French layout: the letter follows the layout
      {SDL_SCANCODE_Q, 0x0439, 'Q'},             // a Cyrillic letter falls back to the key's place
      {SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},     // French digit row still reports the digit
      {SDL_SCANCODE_0, SDLK_0, '0'},
      {SDL_SCANCODE_9, SDLK_9, '9'},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, kVkReturn},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kVkReturn},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kVkEscape},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, kVkSpace},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kVkPrior},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kVkNext},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, kVkLeft},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, kVkDown},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, kVkDelete},
      {SDL_SCANCODE_F1, SDLK_F1, kVkF1},
      {SDL_SCANCODE_F12, SDLK_F12, 0x7B},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kVkLShift},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, kVkRControl},
      {SDL_SCANCODE_LALT, SDLK_LALT, kVkLMenu},
      {SDL_SCANCODE_LGUI, SDLK_LGUI, kVkLWin},
      {SDL_SCANCODE_RGUI, SDLK_RGUI, kVkRWin},
      {SDL_SCANCODE_TAB, SDLK_TAB, kVkTab},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kVkBack},
      {SDL_SCANCODE_KP_5, SDLK_KP_5, 0x65},
      {SDL_SCANCODE_MUTE, SDLK_MUTE, 0},          // no code: the key sends nothing
  };
  for (const KeyCase& c : kCases)
    EXPECT_EQ(VirtualKeyOfKey(c.scancode, c.keycode), c.want) << SDL_GetScancodeName(c.scancode);
}

TEST(SdlKeys, EveryCodeIsAByteAndLettersDoNotCollide) {
  // Codes index the 256-entry key state; letters and digits must never land on another key.
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    // The loop also meets numbers that SDL assigns to no key; these must give 0, which is within
    // the range.
    int vk = VirtualKeyOfScancode(SDL_Scancode(sc));
    EXPECT_GE(vk, 0);
    EXPECT_LE(vk, 255);
    bool letterOrDigit = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    // The digit range runs from 1 to 0 because SDL puts 0 right after 9.
    bool letterKey = (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) || (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0);
    // Equality checks both directions: a letter key without a letter code fails, and so does any
    // other key with one. Keypad 5 passes, as its 0x65 lies above 'Z', 0x5A.
    EXPECT_EQ(letterOrDigit, letterKey) << SDL_GetScancodeName(SDL_Scancode(sc));
  }
}

TEST(SdlKeys, MessagesUseSidelessModifiers) {
  EXPECT_EQ(SidelessVirtualKey(kVkLShift), kVkShift);
  EXPECT_EQ(SidelessVirtualKey(kVkRShift), kVkShift);
  EXPECT_EQ(SidelessVirtualKey(kVkLControl), kVkControl);
  EXPECT_EQ(SidelessVirtualKey(kVkRControl), kVkControl);
  EXPECT_EQ(SidelessVirtualKey(kVkRMenu), kVkMenu);
  EXPECT_EQ(SidelessVirtualKey('A'), 'A');
  EXPECT_EQ(SidelessVirtualKey(kVkLWin), kVkLWin);
}

}  // namespace
}  // namespace platform
