// The records of the extra-menu screens and of the custom choice screen, which their screen-script
// entries build and their compositors draw. State only: no behaviour here.
#pragma once
#include <array>
#include <cstdint>

#include "engine/state/pixel_buffer.h"

inline constexpr int kProcessItemCount = 32;
inline constexpr int kProcessReactingItems = 30;  // items 30 and 31 can be defined but never react
inline constexpr int kSpritePartCount = 16;
inline constexpr int kAreasPerItem = 16;

enum ProcessKind : int32_t {
  ProcessKindNone = 0,
  ProcessKindJump = 0x1,
  ProcessKindSound = 0x10,
  ProcessKindPage = 0x100,
  ProcessKindReplay = 0x1000,
};

struct MouseArea {
  int32_t used = 0, x = 0, y = 0, width = 0, height = 0;
};

// A rectangle drawn from a picture: where on the screen and where in the picture.
struct PictureRect {
  int32_t set = 0, x = 0, y = 0, width = 0, height = 0, sourceX = 0, sourceY = 0;
};

inline constexpr int32_t kRollBuffer = 1;
inline constexpr int32_t kRollFile = 0x10;

struct ScreenProcess {
  int32_t kind = ProcessKindNone;
  int32_t x = 0, y = 0, width = 0, height = 0, sourceX = 0, sourceY = 0;  // the highlight
  int32_t target = 0;  // a script, or a BGM track for the sound kind
  std::array<MouseArea, kAreasPerItem> areas{};
  PictureRect select;  // the now-playing look
  int32_t rollKind = 0;
  PictureRect roll;    // the preview
  int32_t rollPicture = 0;  // in data08.odn
};

inline std::array<ScreenProcess, kProcessItemCount> gScreenProcesses{};
inline std::array<PictureRect, kSpritePartCount> gSpriteParts{};
inline PictureRect gProcessHover;        // set = shown
inline int32_t gProcessHoverIndex = -1;   // kept when the pointer leaves every item
inline PictureRect gSoundModeDisplay;    // set = shown
inline int32_t gSoundModeTrack = -1;

// ---- the custom choice screen: choices 1 to 4, index 0 unused ---------------------------------------

inline constexpr int kCustomChoices = 4;
inline constexpr size_t kChoiceTextBytes = 100;

struct ChoiceWindow {
  int32_t x = 0, y = 0, width = 0, height = 0, sourceX = 0, sourceY = 0;
  int32_t defined = 0, roll = 0;
};

struct ChoiceHover {
  int32_t x = 0, y = 0, width = 0, height = 0, sourceX = 0, sourceY = 0;
  int32_t choice = 0, shown = 0;
};

inline std::array<ChoiceWindow, kCustomChoices + 1> gChoiceWindows{};
inline std::array<ChoiceWindow, kCustomChoices + 1> gChoiceRollWindows{};
inline std::array<ChoiceWindow, kCustomChoices + 1> gChoiceReadWindows{};
inline std::array<std::array<MouseArea, kAreasPerItem>, kCustomChoices + 1> gChoiceAreas{};
inline std::array<std::array<int32_t, 2>, kCustomChoices + 1> gChoiceTextOrigins{};
inline std::array<std::array<char, kChoiceTextBytes>, kCustomChoices + 1> gChoiceTexts{};
inline ChoiceHover gChoiceHover;
// The choice picture and its mask, screen-sized, kept from first use.
inline PixelBuffer gChoiceImage, gChoiceMask;
