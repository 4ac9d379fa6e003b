// The passes of the adventure compositor that depend on the game mode: screen objects, menus,
// choices, links, highlights, the click-wait icon, the title animations and the frame animations.
#pragma once

// Screen objects, load menu, extra menu, temp-movie objects, counted-movie buttons, choices with
// their timers, link items (after the name plate).
void DrawAdventureObjects();
// Click-wait icon, menu highlights, link counters, roll animation, in-window log icon, timed-choice
// marker (after the message text).
void DrawAdventureHighlights();
// The title animations while LayerObjectAnime is on.
void DrawTitleAnimations();
// The current frames of the frame animations that step through parts-sheet frames, while
// LayerAnimeBuffer is on (after the title animations).
void DrawFrameAnimations();
// Render thread, under gEngineLock, once per composed frame of a choice mode while the count-down
// record has a state: the count-down and the start of the slide-out. Returns 1.
int TickChoiceTimers();
