#include "engine/core/char_slots.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/script/viewer_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/script/keyboard_hook.h"
#include "engine/core/layers.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/media/texture_movie.h"
#include "engine/screens/window_layout.h"
#include "engine/script/frame_logic.h"
#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/mouse.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/screen_table.h"
#include "platform/files.h"
#include "platform/game_file_opens.h"
#include "platform/headless.h"
#include "platform/headless_audio.h"
#include "platform/input.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/script_bank_writer.h"
#include "tools/odnkit/system_ini_writer.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);
}

// A System.ini whose title, and so window class, is "Pim0738".
void WriteSystemIni(const fs::path& path) {
  fs::create_directories(path.parent_path());
  odnkit::SystemIniContent content;
  content.title = "Pim0738";
  ASSERT_TRUE(odnkit::WriteSystemIni(path, content));
}

// The calls that reached the present device, in order.
std::vector<std::string> DeviceCalls(const platform::HeadlessBackend& h) {
  std::vector<std::string> calls;
  for (const std::string& entry : h.trace())
    if (entry.find("PresentDevice") != std::string::npos) calls.push_back(entry);
  return calls;
}

// The statements of the step script: the stub command Step, which logs each run as "Step".
std::string StepScriptSource() {
  std::string text = "@script 0\n";
  for (int i = 0; i < 1000; ++i) text += "%Step();\n";
  return text;
}

// Both script banks of a folder, so that a start-up gets past them. Their scripts run the stub Step,
// which yields: after the reset one statement runs in every frame tick, so "Step" counts the ticks.
void WriteScriptBanks(const fs::path& folder) {
  const std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank(StepScriptSource());
  ASSERT_TRUE(bank);
  ASSERT_TRUE(odnkit::WriteFileBytes(folder / "data02.odn", *bank));
  ASSERT_TRUE(odnkit::WriteFileBytes(folder / "data03.odn", *bank));
}

// What the test command Step has logged ("Step" for each run) and the answer a test scripts for it.
// Under a lock: the render thread may look while the script thread runs.
std::mutex gStepMutex;
std::vector<std::string> gStepCalls;
std::function<int()> gStepAnswer;

void ClearStepLog() {
  std::lock_guard lock(gStepMutex);
  gStepCalls.clear();
  gStepAnswer = nullptr;
}
void SetStepAnswer(std::function<int()> answer) {
  std::lock_guard lock(gStepMutex);
  gStepAnswer = std::move(answer);
}
std::vector<std::string> StepCalls() {
  std::lock_guard lock(gStepMutex);
  return gStepCalls;
}
int RunStep() {
  std::function<int()> answer;
  {
    std::lock_guard lock(gStepMutex);
    gStepCalls.push_back("Step");
    answer = gStepAnswer;
  }
  // Outside the lock: an answer may run more of the script.
  return answer ? answer() : CommandResultYield;
}

// The statements that the script-step tests run: the test command Step logs each run and yields
// unless the test scripts another answer with SetStepAnswer.
void InstallStepScript() {
  const std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank(StepScriptSource());
  ASSERT_TRUE(bank);
  ASSERT_TRUE(InstallScriptBank(ScriptBankSystem, *bank));
  SelectScriptBank(ScriptBankSystem);
  SetTestCommand("Step", [](const ScriptCommand&) { return RunStep(); });
}

class ShellTest : public ::testing::Test {
 public:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("pim-shell-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    game = root / "game";
    exe = root / "exe";
    Fresh();
  }
  void TearDown() override {
    ClearStepLog();
    ResetState();
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(root, ec);
  }
  // A new headless machine and clean engine globals, with the game folder as the current folder.
  void Fresh() {
    fs::remove_all(game);
    fs::remove_all(exe);
    fs::create_directories(game);
    fs::create_directories(exe);
    h = &platform::InstallHeadless();
    h->SetExecutableFolder(exe);
    platform::SetGameFolder(game);
    ResetState();
    WriteScriptBanks(game);
    WriteScriptBanks(exe);
    InstallStepScript();
    ClearStepLog();
    // A run that never quits would hang the test; this ends it after a minute of virtual time.
    const uint32_t deadline = platform::TimeMs() + 60'000;
    h->SetIdleHook([deadline] {
      if (int32_t(platform::TimeMs() - deadline) > 0) gQuitRequested = 1;
    });
  }
  static void ResetState() {
    ResetEngineForRun();
    ClearTestCommands();
  }
  // A headless window of the engine's class, as the start-up makes it.
  platform::WindowHandle MakeWindow() {
    platform::RegisterWindowClass("Pim0738", MainWindowProc);
    platform::WindowHandle w = platform::CreateGameWindow("Pim0738", "Pim0738", 0, 0, 0, 806, 625);
    gMainWindow = w;
    ClearStepLog();
    return w;
  }
  static std::vector<std::string> Calls() { return StepCalls(); }

  fs::path root, game, exe;
  platform::HeadlessBackend* h = nullptr;
};

// ---- start-up and shut-down -------------------------------------------------------------------

struct StartCase {
  const char* name;
  std::function<void(ShellTest&)> setup;
  int exitCode;
  bool window;          // a window was created
  bool reachesLoop;     // frame ticks ran
  const char* dialog;   // text of the one message box, or nullptr
  const char* caption;
  bool dialogOwned;
  size_t boxes = 1;  // how many boxes show that text
  uint32_t style = ~0u;  // the box's style, where it matters
};

