// What the game mode and the play-state flags mean to every reader: one definition of each test
// that the input, the compositor and the commands share.
#pragma once
#include <cstdint>

struct MessageRecord;

// Text play that clicks advance: modes 0, 1 and 22.
bool IsTextMode(int32_t mode);
// The choices of two to four boxes: modes 9 to 11 and, from replayed text, 33 to 35.
bool IsBoxChoiceMode(int32_t mode);
// The choices whose count-down the timers step: two or three boxes, live or replayed.
bool CountdownMode(int32_t mode);
// Every choice whose live page is record 1 of the log: the box choices and the single choice (28).
bool IsChoiceMode(int32_t mode);
// The items of the choice that the mode shows: 2 to 4 for the box choices, 1 for the single
// choices (28, 29), 0 in every other mode.
int ChoiceItemCount(int32_t mode);
// The log record that the message window shows: the live page, or the one browsed in the in-window log.
const MessageRecord& ShownRecord();
// The Ctrl key is down now.
bool CtrlHeld();
// The page or wait still needs a click.
bool ClickAwaited();
// The message window is shown (or fading).
bool WindowShown();
