#include "engine/app/shell.h"

#include <cstdio>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "engine/app/reset.h"
#include "engine/core/blend.h"
#include "engine/core/char_slots.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/core/play_modes.h"
#include "engine/core/presentation.h"
#include "engine/core/screen_registry.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/media/texture_movie.h"
#include "engine/media/window_movie.h"
#include "engine/resources/engine_icon.h"
#include "engine/screens/backlog_screen.h"
#include "engine/screens/save_file.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/screen_table.h"
#include "engine/screens/window_color.h"
#include "engine/script/choice_commands.h"
#include "engine/script/frame_logic.h"
#include "engine/script/game_reset.h"
#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
#include "engine/script/keyboard_hook.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/message_commands.h"
#include "engine/script/mouse.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/skip_interpreter.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/tick_budget.h"
#include "engine/script/variables.h"
#include "engine/script/viewer_mode.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/instance.h"
#include "platform/random.h"

namespace {

// "既に起動しています。" and "警告"
constexpr const char* kAlreadyRunningText =
    "\x8A\xF9\x82\xC9\x8B\x4E\x93\xAE\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42";
constexpr const char* kAlreadyRunningCaption = "\x8C\x78\x8D\x90";
// "CD-ROMドライブから起動はできません。" and "確認"
constexpr const char* kInstallDiscText =
    "CD-ROM\x83\x68\x83\x89\x83\x43\x83\x75\x82\xA9\x82\xE7\x8B\x4E\x93\xAE\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9"
    "\x82\xF1\x81\x42";
constexpr const char* kInstallDiscCaption = "\x8A\x6D\x94\x46";

// The frame that the render thread hands over meanwhile is shown within this wait, so the tick's
// 33 ms include it and the display keeps the render thread's pace.
void SleepRestOfFrame(uint32_t t0) {
  int32_t rest = int32_t(t0 + 33u - platform::TimeMs());
  platform::SleepPresenting(rest > 0 ? uint32_t(rest) : 0);
}

void EnterFullScreen(platform::WindowHandle window) {
  if (gOptWideFullScreen && !IsDesktopStandardAspect())
    SetDisplayMode(window, false, true, 1280.0f, 720.0f);
  else
    SetDisplayMode(window, false, false, 800.0f, 600.0f);
}

intptr_t HandleActivate(platform::WindowHandle window, uintptr_t wParam) {
  const bool active = platform::LowWord(wParam) != 0 && platform::HighWord(wParam) == 0;
  if (gFullScreen && active) {
    std::lock_guard lock(gEngineLock);
    gRenderEnabled = 1;
    gAppActive = 1;
    platform::SetFocus(window);
    RestoreDirect3DDevice();
    InstallKeyboardHook(window);
    if (gGameMode == GameModeMovie) SetKeyLock(1);
    return 0;
  }
  if (gFullScreen) {
    std::lock_guard lock(gEngineLock);
    gRenderEnabled = 0;
    gAppActive = 0;
    RemoveKeyboardHook(window);
    LeaveFullScreen(window, true);
    if (gGameMode == GameModeMovie) StopTextureMovie();
    return 0;
  }
  if (active) {
    gRenderEnabled = 1;
    // The frames composed meanwhile are shown: at start-up this wait would hold back the first one.
    platform::SleepPresenting(350);
    gAppActive = 1;
    UpdateBgmOnActivation(true);
    std::lock_guard lock(gEngineLock);
    InstallKeyboardHook(window);
    platform::DesktopSize desktop = platform::GetDesktopSize();
    if (desktop.width != GetDesktopWidth() || desktop.height != GetDesktopHeight()) {
      gFullScreen = 1;
      EnterFullScreen(window);
    }
    RestoreDirect3DDevice();
    return 1;
  }
  gRenderEnabled = 0;
  RemoveKeyboardHook(window);
  gAppActive = 0;
  gKeyReleased = 1;
  UpdateBgmOnActivation(false);
  platform::SetCursorShape(platform::CursorShape::Engine);
  return 0;
}

void RunMessageLoop() {
  while (!gQuitRequested) {
    platform::Message message;
    if (platform::PeekMessage(message)) {
      platform::DispatchMessage(message);
      continue;
    }
    if (gAppActive == 1) {
      RestoreDirect3DDeviceIfLost();
      RunFrameTick();
      // Without a render thread the frame is composed right after its tick, so a run is repeatable.
      if (platform::RenderOnMainThread()) RenderOneFrame();
    } else {
      platform::Sleep(1);
    }
  }
}

void ShutDownAfterLoop(platform::WindowHandle window) {
  RemoveKeyboardHook(window);
  platform::EndTimerPeriod(1);
  FreeScriptBanks();
  ShutdownEngine(window);
  StopWindowMovie();
  platform::UnregisterWindowClass(gWindowTitle.data());
}

}  // namespace