TEST_F(ShellTest, StartUpEndsWithTheRightExitCode) {
  const StartCase kCases[] = {
      {"no System.ini", [](ShellTest&) {}, 1, false, false, nullptr, nullptr, false},
      {"a damaged System.ini (one byte): the game starts with what it holds", [](ShellTest& t) { WriteFile(t.game / "System.ini"); },
       0, true, true, nullptr, nullptr, false},
      {"script banks missing",
       [](ShellTest& t) {
         WriteSystemIni(t.game / "System.ini");
         fs::remove(t.game / "data02.odn");
         fs::remove(t.game / "data03.odn");
       },
       1, false, false, "エラーコード[0x08579502]", "ファイルが存在しません。", false, 2},
      {"second instance",
       [](ShellTest& t) {
         WriteSystemIni(t.game / "System.ini");
         t.h->SetOtherInstanceRunning(true);
       },
       -1, false, false, "既に起動しています。", "警告", false, 1, platform::kMbOk | platform::kMbTopMost},
      {"started from the installation disc",
       [](ShellTest& t) {
         WriteSystemIni(t.game / "System.ini");
         for (const char* f : {"install.exe", "INSTALL.DAT", "uninstalla.dat", "uninstallb.dat", "redist/dxsetup.exe"})
           WriteFile(t.game / f);
         t.h->SetDriveType(t.game, platform::DriveType::CdRom);
       },
       0, true, false, "CD-ROMドライブから起動はできません。", "確認", true},
      {"installation files on a hard disk",
       [](ShellTest& t) {
         WriteSystemIni(t.game / "System.ini");
         for (const char* f : {"install.exe", "install.dat", "uninstalla.dat", "uninstallb.dat", "redist/dxsetup.exe"})
           WriteFile(t.game / f);
       },
       0, true, true, nullptr, nullptr, false},
      {"four of the five installation files on a disc",
       [](ShellTest& t) {
         WriteSystemIni(t.game / "System.ini");
         for (const char* f : {"install.exe", "install.dat", "uninstalla.dat", "uninstallb.dat"}) WriteFile(t.game / f);
         t.h->SetDriveType(t.game, platform::DriveType::CdRom);
       },
       0, true, true, nullptr, nullptr, false},
      {"no audio device: the game plays without sound",
       [](ShellTest& t) {
         WriteSystemIni(t.game / "System.ini");
         platform::SetHeadlessAudioAvailable(false);
       },
       0, true, true, nullptr, nullptr, false},
      {"normal start", [](ShellTest& t) { WriteSystemIni(t.game / "System.ini"); }, 0, true, true, nullptr, nullptr, false},
      // The engine does not go looking beside the program, where the banks are missing.
      {"System.ini only beside the program",
       [](ShellTest& t) {
         WriteSystemIni(t.exe / "System.ini");
         fs::remove(t.exe / "data02.odn");
         fs::remove(t.exe / "data03.odn");
       },
       1, false, false, nullptr, nullptr, false},
  };
  for (const StartCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.setup(*this);
    bool ticked = false;
    h->After(1000, [&] {
      const std::vector<std::string> calls = Calls();
      ticked = std::count(calls.begin(), calls.end(), "Step") > 0;
      gQuitRequested = 1;
    });
    EXPECT_EQ(RunEngine(), c.exitCode);
    EXPECT_EQ(h->windowExists(), c.window);
    EXPECT_EQ(ticked, c.reachesLoop);
    std::vector<platform::RecordedDialog> dialogs = h->dialogs();
    if (c.dialog) {
      ASSERT_EQ(dialogs.size(), c.boxes);
      for (const platform::RecordedDialog& dialog : dialogs) {
        EXPECT_EQ(dialog.text, c.dialog);
        EXPECT_EQ(dialog.caption, c.caption);
        EXPECT_EQ(dialog.owned, c.dialogOwned);
        if (c.style != ~0u) {
          EXPECT_EQ(dialog.style, c.style);
        }
      }
    } else {
      EXPECT_TRUE(dialogs.empty());
    }
    // A failed initialisation runs no shut-down steps; the first of them removes the keyboard filter.
    const std::vector<std::string> trace = h->trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "KeyFilters off") > 0, c.reachesLoop);
    if (c.reachesLoop) {
      EXPECT_EQ(platform::KeyFilterCount(), 0u);
    }
  }
}

// The window carries the engine's own icon, a picture and not one flat colour.
TEST_F(ShellTest, TheWindowCarriesTheEngineIcon) {
  WriteSystemIni(game / "System.ini");
  h->After(100, [] { gQuitRequested = 1; });
  ASSERT_EQ(RunEngine(), 0);
  ASSERT_EQ(h->iconWidth(), 32);
  const std::vector<uint8_t>& icon = h->iconPixels();
  ASSERT_EQ(icon.size(), 32u * 32u * 4u);
  std::set<uint32_t> colours;
  for (size_t i = 0; i < icon.size(); i += 4)
    colours.insert(uint32_t(icon[i]) << 24 | uint32_t(icon[i + 1]) << 16 | uint32_t(icon[i + 2]) << 8 | icon[i + 3]);
  EXPECT_GT(colours.size(), 8u);
  EXPECT_EQ(icon[3], 0) << "the tile's rounded corner is see-through";
  EXPECT_EQ(icon[(16 * 32 + 16) * 4 + 3], 255);
}

// The engine plays the folder it was started in, whether the program's folder holds a System.ini or not.
TEST_F(ShellTest, TheGameFolderIsTheFolderItStartedIn) {
  WriteSystemIni(game / "System.ini");
  WriteSystemIni(exe / "System.ini");
  h->After(100, [] { gQuitRequested = 1; });
  EXPECT_EQ(RunEngine(), 0);
  EXPECT_EQ(platform::GameFolder(), fs::absolute(game));

  Fresh();
  WriteSystemIni(exe / "System.ini");
  h->After(100, [] { gQuitRequested = 1; });
  EXPECT_EQ(RunEngine(), 1);
  EXPECT_EQ(platform::GameFolder(), fs::absolute(game));
  EXPECT_FALSE(fs::exists(exe / "data"));
  EXPECT_FALSE(fs::exists(game / "data"));
  EXPECT_TRUE(h->dialogs().empty());
}

// The moments of a start-up that a test can reach: each call that the backend traces and each game
// file opened. The hook sends SIGTERM to the process at moment gTermAt.
int gMomentsSeen = 0;
int gTermAt = 0;
void CountMoment() {
  if (++gMomentsSeen == gTermAt) std::raise(SIGTERM);
}

