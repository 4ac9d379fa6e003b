// The engine's settings file data\System.odn and flag file data\Flag.odn, and the settings they keep.
// Both are scrambled with key bytes from the window title (GetTitleByte).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/state/shared_value.h"

// The settings screen changes them without gEngineLock while the render thread draws them.
extern SharedUint8 gOptAutoSpeed;
extern SharedUint8 gOptFontFlag;
extern SharedUint8 gOptTextSpeed;
extern SharedUint8 gOptTextShadow;  // 1: message text is drawn with a shadow
extern SharedUint8 gFullScreen;
extern SharedUint8 gOptWideFullScreen;
extern SharedUint8 gOptEffectsOff;
extern SharedUint8 gOptSkipReadOnly;
extern SharedUint8 gOptAutoWaitVoice;  // auto mode waits for the voice to end
extern SharedUint8 gMovieLoopStop;
extern SharedUint8 gOptMovieMenu;
extern SharedUint8 gModeFlag;  // the player's mode switch of the message window, tested by GetModeFlag

inline constexpr size_t kSettingsFileBytes = 79;
inline constexpr size_t kFlagFileBytes = 65'920;

// Reads both files, each on its own: a settings file that is missing or ends before the full-screen
// byte gives the settings defaults, a missing flag file clears only the read marks and unlock flags,
// so losing one file never costs what the other holds. A byte missing from a file cut short takes
// its default (unread, locked, switched off), never a value. True when both were read.
bool LoadSystemAndFlags();
// Writes both files whole (platform::WriteGameFileWhole), each even when the other fails; false
// when either cannot be written (stderr says which and why).
bool SaveSystemAndFlags();
bool NotAtEndOfFile(std::FILE* file);

// The defaults that replace the settings file: sound, text, display and script switches and the
// quick-save flag (the image of LayerQuickSave).
void SetDefaultSettings();
// The defaults that replace the flag file: no page read, nothing unlocked.
void SetDefaultFlags();

// The settings of this module as before a run: every one 0, as before a settings file is read.
void ResetSettingsFiles();
