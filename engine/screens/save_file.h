// Save files: the game state written to and read from data\save%.2d.odn, save99 and Auto.
#pragma once

// Writes the game state to `path` (a Shift-JIS game path such as "data\save99.odn"); false when the
// file cannot be written.
bool SaveGameToFile(const char* path);

// Reads the game in save slot `slot` (data\save%.2d.odn) back into the engine; false when the file
// cannot be read.
bool LoadGameFromSlot(int slot);
// Reads the game saved at `path` back into the engine; false when the file cannot be read.
bool LoadGameFromFile(const char* path);