// A logout or a shutdown sends SIGTERM at any moment, also while the engine starts: at each moment of
// the start-up the engine then ends as after its own quit, with exit code 0 and the settings and flag
// files whole, instead of being ended by the signal half way.
TEST_F(ShellTest, ATerminateSignalAtAnyMomentOfTheStartUpEndsInOrder) {
  WriteSystemIni(game / "System.ini");
  const auto watch = [this] {
    gMomentsSeen = 0;
    h->SetTraceHook([](const std::string&) { CountMoment(); });
    platform::SetGameFileOpenObserver(CountMoment);
  };
  // The moments up to the first frame tick, counted in a run that no signal ends.
  watch();
  int startUp = -1;
  h->SetIdleHook([&] {
    if (startUp < 0) startUp = gMomentsSeen;
    gQuitRequested = 1;
  });
  ASSERT_EQ(RunEngine(), 0);
  platform::SetGameFileOpenObserver(nullptr);
  ASSERT_GT(startUp, 5);
  for (int moment = 1; moment <= startUp; ++moment) {
    SCOPED_TRACE("SIGTERM at moment " + std::to_string(moment) + " of " + std::to_string(startUp));
    Fresh();
    WriteSystemIni(game / "System.ini");
    watch();
    gTermAt = moment;
    EXPECT_EXIT(
        {
          // As in a new process: the signal's own action until the engine says otherwise.
          std::signal(SIGTERM, SIG_DFL);
          std::exit(RunEngine());
        },
        ::testing::ExitedWithCode(0), "");
    gTermAt = 0;
    platform::SetGameFileOpenObserver(nullptr);
    std::error_code ec;
    EXPECT_EQ(fs::file_size(game / "data" / "System.odn", ec), 79u);
    EXPECT_EQ(fs::file_size(game / "data" / "Flag.odn", ec), 65'920u);
    for (const fs::directory_entry& e : fs::directory_iterator(game / "data"))
      EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  }
}

// The shut-down's write of the settings and flag files is the last chance for the read marks of the
// play: when it fails (a full disk, a folder in the way) the player is told, as after a failed save,
// with the file and the reason. The start-up's write says nothing, as before.
TEST_F(ShellTest, AFailedWriteAtTheShutDownIsSaidInABox) {
  for (const char* blocked : {"", "Flag.odn", "System.odn"}) {
    SCOPED_TRACE(*blocked ? blocked : "nothing blocked");
    Fresh();
    WriteSystemIni(game / "System.ini");
    if (*blocked) fs::create_directories(game / "data" / blocked);
    h->After(100, [] { gQuitRequested = 1; });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunEngine(), 0);
    ::testing::internal::GetCapturedStderr();
    const std::vector<platform::RecordedDialog> dialogs = h->dialogs();
    if (!*blocked) {
      EXPECT_TRUE(dialogs.empty());
      continue;
    }
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].caption, "確認");
    EXPECT_NE(dialogs[0].text.find("設定と既読の記録を保存できませんでした。"), std::string::npos) << dialogs[0].text;
    EXPECT_NE(dialogs[0].text.find(std::string("data\\") + blocked), std::string::npos) << dialogs[0].text;
    // The box is the shut-down's: the start-up's failed write said nothing.
    const std::vector<std::string> trace = h->trace();
    const auto box = std::find_if(trace.begin(), trace.end(), [](const std::string& t) { return t.rfind("MessageBox", 0) == 0; });
    EXPECT_NE(std::find(trace.begin(), box, "EndTimerPeriod 1"), box);
  }
}

TEST_F(ShellTest, NormalRunStartsAndShutsDownInOrder) {
  WriteSystemIni(game / "System.ini");
  int modeInLoop = -1, readyInLoop = -1;
  bool fontInLoop = false;
  size_t filtersInLoop = 0;
  std::vector<std::string> deviceInLoop;
  bool filesInLoop = false;
  size_t boxFrameInLoop = 0;
  platform::SoundBufferPtr lineAtQuit;
  h->After(1000, [&] {
    modeInLoop = gGameMode;
    readyInLoop = gScriptReady;
    fontInLoop = gMessageRasterizer && gMessageRasterizer->hasFont();
    filtersInLoop = platform::KeyFilterCount();
    boxFrameInLoop = gConfirmBoxFrame.size();
    deviceInLoop = DeviceCalls(*h);
    // A first start writes the settings and flag files with their defaults at once.
    filesInLoop = fs::file_size(game / "data" / "System.odn") == 79 && fs::file_size(game / "data" / "Flag.odn") == 65'920;
    lineAtQuit = gSoundLines[4].buffer = platform::CreateSoundBuffer(44'100, 1);
    if (lineAtQuit) lineAtQuit->Play(true);
    AllocCharPartBuffers();  // as SetCharaMode makes them
    gQuitRequested = 1;
  });
  ASSERT_EQ(RunEngine(), 0);
  EXPECT_EQ(modeInLoop, GameModeScript);
  EXPECT_EQ(readyInLoop, 1);

  // The confirm box is made with the work images and freed with them.
  EXPECT_GE(boxFrameInLoop, size_t(800 * 600 * 3));
  EXPECT_TRUE(gConfirmBoxFrame.empty());
  // Start-up and the activation of the shown window both install the keyboard filter: one stays.
  EXPECT_EQ(filtersInLoop, 1u);
  EXPECT_EQ(platform::KeyFilterCount(), 0u);
  EXPECT_TRUE(filesInLoop);
  // One device, made windowed at start-up; the activations found it working.
  EXPECT_EQ(deviceInLoop, std::vector<std::string>{"CreatePresentDevice 800x600 windowed"});
  // The character part pictures are freed with the work images.
  EXPECT_EQ(gCharPartBuffersReady, 0);
  for (const PixelBuffer& buffer : gCharPartBuffers) EXPECT_TRUE(buffer.empty());
  // The sound lines are stopped and let go of at shut-down.
  ASSERT_TRUE(lineAtQuit);
  EXPECT_FALSE(lineAtQuit->IsPlaying());
  for (const SoundLine& line : gSoundLines) EXPECT_FALSE(line.buffer);
  // The message font is made once at start-up, for the 800-wide screen, and freed at shut-down.
  EXPECT_TRUE(fontInLoop);
  EXPECT_FALSE(gMessageRasterizer);
  const std::vector<platform::FontRequest> fonts = platform::HeadlessGlyphs().requests();
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0].height, 24);

  // The window is centred on the 1920 x 1080 desktop, shown, and got frames.
  EXPECT_EQ(h->windowRect().left, 960 - 806 / 2);
  EXPECT_EQ(h->windowRect().top, 540 - 625 / 2);
  EXPECT_EQ(h->windowRect().Width(), 806);
  EXPECT_EQ(h->windowRect().Height(), 625);
  EXPECT_TRUE(h->windowVisible());
  EXPECT_EQ(h->windowStyle(), platform::kWsClipChildren | platform::kWsCaption | platform::kWsSysMenu |
                                  platform::kWsMinimizeBox);
  // The run shows a still picture, which is presented once.
  EXPECT_GT(h->presentCount(), 0u);
  EXPECT_EQ(h->frames().back().width, 800);
  EXPECT_EQ(h->cursorShape(), platform::CursorShape::Engine);
  EXPECT_NE(gCpuFeatures & (1u << 23), 0u);
  // Platform calls in their order: created hidden, the audio device opened before the presentation
  // device, placed, shown, then the timer, focus and at the end the timer period, the audio device and
  // the presentation device released.
  const std::vector<std::string> kPlatformOrder = {
      "AcquireSingleInstance Pim0738", "CreateWindow 806x625", "OpenAudioDevice",
      "CreatePresentDevice 800x600 windowed", "SetWindowPos 557,228 806x625", "ShowWindow Restore",
      "BeginTimerPeriod 1", "SetFocus", "EndTimerPeriod 1", "CloseAudioDevice", "ReleasePresentDevice",
  };
  const std::vector<std::string> trace = h->trace();
  auto at = trace.begin();
  for (const std::string& step : kPlatformOrder) {
    at = std::find(at, trace.end(), step);
    ASSERT_NE(at, trace.end()) << step;
  }
  EXPECT_TRUE(fs::is_directory(game / "data"));
}

