#include "engine/screens/settings_screen.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/blit.h"
#include "engine/app/shell.h"
#include "engine/media/audio.h"
#include "engine/media/sound_lines.h"
#include "engine/media/window_movie.h"
#include "engine/screens/settings_drawing.h"
#include "engine/screens/window_color.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_fixture_for_tests.h"
#include "engine/script/mouse.h"
#include "engine/script/movie_commands.h"
#include "platform/headless_movie.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/window.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/screen_script_writer.h"
#include "tools/odnkit/sound_pack_writer.h"

namespace {

// Music steps 0-20 at x 100 + 10 k (parts 10-30), SE steps at y 200 (parts 40-60), the R slider,
// return, reset, default, help, window and full screen, the two full-screen choices, and the voice
// panel with character 20 chosen; then statements whose numbers lie outside their tables.
std::string SettingsEntry() {
  std::string s = "@entry 40\n";
  for (int k = 0; k <= 20; ++k) {
    const std::string x = std::to_string(100 + 10 * k);
    s += "%SetBGMVolume(" + x + ",100,8,10," + x + ",0," + std::to_string(k) + "," + std::to_string(10 + k) + ");\n";
    s += "%SetSEVolume(" + x + ",200,8,10," + x + ",0," + std::to_string(k) + "," + std::to_string(40 + k) + ",3);\n";
  }
  s += "%SetBGMMute(20,100,16,10,0,0,0,0,4);\n"
       "%SetWindowColor_R(300,300,8,10,0,0);\n"
       "%SetReturn(700,540,80,20,0,0,8);\n"
       "%SetReset(600,540,80,20,0,0,9);\n"
       "%SetDefaultButton(500,540,80,20,0,0);\n"
       "%SetHelp(400,540,80,20,0,0);\n"
       "%SetScreenMode(100,400,40,20,0,0,0,0,6);\n"
       "%SetFullMode(150,400,40,20,0,0,0,0,7);\n"
       "%SetFullOptionW(300,400,40,20,0,0,0,0);\n"
       "%SetFullOptionF(350,400,40,20,0,0,0,0);\n"
       "%SetCvSystem_Parts(0,0,0,0,0,0,16,16,20);\n"
       "%SetCvSystem_Base(600,100,64,64,600,170,16,16);\n"
       "%SetCvSystem_Volume(600,300,8,10,0,0,4,0);\n"
       "%SetCvSystem_Volume(610,300,8,10,0,0,6,1);\n"
       "%SetCvSelectAll(700,100,32,32,0,0,0,0,5);\n"
       // Outside their tables: part 250 (the R slider's record), character 25, step 12, pop-up 300.
       "%SetBGMVolume(1,1,8,10,0,0,3,250);\n"
       "%SetCVMute(1,1,8,10,0,0,0,0,25,11);\n"
       "%SetCvSystem_Volume(1,1,8,10,0,0,4,12);\n"
       "%SetPopUp(300,1,1,8,8,0,0);\n"
       "@entry 41\n"
       "%SetBGMMute(20,100,16,10,0,0,0,0,4);\n";
  return s;
}

class SettingsScreenTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    folder_ = std::filesystem::temp_directory_path() / ("pim-settings-screen-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "data");
    platform::SetGameFolder(folder_);
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", odnkit::CompileScreenScripts(SettingsEntry()).value()));
    Open(40);
  }
  void TearDown() override {
    h->SetKey(platform::kVkLButton, false);
    MessageTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  void Open(int entry) {
    gGameMode = GameModeText;
    gScriptReady = 1;
    int r = 20, g = 28, b = 60, a = 205;
    InitWindowColor(r, g, b, a);
    SetOptionLayout(entry);
    HandleMenuCommand(gMainWindow, MenuCommandSettings);
    ASSERT_EQ(gGameMode, GameModeSettings);
  }
  void Drag(int x, int y) {
    h->SetKey(platform::kVkLButton, true);
    OptionScreenMouseMove(x, y);
  }
  void Release(int x, int y) {
    h->SetKey(platform::kVkLButton, false);
    OptionScreenMouseMove(x, y);
  }
  static int MusicStepX(int k) { return 100 + 10 * k + 2; }
  std::filesystem::path folder_;
};

TEST_F(SettingsScreenTest, DragsSetEachLevelPassedAndStayWithTheirGroup) {
  for (int k : {3, 4, 5, 9}) {
    Drag(MusicStepX(k), 105);
    EXPECT_EQ(gSoundLevel[1], k);
  }
  // A drag begun on the SE steps changes no music level until the button comes up.
  Release(50, 50);
  Drag(MusicStepX(2), 205);
  EXPECT_EQ(gSoundLevel[2], 2);
  Drag(MusicStepX(12), 105);
  EXPECT_EQ(gSoundLevel[1], 9);
  // Released over a step, the next drag is free at once.
  Release(MusicStepX(12), 105);
  Drag(MusicStepX(12), 105);
  EXPECT_EQ(gSoundLevel[1], 12);
  // Music off: no step takes.
  Release(50, 50);
  OptionScreenClick(22, 105);
  EXPECT_EQ(gSoundOn[1], 0);
  Drag(MusicStepX(1), 105);
  EXPECT_EQ(gSoundLevel[1], 12);
}

TEST_F(SettingsScreenTest, ClicksOfThePartsAndTheirBounds) {
  // The R slider: the click's distance from its x, at most 255; a drag left of it gives 0.
  OptionScreenClick(300 + 200, 305);
  EXPECT_EQ(GetWindowColorR(), 200);
  OptionScreenClick(300 + 263, 305);
  EXPECT_EQ(GetWindowColorR(), 255);
  Drag(250, 305);
  EXPECT_EQ(GetWindowColorR(), 0);
  Release(250, 305);
  // The statements outside their tables wrote nothing: part 250 is still the slider.
  EXPECT_EQ(gOptionParts[250].x, 300);
  EXPECT_EQ(gOptionParts[11].flags, 0x10002) << "part 11 is the music step of level 1, not a voice mute";
  EXPECT_EQ(gOptionPopUps[255].flags, 0);
  // The voice panel with every character chosen: a step sets all 21 levels; its base mutes all.
  OptionScreenClick(612, 305);
  for (int ch = 0; ch <= 20; ++ch) EXPECT_EQ(gSoundLevel[size_t(3 + ch)], 6) << ch;
  OptionScreenClick(620, 120);
  for (int ch = 0; ch <= 20; ++ch) EXPECT_EQ(gSoundOn[size_t(3 + ch)], 0) << ch;
  // The full-screen choices are inert on a desktop of standard aspect and in full screen.
  ForceStandardAspect();
  gOptWideFullScreen = 0;
  OptionScreenClick(310, 405);
  EXPECT_EQ(gOptWideFullScreen, 0);
  // Full screen, then help: back to a window, minimised, and the readme opened.
  platform::RegisterWindowClass("Pim0738", MainWindowProc);
  gMainWindow = platform::CreateGameWindow("Pim0738", "Pim0738", 0, 0, 0, 806, 625);
  std::ofstream(folder_ / "readme.txt") << "help\n";
  OptionScreenClick(160, 405);
  EXPECT_EQ(gFullScreen, 1);
  OptionScreenClick(410, 545);
  EXPECT_EQ(gFullScreen, 0);
  EXPECT_TRUE(h->windowMinimized());
  ASSERT_EQ(h->shellRequests().size(), 1u);
  EXPECT_NE(h->shellRequests()[0].find("readme.txt"), std::string::npos);
}

TEST_F(SettingsScreenTest, ResetAndDefault) {
  const struct {
    const char* name;
    int x;
    bool toDefault;
  } kCases[] = {{"reset", 610, false}, {"default", 510, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetDefaultSettings();
    gOptTextSpeed = 0;
    gOptMovieMenu = 1;
    gFullScreen = 1;
    for (int ch = 0; ch <= 20; ++ch) gSoundLevel[size_t(3 + ch)] = 3;
    gSoundLevel[1] = 4;
    gDefaultWindowColor = {1, 2, 3, 4};
    gOptionParts[250].value = 99;
    OptionScreenClick(c.x, 545);
    EXPECT_EQ(gOptTextSpeed, 2);
    EXPECT_EQ(gSoundLevel[1], 10);
    EXPECT_EQ(gSoundLevel[3 + 3], 10);
    EXPECT_EQ(gSoundLevel[3 + 4], c.toDefault ? 10 : 3);
    EXPECT_EQ(gOptMovieMenu, c.toDefault ? 1 : 0);
    EXPECT_EQ(gFullScreen, c.toDefault ? 1 : 0);
    EXPECT_EQ(GetWindowColorR(), c.toDefault ? 1 : 99);
  }
}

TEST_F(SettingsScreenTest, ReturnRestoresPlayAndStoresTheSettings) {
  OptionScreenClick(300 + 90, 305);
  gOptTextSpeed = 3;
  // A right click is a click on the Return part.
  EXPECT_TRUE(OptionScreenRightClick(0, 0));
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gSavedWindowColor[0], 90);
  std::ifstream in(folder_ / "data" / "System.odn", std::ios::binary);
  const std::vector<char> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(stored.size(), 79u);
  EXPECT_EQ(uint8_t(stored[75]), 90);
  EXPECT_TRUE(h->dialogs().empty());
  // Without a Return part a right click does nothing.
  Open(41);
  EXPECT_TRUE(OptionScreenRightClick(0, 0));
  EXPECT_EQ(gGameMode, GameModeSettings);
}

// Leaving over a window movie starts the movie the movie command kept again, at the music level
// from its first sample, but only while the movie layer is still on.
TEST_F(SettingsScreenTest, ReturnOverAWindowMovieStartsItAgain) {
  std::filesystem::create_directories(folder_ / "snd");
  std::ofstream(folder_ / "snd" / "small.mpg") << "fake";
  std::snprintf(gMoviePath.data(), gMoviePath.size(), "snd\\small.mpg");
  ASSERT_TRUE(InitAudio(gMainWindow));
  gSoundOn[1] = 1;
  gSoundLevel[1] = 10;
  for (const bool layerStaysOn : {true, false}) {
    SCOPED_TRACE(layerStaysOn ? "the movie layer stays on" : "the movie layer goes off meanwhile");
    const size_t opened = platform::HeadlessMoviesOpened().size();
    gGameMode = GameModeMovie;
    gMovieFlags = 1;  // a movie that plays: the screen opens over it and stops it
    HandleMenuCommand(gMainWindow, MenuCommandSettings);
    ASSERT_EQ(gGameMode, GameModeSettings);
    EXPECT_FALSE(gWindowMovieView.shown);
    if (!layerStaysOn) gMovieFlags = 0;
    EXPECT_TRUE(OptionScreenRightClick(0, 0));
    EXPECT_EQ(gGameMode, GameModeMovie);
    EXPECT_EQ(platform::HeadlessMoviesOpened().size(), opened + (layerStaysOn ? 1 : 0));
    EXPECT_EQ(gWindowMovieView.shown, layerStaysOn);
    if (layerStaysOn) {
      const std::vector<int32_t> started = platform::HeadlessMovieStartVolumes();
      ASSERT_FALSE(started.empty());
      EXPECT_EQ(started.back(), -1500);
    }
    StopWindowMovie();
  }
  gMovieFlags = 0;
  gMoviePath.fill(0);
}

// A disk that takes no more bytes: the player is told, and the settings file stays as it was.
TEST_F(SettingsScreenTest, ASettingThatCannotBeStoredIsSaidAndTheOldFileKept) {
  std::vector<char> before(79, 7);
  { std::ofstream(folder_ / "data" / "System.odn", std::ios::binary).write(before.data(), 79); }
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  OptionScreenRightClick(0, 0);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(gGameMode, GameModeText);
  ASSERT_EQ(h->dialogs().size(), 1u);
  EXPECT_NE(h->dialogs()[0].text.find("設定を保存できませんでした"), std::string::npos);
  std::ifstream in(folder_ / "data" / "System.odn", std::ios::binary);
  const std::vector<char> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, before);
}

