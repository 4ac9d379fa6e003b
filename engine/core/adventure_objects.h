// The passes of the adventure compositor that depend on the game mode: screen objects, menus,
// choices, links, highlights, the click-wait icon and the title animations.
#pragma once

// Screen objects, load menu, extra menu, temp-movie objects, counted-movie buttons, choices with
// their timers, link items (after the name plate).
void DrawAdventureObjects();
// Click-wait icon, menu highlights, link counters, roll animation, in-window log icon, timed-choice
// marker (after the message text).
void DrawAdventureHighlights();
// The title animations while LayerObjectAnime is on.
void DrawTitleAnimations();
