// Keyboard polling, the numbered menu commands, the in-window message log, voice replay and the
// synthetic click. Main thread only.
#pragma once
#include <cstdint>

#include "engine/state/message_log.h"
#include "platform/window.h"

// Numbered commands of HandleMenuCommand.
enum MenuCommand : int {
  MenuCommandLogBack = 40001,
  MenuCommandLogForward = 40002,
  MenuCommandTitle = 40048,
  MenuCommandQuit = 40049,
  MenuCommandSettings = 40062,
  MenuCommandSaveScreen = 40066,
  MenuCommandLoadScreen = 40067,
};

// Polls until Enter may act again; an Enter action sets 8, a poll without a polled key clears it.
extern int32_t gEnterRepeatDelay;
// 1 once a poll found none of the polled keys down: Space, PageUp, PageDown, Backspace, Up and Down
// act once per press.
extern uint8_t gKeyReleaseLatch;
extern int32_t gChoiceKeyCursor;  // the choice item under the keyboard cursor, -1 for none

// What the settings screen restores when it closes, as command 40062 found it.
struct SettingsReturn {
  int32_t scriptReady = 0;
  int32_t backlogIndex = 0;
  int32_t gameMode = 0;
  int32_t activeLayer = 0;
  bool operator==(const SettingsReturn&) const = default;
};
extern SettingsReturn gSettingsReturn;

// One poll of the keyboard, from the per-frame logic; the first polled key found down decides.
bool PollKeyboard();
// Carries out a numbered command (MenuCommand); an unknown id does nothing. Callers ignore the result.
bool HandleMenuCommand(platform::WindowHandle window, int id);
// A left click on game point (0, 0), where no button lies: in the scaled full screen that is the
// picture's left edge.
void AdvanceAsClick();
// Replays the voice of the shown log record (gBacklogIndex), starting music entry 0 when none plays.
void ReplayBacklogVoice();
// Replays voice `voice` of character `character` (the full-screen log's voice icons).
void ReplayVoice(int character, int voice);

void ResetBacklogIndex();
int SetBacklogIndex(int n);
int GetBacklogIndex();
// Stores value into gPendingScript; the menu item the text was for is never shown.
void SetReturnMenuText(const char* text, int value);
// The menu bar these refreshed is never attached to the window; they do nothing.
bool UpdateMenuItemsNoOp(platform::WindowHandle window, int mask);
bool RefreshNoOp();

// Clears what the settings screen restores when it closes (gSettingsReturn).
void ClearSettingsReturn();
// The state of this module as before a run.
void ResetKeyboardState();