// The screens are there because the start-up and the reset for a run register their table, each with
// nothing registered before: a test that sets the engine up by hand has them as the program does.
TEST_F(ShellTest, TheStartUpAndTheResetForARunRegisterTheScreens) {
  struct RegisterCase {
    const char* name;
    std::function<void(ShellTest&)> start;
  };
  const RegisterCase kCases[] = {
      {"the reset for a run", [](ShellTest&) { ResetEngineForRun(); }},
      {"the engine's initialisation",
       [](ShellTest& t) {
         WriteSystemIni(t.game / "System.ini");
         ASSERT_TRUE(ReadSystemIni());
         ASSERT_TRUE(InitEngine(t.MakeWindow()));
       }},
  };
  const int32_t kModes[] = {GameModeScript, GameModeSettings, GameModeSaveScreen, GameModeBacklog, GameModeConfirm};
  for (const RegisterCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    RegisterScreens({});
    ASSERT_EQ(RegisteredScreen(GameModeConfirm), nullptr);
    c.start(*this);
    for (int32_t mode : kModes) {
      SCOPED_TRACE(mode);
      ASSERT_NE(ScreenForMode(mode), nullptr);
      EXPECT_EQ(RegisteredScreen(mode), ScreenForMode(mode));
    }
    // The close box's question reaches the confirm box through the table.
    AskToQuit();
    EXPECT_EQ(gGameMode, GameModeConfirm);
  }
  // A whole run, which the program makes: the confirm box's picture is loaded with the work images.
  Fresh();
  WriteSystemIni(game / "System.ini");
  RegisterScreens({});
  size_t boxFrameInLoop = 0;
  h->After(1000, [&] {
    boxFrameInLoop = gConfirmBoxFrame.size();
    gQuitRequested = 1;
  });
  ASSERT_EQ(RunEngine(), 0);
  EXPECT_GE(boxFrameInLoop, size_t(800 * 600 * 3));
}

TEST_F(ShellTest, FullScreenSettingStartsInFullScreen) {
  WriteSystemIni(game / "System.ini");
  // The settings file of a player who chose the wide full screen.
  std::strcpy(gSystemIniTitle.data(), "Pim0738");
  gFullScreen = 1;
  gOptWideFullScreen = 1;
  fs::create_directories(game / "data");
  ASSERT_TRUE(SaveSystemAndFlags());
  gFullScreen = gOptWideFullScreen = 0;
  h->SetDesktopSize(1366, 768);
  bool scaledInLoop = false;
  h->After(1000, [&] {
    scaledInLoop = gD3DScaled == 1 && gD3DOffsetX == 160.0f && gD3DScale == 1.2f;
    gQuitRequested = 1;
  });
  ASSERT_EQ(RunEngine(), 0);
  EXPECT_TRUE(scaledInLoop);
  EXPECT_EQ(gOptWideFullScreen, 1);
  // Shown first, then switched to the scaled 1280 x 720 full screen.
  const std::vector<std::string> trace = h->trace();
  auto shown = std::find(trace.begin(), trace.end(), "ShowWindow Show");
  ASSERT_NE(shown, trace.end());
  EXPECT_NE(std::find(shown, trace.end(), "ResetPresentDevice 1280x720 full"), trace.end());
}

TEST_F(ShellTest, QuitFromAnArchiveReaderEndsTheLoop) {
  WriteSystemIni(game / "System.ini");
  int ticks = 0;
  SetStepAnswer([&] {
    if (++ticks == 3) gQuitRequested = 1;
    return int(CommandResultYield);
  });
  ASSERT_EQ(RunEngine(), 0);
  EXPECT_EQ(ticks, 3);
}

// The render thread runs where the platform does not ask for main-thread rendering; shut-down
// stops it before it takes the lock, so a thread waiting for the lock cannot hang the join.
class ThreadedHeadless : public platform::HeadlessBackend {
 public:
  bool RenderOnMainThread() const override { return false; }
};

TEST_F(ShellTest, RenderThreadPresentsAndStopsAtShutDown) {
  auto owned = std::make_unique<ThreadedHeadless>();
  ThreadedHeadless& t = *owned;
  platform::InstallBackend(std::move(owned));
  platform::WindowHandle w = MakeWindow();
  ASSERT_EQ(InitDirect3D(w, 800, 600, true), 0);
  ASSERT_TRUE(InitFrameBuffers(w));
  ASSERT_TRUE(RenderThreadRunning());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(t.presentCount(), 0u);  // idle until rendering is on
  gRenderEnabled = 1;
  // Only a frame that changed is presented again; the loop changes a byte of it each time.
  for (int i = 0; i < 500 && t.presentCount() < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard lock(gEngineLock);
    gFrameBuffer[0] = uint8_t(i);
  }
  EXPECT_GE(t.presentCount(), 3u);
  ShutdownEngine(w);
  EXPECT_FALSE(RenderThreadRunning());
  const size_t presented = t.presentCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(t.presentCount(), presented);
  EXPECT_TRUE(gFrameBuffer.empty());
}

// ---- frame tick -------------------------------------------------------------------------------

// Skip: Ctrl fast-forwards through the skip interpreter with skip mode ended (Ctrl takes over from it).
enum class Outcome { Skip, Step, Click, Nothing };

struct CtrlCase {
  const char* name;
  int mode;
  bool ctrl;
  bool ready;
  int readMark;  // byte of the current page's mark
  int skipReadOnly;
  int scriptIndex;
  Outcome want;
};

