// Menu screens and the screen objects that menus, choices and the parts effect show.
#pragma once
#include "engine/screens/screen_objects.h"

// Clears all 48 records of gMenuButtons and of gScreenObjects.
void ClearMenuButtonsAndObjects();
// Clears the roll animations (gRollAnimations).
void ClearRollAnimations();
// Clears the link items (gLinkItems).
void ClearLinkItems();

// The state of this module as before a run: every menu record table empty (gMenuButtons,
// gScreenObjects and their start copies, roll animations, link items, title animations).
void ResetMenuScreens();
