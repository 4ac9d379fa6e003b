// Windows virtual-key numbers for SDL's keys: the engine's key codes.
#pragma once
#include <SDL.h>

namespace platform {

// The key's place on a US keyboard; 0 for keys the engine has no code for.
int VirtualKeyOfScancode(SDL_Scancode scancode);
// The code of a key event: a letter or digit follows the keyboard layout, as Windows letter keys do;
// every other key goes by its place.
int VirtualKeyOfKey(SDL_Scancode scancode, SDL_Keycode keycode);
// Windows reports Shift, Ctrl and Alt in key messages by their side-less codes.
int SidelessVirtualKey(int vk);

}  // namespace platform