TEST_F(ShellTest, CtrlFastForward) {
  constexpr int kWaitingClicks = 5;
  const CtrlCase kCases[] = {
      {"no Ctrl", 0, false, true, 0, 1, 120, Outcome::Step},
      {"menu mode", 2, true, true, 1, 0, 120, Outcome::Step},
      {"mode 22 never fast-forwards", 22, true, true, 1, 0, 120, Outcome::Step},
      {"read page", 0, true, true, 1, 1, 120, Outcome::Skip},
      {"unread page, skip-read-only off", 0, true, true, 0, 0, 120, Outcome::Skip},
      {"unread page with skip-read-only runs the ordinary step", 0, true, true, 0, 1, 120, Outcome::Step},
      {"replay mode ignores the marks", 1, true, true, 0, 1, 120, Outcome::Skip},
      {"waiting read page", 0, true, false, 1, 1, 120, Outcome::Click},
      {"waiting unread page", 0, true, false, 0, 1, 120, Outcome::Nothing},
      {"waiting in replay", 1, true, false, 0, 1, 120, Outcome::Click},
      {"mark byte 2 is not set", 0, true, false, 2, 1, 120, Outcome::Nothing},
      {"script beyond the mark table", 0, true, false, 1, 1, 600, Outcome::Nothing},
      {"negative script", 0, true, false, 1, 1, -1, Outcome::Nothing},
      {"waiting, no Ctrl", 0, false, false, 1, 1, 120, Outcome::Nothing},
  };
  for (const CtrlCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    gGameMode = c.mode;
    h->SetKey(platform::kVkControl, c.ctrl);
    gScriptReady = c.ready;
    gScriptIndex = c.scriptIndex;
    gMessageIndex = 5;
    if (c.scriptIndex >= 0 && c.scriptIndex < 512) gReadMarks[size_t(c.scriptIndex) * 1024 + 5] = uint8_t(c.readMark);
    // The mark the lookup would hit if it wrapped: it must not count.
    gReadMarks[5] = 1;
    gOptSkipReadOnly = uint8_t(c.skipReadOnly);
    // A page that waits for its click holds the script; a ready script has no click wait.
    gClickWait = c.ready ? 0 : kWaitingClicks;
    gSkipMode = 1;
    RunFrameTick();
    const std::vector<std::string> calls = Calls();
    auto has = [&](const char* call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
    EXPECT_EQ(has("Step"), c.want == Outcome::Step);
    if (c.want == Outcome::Skip || c.want == Outcome::Step) {
      EXPECT_EQ(gSkipMode, c.want == Outcome::Skip ? 0 : 1);
    }
    // The skip interpreter knows no Step: it passes over all of them to the bank's end in this one tick.
    if (c.want == Outcome::Skip) {
      EXPECT_EQ(gStatementCount, 1000);
    }
    // Each click counts the waiting page down by one. The keyboard poll at the start of the tick
    // clicks for Ctrl in text play as well.
    const bool keyClick = c.ctrl && (c.mode == 0 || c.mode == 1 || c.mode == 22);
    if (c.ready) {
      EXPECT_EQ(gClickWait, 0);
    } else {
      EXPECT_EQ(kWaitingClicks - gClickWait, int(keyClick) + int(c.want == Outcome::Click));
    }
  }
}

// Each click that lands on the picture counts the page's wait down by one; each tick clicks twice,
// the keyboard poll for the held key and then the tick itself.
TEST_F(ShellTest, CtrlClickLandsOnThePictureInScaledFullScreen) {
  h->SetKey(platform::kVkControl, true);
  gGameMode = 0;
  gScriptReady = 0;
  gClickWait = 8;
  gFullScreen = 1;
  gD3DScaled = 1;
  gD3DOffsetX = 160.0f;
  RunFrameTick();
  EXPECT_EQ(gClickWait, 6);
  // Scaled but windowed, the click goes to the window's left edge, which the scaled picture does not
  // cover; unscaled, the window's left edge is the picture's.
  gFullScreen = 0;
  RunFrameTick();
  EXPECT_EQ(gClickWait, 6);
  gD3DScaled = 0;
  RunFrameTick();
  EXPECT_EQ(gClickWait, 4);
}

// Skip mode without Ctrl (the window's skip button) runs the step's own loop: every statement up to
// the one that yields runs in the same tick, effects finished at once.
TEST_F(ShellTest, SkipModeRunsTheStepLoop) {
  gGameMode = 0;
  gScriptReady = 1;
  gSkipMode = 1;
  const int kResults[] = {1, 1, 0};
  int n = 0;
  SetStepAnswer([&] {
    gScriptReady = 0;  // each starts an effect
    gActiveLayer = LayerFade;
    gFadeKind = LayerEffectFadeIn;
    return kResults[n++];
  });
  RunFrameTick();
  EXPECT_EQ(n, 3);
  EXPECT_EQ(gSkipMode, 1);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gActiveLayer, 0);
}

TEST_F(ShellTest, FrameTickPacing) {
  struct PaceCase {
    uint32_t work;  // ms the tick's own work takes
    uint32_t want;  // ms from the start of one tick to the start of the next
  };
  const PaceCase kCases[] = {{0, 33}, {10, 33}, {33, 33}, {50, 50}, {1000, 1000}};
  for (const PaceCase& c : kCases) {
    Fresh();
    gScriptReady = 1;
    SetStepAnswer([&] {
      h->Advance(c.work);
      return int(CommandResultYield);
    });
    const uint32_t t0 = platform::TimeMs();
    RunFrameTick();
    EXPECT_EQ(platform::TimeMs() - t0, c.want) << c.work;
  }
}

TEST_F(ShellTest, EffectsOffFinishesTheEffectBeforeTheStep) {
  gOptEffectsOff = 1;
  gScriptReady = 0;
  // A slow background fade-in that the frame logic steps and leaves running.
  gActiveLayer = LayerBackground;
  gLayers[LayerBackground].flags = LayerEffectFadeIn;
  gLayers[LayerBackground].speed = 1;
  gLayerEffectStart = platform::TimeMs();
  // The music stop that the frame logic's first step carries out shows that it ran before the step.
  gBgmFadeState = 2;
  bool finishedFirst = false;
  SetStepAnswer([&] {
    finishedFirst = gBgmFadeState == 0 && gActiveLayer == 0 && gLayers[LayerBackground].flags == LayerEffectShown &&
                    gLayers[LayerBackground].alpha == 255;
    return 0;
  });
  RunFrameTick();
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Step"), 1);
  EXPECT_TRUE(finishedFirst);
}

// ---- script step ------------------------------------------------------------------------------

struct StepResult {
  int result;
  bool startsEffect;  // the command clears gScriptReady with an effect running
  bool waitsForClick = false;  // the command opens a click wait, as MoveAll does
};

struct StepCase {
  const char* name;
  std::vector<StepResult> results;
  std::vector<std::string> want;
  int skipAfter;
};

