// Mouse input in the menus, the waits, the temp movie and the system screens: the modes that the
// adventure-screen handlers of mouse.cpp hand on. Points are in game coordinates.
#pragma once

bool HandleMenuAndScreenLeftClick(int x, int y);
bool HandleMenuAndScreenRightClick(int x, int y);
bool UpdateMenuAndScreenHover(int x, int y);
