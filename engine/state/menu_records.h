// The records that menu entries of the screen scripts build and that the compositor draws and the
// mouse tests: plain tables of 32-bit fields. Menu buttons and screen objects go into save files
// field by field, so their 12-field layout is a file format. State only: no behaviour here.
#pragma once
#include <array>
#include <cstdint>

#include "engine/state/shared_value.h"

inline constexpr int kMenuButtonCount = 48;
inline constexpr int kScreenObjectCount = 48;
inline constexpr int kRollAnimationCount = 32;
inline constexpr int kLinkItemCount = 32;
inline constexpr int kTitleAnimationCount = 3;
inline constexpr int kTitleAnimationSteps = 32;

// 48 bytes in the save files. The render thread draws the objects while a choice sets single fields
// without gEngineLock (the boxes' state as they slide out), so each field is a relaxed atomic.
struct ScreenObject {
  SharedInt32 x = 0, y = 0, width = 0, height = 0;
  SharedInt32 sourceX = 0, sourceY = 0;
  SharedInt32 kindValue0 = 0, kindValue1 = 0;
  SharedInt32 state = 0;  // 0 hidden, 1 picture, 2 number, 4 sliding in
  SharedInt32 number = 0;
  SharedInt32 kindValue2 = 0;
  SharedInt32 extra = 0;
};
static_assert(sizeof(ScreenObject) == 48);

// A button of a menu; 48 bytes in the save files. Record 31 is the menu's right-click target.
struct MenuButton {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t secondSourceX = 0, secondSourceY = 0;
  int32_t hoverSourceX = 0, hoverSourceY = 0;
  int32_t flags = 0;  // 0 no button, else its kind
  int32_t target = 0;
  int32_t number = 0;
  int32_t value = 0;
};

// An animation tied to a menu button; frames follow each other to the right in the parts sheet,
// framesPerRow to a row, further rows below.
struct RollAnimation {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t unused0 = 0, unused1 = 0;
  int32_t kind = 0;  // 1 plays while its button is hovered, 16 once when it is chosen
  int32_t framesPerRow = 0;
  int32_t button = 0;
  int32_t frameCount = 0;
};

// A counter of unlocked items, shown while the menu button of the same index is hovered.
struct LinkItem {
  int32_t x = 0, y = 0, width = 0, height = 0;  // the rightmost digit and one digit cell
  int32_t sourceX = 0, sourceY = 0;             // digit 0; then 1-9 and the separator
  int32_t unused0 = 0, unused1 = 0;
  int32_t kind = 0;  // 0 none; 2, 16, 32 by the statement that made it
  int32_t total = 0;
  int32_t value = 0;
  int32_t count = 0;
};

struct TitleAnimationStep {
  int32_t ticks = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t dx = 0, dy = 0;
};

struct TitleAnimation {
  int32_t steps = 0;
  int32_t pause = 0;
  int32_t state = 0;  // 1 playing, 2 pausing
  int32_t tick = 0;
  int32_t step = 0;
  int32_t cells = 0;
  int32_t cellCounter = 0;
  int32_t cellWidth = 0;
  std::array<TitleAnimationStep, kTitleAnimationSteps> stepTable{};
};

inline std::array<MenuButton, kMenuButtonCount> gMenuButtons{};
inline std::array<ScreenObject, kScreenObjectCount> gScreenObjects{};
// The start copies of objects that slide in (same layout as gScreenObjects).
inline std::array<ScreenObject, kScreenObjectCount> gScreenObjectStarts{};
inline std::array<RollAnimation, kRollAnimationCount> gRollAnimations{};
inline std::array<LinkItem, kLinkItemCount> gLinkItems{};
inline std::array<TitleAnimation, kTitleAnimationCount> gTitleAnimations{};

static_assert(sizeof(ScreenObject) == 48 && sizeof(MenuButton) == 48 && sizeof(RollAnimation) == 48 &&
              sizeof(LinkItem) == 48);
