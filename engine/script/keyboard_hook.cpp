/*
 * Each key event goes from LowLevelKeyboardProc, which gathers the modifier keys and globals into
 * a KeyHookInput, through DecideKeyHookAction, which changes nothing, to CarryOut, which acts on
 * the window, the movie and the drawing flags. InstallKeyboardHook clears gKeyLock, so
 * SetKeyLock(1) has to follow an installation to last. OpenDiscFolder uses none of that path: it
 * checks a script's path, looks for the labelled volume and shows the folder, or opens the retry
 * box.
 */
#include "engine/script/keyboard_hook.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/media/texture_movie.h"
#include "engine/screens/confirm_box.h"
#include "engine/script/movie_commands.h"
#include "engine/state/play_state.h"
#include "engine/state/shell_state.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/shell.h"
#include "platform/text.h"

int32_t gKeyLock = 0;

namespace {

namespace fs = std::filesystem;
using platform::KeyEvent;

platform::KeyFilterHandle gKeyboardHook = platform::kNoKeyFilter;
platform::WindowHandle gHookWindow = platform::kNoWindow;

// This host has no Windows version. Its keyboard is grabbed while full screen, so the desktop never
// sees Win+L and the filter can swallow it as on the systems before version 6.
constexpr int kHostWindowsMajorVersion = 0;

constexpr int kVkPause = 0x13;
constexpr const char* kDiscLabel = "KORVELIN";

bool IsWindowsKey(int vk) { return vk == platform::kVkLWin || vk == platform::kVkRWin; }

bool IsOneOf(int vk, std::initializer_list<int> keys) {
  for (int k : keys)
    if (vk == k) return true;
  return false;
}

KeyHookAction Swallow() { return KeyHookAction{.swallow = true}; }

// The first matching rule wins: Alt+Tab with a Windows key down is swallowed here and never
// reaches the Win+Tab rule. event.down is not looked at, so a release is decided like a press, but
// against the state of its own moment.
KeyHookAction DecideFullScreen(const KeyHookInput& in) {
  const int vk = in.event.vk;
  const bool win = in.windowsKeyDown;
  const bool newer = in.windowsMajorVersion >= 6;
  if (vk == platform::kVkTab && in.event.altDown) return Swallow();
  if (IsWindowsKey(vk)) {
    if (in.keyLock) return Swallow();
    return {.swallow = true, .deactivate = true, .leaveFullScreen = true, .minimise = true};
  }
  if (win && IsOneOf(vk, {platform::kVkTab, 'D', 'M'}))
    return {.deactivate = true, .leaveFullScreen = true, .minimise = true};
  if (win && vk == 'L') {
    // With version 0 `newer` is false, so on this host Win+L is swallowed whether locked or not.
    if (!in.keyLock || !newer) return Swallow();
    return {.swallow = true, .stopMovie = true, .deactivate = true, .leaveFullScreen = true, .minimise = true};
  }
  if (win && IsOneOf(vk, {'E', 'R', 'F', platform::kVkF1, kVkPause})) {
    // The window keeps the focus: nothing activates it again until the player switches away and back.
    if (in.keyLock) return {.swallow = true, .stopMovie = true, .deactivate = true, .leaveFullScreen = true};
    return {.leaveFullScreen = true, .minimise = true};
  }
  if (vk == platform::kVkEscape && (in.ctrlDown || in.event.altDown)) return Swallow();
  return {};
}

// The lock is tested before the version, so locked Win+L gives the same result on 5 and 10.
// Unlocked, 5 swallows it, while 6 minimises and lets the key through.
KeyHookAction DecideWindowed(const KeyHookInput& in) {
  if (in.event.vk != 'L' || !in.windowsKeyDown) return {};
  if (in.keyLock) return {.swallow = true, .stopMovie = true, .minimise = true, .recreateMovieTexture = true};
  if (in.windowsMajorVersion < 6) return Swallow();
  return {.minimise = true};
}

// Both callers hold gEngineLock.
void StopMovieForKeys() {
  StopTextureMovie();
  gMovieFlags = 0;
}

void CarryOut(const KeyHookAction& a, platform::WindowHandle window) {
  if (a.leaveFullScreen) {
    std::lock_guard lock(gEngineLock);
    if (a.stopMovie) StopMovieForKeys();
    if (a.deactivate) {
      gAppActive = 0;
      gRenderEnabled = 0;
    }
    // LeaveFullScreen does the minimising itself; going on to the ShowWindow below would minimise
    // a second time.
    LeaveFullScreen(window, a.minimise);
    return;
  }
  if (a.stopMovie || a.recreateMovieTexture) {
    std::lock_guard lock(gEngineLock);
    if (a.stopMovie) StopMovieForKeys();
    if (a.recreateMovieTexture) CreateMovieTexture(512, 256);
  }
  if (a.deactivate) {
    gAppActive = 0;
    gRenderEnabled = 0;
  }
  if (a.minimise) platform::ShowWindow(window, platform::ShowCommand::Minimize);
}

// The script names a folder below the disc's root ("manual\\pictures", Shift-JIS). Anything that
// could aim the file browser elsewhere is refused: a drive, a leading separator, a "..".
bool DiscFolderOf(std::string_view relativePath, const fs::path& root, fs::path& folder) {
  if (relativePath.size() > kMaxDiscFolderPath) return false;
  // Converted before any test for separators: in Shift-JIS the second byte of a character can be
  // 0x5C, so the bytes 83 5C would otherwise be split at a backslash that is not there.
  const std::string utf8 = platform::SjisToUtf8(relativePath);
  if (utf8.find(':') != std::string::npos || utf8.find('\0') != std::string::npos) return false;
  // The loop below skips empty names, so without this test "/etc" would pass as "etc" under the
  // root.
  if (!utf8.empty() && (utf8[0] == '\\' || utf8[0] == '/')) return false;
  folder = root;
  size_t start = 0;
  // `<=` lets an empty path run once with an empty name, which leaves the root itself. A trailing
  // separator, as in "manual\\", also ends in a skipped empty name.
  while (start <= utf8.size()) {
    size_t end = utf8.find_first_of("\\/", start);
    if (end == std::string::npos) end = utf8.size();
    const std::string name = utf8.substr(start, end - start);
    // Refused even where the path would stay inside, as in "a/../b". The folder may then be partly
    // built, so callers use it only on true.
    if (name == "..") return false;
    if (!name.empty() && name != ".") folder /= name;
    start = end + 1;
  }
  return true;
}

bool VolumeReadable(const platform::DriveInfo& drive) {
  // With an error code, a drive that cannot be read gives false instead of throwing.
  std::error_code ec;
  return fs::is_directory(drive.root, ec) && !ec;
}

}  // namespace

