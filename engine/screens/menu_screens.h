// Menu screens and screen objects.
#pragma once

// Clears all 48 records of gMenuButtons and of gScreenObjects.
void ClearMenuButtonsAndObjects();
// Clears the roll animations (gRollAnimations).
void ClearRollAnimations();
// Clears the link items (gLinkItems).
void ClearLinkItems();
