// The save and load screens.
#pragma once

// The render thread's compositor of modes 51, 52 and every unnamed mode above 50.
void ComposeSaveScreen();
void FreeSaveSystem();
