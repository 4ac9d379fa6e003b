// How the core reaches the screens without knowing them: the start-up and the reset for a run register
// the screen table of engine/screens here, and the render step composes through it.
#pragma once
#include <cstdint>

// One screen: the game modes it owns and its handlers, any of which may be missing (the mode then
// composes nothing, or ignores that input). Points are game coordinates; a click's result is what
// the mouse returns (callers ignore it).
struct ScreenHandlers {
  int32_t firstMode = 0, lastMode = 0;  // both included
  void (*compose)() = nullptr;         // render thread, under gEngineLock
  bool (*leftClick)(int x, int y) = nullptr;
  bool (*rightClick)(int x, int y) = nullptr;
  void (*hover)(int x, int y) = nullptr;
  // A key the keyboard offers (Esc, Left, Right); true when the screen took it.
  bool (*key)(int vk) = nullptr;
};

struct ScreenRegistration {
  const ScreenHandlers* (*screenForMode)(int32_t mode) = nullptr;
  // Loads and frees what the screens keep beside the work images (the confirm box's picture).
  void (*initWithFrameBuffers)() = nullptr;
  void (*freeWithFrameBuffers)() = nullptr;
  // Asks whether to quit (the close box's question); the answer comes later, in the screen's mode.
  void (*askToQuit)() = nullptr;
};

// Returns the registration it replaces, so that a test that answers some modes itself can put the
// real table back.
ScreenRegistration RegisterScreens(const ScreenRegistration& registration);
// The screen that owns the mode; null when none does or no table is registered.
const ScreenHandlers* RegisteredScreen(int32_t mode);
void InitScreensWithFrameBuffers();
void FreeScreensWithFrameBuffers();
// Nothing happens while no table is registered.
void AskToQuit();
