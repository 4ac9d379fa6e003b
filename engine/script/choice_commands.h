// Choice commands and the picture list of the picture view.
#pragma once
#include <array>
#include <cstdint>

struct PictureListEntry {
  int32_t picture = 0;  // a picture of Data00.odn; 0 ends the list
  uint8_t flag = 0;
};

extern std::array<PictureListEntry, 8> gPictureList;

// The state of this module as before a run: an empty picture list.
void ResetChoiceCommandsState();
