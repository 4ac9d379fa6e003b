#include "engine/screens/menu_screens.h"

std::array<ScreenObject, 48> gScreenObjects{};
