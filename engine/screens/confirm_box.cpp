#include "engine/screens/confirm_box.h"

#include <string>

#include "engine/core/placeholder_calls.h"
#include "engine/script/play_state.h"

int32_t gConfirmAction = 0;
int32_t gConfirmArg = 0;

// Placeholder until the confirm box is built.
void InitConfirmBox() { PlaceholderCall("InitConfirmBox", 0); }

// Placeholder until the confirm box is built.
void FreeConfirmBox() { PlaceholderCall("FreeConfirmBox", 0); }

// Placeholder until the confirm box is built: enters the box's mode with its action, draws nothing.
void OpenConfirmBox(int action, int argument) {
  PlaceholderCall("OpenConfirmBox", 0, std::to_string(action) + "," + std::to_string(argument));
  // A box opened over a box would record 70 as the mode to go back to, and "no" could never leave it.
  if (gGameMode == GameModeMovieSkippable || gGameMode == GameModeConfirm) return;
  gConfirmAction = action;
  gConfirmArg = argument;
  gOverlayReturnMode = gGameMode;
  gGameMode = GameModeConfirm;
}

// Placeholder until the confirm box is built.
void ComposeConfirmBox() { PlaceholderCall("ComposeConfirmBox", 0); }

// Placeholder until the confirm box is built.
void MoveCursorToConfirmButton(int which) { PlaceholderCall("MoveCursorToConfirmButton", 0, std::to_string(which)); }