void ResetShellState() {
  gMainWindow = platform::kNoWindow;
  gQuitRequested = 0;
  gAppActive = 1;
  gRenderEnabled = 0;
  gWindowRect = {};
  gWindowTitle = {};
  gKeyReleased = 0;
  gMouseX = 0;
  gMouseY = 0;
  gCpuFeatures = 0;
}

int RunEngine() {
  ResetEngineForRun();
  // Before anything is written: a logout during the start-up then ends the engine as its own quit does.
  platform::InstallEndSessionSignals();

  // The game folder is the folder the engine was started in, with or without System.ini there: the
  // program lives in the build, away from the game it plays. Without System.ini the start ends at
  // its reader, with no message of its own.
  if (!LoadScriptBanks()) return 1;
  if (!ReadSystemIni()) return 1;
  gQuitRequested = 0;

  platform::SetCursorShape(platform::CursorShape::Engine);
  // The instance lock lives in the user's runtime folder; the lock in data\ also keeps out an engine
  // started with another runtime folder, which would write its read marks over this one's.
  if (!platform::AcquireSingleInstance(gWindowTitle.data()) || !platform::LockGameData("data", "Pim0738.lock")) {
    // The running copy's window may open or be raised after this box: the box stays above it.
    platform::MessageBox(platform::kNoWindow, kAlreadyRunningText, kAlreadyRunningCaption,
                         platform::kMbOk | platform::kMbTopMost);
    return -1;
  }
  // Left by a kill during a write; no other engine writes here now.
  platform::RemoveStaleTempFiles("data");
  platform::RegisterWindowClass(gWindowTitle.data(), MainWindowProc);

  const int width = GetScreenWidth() + 2 * platform::GetSystemMetric(platform::SystemMetric::DialogFrameX);
  const int height = GetScreenHeight() + 2 * platform::GetSystemMetric(platform::SystemMetric::DialogFrameY) +
                     platform::GetSystemMetric(platform::SystemMetric::CaptionHeight);
  const uint32_t style = platform::kWsClipChildren | platform::kWsCaption | platform::kWsSysMenu |
                         platform::kWsMinimizeBox;
  platform::WindowHandle window =
      platform::CreateGameWindow(gWindowTitle.data(), gWindowTitle.data(), style, 0, 0, width, height);
  // Without a window nothing could ever end the loop. The start ends here with 1, a failure that the
  // game's own exit codes have no number for.
  if (window == platform::kNoWindow) return 1;
  gMainWindow = window;
  const EngineIcon icon = DrawEngineIcon();
  platform::SetWindowIcon(window, icon.width, icon.height, icon.rgba);

  platform::Rect desktop = platform::GetDesktopWindowRect();
  platform::Rect outer = platform::GetWindowRect(window);
  gWindowRect = {desktop.right / 2 - outer.right / 2, desktop.bottom / 2 - outer.bottom / 2, width, height};

  // A failed initialisation ends with 0, the game's exit code for it, without the shut-down steps;
  // the disc's refusal has shown its box.
  if (!InitEngine(window)) return 0;

  platform::SeedRandom(uint32_t(platform::WallClockSeconds()));
  platform::BeginTimerPeriod(1);
  ProbeCpuFeatures();
  gRenderEnabled = 1;
  platform::SetFocus(window);
  InstallKeyboardHook(window);

  RunMessageLoop();
  ShutDownAfterLoop(window);
  return 0;
}