KeyHookAction DecideKeyHookAction(const KeyHookInput& input) {
  if (input.event.code != 0) return {};
  return input.fullScreen ? DecideFullScreen(input) : DecideWindowed(input);
}

bool LowLevelKeyboardProc(const KeyEvent& event) {
  std::array<uint8_t, 256> keys{};
  platform::GetKeyboardState(keys);
  KeyHookInput input;
  input.event = event;
  input.windowsKeyDown = (keys[platform::kVkLWin] & 0x80) || (keys[platform::kVkRWin] & 0x80);
  input.ctrlDown = (platform::GetAsyncKeyState(platform::kVkControl) & 0x8000) != 0;
  input.fullScreen = gFullScreen != 0;
  input.keyLock = gKeyLock != 0;
  input.windowsMajorVersion = kHostWindowsMajorVersion;
  const KeyHookAction action = DecideKeyHookAction(input);
  CarryOut(action, gHookWindow);
  // Swallowing is independent of the actions: Win+D leaves full screen and still returns false, so
  // the desktop gets the key.
  return action.swallow;
}

bool InstallKeyboardHook(platform::WindowHandle window) {
  gKeyLock = 0;
  // Activations install it again and again: one filter, or each key would run its actions twice.
  if (gKeyboardHook != platform::kNoKeyFilter) platform::RemoveKeyFilter(gKeyboardHook);
  // Set before the filter goes in, so its first event already finds the window.
  gHookWindow = window;
  gKeyboardHook = platform::InstallKeyFilter(LowLevelKeyboardProc);
  return gKeyboardHook != platform::kNoKeyFilter;
}

bool RemoveKeyboardHook(platform::WindowHandle) {
  const bool removed = gKeyboardHook != platform::kNoKeyFilter && platform::RemoveKeyFilter(gKeyboardHook);
  gKeyboardHook = platform::kNoKeyFilter;
  return removed;
}

void SetKeyLock(int on) { gKeyLock = on; }

bool OpenDiscFolder(std::string_view relativePath) {
  fs::path folder;
  // A trial run against a dummy root: a bad path is turned away before any drive is searched and
  // without the retry box, since inserting a disc would not help.
  if (!DiscFolderOf(relativePath, fs::path("/"), folder)) {
    std::fprintf(stderr, "OpenExplore: %s is no folder of the disc; nothing is opened\n",
                 platform::SjisToUtf8(relativePath.substr(0, kMaxDiscFolderPath)).c_str());
    return false;
  }
  for (const platform::DriveInfo& drive : platform::ListDrives()) {
    if (drive.type != platform::DriveType::Fixed && drive.type != platform::DriveType::CdRom) continue;
    // The label must match in case too. A matching volume that cannot be read is passed over and
    // the search goes on.
    if (drive.label != kDiscLabel || !VolumeReadable(drive)) continue;
    if (gFullScreen) LeaveFullScreen(gMainWindow, true);
    DiscFolderOf(relativePath, drive.root, folder);
    if (!platform::ShellExplore(folder))
      std::fprintf(stderr, "OpenExplore: %s cannot be shown\n", folder.string().c_str());
    return true;
  }
  // A retry from the box arrives here with the mode still GameModeConfirm; the box and its stored
  // path are then left as they are.
  if (gGameMode != GameModeConfirm) {
    OpenConfirmBox(ConfirmAction::RetryDisc, 0);
    SetRetryExplorePath(relativePath);
  }
  return false;
}

void ResetKeyboardHookState() {
  // The filter goes before the window is forgotten, so no event is carried out on kNoWindow.
  if (gKeyboardHook != platform::kNoKeyFilter) platform::RemoveKeyFilter(gKeyboardHook);
  gKeyboardHook = platform::kNoKeyFilter;
  gHookWindow = platform::kNoWindow;
  gKeyLock = 0;
}