// A command that waits starts a fade; the skip loop finishes it (the overlay ends steady at 255)
// before the next command runs.
TEST_F(ShellTest, SkipLoopHandlesEachResult) {
  const char* kStep = "Step";
  const StepCase kCases[] = {
      {"continue, continue, yield", {{1, false}, {1, false}, {0, false}}, {kStep, kStep, kStep}, 1},
      {"continue that waits", {{1, true}, {0, false}}, {kStep, kStep}, 1},
      {"yield that waits", {{0, true}}, {kStep}, 1},
      {"stop skip", {{1, false}, {2, false}}, {kStep, kStep}, 0},
      {"page end clicks", {{3, false, true}}, {kStep}, 1},
      {"other values run on", {{7, false}, {-1, false}, {0, false}}, {kStep, kStep, kStep}, 1},
  };
  for (const StepCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    gGameMode = 0;
    gSkipMode = 1;
    gScriptReady = 1;
    size_t next = 0;
    bool waited = false;
    SetStepAnswer([&] {
      EXPECT_EQ(gActiveLayer, 0) << "command " << next;
      const StepResult& r = c.results.at(next++);
      if (r.waitsForClick) {
        gClickWait = 1;
        gScriptReady = 0;
      }
      if (r.startsEffect) {
        waited = true;
        gScriptReady = 0;
        gFadeKind = LayerEffectFadeIn;
        gFadeAlpha = 0;
        gActiveLayer = LayerFade;
      }
      return r.result;
    });
    RunScriptStep();
    EXPECT_EQ(Calls(), c.want);
    EXPECT_EQ(next, c.results.size());
    EXPECT_EQ(gClickWait, 0);
    EXPECT_EQ(gSkipMode, c.skipAfter);
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gActiveLayer, 0);
    if (waited) {
      EXPECT_EQ(gFadeKind, LayerEffectShown);
      EXPECT_EQ(gFadeAlpha, 255);
    }
  }
}

struct GateCase {
  const char* name;
  std::function<void(ShellTest&)> setup;
  std::vector<std::string> want;
  int ticks = 0;  // steps of the temp-movie counters (the play or the interval counter)
};

TEST_F(ShellTest, ScriptStepRunsWhenItMay) {
  const GateCase kCases[] = {
      {"settings screen", [](ShellTest&) { gGameMode = 50; }, {}},
      {"confirm box", [](ShellTest&) { gGameMode = 70; }, {}},
      {"not ready", [](ShellTest&) { gScriptReady = 0; }, {}},
      // The step's gate lets the save screen through; the interpreter itself runs nothing in modes 50 to 52.
      {"save screen runs no statement", [](ShellTest&) { gGameMode = 51; }, {}},
      {"one command a tick in normal play", [](ShellTest&) {}, {"Step"}},
      {"skipping loops only below mode 2", [](ShellTest&) { gGameMode = 2; gSkipMode = 1; }, {"Step"}},
      {"counted movie ticks first",
       [](ShellTest&) {
         gTempMovie.active = 1;
         gLayers[LayerBackground].flags = 0x1000;
         gTempMovie.playLimit = 5;
       },
       {"Step"}, 1},
      {"movie script ticks first",
       [](ShellTest&) {
         gTempMovie.active = 1;
         gLayers[LayerBackground].flags = 0x800 | 1;
         gTempMovie.interval = 5;
       },
       {"Step"}, 1},
      {"random clips do not tick",
       [](ShellTest&) {
         gTempMovie.active = 1;
         gLayers[LayerBackground].flags = 0x2000;
       },
       {"Step"}},
      {"inactive temp movie does not tick", [](ShellTest&) { gLayers[LayerBackground].flags = 0x800; },
       {"Step"}},
      {"Ctrl on an unread waiting page with skip-read-only",
       [](ShellTest& t) {
         t.h->SetKey(platform::kVkControl, true);
         gOptSkipReadOnly = 1;
         gClickWait = 1;
       },
       {}},
      {"Ctrl on an unread page that does not wait runs the loop",
       [](ShellTest& t) {
         t.h->SetKey(platform::kVkControl, true);
         gOptSkipReadOnly = 1;
         gClickWait = 0;
       },
       {"Step"}},
  };
  for (const GateCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    gGameMode = 0;
    gScriptReady = 1;
    gScriptIndex = 120;
    // Results that would loop for ever if a single step ran the loop.
    int runs = 0;
    SetStepAnswer([&] { return ++runs < 100 ? CommandResultContinue : CommandResultYield; });
    c.setup(*this);
    RunScriptStep();
    std::vector<std::string> calls = Calls();
    if (c.name == std::string("Ctrl on an unread page that does not wait runs the loop")) {
      EXPECT_EQ(runs, 100);
      calls.resize(1);
    }
    EXPECT_EQ(calls, c.want);
    EXPECT_EQ(gTempMovie.playCounter + gTempMovie.intervalCounter, c.ticks);
  }
}

// ---- window procedure -------------------------------------------------------------------------

struct ProcCase {
  const char* name;
  std::function<void(ShellTest&)> setup;
  uint32_t message;
  uintptr_t wParam;
  intptr_t result;
  std::vector<std::string> want;
  std::function<void(ShellTest&)> check;
};

