// Presses shorter than a frame. The engine reads the keys once a frame; a key that goes down and up
// between two of those reads would never be seen. The backends note every key and button that goes
// down, and each poll (PollKeys, platform/input.h) turns the presses noted since the one before into
// presses that GetKeyState reports until the next poll. Any thread.
#pragma once

namespace platform {

// The backends call it for every key or button of the window that goes down.
void NoteKeyWentDown(int vk);
// True when `vk` (or, for Shift, Ctrl and Alt, either side of it) went down between the last two polls.
bool KeyWentDownBeforePoll(int vk);
// Forgets every press (a new backend starts with none).
void ClearKeyPresses();

}  // namespace platform
