// Background and screen commands.
#pragma once
#include <cstdint>

// Wipe style 1, 2 or 3 of the last band wipe of ChangeBackGround; read by the band-wipe step.
extern int32_t gWipeStyle;
// 1 while the background slideshow of LayerSlideshow runs (the Screen commands).
extern uint8_t gScreenLayerOn;