TEST_F(ShellTest, WindowProcedureMessages) {
  const auto none = [](ShellTest&) {};
  const ProcCase kCases[] = {
      {"close box asks", [](ShellTest&) { gGameMode = 0; }, platform::kMsgSysCommand, 0xF060, 0,
       {},
       [](ShellTest& t) {
         EXPECT_EQ(gGameMode, GameModeConfirm);
         EXPECT_EQ(gOverlayReturnMode, 0);
         EXPECT_EQ(gConfirmAction, 2);
         EXPECT_TRUE(t.h->windowExists());
       }},
      {"close from the keyboard asks", [](ShellTest&) { gGameMode = 12; }, platform::kMsgSysCommand, 0xF063, 0, {},
       [](ShellTest&) {
         EXPECT_EQ(gOverlayReturnMode, 12);
         EXPECT_EQ(gConfirmAction, 2);
       }},
      {"close during the confirm box", [](ShellTest&) { gGameMode = 70; }, platform::kMsgSysCommand, 0xF060, 1, {},
       [](ShellTest& t) { EXPECT_TRUE(t.h->windowExists()); }},
      {"close while minimised",
       [](ShellTest& t) { platform::ShowWindow(1, platform::ShowCommand::Minimize); }, platform::kMsgSysCommand,
       0xF060, 1, {}, nullptr},
      {"close during a skippable movie", [](ShellTest&) { gGameMode = 53; }, platform::kMsgSysCommand, 0xF060, 0,
       {}, [](ShellTest&) {
         EXPECT_EQ(gGameMode, 53);
         EXPECT_EQ(gConfirmAction, 0);
       }},
      // The clicks below land on a page that waits for one click: a click that reaches the handler
      // ends the page.
      {"left click while skipping only ends skip",
       [](ShellTest&) {
         gSkipMode = 1;
         gClickWait = 1;
         gLayers[LayerWindowHighlight].flags = LayerEffectShown;
       },
       platform::kMsgLButtonDown, 0, 0, {},
       [](ShellTest&) {
         EXPECT_EQ(gSkipMode, 0);
         EXPECT_EQ(gClickWait, 1);
         EXPECT_EQ(gLayers[LayerWindowHighlight].flags & LayerEffectShown, 0);
       }},
      {"right click while skipping in replay", [](ShellTest&) { gGameMode = 1; gSkipMode = 1; },
       platform::kMsgRButtonDown, 0, 0, {}, [](ShellTest&) { EXPECT_EQ(gSkipMode, 0); }},
      {"left click in mode 22 passes while skipping",
       [](ShellTest&) {
         gGameMode = 22;
         gSkipMode = 1;
         gClickWait = 1;
       },
       platform::kMsgLButtonDown, 0, 0, {},
       [](ShellTest&) {
         EXPECT_EQ(gSkipMode, 1);
         EXPECT_EQ(gClickWait, 0);
       }},
      // The hide button lies under the polled position only.
      {"left click uses the polled position",
       [](ShellTest&) {
         gClickWait = 1;
         gLayers[LayerWindowIcons].flags = LayerEffectShown;
         gWindowLayout[7] = {25, 35, 10, 10, 0, 0, 0, 0, 1};
       },
       platform::kMsgLButtonDown, 0, 0, {},
       [](ShellTest&) {
         EXPECT_EQ(gGameMode, GameModeWindowHidden);
         EXPECT_EQ(gClickWait, 1);
       }},
      {"right click",
       [](ShellTest&) {
         gClickWait = 1;
         gWindowState = 1;
       },
       platform::kMsgRButtonDown, 0, 0, {}, [](ShellTest&) { EXPECT_EQ(gGameMode, GameModeWindowHidden); }},
      // The wheel pages through the log: back from a waiting page into the log view, forward out of it.
      {"wheel away from the player",
       [](ShellTest&) {
         gLayers[LayerText].flags = LayerEffectShown;
         gBacklog[1].text[0] = 'a';
         gClickWait = 1;
       },
       platform::kMsgMouseWheel, platform::MakeWParam(0, 120), 0, {},
       [](ShellTest&) {
         EXPECT_EQ(gGameMode, GameModeBacklogView);
         EXPECT_EQ(gBacklogIndex, 1);
       }},
      {"wheel toward the player",
       [](ShellTest&) {
         gGameMode = GameModeBacklogView;
         gBacklogIndex = 1;
       },
       platform::kMsgMouseWheel, platform::MakeWParam(0, uint16_t(-120)), 0, {},
       [](ShellTest&) {
         EXPECT_EQ(gGameMode, GameModeText);
         EXPECT_EQ(gBacklogIndex, 0);
       }},
      // In the viewer the wheel steps the view instead of paging the log: toward the player it lets the
      // waiting page go on, away from it (with no step taken yet) it leaves the wait as it is.
      {"viewer wheel back",
       [](ShellTest&) {
         gGameMode = 23;
         gClickWait = 1;
         gViewList.stepLimit = 1;
       },
       platform::kMsgMouseWheel, platform::MakeWParam(0, 240), 0, {},
       [](ShellTest&) {
         EXPECT_EQ(gClickWait, 1);
         EXPECT_EQ(gScriptReady, 0);
         EXPECT_EQ(gGameMode, 23);
       }},
      {"viewer wheel forward",
       [](ShellTest&) {
         gGameMode = 23;
         gClickWait = 1;
         gViewList.stepLimit = 1;
       },
       platform::kMsgMouseWheel, platform::MakeWParam(0, 0), 0, {},
       [](ShellTest&) {
         EXPECT_EQ(gClickWait, 0);
         EXPECT_EQ(gScriptReady, 1);
         EXPECT_EQ(gViewList.steps, 1);
       }},
      {"menu command", none, platform::kMsgCommand, 40062, 0, {},
       [](ShellTest&) { EXPECT_EQ(gGameMode, GameModeSettings); }},
      {"cursor in the window movie", [](ShellTest& t) { gGameMode = 25; platform::SetCursorShape(platform::CursorShape::Arrow); },
       platform::kMsgSetCursor, 0, 1, {},
       [](ShellTest& t) { EXPECT_EQ(t.h->cursorShape(), platform::CursorShape::Engine); }},
      {"cursor elsewhere", [](ShellTest& t) { platform::SetCursorShape(platform::CursorShape::Arrow); },
       platform::kMsgSetCursor, 0, 1, {},
       [](ShellTest& t) { EXPECT_EQ(t.h->cursorShape(), platform::CursorShape::Arrow); }},
      {"key release", [](ShellTest&) { gKeyReleased = 0; }, platform::kMsgKeyUp, 'A', 0, {},
       [](ShellTest&) { EXPECT_EQ(gKeyReleased, 1); }},
      {"destroy ends the loop", none, platform::kMsgDestroy, 0, 0, {}, [](ShellTest&) { EXPECT_EQ(gQuitRequested, 1); }},
  };
  for (const ProcCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    platform::WindowHandle w = MakeWindow();
    gMouseX = 30;
    gMouseY = 40;
    c.setup(*this);
    EXPECT_EQ(MainWindowProc(w, c.message, c.wParam, 0), c.result);
    EXPECT_EQ(Calls(), c.want);
    if (c.check) c.check(*this);
  }
}

TEST_F(ShellTest, CreationSwitchesTheInputMethodOffAndReadsTheCursor) {
  h->SetCursor(12, 34);
  MakeWindow();
  EXPECT_EQ(gKeyReleased, 1);
  EXPECT_EQ(gMouseX, 12);
  EXPECT_EQ(gMouseY, 34);
}

// ---- activation -------------------------------------------------------------------------------

