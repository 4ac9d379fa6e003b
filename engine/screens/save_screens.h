// The save and load screens (modes 51 and 52): one screen in two states, built from data06.odn
// entries that SetSaveSysSetup names, with slot buttons that show their date and thumbnail on hover
// and ask through the confirm box before they save or load.
#pragma once
#include <array>
#include <cstdint>

// One button record of the screen: x, y, w, h, source x, source y, two spare values, kind, value.
struct SaveScreenButton {
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t spare0 = 0, spare1 = 0;
  int32_t kind = 0;
  int32_t value = 0;
};

// Kinds of the records.
enum SaveScreenKind : int32_t {
  SaveKindEmptySlot = 0,
  SaveKindUsedSlot = 1,
  SaveKindUpdate = 2,
  SaveKindToSave = 4,
  SaveKindToLoad = 8,
  SaveKindOpaqueBackground = 16,
  SaveKindBackground = 32,
  SaveKindPage = 256,
  SaveKindClose = 0x1000,
  SaveKindDecoration = 0x10000,
};

inline constexpr int kSaveScreenButtonCount = 128;
inline constexpr int kFirstSlotRecord = 1, kLastSlotRecord = 14;
inline constexpr int kCloseRecord = 127;

extern std::array<SaveScreenButton, kSaveScreenButtonCount> gSaveScreenButtons;
extern int32_t gSaveScreenReturnMode;
extern int32_t gSaveHoverRecord;

// SetSaveSysSetup: keeps the two entries and makes the screen's buffers (once; a later call reuses
// them).
void SetupSaveSystem(int saveEntry, int loadEntry);
void FreeSaveSystem();
// The data06.odn entries of the save and the load screen (SetSaveSysSetup).
int GetSaveScreenEntry();
int GetLoadScreenEntry();
// True once SetSaveSysSetup has run. Before that the screen has no entries to show and must not open:
// a caller asks first and leaves the game as it is; the refusal is said on stderr.
bool SaveScreenCanOpen();
// Runs screen entry `entry`, opened from game mode `mode`; false when data06.odn cannot be read or
// the screen is not set up.
bool OpenSaveScreen(int entry, int mode);
// The render thread's compositor of modes 51, 52 and every unnamed mode above 50.
void ComposeSaveScreen();
// Hover, left click and right click of modes 51 and 52, game coordinates.
void SaveScreenMouseMove(int x, int y);
bool SaveScreenClick(int x, int y);
bool SaveScreenRightClick(int x, int y);
// The yes of the confirm box's save and load questions: `record` is the slot record.
// False, with the slot as it was, when the game could not be saved.
bool SaveIntoSlot(int record);
void LoadFromSlot(int record);
// The state of this module as before a run.
void ResetSaveScreens();
