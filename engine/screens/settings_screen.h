// The settings screen.
#pragma once

// Loads the settings screen of the stored entry; the caller saved gSettingsReturn first.
void OpenOptionScreen();