bool InitEngine(platform::WindowHandle window) {
  // Before the work images, whose making loads the confirm box's picture through the table; also for
  // a start-up made by hand, without the reset for a run.
  RegisterScreenTable();
  if (!RefuseStartFromInstallDisc()) return false;
  MeasureDesktop();
  gLayers.fill(LayerState{});
  gPictureList.fill(PictureListEntry{});
  if (!platform::IsGameDirectory("data")) platform::CreateGameDirectory("data");
  if (!InitAudio(window)) return false;
  // Each file that cannot be read is replaced by its own defaults.
  LoadSystemAndFlags();
  if (!InitFrameBuffers(window)) return false;
  CreateMessageFont(window);
  ResetGameState();
  SaveTopLevelWindowPlacements();
  InitDirect3D(window, 800, 600, true);
  platform::SetWindowPos(window, gWindowRect.x, gWindowRect.y, gWindowRect.width, gWindowRect.height,
                         platform::kSwpNoActivate);
  if (gFullScreen) {
    platform::ShowWindow(window, platform::ShowCommand::Show);
    SaveDesktopState();
    gOptWideFullScreen = gOptWideFullScreen ? 1 : 0;
    EnterFullScreen(window);
  }
  SaveSystemAndFlags();
  platform::SetCursorShape(platform::CursorShape::Engine);
  platform::ShowWindow(window, platform::ShowCommand::Restore);
  gRenderEnabled = 1;
  gNameTemplateLoaded = 0;
  gSkipForbidden = 0;
  gSystemLock = 0;
  gJpegClips.fill(0);
  gLayers[LayerWindowOption].flags = 0;
  return true;
}

bool RefuseStartFromInstallDisc() {
  static const char* const kInstallFiles[] = {"install.exe", "install.dat", "uninstalla.dat", "uninstallb.dat",
                                              "redist\\dxsetup.exe"};
  int found = 0;
  for (const char* name : kInstallFiles) {
    if (std::FILE* f = platform::OpenGameFile(name, "rb")) {
      std::fclose(f);
      ++found;
    }
  }
  if (found == 5 && platform::GetDriveTypeOf(platform::GameFolder()) == platform::DriveType::CdRom) {
    platform::MessageBox(gMainWindow, kInstallDiscText, kInstallDiscCaption, platform::kMbIconWarning);
    return false;
  }
  return true;
}

void ProbeCpuFeatures() {
  uint32_t features = 0;
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) features = edx;
#endif
  // The blenders need no special instructions, so every processor they run on reports the bit
  // that gates them.
  gCpuFeatures = features | kCpuFeatureBlend;
}

void RunFrameTick() {
  const uint32_t t0 = platform::TimeMs();
  UpdateFrameLogic();
  if (gOptEffectsOff == 1) FinishLayerEffectForSkip();
  const bool ctrl = CtrlHeld();
  if (gGameMode > GameModeTextReplay || !ctrl) {
    RunScriptStep();
  } else {
    const bool readable = gGameMode == GameModeTextReplay || IsCurrentPageRead() || gOptSkipReadOnly != 1;
    if (gScriptReady) {
      if (readable)
        RunSkipLoop();
      else
        RunScriptStep();
    } else if (readable) {
      AdvanceAsClick();
    }
  }
  SleepRestOfFrame(t0);
}

