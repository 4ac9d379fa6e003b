#include "engine/core/settings_files.h"

#include "engine/core/placeholder_calls.h"
#include "engine/script/variables.h"

uint8_t gFullScreen = 0;
uint8_t gOptWideFullScreen = 0;
uint8_t gOptEffectsOff = 0;
uint8_t gOptSkipReadOnly = 0;
uint8_t gOptTextShadow = 0;
// Placeholder until the settings files are built: the setting exists but nothing reads or writes it.
uint8_t gOptAutoWaitVoice = 0;

// Placeholder until the settings files are built: nothing is read, so the defaults apply.
bool LoadSystemAndFlags() { return PlaceholderCall("LoadSystemAndFlags", 0) != 0; }

// Placeholder until the settings files are built: nothing is written.
bool SaveSystemAndFlags() { return PlaceholderCall("SaveSystemAndFlags", 1) != 0; }

// Placeholder until the settings files are built: the defaults of the settings that exist so far.
void SetDefaultSettings() {
  PlaceholderCall("SetDefaultSettings", 0);
  gFullScreen = 0;
  gOptWideFullScreen = 0;
  gOptEffectsOff = 0;
  gOptSkipReadOnly = 0;
  gReadMarks.fill(0);
}