TEST_F(ShellTest, LosingFocusInFullScreenReturnsToTheWindowMinimised) {
  platform::WindowHandle w = MakeWindow();
  ASSERT_EQ(InitDirect3D(w, 800, 600, true), 0);
  gWindowRect = {557, 228, 806, 625};
  gFullScreen = 1;
  gRenderEnabled = 1;
  gGameMode = GameModeMovie;
  // The movie's picture, which the stop clears.
  gMovieClearSize = {512, 256};
  std::fill(gMovieTexture.pixels.begin(), gMovieTexture.pixels.end(), 0x7F);
  platform::SetWindowStyle(w, platform::kWsClipChildren | platform::kWsSysMenu);
  ASSERT_TRUE(InstallKeyboardHook(w));
  ClearStepLog();
  EXPECT_EQ(MainWindowProc(w, platform::kMsgActivate, platform::MakeWParam(0, 0), 0), 0);
  EXPECT_EQ(platform::KeyFilterCount(), 0u);
  EXPECT_EQ(gFullScreen, 0);
  EXPECT_EQ(gRenderEnabled, 0);
  EXPECT_EQ(gAppActive, 0);
  EXPECT_TRUE(h->windowMinimized());
  EXPECT_EQ(h->windowRect().left, 557);
  EXPECT_EQ(h->windowRect().top, 228);
  EXPECT_EQ(h->windowStyle(), platform::kWsClipChildren | platform::kWsSysMenu | platform::kWsCaption |
                                  platform::kWsMinimizeBox);
  EXPECT_TRUE(std::all_of(gMovieTexture.pixels.begin(), gMovieTexture.pixels.end(), [](uint8_t b) { return b == 0; }));
  const std::vector<std::string> device = DeviceCalls(*h);
  ASSERT_FALSE(device.empty());
  EXPECT_EQ(device.back(), "ResetPresentDevice 800x600 windowed");
  EXPECT_TRUE(h->displaySettings().windowed);
}

struct ActivateCase {
  const char* name;
  bool fullScreen;
  uint16_t active, minimised;
  int desktopW, desktopH;  // the desktop at activation; start-up measured 1920 x 1080
  int wide;
  int mode;
  bool lost;  // the device is lost when the window is activated
  intptr_t result;
  size_t filters;                   // key filters after the activation; one was installed before
  int32_t keyLock;                  // the key lock after it; it was on before
  std::vector<std::string> device;  // what reached the present device
  int fullAfter, renderAfter, appActiveAfter;
  int32_t musicVolumeAfter;  // the music plays at -1234 before, level 10 with music on
};

TEST_F(ShellTest, ActivationRules) {
  // Full screen is applied by the mode switch and applied again by the device restore that follows.
  const std::string full = "ResetPresentDevice 800x600 full", wide = "ResetPresentDevice 1280x720 full";
  const ActivateCase kCases[] = {
      {"windowed, active", false, 1, 0, 1920, 1080, 0, 0, false, 1, 1, 0, {}, 0, 1, 1, -1500},
      {"windowed, active with the device lost", false, 1, 0, 1920, 1080, 0, 0, true, 1, 1, 0,
       {"ResetPresentDevice 800x600 windowed"}, 0, 1, 1, -1500},
      {"windowed, active after a desktop change", false, 1, 0, 1280, 1024, 0, 0, false, 1, 1, 0,
       {full, full}, 1, 1, 1, -1500},
      {"windowed, active after a change to a wide desktop", false, 1, 0, 1366, 768, 1, 0, false, 1,
       1, 0, {wide, wide}, 1, 1, 1, -1500},
      {"windowed, wide desktop without the wide setting", false, 1, 0, 1366, 768, 0, 0, false, 1,
       1, 0, {full, full}, 1, 1, 1, -1500},
      {"windowed, inactive", false, 0, 0, 1920, 1080, 0, 0, false, 0, 0, 1, {}, 0, 0, 0, -10000},
      {"windowed, activated while minimised counts as inactive", false, 1, 1, 1920, 1080, 0, 0, false, 0,
       0, 1, {}, 0, 0, 0, -10000},
      {"full screen, active", true, 1, 0, 1920, 1080, 0, 0, false, 0, 1, 0, {full}, 1, 1, 1, -1234},
      {"full screen, active in the window movie", true, 1, 0, 1920, 1080, 0, 25, false, 0,
       1, 1, {full}, 1, 1, 1, -1234},
  };
  for (const ActivateCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    platform::WindowHandle w = MakeWindow();
    MeasureDesktop();
    ASSERT_EQ(InitDirect3D(w, 800, 600, true), 0);
    h->ClearTrace();
    if (c.lost) h->LoseDevice(true);
    h->SetDesktopSize(c.desktopW, c.desktopH);
    gFullScreen = c.fullScreen;
    gOptWideFullScreen = uint8_t(c.wide);
    gGameMode = c.mode;
    gAppActive = c.active ? 0 : 1;
    gRenderEnabled = c.active ? 0 : 1;
    gKeyReleased = 0;
    platform::SetCursorShape(platform::CursorShape::Arrow);
    ASSERT_TRUE(platform::OpenAudioDevice());
    gSoundOn[1] = 1;
    gSoundLevel[1] = 10;
    gBgmBuffer = platform::CreateSoundBuffer(4096, 2);
    ASSERT_TRUE(gBgmBuffer && gBgmBuffer->SetVolume(-1234));
    ASSERT_TRUE(InstallKeyboardHook(w));
    SetKeyLock(1);
    ClearStepLog();
    const uint32_t t0 = platform::TimeMs();
    EXPECT_EQ(MainWindowProc(w, platform::kMsgActivate, platform::MakeWParam(c.active, c.minimised), 0), c.result);
    EXPECT_EQ(platform::KeyFilterCount(), c.filters);
    EXPECT_EQ(gKeyLock, c.keyLock);
    EXPECT_EQ(DeviceCalls(*h), c.device);
    EXPECT_EQ(gFullScreen, c.fullAfter);
    EXPECT_EQ(gRenderEnabled, c.renderAfter);
    EXPECT_EQ(gAppActive, c.appActiveAfter);
    EXPECT_EQ(gBgmBuffer->Volume(), c.musicVolumeAfter);
    const bool windowedActive = !c.fullScreen && c.active && !c.minimised;
    // The windowed activation waits 350 ms before it lets frames run again.
    EXPECT_EQ(platform::TimeMs() - t0, windowedActive ? 350u : 0u);
    if (!c.fullScreen && !windowedActive) {
      EXPECT_EQ(gKeyReleased, 1);
      EXPECT_EQ(h->cursorShape(), platform::CursorShape::Engine);
    }
  }
}

TEST_F(ShellTest, InactiveWindowRunsNoFrameTicks) {
  WriteSystemIni(game / "System.ini");
  size_t ticksBefore = 0, ticksAfter = 0;
  auto ticks = [] {
    std::vector<std::string> calls = StepCalls();
    return size_t(std::count(calls.begin(), calls.end(), "Step"));
  };
  h->After(1000, [&] { h->Post(platform::kMsgActivate, platform::MakeWParam(0, 0)); });
  h->After(1100, [&] { ticksBefore = ticks(); });
  h->After(2100, [&] {
    ticksAfter = ticks();
    gQuitRequested = 1;
  });
  ASSERT_EQ(RunEngine(), 0);
  EXPECT_GT(ticksBefore, 10u);
  EXPECT_EQ(ticksAfter, ticksBefore);
}

}  // namespace