void RunScriptStep() {
  ResetStatementBudget();
  if (gGameMode == GameModeSettings || gGameMode == GameModeConfirm || !gScriptReady) return;
  if (gTempMovie.active && (gLayers[LayerBackground].flags & (0x800 | 0x1000))) TickJpegMovieCounters();
  const bool ctrl = CtrlHeld();
  if ((!gSkipMode && !ctrl) || gGameMode > 1) {
    RunScriptCommand();
    return;
  }
  if (!IsCurrentPageRead() && gOptSkipReadOnly == 1 && ctrl && gClickWait != 0) return;
  const TickTimeBudget time;
  for (;;) {
    switch (RunScriptCommand()) {
      case CommandResultContinue:
        if (!gScriptReady) FinishLayerEffectForSkip();
        break;
      case CommandResultYield:
        if (!gScriptReady) FinishLayerEffectForSkip();
        return;
      case CommandResultStopSkip:
        gSkipMode = 0;
        return;
      case CommandResultPageEnd:
        AdvanceAsClick();
        return;
      default:
        break;
    }
    // Skipping is for text play: a statement that opened a screen or a menu ends the loop.
    if (gGameMode > 1) return;
    if (time.Spent()) return;
  }
}

void ShutdownEngine(platform::WindowHandle window) {
  // The render thread may be waiting for the lock: stop it before taking it, never while holding it.
  StopRenderThread();
  bool settingsWritten = true;
  {
    std::lock_guard lock(gEngineLock);
    CloseJpegMovie();
    // The movie's thread writes into a mixer buffer and the movie texture: it ends before both go.
    StopTextureMovie();
    FreeSaveSystem();
    for (int line = 0; line < kSoundLineCount; ++line) StopSoundLine(line);
    ReleaseAudio();
    settingsWritten = SaveSystemAndFlags();
    ReleaseFrameBuffers(window);
    FreeCharPartBuffers();
    DestroyMessageFont();
  }
  // The read marks of this play are lost unless the player learns it now: as a failed save is said.
  if (!settingsWritten) ShowSettingsFailure();
  FreeBacklogScreen();
  ReleaseDirect3D();
}

intptr_t MainWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case platform::kMsgCreate:
      platform::DisableInputMethod();
      gKeyReleased = 1;
      platform::SetWindowPos(window, 0, 0, 0, 0, platform::kSwpNoSize | platform::kSwpNoMove);
      platform::GetCursorClientPos(gMouseX, gMouseY);
      break;
    case platform::kMsgDestroy:
      gQuitRequested = 1;
      break;
    case platform::kMsgEndSession:
      // A logout, a shutdown or Ctrl+C: the close box's yes, so the shut-down writes what a quit writes.
      gQuitRequested = 1;
      break;
    case platform::kMsgActivate:
      return HandleActivate(window, wParam);
    case platform::kMsgSetCursor:
      if (gGameMode == GameModeMovie) platform::SetCursorShape(platform::CursorShape::Engine);
      return 1;
    case platform::kMsgKeyUp:
      gKeyReleased = 1;
      break;
    case platform::kMsgCommand:
      HandleMenuCommand(window, int(wParam));
      break;
    case platform::kMsgSysCommand:
      if (wParam != platform::kScClose && wParam != platform::kScCloseLowBits) break;
      // The close box never closes the window: it asks first.
      if (gGameMode == GameModeConfirm || platform::IsMinimized(window)) return 1;
      AskToQuit();
      return 0;
    case platform::kMsgLButtonDown:
    case platform::kMsgRButtonDown:
      // A click in text play while skipping only ends skipping.
      if (gSkipMode && (gGameMode == GameModeText || gGameMode == GameModeTextReplay)) {
        gLayers[LayerWindowHighlight].flags &= ~LayerEffectShown;
        gSkipMode = 0;
        return 0;
      }
      if (message == platform::kMsgLButtonDown)
        HandleLeftClick(gMouseX, gMouseY);
      else
        HandleRightClick(gMouseX, gMouseY);
      break;
    case platform::kMsgMouseWheel: {
      const int delta = int16_t(platform::HighWord(wParam));
      if (gGameMode == GameModeViewer) {
        if (delta > 0)
          StepViewBack();
        else
          StepViewForward();
      } else {
        HandleMenuCommand(window, delta > 0 ? MenuCommandLogBack : MenuCommandLogForward);
      }
      break;
    }
    default:
      break;
  }
  return platform::DefWindowProc(window, message, wParam, lParam);
}
