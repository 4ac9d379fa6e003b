#include "engine/script/play_state.h"

std::atomic<int32_t> gGameMode{0};
std::atomic<uint8_t> gScriptReady{0};
std::atomic<int32_t> gClickWait{0};
std::atomic<uint8_t> gAutoMode{0};
std::atomic<uint8_t> gSkipMode{0};
uint8_t gSkipForbidden = 0;
uint8_t gSystemLock = 0;
int32_t gReturnMode = 0;
int32_t gOverlayReturnMode = 0;

void ResetPlayState() {
  gGameMode = 0;
  gScriptReady = 0;
  gClickWait = 0;
  gAutoMode = 0;
  gSkipMode = 0;
  gSkipForbidden = 0;
  gSystemLock = 0;
  gReturnMode = 0;
  gOverlayReturnMode = 0;
}
