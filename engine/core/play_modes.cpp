#include "engine/core/play_modes.h"

#include "engine/core/layers.h"
#include "engine/state/message_log.h"
#include "engine/state/play_state.h"
#include "platform/input.h"

bool IsTextMode(int32_t mode) { return mode == GameModeText || mode == GameModeTextReplay || mode == GameModeTextAlt; }

bool IsBoxChoiceMode(int32_t mode) {
  return (mode >= GameModeChoice2 && mode <= GameModeChoice4) ||
         (mode >= GameModeReplayChoice2 && mode <= GameModeReplayChoice4);
}

bool CountdownMode(int32_t mode) {
  return mode == GameModeChoice2 || mode == GameModeChoice3 || mode == GameModeReplayChoice2 ||
         mode == GameModeReplayChoice3;
}

bool IsChoiceMode(int32_t mode) { return IsBoxChoiceMode(mode) || mode == GameModeSingleChoice; }

int ChoiceItemCount(int32_t mode) {
  if (mode >= GameModeChoice2 && mode <= GameModeChoice4) return mode - GameModeChoice2 + 2;
  if (mode >= GameModeReplayChoice2 && mode <= GameModeReplayChoice4) return mode - GameModeReplayChoice2 + 2;
  if (mode == GameModeSingleChoice || mode == GameModeSingleChoiceReplay) return 1;
  return 0;
}

// An index that names no record (only a damaged save or a script can store one) shows the live
// page: that is what the window draws then, so the voice button and its replay follow the picture.
const MessageRecord& ShownRecord() {
  const int32_t index = gBacklogIndex;
  return gBacklog[index >= 0 && index < int32_t(gBacklog.size()) ? size_t(index) : 0];
}

bool CtrlHeld() { return (platform::GetKeyState(platform::kVkControl) & 0x8000) != 0; }

bool ClickAwaited() { return gClickWait > 0; }

bool WindowShown() { return gWindowState != 0; }
