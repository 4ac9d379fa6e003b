// The engine's settings file data\System.odn and flag file data\Flag.odn, and the settings they keep.
#pragma once
#include <cstdint>

extern uint8_t gFullScreen;
extern uint8_t gOptWideFullScreen;
extern uint8_t gOptEffectsOff;
extern uint8_t gOptSkipReadOnly;
extern uint8_t gOptTextShadow;  // 1: message text is drawn with a shadow
extern uint8_t gOptAutoWaitVoice;  // auto mode waits for the voice to end

// Reads both files; false when either is missing or the settings file ends too early.
bool LoadSystemAndFlags();
// Writes both files; false when either cannot be created.
bool SaveSystemAndFlags();
// The settings and marks that replace the files when they cannot be read.
void SetDefaultSettings();
