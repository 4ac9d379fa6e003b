#include "engine/screens/menu_screens.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the menu screens are built.
void ClearMenuButtonsAndObjects() { PlaceholderCall("ClearMenuButtonsAndObjects", 0); }

// Placeholder until the menu screens are built.
void ClearRollAnimations() { PlaceholderCall("ClearRollAnimations", 0); }

// Placeholder until the menu screens are built.
void ClearLinkItems() { PlaceholderCall("ClearLinkItems", 0); }

void ResetMenuScreens() {
  gMenuButtons = {};
  gScreenObjects = {};
  gScreenObjectStarts = {};
  gRollAnimations = {};
  gLinkItems = {};
  gTitleAnimations = {};
}
