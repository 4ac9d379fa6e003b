#include "engine/script/choice_commands.h"

std::array<PictureListEntry, 8> gPictureList{};

void ResetChoiceCommandsState() { gPictureList.fill(PictureListEntry{}); }
