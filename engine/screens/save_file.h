// Save files: the game state written to and read from data\save%.2d.odn, save99 and Auto.
//
// A save is a fixed sequence of fields, each written on its own in its file width (little-endian,
// masked where the format masks it); no pointer is ever written or read: the slots that the format
// gives to owned pictures are 0 in the file, and a load frees and rebuilds those pictures. A file is
// read whole and taken only at its exact size, with every number that picks a table entry, a picture
// size, a script or a file name checked before anything changes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/save_layout.h"

enum class SaveVariant { Plain, Slot };

// The 255-base pair of the format: value / 255, value % 255. Values it cannot hold are clamped into
// 0 .. 65,279 (a negative background is stored as 0).
std::array<uint8_t, 2> EncodeSavePair(int32_t value);
int32_t DecodeSavePair(uint8_t high, uint8_t low);

// The size of a save file of the variant.
size_t SaveFileBytes(SaveVariant variant);

// The file bytes of the current state. For the slot variant the snapshot block is filled by
// WriteSlotSnapshot; `withSnapshot` false leaves it zero (tests compare the two writers).
std::vector<uint8_t> EncodeSaveGame(SaveVariant variant, bool withSnapshot = true);

// Everything a file holds, decoded and checked, before any of it reaches the engine. Layer records
// are their ten values in order (x, y, source x, source y, width, height, alpha, image, flags, speed).
using SavedLayer = std::array<int32_t, 10>;
struct SavedFrameAnimation {
  std::array<int32_t, 6> header{};  // current, last step, entry, mode, pause, last frame
  struct Frame {
    int32_t delay = 0, rawFrame = 0;
    std::array<int32_t, 6> extra{};
  };
  std::array<Frame, 31> frames{};
};
struct SavedGame {
  int32_t mode = 0;  // already mapped: a hidden window (5) comes back as 0
  std::array<uint8_t, 100> flags{}, counters{};
  int32_t scriptIndex = 0, statementCount = 0, reserved = 0;
  std::array<char, 48> title{};  // NUL-terminated
  int32_t background = 0, partsSheet = 0;
  SavedLayer window{}, char0{}, char1{}, pictureButton{};
  bool windowOption = false;
  std::array<std::array<int32_t, 2>, 8> pictureList{};  // picture, flag
  std::array<SavedFrameAnimation, 5> frameAnimations{};
  std::array<std::array<int32_t, 12>, 48> menuButtons{}, screenObjects{};
  int32_t bgm = 0, nameCell = 0, animeBuffer = 0, messageIndex = 0, voice = 0, voicePage = 0;
  int32_t windowStyle = 0, iconsShown = 0;
  std::array<uint16_t, 8> time{};  // slot variant only
  std::array<int32_t, 11> tempMovie{};
  std::array<uint8_t, 100> jpegClips{};  // the name field NUL-terminated
  std::array<std::array<int32_t, 4>, 3> animeSlots{};
  std::array<int32_t, 14> randomSe{};
  SavedLayer objParts{}, windowFrame{}, text{}, freeParts{};
  std::array<int32_t, 12> namePosition{};
  std::array<SavedLayer, 6> charEx{};
  std::array<int32_t, 3> blinkTick{}, blinkFrame{}, blinkWait{}, blinkState{}, blinkSpare{}, blinkIndex{};
  std::array<std::array<int8_t, 64>, 3> blinkTables{};
  // The caller of a called script the save was made in, kept in the 12 bytes after the blink states
  // that nothing else uses: caller bank (-1 when no call was pending), script, statement count, page,
  // and whether the save was made in the called script itself (its count then runs from the script's
  // start, where a load seeks from, not from its CP_Start).
  struct CallLevel {
    int32_t bank = -1, script = 0, statementCount = 0, messageIndex = 0;
    bool inCalledScript = false;
  } call;
};
// Reads and checks the bytes of a save; nothing when the size is not the variant's or a value cannot
// be taken (stderr says which).
std::optional<SavedGame> DecodeSaveGame(std::span<const uint8_t> bytes, SaveVariant variant);
// The file bytes of a decoded save, through the reader's own field list: a file comes out as it went
// in, but for the slot's thumbnail (left zero) and what the reader settles (a flag byte, the hidden
// window's mode, the last byte of the title and of the movie name).
std::vector<uint8_t> EncodeSavedGame(const SavedGame& game, SaveVariant variant);
// Puts a decoded save into the engine: its records, then its pictures and sound, then its mode.
void RestoreSavedGame(const SavedGame& game, SaveVariant variant);

// After a load into a waiting mode: the log shifts, and the name plate and the current message are
// rebuilt from the statements before the script cursor.
void RebuildMessageAfterLoad();

// The state of this module as before a run: the reserved value 0, no load asked for.
void ResetSaveFileState();

// ---- the save files on disk (save_slots.cpp) ----
// The bytes of the save file `name` when it can be read whole at the variant's size.
std::optional<std::vector<uint8_t>> ReadSaveFileWhole(const char* name, SaveVariant variant);
// True when the file can be read and decoded: a load asks this before it clears anything.
bool SaveFileLoadable(const char* name, SaveVariant variant);
bool SlotSaveLoadable(int slot);
// A numbered slot, 0 to 29. Slot 99 would name the quick save's file, which holds the other variant.
bool IsSaveSlot(int slot);

// "data\save%.2d.odn" of a slot.
std::array<char, 32> SlotSaveName(int slot);

// Writes the slot variant to "data\save%.2d.odn"; false when the slot is not a numbered slot or the
// file cannot be written whole (the old file then stays as it was).
bool SaveGameToSlot(int slot);
// Writes the plain variant to `path` (a Shift-JIS game path such as "data\save99.odn"); false when
// the file cannot be written whole.
bool SaveGameToFile(const char* path);

// Tells the player in a box that the game could not be saved, and why (the last failed save's reason).
// Call it without gEngineLock held: the box waits for the player.
void ShowSaveFailure();
// The same box said later, where the lock is no longer held (a save made inside a locked loop).
void ShowSaveFailureLater();
void ShowPendingSaveFailure();

// After a save the player made (a slot, the quick save, the auto save): the settings file, which says
// whether the quick save exists, and the flag file with the read marks of the play so far are written
// too, so that a crash after the save (a kill, an out-of-memory kill, a power cut) costs neither.
// False, with stderr saying why, when either cannot be written.
bool SaveSettingsWithGame();
// Tells the player in a box that the settings and read marks could not be written, and why (the shut-
// down's failed write). Call it without gEngineLock held.
void ShowSettingsFailure();

// Reads the game in save slot `slot` back into the engine; false, with nothing changed, when the
// file cannot be read or does not hold a sound save.
bool LoadGameFromSlot(int slot);
// Reads the game saved at `path` back into the engine; false, with nothing changed, likewise.
bool LoadGameFromFile(const char* path);

// The state of the save files as before a run: no failure waits to be told.
void ResetSaveSlotState();
