#include "engine/screens/confirm_box.h"

#include <string>

#include "engine/core/placeholder_calls.h"
#include "engine/core/shell.h"
#include "engine/script/play_state.h"
#include "platform/dialogs.h"

int32_t gConfirmAction = 0;
int32_t gConfirmArg = 0;

// Placeholder until the confirm box is built.
void InitConfirmBox() { PlaceholderCall("InitConfirmBox", 0); }

// Placeholder until the confirm box is built.
void FreeConfirmBox() { PlaceholderCall("FreeConfirmBox", 0); }

// Placeholder until the confirm box is built: enters the box's mode with its action, draws nothing.
// The quit question alone is asked at once with a system dialog, so that a player can always leave
// the game (and its settings and read marks are saved) while the drawn box does not exist.
void OpenConfirmBox(int action, int argument) {
  PlaceholderCall("OpenConfirmBox", 0, std::to_string(action) + "," + std::to_string(argument));
  // A box opened over a box would record 70 as the mode to go back to, and "no" could never leave it.
  if (gGameMode == GameModeMovieSkippable || gGameMode == GameModeConfirm) return;
  if (action == 2) {
    uint8_t rendering = gRenderEnabled;
    gRenderEnabled = 0;
    // "ゲームを終了しますか？" / "確認"
    int answer = platform::MessageBox(gMainWindow,
                                      "\x83\x51\x81\x5B\x83\x80\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48",
                                      "\x8A\x6D\x94\x46", platform::kMbYesNo | platform::kMbIconQuestion);
    gRenderEnabled = rendering;
    if (answer == platform::kIdYes) gQuitRequested = 1;
    return;
  }
  gConfirmAction = action;
  gConfirmArg = argument;
  gOverlayReturnMode = gGameMode;
  gGameMode = GameModeConfirm;
}

// Placeholder until the confirm box is built.
void ComposeConfirmBox() { PlaceholderCall("ComposeConfirmBox", 0); }

// Placeholder until the confirm box is built.
void MoveCursorToConfirmButton(int which) { PlaceholderCall("MoveCursorToConfirmButton", 0, std::to_string(which)); }
