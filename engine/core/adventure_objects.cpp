#include "engine/core/adventure_objects.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until adventure-screen objects, menus and choices are built.
void DrawAdventureObjects() { PlaceholderCall("DrawAdventureObjects", 0); }
// Placeholder until adventure-screen objects, menus and choices are built.
void DrawAdventureHighlights() { PlaceholderCall("DrawAdventureHighlights", 0); }
// Placeholder until adventure-screen objects, menus and choices are built.
void DrawTitleAnimations() { PlaceholderCall("DrawTitleAnimations", 0); }
