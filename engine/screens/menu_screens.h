// Menu screens and the screen objects that menus, choices and the parts effect show: the keywords of
// the menu entries of data06.odn, which fill the tables of engine/state/menu_records.h. Nothing here
// draws or tests them; the adventure compositor and the mouse handlers do.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/screens/screen_objects.h"
#include "engine/state/menu_records.h"

struct ScreenStatement;

// Clears all 48 records of gMenuButtons and of gScreenObjects.
void ClearMenuButtonsAndObjects();
// Clears the roll animations (gRollAnimations).
void ClearRollAnimations();
// Clears the link items (gLinkItems).
void ClearLinkItems();
// Every menu table, the start copies, title animations and slot times as at start-up.
void ResetMenuScreenState();

// The frame-animation record and Anime slot that the running entry's frame statements write.
void SetMenuAnimationSlot(int slot);
// Runs one statement with the menu keywords. Inside an If-block only the keywords that act there run.
// False when the name matched no keyword that acts there.
bool RunMenuKeyword(const ScreenStatement& statement, bool insideIf);
// The names of the menu keywords, in the order in which a name is compared.
std::vector<std::string_view> MenuKeywordNames();

// Lines into gBackgroundImage under gEngineLock, both end points included; pixels outside the picture
// are skipped. The dotted line sets every fifth step from the start point.
void DrawLineOnBackground(int x0, int y0, int x1, int y1, int red, int green, int blue);
void DrawDottedLineOnBackground(int x0, int y0, int x1, int y1, int red, int green, int blue);

// ---- load-menu slots --------------------------------------------------------------------------------

inline constexpr int kSlotTimeCount = 30;
inline constexpr long kSlotTimestampOffset = 10958;
inline constexpr long kSlotTitleOffset = 158430;
inline constexpr int kSlotTitleBytes = 50;
inline constexpr int kSlotLabelTextBytes = 48;
// The label areas in gTransitionMask: rows of 880 pixels, 32 rows a slot (24 at 640 x 480).
inline constexpr size_t kSlotLabelRowBytes = 2640;

