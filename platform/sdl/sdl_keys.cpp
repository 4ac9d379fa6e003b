/*
 * A key event becomes a Windows virtual-key code by layout first and by place second.
 * VirtualKeyOfKey settles the letters a to z from the keycode and passes everything else to
 * VirtualKeyOfScancode, which computes letters and digits and searches kScancodeKeys for the rest.
 * The table yields left and right codes for Shift, Ctrl and Alt; SidelessVirtualKey merges them in
 * a separate step that callers apply themselves. No state is kept.
 */
#include "sdl_keys.h"

#include <array>
#include <utility>

#include "platform/input.h"

namespace platform {
namespace {

// Keys with a fixed place; letters and digits are handled apart because their codes are ASCII.
constexpr std::pair<SDL_Scancode, int> kScancodeKeys[] = {
    {SDL_SCANCODE_BACKSPACE, kVkBack},
    {SDL_SCANCODE_TAB, kVkTab},
    {SDL_SCANCODE_RETURN, kVkReturn},
    {SDL_SCANCODE_KP_ENTER, kVkReturn},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, kVkEscape},
    {SDL_SCANCODE_SPACE, kVkSpace},
    {SDL_SCANCODE_PAGEUP, kVkPrior},
    {SDL_SCANCODE_PAGEDOWN, kVkNext},
    {SDL_SCANCODE_END, kVkEnd},
    {SDL_SCANCODE_HOME, kVkHome},
    {SDL_SCANCODE_LEFT, kVkLeft},
    {SDL_SCANCODE_UP, kVkUp},
    {SDL_SCANCODE_RIGHT, kVkRight},
    {SDL_SCANCODE_DOWN, kVkDown},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, kVkDelete},
    {SDL_SCANCODE_LGUI, kVkLWin},
    {SDL_SCANCODE_RGUI, kVkRWin},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_1, 0x61},
    {SDL_SCANCODE_KP_2, 0x62},
    {SDL_SCANCODE_KP_3, 0x63},
    {SDL_SCANCODE_KP_4, 0x64},
    {SDL_SCANCODE_KP_5, 0x65},
    {SDL_SCANCODE_KP_6, 0x66},
    {SDL_SCANCODE_KP_7, 0x67},
    {SDL_SCANCODE_KP_8, 0x68},
    {SDL_SCANCODE_KP_9, 0x69},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_F1, kVkF1},
    {SDL_SCANCODE_F2, kVkF1 + 1},
    {SDL_SCANCODE_F3, kVkF1 + 2},
    {SDL_SCANCODE_F4, kVkF1 + 3},
    {SDL_SCANCODE_F5, kVkF1 + 4},
    {SDL_SCANCODE_F6, kVkF1 + 5},
    {SDL_SCANCODE_F7, kVkF1 + 6},
    {SDL_SCANCODE_F8, kVkF1 + 7},
    {SDL_SCANCODE_F9, kVkF1 + 8},
    {SDL_SCANCODE_F10, kVkF1 + 9},
    {SDL_SCANCODE_F11, kVkF1 + 10},
    {SDL_SCANCODE_F12, kVkF1 + 11},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_LSHIFT, kVkLShift},
    {SDL_SCANCODE_RSHIFT, kVkRShift},
    {SDL_SCANCODE_LCTRL, kVkLControl},
    {SDL_SCANCODE_RCTRL, kVkRControl},
    {SDL_SCANCODE_LALT, kVkLMenu},
    {SDL_SCANCODE_RALT, kVkRMenu},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_INTERNATIONAL1, 0xE2},  // the Japanese "ro" key, as the 106-key layout reports it
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC},  // the yen key
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C},  // henkan
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D},  // muhenkan
};

}  // namespace

int VirtualKeyOfScancode(SDL_Scancode scancode) {
  // SDL numbers its letter keys in alphabetical order without gaps, so C is two past A and gives
  // 'A' + 2 = 'C'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  // SDL places 0 after 9, not before 1. Included in this range it would give '1' + 9, the colon,
  // so it has its own line.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  // Several keys may share a code, as both Enter keys do, so the table cannot be read backwards to
  // find a key.
  for (const auto& [sc, vk] : kScancodeKeys)
    if (sc == scancode) return vk;
  // No table entry has the code 0, so 0 can only mean a key without one, such as mute.
  return 0;
}

int VirtualKeyOfKey(SDL_Scancode scancode, SDL_Keycode keycode) {
  // On a French layout the key at Q's place sends 'a' and becomes 'A'. A Cyrillic 0x0439 is
  // outside the range and falls through to the place, 'Q'.
  if (keycode >= 'a' && keycode <= 'z') return int(keycode - 'a' + 'A');
  // Digits keep their place: on layouts whose digit row shifts (French), Windows still reports '0'..'9'.
  return VirtualKeyOfScancode(scancode);
}

int SidelessVirtualKey(int vk) {
  switch (vk) {
    case kVkLShift:
    case kVkRShift: return kVkShift;
    case kVkLControl:
    case kVkRControl: return kVkControl;
    case kVkLMenu:
    case kVkRMenu: return kVkMenu;
  }
  // Other codes pass unchanged, the two Windows keys included, so applying this twice does no
  // harm.
  return vk;
}

}  // namespace platform
