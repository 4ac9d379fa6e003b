#include "engine/script/keyboard_hook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/presentation.h"
#include "engine/app/reset.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/screens/confirm_box.h"
#include "engine/script/movie_commands.h"
#include "engine/state/play_state.h"
#include "engine/state/shell_state.h"
#include "platform/headless.h"
#include "platform/input.h"

namespace {

namespace fs = std::filesystem;
using platform::kVkEscape;
using platform::kVkF1;
using platform::kVkLWin;
using platform::kVkRWin;
using platform::kVkTab;
constexpr int kVkPause = 0x13;

// ---- the decision ------------------------------------------------------------------------------

struct DecisionCase {
  const char* name;
  bool full;
  int vk;
  bool win, alt, ctrl, lock;
  int version;
  KeyHookAction want;
  int code = 0;
};

constexpr KeyHookAction kPass{};
constexpr KeyHookAction kSwallow{.swallow = true};
constexpr KeyHookAction kAwayMinimisedSwallow{.swallow = true, .deactivate = true, .leaveFullScreen = true,
                                              .minimise = true};
constexpr KeyHookAction kAwayMinimisedPass{.deactivate = true, .leaveFullScreen = true, .minimise = true};
constexpr KeyHookAction kLockedLeave{.swallow = true, .stopMovie = true, .deactivate = true, .leaveFullScreen = true};
constexpr KeyHookAction kLeaveMinimisedPass{.leaveFullScreen = true, .minimise = true};
constexpr KeyHookAction kLockScreenFull{.swallow = true, .stopMovie = true, .deactivate = true,
                                        .leaveFullScreen = true, .minimise = true};
constexpr KeyHookAction kLockScreenWindowed{.swallow = true, .stopMovie = true, .minimise = true,
                                            .recreateMovieTexture = true};
constexpr KeyHookAction kMinimisePass{.minimise = true};

TEST(KeyHookDecision, FollowsTheTableInBothModes) {
  const DecisionCase kCases[] = {
      // full screen
      {"Alt+Tab", true, kVkTab, false, true, false, false, 6, kSwallow},
      {"Alt+Tab with a Windows key", true, kVkTab, true, true, false, false, 6, kSwallow},
      {"left Windows key, locked", true, kVkLWin, true, false, false, true, 6, kSwallow},
      {"right Windows key, locked", true, kVkRWin, true, false, false, true, 5, kSwallow},
      {"left Windows key", true, kVkLWin, true, false, false, false, 6, kAwayMinimisedSwallow},
      {"right Windows key", true, kVkRWin, false, false, false, false, 0, kAwayMinimisedSwallow},
      {"Win+Tab", true, kVkTab, true, false, false, false, 6, kAwayMinimisedPass},
      {"Win+D", true, 'D', true, false, false, false, 6, kAwayMinimisedPass},
      {"Win+M, locked", true, 'M', true, false, false, true, 6, kAwayMinimisedPass},
      {"Win+L", true, 'L', true, false, false, false, 6, kSwallow},
      {"Win+L, locked, version 5", true, 'L', true, false, false, true, 5, kSwallow},
      {"Win+L, locked, no version", true, 'L', true, false, false, true, 0, kSwallow},
      {"Win+L, locked, version 6", true, 'L', true, false, false, true, 6, kLockScreenFull},
      {"Win+E, locked", true, 'E', true, false, false, true, 6, kLockedLeave},
      {"Win+R, locked", true, 'R', true, false, false, true, 5, kLockedLeave},
      {"Win+F, locked", true, 'F', true, false, false, true, 6, kLockedLeave},
      {"Win+F1, locked", true, kVkF1, true, false, false, true, 6, kLockedLeave},
      {"Win+Pause, locked", true, kVkPause, true, false, false, true, 6, kLockedLeave},
      {"Win+E", true, 'E', true, false, false, false, 6, kLeaveMinimisedPass},
      {"Win+Pause", true, kVkPause, true, false, false, false, 5, kLeaveMinimisedPass},
      {"Ctrl+Esc", true, kVkEscape, false, false, true, false, 6, kSwallow},
      {"Alt+Esc", true, kVkEscape, false, true, false, false, 6, kSwallow},
      {"Esc", true, kVkEscape, false, false, false, true, 6, kPass},
      {"plain L", true, 'L', false, false, false, false, 6, kPass},
      {"plain L, locked", true, 'L', false, false, false, true, 6, kPass},
      {"plain Tab", true, kVkTab, false, false, false, false, 6, kPass},
      {"plain E", true, 'E', false, false, true, true, 6, kPass},
      {"Win+Q", true, 'Q', true, false, false, true, 6, kPass},
      {"a notice, not a key", true, kVkLWin, true, false, false, false, 6, kPass, 1},
      // windowed
      {"windowed Alt+Tab", false, kVkTab, false, true, false, false, 6, kPass},
      {"windowed Windows key", false, kVkLWin, true, false, false, false, 6, kPass},
      {"windowed Ctrl+Esc", false, kVkEscape, false, false, true, false, 6, kPass},
      {"windowed Win+D", false, 'D', true, false, false, true, 6, kPass},
      {"windowed plain L", false, 'L', false, false, false, true, 6, kPass},
      {"windowed Win+L, locked", false, 'L', true, false, false, true, 5, kLockScreenWindowed},
      {"windowed Win+L, locked, version 6", false, 'L', true, false, false, true, 6, kLockScreenWindowed},
      {"windowed Win+L, version 5", false, 'L', true, false, false, false, 5, kSwallow},
      {"windowed Win+L, no version", false, 'L', true, false, false, false, 0, kSwallow},
      {"windowed Win+L, version 6", false, 'L', true, false, false, false, 6, kMinimisePass},
      {"windowed notice", false, 'L', true, false, false, true, 6, kPass, 2},
  };
  for (const DecisionCase& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyHookInput in;
    in.event = platform::KeyEvent{c.code, c.vk, true, c.alt};
    in.windowsKeyDown = c.win;
    in.ctrlDown = c.ctrl;
    in.fullScreen = c.full;
    in.keyLock = c.lock;
    in.windowsMajorVersion = c.version;
    EXPECT_EQ(DecideKeyHookAction(in), c.want);
    // Key-up events are decided alike.
    in.event.down = false;
    EXPECT_EQ(DecideKeyHookAction(in), c.want);
  }
}

// ---- the filter on the window's keys ------------------------------------------------------------

class KeyboardHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = &platform::InstallHeadless();
    ResetEngineForRun();
    gScreenWidth = 800;
    gScreenHeight = 600;
    platform::RegisterWindowClass("Pim0738", [](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t {
      return 0;
    });
    gMainWindow = platform::CreateGameWindow("Pim0738", "Pim0738", 0, 0, 0, 806, 625);
    ASSERT_TRUE(InitFrameBuffers(gMainWindow));
    gWindowRect = {100, 80, 806, 625};
    platform::ShowWindow(gMainWindow, platform::ShowCommand::Show);
    folder_ = fs::temp_directory_path() / ("pim-hook-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    ResetEngineForRun();
    gFullScreen = 0;
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  void GoFullScreen() {
    gFullScreen = 1;
    gAppActive = 1;
    gRenderEnabled = 1;
    SetDisplayMode(gMainWindow, false, false, 800.0f, 600.0f);
  }
  // Presses and lets go of `vk` with the keys in `held` down, as the player does.
  void Chord(std::initializer_list<int> held, int vk) {
    for (int k : held) h_->SetKey(k, true);
    h_->SetKey(vk, true);
    keyWasDown_ = platform::GetAsyncKeyState(vk) != 0;
    h_->SetKey(vk, false);
    for (int k : held) h_->SetKey(k, false);
  }
  size_t Minimises() const {
    const std::vector<std::string> trace = h_->trace();
    return size_t(std::count(trace.begin(), trace.end(), "ShowWindow Minimize"));
  }

  platform::HeadlessBackend* h_ = nullptr;
  fs::path folder_;
  bool keyWasDown_ = false;
};

// Start-up and every activation install the filter again: one stays, and a key runs it once.
TEST_F(KeyboardHookTest, InstallingAgainKeepsOneFilterWithTheLockOff) {
  ASSERT_TRUE(InstallKeyboardHook(gMainWindow));
  SetKeyLock(1);
  ASSERT_TRUE(InstallKeyboardHook(gMainWindow));
  EXPECT_EQ(platform::KeyFilterCount(), 1u);
  EXPECT_EQ(gKeyLock, 0);
  GoFullScreen();
  h_->ClearTrace();
  Chord({}, kVkLWin);
  EXPECT_FALSE(keyWasDown_);  // swallowed: the desktop's menu does not open
  EXPECT_EQ(gFullScreen, 0);
  EXPECT_EQ(gAppActive, 0);
  EXPECT_EQ(gRenderEnabled, 0);
  EXPECT_TRUE(h_->windowMinimized());
  EXPECT_EQ(Minimises(), 1u);
  EXPECT_TRUE(h_->displaySettings().windowed);
  EXPECT_EQ(h_->windowRect().left, 100);
  EXPECT_TRUE(h_->windowStyle() & platform::kWsCaption);

  EXPECT_TRUE(RemoveKeyboardHook(gMainWindow));
  EXPECT_EQ(platform::KeyFilterCount(), 0u);
  EXPECT_FALSE(RemoveKeyboardHook(gMainWindow));
  // Without the filter every key reaches the game.
  GoFullScreen();
  Chord({platform::kVkLMenu}, kVkTab);
  EXPECT_TRUE(keyWasDown_);
}

TEST_F(KeyboardHookTest, AltTabIsSwallowedOnlyInFullScreenAndPlainKeysPass) {
  ASSERT_TRUE(InstallKeyboardHook(gMainWindow));
  struct Case {
    const char* name;
    bool full;
    std::initializer_list<int> held;
    int vk;
    bool reaches;
  };
  const Case kCases[] = {{"full screen Alt+Tab", true, {platform::kVkLMenu}, kVkTab, false},
                         {"windowed Alt+Tab", false, {platform::kVkLMenu}, kVkTab, true},
                         {"full screen Ctrl+Esc", true, {platform::kVkLControl}, kVkEscape, false},
                         {"full screen L", true, {}, 'L', true},
                         {"windowed L", false, {}, 'L', true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.full) GoFullScreen();
    Chord(c.held, c.vk);
    EXPECT_EQ(keyWasDown_, c.reaches);
    EXPECT_EQ(gFullScreen, c.full ? 1 : 0);
    EXPECT_EQ(gAppActive, 1);
    EXPECT_FALSE(h_->windowMinimized());
    gFullScreen = 0;
  }
}

// Win+D in full screen leaves full screen and minimises, and the key goes on to show the desktop.
TEST_F(KeyboardHookTest, WinDLeavesFullScreenMinimisedAndReachesTheDesktop) {
  ASSERT_TRUE(InstallKeyboardHook(gMainWindow));
  h_->SetKey(kVkLWin, true);  // down while windowed, so the filter let it through
  GoFullScreen();
  Chord({}, 'D');
  h_->SetKey(kVkLWin, false);
  EXPECT_TRUE(keyWasDown_);
  EXPECT_EQ(gFullScreen, 0);
  EXPECT_EQ(gAppActive, 0);
  EXPECT_EQ(gRenderEnabled, 0);
  EXPECT_TRUE(h_->windowMinimized());
  EXPECT_TRUE(h_->displaySettings().windowed);
}

// Win+E with the lock on leaves full screen without minimising: the window keeps the focus, and the
// game stays without frames until the player switches away and back. A Windows key pressed in full
// screen with the lock on is swallowed, so it went down while the game was windowed.
TEST_F(KeyboardHookTest, LockedWinELeavesFullScreenStoppedWithoutMinimising) {
  ASSERT_TRUE(InstallKeyboardHook(gMainWindow));
  SetKeyLock(1);
  h_->SetKey(kVkLWin, true);
  GoFullScreen();
  gMovieFlags = 1;
  Chord({}, 'E');
  h_->SetKey(kVkLWin, false);
  EXPECT_FALSE(keyWasDown_);
  EXPECT_EQ(gFullScreen, 0);
  EXPECT_EQ(gMovieFlags, 0);
  EXPECT_EQ(gAppActive, 0);
  EXPECT_EQ(gRenderEnabled, 0);
  EXPECT_FALSE(h_->windowMinimized());
  EXPECT_TRUE(h_->displaySettings().windowed);
}

TEST_F(KeyboardHookTest, WindowedLockedWinLStopsTheMovieAndMinimises) {
  ASSERT_TRUE(InstallKeyboardHook(gMainWindow));
  SetKeyLock(1);
  gMovieFlags = 1;
  Chord({kVkRWin}, 'L');
  EXPECT_FALSE(keyWasDown_);
  EXPECT_EQ(gMovieFlags, 0);
  EXPECT_TRUE(h_->windowMinimized());
  EXPECT_EQ(gAppActive, 1);
}

// ---- the disc folder ---------------------------------------------------------------------------

platform::DriveInfo Drive(const fs::path& root, platform::DriveType type, const char* label) {
  return platform::DriveInfo{root, type, label};
}

TEST_F(KeyboardHookTest, DiscFolderIsTheReadableFixedOrCdVolumeLabelledExactly) {
  const fs::path disc = folder_ / "disc", other = folder_ / "other";
  fs::create_directories(disc / "manual");
  fs::create_directories(other / "manual");
  using T = platform::DriveType;
  struct Case {
    const char* name;
    std::vector<platform::DriveInfo> drives;
    const char* path;
    bool found;
    std::string opened;  // the folder shown, below folder_
  };
  const std::vector<Case> kCases = {
      {"CD-ROM", {Drive(other, T::CdRom, "OTHER"), Drive(disc, T::CdRom, "KORVELIN")}, "manual", true, "disc/manual"},
      {"fixed volume", {Drive(disc, T::Fixed, "KORVELIN")}, "manual\\", true, "disc/manual"},
      {"the root", {Drive(disc, T::CdRom, "KORVELIN")}, "", true, "disc"},
      {"lower-case label", {Drive(disc, T::CdRom, "korvelin")}, "manual", false, ""},
      {"removable volume", {Drive(other, T::Removable, "KORVELIN"), Drive(disc, T::CdRom, "KORVELIN")}, "manual",
       true, "disc/manual"},
      {"network volume", {Drive(disc, T::Remote, "KORVELIN")}, "manual", false, ""},
      {"unreadable volume", {Drive(folder_ / "gone", T::CdRom, "KORVELIN"), Drive(disc, T::CdRom, "KORVELIN")},
       "manual", true, "disc/manual"},
      {"no drives", {}, "manual", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetConfirmBox();
    gGameMode = GameModeText;
    h_->SetDrives(c.drives);
    const size_t before = h_->shellRequests().size();
    EXPECT_EQ(OpenDiscFolder(c.path), c.found);
    const std::vector<std::string> shell = h_->shellRequests();
    ASSERT_EQ(shell.size(), before + (c.found ? 1 : 0));
    if (c.found) {
      EXPECT_EQ(shell.back(), "explore " + (folder_ / c.opened).string());
      EXPECT_EQ(gGameMode, GameModeText);
    } else {
      // The box asks for the disc and keeps the folder for its retry.
      EXPECT_EQ(gGameMode, GameModeConfirm);
      EXPECT_EQ(gConfirmAction, int32_t(ConfirmAction::RetryDisc));
      EXPECT_EQ(gOverlayReturnMode, GameModeText);
      EXPECT_EQ(gRetryExplorePath, c.path);
      gGameMode = GameModeText;
    }
  }
}

// A name whose second byte is a backslash (ソ) is one name, not two.
TEST_F(KeyboardHookTest, DiscFolderPathStaysInsideTheDisc) {
  const fs::path disc = folder_ / "disc";
  fs::create_directories(disc / "a" / "b");
  fs::create_directories(disc / "\xE3\x82\xBD");
  fs::create_directories(disc / std::string(200, 'n'));
  h_->SetDrives({Drive(disc, platform::DriveType::CdRom, "KORVELIN")});
  struct Case {
    std::string path;
    std::string opened;  // empty: refused
  };
  const Case kCases[] = {
      {"a\\b", "a/b"},
      {"a/b", "a/b"},
      {".\\a", "a"},
      {"\x83\x5C", "\xE3\x82\xBD"},
      {std::string(200, 'n'), std::string(200, 'n')},
      {std::string(201, 'n'), ""},
      {"..", ""},
      {"a\\..\\..\\etc", ""},
      {"a/../b", ""},
      {"\\Windows", ""},
      {"/etc", ""},
      {"C:\\Windows", ""},
      {"C:a", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    ResetConfirmBox();
    gGameMode = GameModeText;
    const size_t before = h_->shellRequests().size();
    EXPECT_EQ(OpenDiscFolder(c.path), !c.opened.empty());
    const std::vector<std::string> shell = h_->shellRequests();
    if (c.opened.empty()) {
      EXPECT_EQ(shell.size(), before);
      EXPECT_EQ(gGameMode, GameModeText);  // no box: a disc would not mend the path
    } else {
      ASSERT_EQ(shell.size(), before + 1);
      EXPECT_EQ(shell.back(), "explore " + (disc / c.opened).string());
    }
  }
}

TEST_F(KeyboardHookTest, DiscFolderLeavesFullScreenFirst) {
  const fs::path disc = folder_ / "disc";
  fs::create_directories(disc);
  h_->SetDrives({Drive(disc, platform::DriveType::CdRom, "KORVELIN")});
  GoFullScreen();
  bool windowedWhenShown = false;
  h_->ClearTrace();
  EXPECT_TRUE(OpenDiscFolder(""));
  windowedWhenShown = h_->displaySettings().windowed && h_->windowMinimized();
  EXPECT_TRUE(windowedWhenShown);
  EXPECT_EQ(gFullScreen, 0);
  ASSERT_EQ(h_->shellRequests().size(), 1u);
}

// In the box itself no second box opens; yes looks again, and closes the box once the disc is in.
TEST_F(KeyboardHookTest, RetryBoxLooksForTheDiscAgain) {
  const fs::path disc = folder_ / "disc";
  fs::create_directories(disc / "extra");
  gGameMode = GameModeText;
  EXPECT_FALSE(OpenDiscFolder("extra"));
  ASSERT_EQ(gGameMode, GameModeConfirm);
  EXPECT_FALSE(OpenDiscFolder("other"));  // in the box: nothing opens, the retry path stays
  EXPECT_EQ(gRetryExplorePath, "extra");
  EXPECT_EQ(gConfirmAction, int32_t(ConfirmAction::RetryDisc));

  ConfirmBoxClick(295, 320);  // yes, still no disc
  EXPECT_EQ(gGameMode, GameModeConfirm);
  EXPECT_EQ(gConfirmAction, int32_t(ConfirmAction::RetryDisc));
  EXPECT_TRUE(h_->shellRequests().empty());

  h_->SetDrives({Drive(disc, platform::DriveType::CdRom, "KORVELIN")});
  ConfirmBoxClick(295, 320);
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gConfirmAction, 0);
  EXPECT_EQ(gOverlayReturnMode, 0);
  ASSERT_EQ(h_->shellRequests().size(), 1u);
  EXPECT_EQ(h_->shellRequests()[0], "explore " + (disc / "extra").string());
}

}  // namespace
