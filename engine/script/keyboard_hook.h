// The keyboard filter that keeps the system keys from leaving full screen, the key lock that makes
// it stricter while a movie plays, and the disc folder of the scripts (OpenExplore).
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/key_filter.h"
#include "platform/window.h"

extern int32_t gKeyLock;  // 0 or 1: set by SetKeyLock, cleared by every installation

// Installs the filter for the window, removing the one installed before, so exactly one is ever
// active; clears the key lock. False when the filter cannot be set.
bool InstallKeyboardHook(platform::WindowHandle window);
// False when no filter was installed.
bool RemoveKeyboardHook(platform::WindowHandle window);
void SetKeyLock(int on);

// What the filter does with one key event.
struct KeyHookAction {
  bool swallow = false;
  bool stopMovie = false;        // stop the texture movie and clear the movie flags
  bool deactivate = false;       // clear gAppActive and gRenderEnabled
  bool leaveFullScreen = false;
  bool minimise = false;
  bool recreateMovieTexture = false;  // at 512 x 256
  bool operator==(const KeyHookAction&) const = default;
};

struct KeyHookInput {
  platform::KeyEvent event;
  bool windowsKeyDown = false;
  bool ctrlDown = false;
  bool fullScreen = false;
  bool keyLock = false;
  int windowsMajorVersion = 0;  // 0: none known
};

// The filter's decision, from the event and the state around it alone.
KeyHookAction DecideKeyHookAction(const KeyHookInput& input);
// The installed filter: decides and carries the actions out; true swallows the event.
bool LowLevelKeyboardProc(const platform::KeyEvent& event);

// The longest folder path a script may name below the disc's root.
inline constexpr size_t kMaxDiscFolderPath = 200;
// Opens a folder of the game disc (the volume labelled "KORVELIN") in the file browser, leaving
// full screen first. Without a disc, and unless the confirm box is open, the box asks to retry.
// A path that is too long or leads out of the disc's folder opens nothing. True when it opened.
bool OpenDiscFolder(std::string_view relativePath);

void ResetKeyboardHookState();
