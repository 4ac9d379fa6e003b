// Menu screens and the screen objects that menus, choices and the parts effect show.
#pragma once
#include <array>
#include <cstdint>

// 48 bytes in the save files.
struct ScreenObject {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t kindValue0 = 0, kindValue1 = 0;
  int32_t state = 0;  // 0 hidden, 1 picture, 2 number, 4 sliding in
  int32_t number = 0;
  int32_t kindValue2 = 0;
  int32_t extra = 0;
};

extern std::array<ScreenObject, 48> gScreenObjects;

// Clears all 48 records of gMenuButtons and of gScreenObjects.
void ClearMenuButtonsAndObjects();
// Clears the roll animations (gRollAnimations).
void ClearRollAnimations();
// Clears the link items (gLinkItems).
void ClearLinkItems();