// The steps show the level: level 10 of steps 0-20 fills 0 to 10; music off fills none.
TEST_F(SettingsScreenTest, StepsShowTheLevel) {
  ProbeCpuFeatures();  // the blenders run only once the processor is known
  // A sheet whose every pixel is white and opaque, over a black background.
  std::fill(gScreenPartsImage.begin(), gScreenPartsImage.end(), uint8_t(255));
  std::fill(gScreenPartsMask.begin(), gScreenPartsMask.end(), uint8_t(255));
  std::fill(gOptionBackground.begin(), gOptionBackground.end(), uint8_t(0));
  const auto lit = [](int k) {
    const size_t row = size_t(gFrameHeight - 1 - 105);
    return gFrameBuffer[(row * size_t(gFrameWidth) + size_t(MusicStepX(k))) * 3] > 200;
  };
  gSoundLevel[1] = 10;
  gSoundOn[1] = 1;
  RenderOptionScreen();
  for (int k = 0; k <= 20; ++k) EXPECT_EQ(lit(k), k <= 10) << k;
  gSoundOn[1] = 0;
  RenderOptionScreen();
  for (int k = 0; k <= 20; ++k) EXPECT_FALSE(lit(k)) << k;
}

// An SE step previews the sound effect only when it changes the level, clicked or dragged over, and
// a click always sets the SE sound line's volume to (level - 20) x 150.
TEST_F(SettingsScreenTest, SoundEffectStepsPreviewAChangedLevelAndSetTheLineVolume) {
  odnkit::SoundPackWriter pack;
  for (int i = 0; i < 4; ++i) {
    const odnkit::Tone tones[] = {{440.0 + 20 * i, 0.3}};
    ASSERT_TRUE(pack.AddSound(odnkit::SynthesiseTones(tones, 200, 1)).has_value());
  }
  ASSERT_TRUE(pack.WriteFile(folder_ / "data04.odn"));
  ASSERT_TRUE(InitAudio(gMainWindow));
  gSoundOn[2] = 1;
  gSoundLevel[2] = 10;
  const platform::SoundBufferPtr line = gSoundLines[0].buffer = platform::CreateSoundBuffer(8'820, 1);
  ASSERT_TRUE(line);
  struct Step {
    int level;
    bool preview;
  } kSteps[] = {{10, false}, {14, true}, {14, false}, {0, true}, {20, true}};
  for (const Step& s : kSteps) {
    SCOPED_TRACE("level " + std::to_string(s.level));
    if (gSeExtraBuffer) gSeExtraBuffer->Stop();
    line->SetVolume(1);
    OptionScreenClick(MusicStepX(s.level), 205);
    EXPECT_EQ(gSoundLevel[2], s.level);
    EXPECT_EQ(gSeExtraBuffer && gSeExtraBuffer->IsPlaying(), s.preview);
    EXPECT_EQ(line->Volume(), (s.level - 20) * 150);
  }
  // Dragged across the steps, the same: a preview for each level the drag changes, none for a
  // move that stays on the level.
  const Step kDrags[] = {{20, false}, {5, true}, {5, false}, {6, true}, {6, false}};
  for (const Step& s : kDrags) {
    SCOPED_TRACE("dragged to level " + std::to_string(s.level));
    if (gSeExtraBuffer) gSeExtraBuffer->Stop();
    Drag(MusicStepX(s.level), 205);
    EXPECT_EQ(gSoundLevel[2], s.level);
    EXPECT_EQ(gSeExtraBuffer && gSeExtraBuffer->IsPlaying(), s.preview);
  }
  gSoundLines[0].buffer.reset();
}

}  // namespace
