#include "engine/script/keyboard_hook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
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

// ---- the filter on the window's keys ------------------------------------------------------------

class KeyboardHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = &engine_fixture::StartHeadlessEngine();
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

// ---- what each key does ---------------------------------------------------------------------------

// What the player sees after one key: whether the game got it or the filter swallowed it, whether
// the game is still full screen and still drawing, whether its window went to the task bar, and
// whether the playing movie stopped.
struct KeyOutcome {
  bool reaches;
  bool fullScreen;
  bool drawing;
  bool minimised;
  bool movieStopped;
  bool operator==(const KeyOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const KeyOutcome& o) {
  return os << (o.reaches ? "reaches the game" : "swallowed") << (o.fullScreen ? ", full screen" : ", windowed")
            << (o.drawing ? ", drawing" : ", not drawing") << (o.minimised ? ", minimised" : "")
            << (o.movieStopped ? ", movie stopped" : "");
}

// Full screen, nothing happens but the key.
constexpr KeyOutcome kStaysPassed{true, true, true, false, false};
constexpr KeyOutcome kStaysSwallowed{false, true, true, false, false};
// Windowed, nothing happens but the key.
constexpr KeyOutcome kWindowedPassed{true, false, true, false, false};
constexpr KeyOutcome kWindowedSwallowed{false, false, true, false, false};

struct KeyCase {
  const char* name;
  bool full;
  std::vector<int> held;  // pressed before the key, while windowed
  int vk;
  bool lock;
  KeyOutcome want;
  int version = 0;  // 0: this host, which has none; the key is then pressed as a player does
};

// The filter in full screen and windowed, for the lock off and on. Rows for Windows versions this
// host does not have go to the decision alone.
TEST_F(KeyboardHookTest, EachKeyIsSwallowedOrPassedAsTheStateAsks) {
  const int alt = platform::kVkLMenu, ctrl = platform::kVkLControl;
  const KeyCase kCases[] = {
      // Switching tasks in full screen is refused, also with a Windows key down.
      {"Alt+Tab", true, {alt}, kVkTab, false, kStaysSwallowed},
      {"Alt+Tab with a Windows key down", true, {kVkLWin, alt}, kVkTab, false, kStaysSwallowed},
      // A Windows key: with the lock on it is only swallowed; without, the game gives up the screen.
      {"left Windows key, locked", true, {}, kVkLWin, true, kStaysSwallowed},
      {"right Windows key, locked", true, {}, kVkRWin, true, kStaysSwallowed},
      {"left Windows key", true, {}, kVkLWin, false, {false, false, false, true, false}},
      {"right Windows key", true, {}, kVkRWin, false, {false, false, false, true, false}},
      // Tab, D and M with a Windows key: minimised, not drawing, and the key goes on to the desktop.
      {"Win+Tab", true, {kVkLWin}, kVkTab, false, {true, false, false, true, false}},
      {"Win+D", true, {kVkRWin}, 'D', false, {true, false, false, true, false}},
      {"Win+M, locked", true, {kVkLWin}, 'M', true, {true, false, false, true, false}},
      // Win+L: swallowed, unless locked on version 6 or later, where the screen lock cannot be held off.
      {"Win+L", true, {kVkLWin}, 'L', false, kStaysSwallowed},
      {"Win+L, locked", true, {kVkLWin}, 'L', true, kStaysSwallowed},
      {"Win+L, locked, version 5", true, {kVkLWin}, 'L', true, kStaysSwallowed, 5},
      {"Win+L, locked, version 6", true, {kVkLWin}, 'L', true, {false, false, false, true, true}, 6},
      {"Win+L, locked, version 10", true, {kVkRWin}, 'L', true, {false, false, false, true, true}, 10},
      // E, R, F, F1 and Pause with a Windows key: locked, the movie stops and the screen is given up
      // without minimising; unlocked, minimised and passed on, still drawing.
      {"Win+E, locked", true, {kVkLWin}, 'E', true, {false, false, false, false, true}},
      {"Win+R, locked", true, {kVkLWin}, 'R', true, {false, false, false, false, true}},
      {"Win+F, locked", true, {kVkRWin}, 'F', true, {false, false, false, false, true}},
      {"Win+F1, locked", true, {kVkLWin}, kVkF1, true, {false, false, false, false, true}},
      {"Win+Pause, locked", true, {kVkLWin}, kVkPause, true, {false, false, false, false, true}},
      {"Win+E", true, {kVkLWin}, 'E', false, {true, false, true, true, false}},
      {"Win+F1", true, {kVkRWin}, kVkF1, false, {true, false, true, true, false}},
      {"Win+Pause", true, {kVkLWin}, kVkPause, false, {true, false, true, true, false}},
      // Esc with Ctrl or Alt would open the start menu or switch away.
      {"Ctrl+Esc", true, {ctrl}, kVkEscape, false, kStaysSwallowed},
      {"Alt+Esc", true, {alt}, kVkEscape, true, kStaysSwallowed},
      // Everything else is the game's.
      {"Esc", true, {}, kVkEscape, true, kStaysPassed},
      {"Tab", true, {}, kVkTab, false, kStaysPassed},
      {"L", true, {}, 'L', true, kStaysPassed},
      {"Ctrl+E, locked", true, {ctrl}, 'E', true, kStaysPassed},
      {"Win+Q, locked", true, {kVkLWin}, 'Q', true, kStaysPassed},
      // Windowed, only Win+L is the filter's.
      {"windowed Alt+Tab", false, {alt}, kVkTab, false, kWindowedPassed},
      {"windowed Windows key", false, {}, kVkLWin, false, kWindowedPassed},
      {"windowed Ctrl+Esc", false, {ctrl}, kVkEscape, true, kWindowedPassed},
      {"windowed Win+D", false, {kVkLWin}, 'D', true, kWindowedPassed},
      {"windowed Win+E, locked", false, {kVkLWin}, 'E', true, kWindowedPassed},
      {"windowed L, locked", false, {}, 'L', true, kWindowedPassed},
      {"windowed Win+L, locked", false, {kVkLWin}, 'L', true, {false, false, true, true, true}},
      {"windowed Win+L, locked, version 6", false, {kVkRWin}, 'L', true, {false, false, true, true, true}, 6},
      {"windowed Win+L", false, {kVkLWin}, 'L', false, kWindowedSwallowed},
      {"windowed Win+L, version 5", false, {kVkLWin}, 'L', false, kWindowedSwallowed, 5},
      {"windowed Win+L, version 6", false, {kVkLWin}, 'L', false, {true, false, true, true, false}, 6},
  };
  ASSERT_TRUE(InstallKeyboardHook(gMainWindow));
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.version != 0) {
      KeyHookInput in;
      in.event = platform::KeyEvent{0, c.vk, true, false};
      for (int k : c.held) {
        in.windowsKeyDown |= k == kVkLWin || k == kVkRWin;
        in.event.altDown |= k == alt;
        in.ctrlDown |= k == ctrl;
      }
      in.fullScreen = c.full;
      in.keyLock = c.lock;
      in.windowsMajorVersion = c.version;
      for (const bool down : {true, false}) {
        in.event.down = down;  // key-up events are decided alike
        const KeyHookAction a = DecideKeyHookAction(in);
        const KeyOutcome got{!a.swallow, c.full && !a.leaveFullScreen, !a.deactivate, a.minimise, a.stopMovie};
        EXPECT_EQ(got, c.want) << (down ? "key down" : "key up");
      }
      continue;
    }
    platform::ShowWindow(gMainWindow, platform::ShowCommand::Restore);
    gFullScreen = 0;
    gAppActive = 1;
    gRenderEnabled = 1;
    gMovieFlags = 1;
    SetKeyLock(c.lock ? 1 : 0);
    for (int k : c.held) h_->SetKey(k, true);
    if (c.full) GoFullScreen();
    h_->SetKey(c.vk, true);
    const bool reached = platform::GetAsyncKeyState(c.vk) != 0;
    h_->SetKey(c.vk, false);
    const KeyOutcome got{reached, gFullScreen != 0, gAppActive != 0 && gRenderEnabled != 0, h_->windowMinimized(),
                         gMovieFlags == 0};
    EXPECT_EQ(got, c.want);
    // The held keys go up windowed, where none of them is the filter's.
    gFullScreen = 0;
    for (int k : c.held) h_->SetKey(k, false);
  }
  // Notices that are no key events go on untouched, whatever the key.
  KeyHookInput notice;
  notice.event = platform::KeyEvent{1, kVkLWin, true, false};
  notice.fullScreen = true;
  EXPECT_EQ(DecideKeyHookAction(notice), KeyHookAction{});
}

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
