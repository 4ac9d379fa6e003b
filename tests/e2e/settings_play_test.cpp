// The settings screen played as a player does: opened from the message window's OPTION button,
// changed with clicks, left with RETURN, and read back from data\System.odn by this file's own reader;
// a second run starts with what the first one stored.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/media/audio.h"
#include "engine/screens/window_color.h"
#include "engine/screens/window_layout.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/menu_records.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::SamplePlay;

constexpr uint32_t kLook = 300;
constexpr int kSettingsScene = 20;

bool PageWaits(int page) {
  return gActiveBank == ScriptBankScenario && gScriptIndex == kSettingsScene && gMessageIndex == page &&
         gClickWait > 0 && !gScriptReady && gActiveLayer == 0 && gLayers[LayerText].flags == LayerEffectShown;
}

// What the settings file says, read by its layout: 31 sound levels and 31 switches (settings 1 to
// 31, keyed with the title's byte 0), auto speed, text option, text speed, shadow (byte 1), full
// screen, wide, effects, skip, voice wait (byte 2), four plain bytes, then the window colour R, G, B, A.
struct StoredSettings {
  int musicLevel = 0, musicOn = 0, textSpeed = 0, fullScreen = 0;
  std::array<int, 4> colour{};
};
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
std::optional<StoredSettings> ReadSettingsFile(const std::vector<uint8_t>& b, const std::array<char, 48>& title) {
  if (b.size() != 79) return std::nullopt;
  const uint8_t k0 = uint8_t(title[0]), k1 = uint8_t(title[1]), k2 = uint8_t(title[2]);
  StoredSettings s;
  s.musicLevel = b[0] ^ k0;    // level of setting 1, the music
  s.musicOn = b[31] ^ k0;
  s.textSpeed = b[62 + 2] ^ k1;
  s.fullScreen = b[66] ^ k2;
  for (int k = 0; k < 4; ++k) s.colour[size_t(k)] = b[size_t(75 + k)];
  return s;
}

// The middle of a rectangle of the settings screen (data06.odn entry 40).
struct Spot {
  int x, y;
};
// The text-speed buttons, speed 0 (a page at once, labelled MAX) to 3 (the slowest, SLOW).
constexpr Spot kTextSpeed[] = {{280 + 40, 132}, {368 + 40, 132}, {456 + 40, 132}, {544 + 40, 132}};
constexpr Spot kMusicStep5{352 + 18 * 5 + 8, 182};
constexpr Spot kFull{384 + 48, 412};
constexpr Spot kReturn{640 + 60, 556};
constexpr int kRedSliderX = 240, kRedSliderY = 258 + 10;
constexpr Spot kHelp{40 + 48, 540 + 16};

TEST(SettingsPlay, ChangesAreStoredAndKeptForTheNextRun) {
  std::vector<uint8_t> stored;
  std::array<char, 48> title{};
  // The red of a plate pixel beside the text, before and after.
  const auto plateRed = [](const platform::KeptFrame& f) { return int(f.bgra[(size_t(560) * 800 + 20) * 4 + 2]); };
  int redBefore = 0;
  {
    SamplePlay play("settings");
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(kSettingsScene));
    play.Step("the page waits, with the window's buttons", [] { return PageWaits(0); }, kLook, [&] {
      const WindowLayoutItem& option = gWindowLayout[6];
      EXPECT_EQ(option.shown, 1);
      EXPECT_EQ(gOptTextSpeed, 2);
      redBefore = plateRed(play.LastFrame());
      play.Click(option.x + option.width / 2, option.y + option.height / 2);
    });
    play.Step("the settings screen opens", [] { return gGameMode == GameModeSettings; }, kLook, [&] {
      EXPECT_TRUE(e2e::MatchesGolden(play.LastFrame(), "settings"));
      play.Click(kTextSpeed[0].x, kTextSpeed[0].y);
      play.Click(kMusicStep5.x, kMusicStep5.y, 100);
      play.Click(kRedSliderX + 200, kRedSliderY, 200);
      play.Click(kFull.x, kFull.y, 300);
    });
    play.Step("the changes are made", [] { return gFullScreen == 1; }, kLook, [&] {
      EXPECT_EQ(gOptTextSpeed, 0);
      EXPECT_EQ(gSoundLevel[1], 5);
      EXPECT_EQ(GetWindowColorR(), 200);
      // The music plays at the new level at once.
      ASSERT_TRUE(gBgmBuffer);
      EXPECT_EQ(gBgmBuffer->Volume(), SoundVolumeOf(5));
      // Each control moved: MAX lit, the music's knob at step 5, the red slider and sample, FULL lit.
      EXPECT_TRUE(e2e::MatchesGolden(play.LastFrame(), "settings-changed"));
      play.Click(kReturn.x, kReturn.y);
    });
    play.Step("the page is back", [] { return gGameMode == GameModeText && PageWaits(0); }, kLook, [&] {
      EXPECT_EQ(gSavedWindowColor[0], 200);
      title = gSystemIniTitle;
      stored = ReadBytes(play.game() / "data" / "System.odn");
      const std::optional<StoredSettings> s = ReadSettingsFile(stored, title);
      ASSERT_TRUE(s) << "no settings file of 79 bytes";
      EXPECT_EQ(s->textSpeed, 0);
      EXPECT_EQ(s->musicLevel, 5);
      EXPECT_EQ(s->musicOn, 1);
      EXPECT_EQ(s->fullScreen, 1);
      EXPECT_EQ(s->colour, (std::array<int, 4>{200, 28, 60, 205}));
      EXPECT_EQ(gBgmBuffer->Volume(), SoundVolumeOf(5));
      // The plate is drawn in the new red.
      EXPECT_GT(plateRed(play.LastFrame()), redBefore + 100);
    });
    EXPECT_EQ(play.Run(60'000), 0);
    EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
  }
  // The next start reads them back: the music comes in at level 5, the plate in the new red.
  SamplePlay again("settings-again");
  if (!again.ready()) GTEST_FAIL() << again.error();
  ASSERT_TRUE(again.StartInScene(kSettingsScene));
  std::filesystem::create_directories(again.game() / "data");
  {
    std::ofstream out(again.game() / "data" / "System.odn", std::ios::binary);
    out.write(reinterpret_cast<const char*>(stored.data()), std::streamsize(stored.size()));
  }
  again.Step("the page waits", [] { return PageWaits(0); }, kLook, [&] {
    EXPECT_EQ(gOptTextSpeed, 0);
    EXPECT_EQ(gSoundLevel[1], 5);
    EXPECT_EQ(gFullScreen, 1);
    EXPECT_EQ(GetWindowColorR(), 200);
    ASSERT_TRUE(gBgmBuffer);
    EXPECT_EQ(gBgmBuffer->Volume(), SoundVolumeOf(5));
  });
  EXPECT_EQ(again.Run(60'000), 0);
  EXPECT_TRUE(again.finished()) << "the run ended while step " << again.waitingStep() << " waited";
}

// Left with RETURN, the settings screen opened from the title gives the title back with its buttons
// at once, not after a fade-in with none.
TEST(SettingsPlay, ReturnGivesTheTitleBackWithItsButtons) {
  SamplePlay play("settings-title");
  if (!play.ready()) GTEST_FAIL() << play.error();
  uint32_t returnedAt = 0;
  play.Step("the title: CONFIG", e2e::TitleMenuWaits, kLook, [&] { play.ClickTitleButton(2); });
  play.Step("the settings screen: RETURN", [] { return gGameMode == GameModeSettings; }, kLook, [&] {
    returnedAt = play.Elapsed();
    play.Click(kReturn.x, kReturn.y);
  });
  play.Step("the title menu takes clicks",
            [] {
              return gActiveBank == ScriptBankSystem && gGameMode == GameModeMenu && !gScriptReady &&
                     gActiveLayer == 0 && gMenuButtons[0].flags != 0 && gMenuButtons[4].flags != 0;
            },
            0, [&] {
              EXPECT_LT(play.Elapsed() - returnedAt, 300u) << "the title stood without its buttons";
              EXPECT_EQ(gLayers[LayerObjects].flags, 1) << "the buttons are not drawn";
            });
  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// HELP hands the game's readme.txt to the desktop, and the settings screen stays open.
TEST(SettingsPlay, HelpOpensTheReadme) {
  SamplePlay play("settings-help");
  if (!play.ready()) GTEST_FAIL() << play.error();
  play.Step("the title: CONFIG", e2e::TitleMenuWaits, kLook, [&] { play.ClickTitleButton(2); });
  play.Step("the settings screen: HELP", [] { return gGameMode == GameModeSettings; }, kLook, [&] {
    EXPECT_TRUE(play.backend().shellRequests().empty());
    play.Click(kHelp.x, kHelp.y);
  });
  play.Step("the readme is opened", [&] { return !play.backend().shellRequests().empty(); }, 0, [&] {
    EXPECT_EQ(play.backend().shellRequests(), std::vector<std::string>{"open " + (play.game() / "readme.txt").string()});
    EXPECT_EQ(gGameMode, GameModeSettings);
  });
  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// Each text-speed button, chosen on the settings screen, sets how fast the next page is typed in: speed 0
// shows it at once, and each one after it is slower.
TEST(SettingsPlay, EachTextSpeedRevealsTheNextPageAtItsPace) {
  uint32_t revealMs[4] = {};
  for (int speed = 0; speed < 4; ++speed) {
    SCOPED_TRACE(speed);
    SamplePlay play("text-speed-" + std::to_string(speed));
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(kSettingsScene));
    uint32_t clickedAt = 0;
    play.Step("the first page: OPTION", [] { return PageWaits(0); }, kLook, [&] {
      const WindowLayoutItem& option = gWindowLayout[6];
      play.Click(option.x + option.width / 2, option.y + option.height / 2);
    });
    play.Step("the settings screen: a text speed", [] { return gGameMode == GameModeSettings; }, kLook, [&, speed] {
      play.Click(kTextSpeed[speed].x, kTextSpeed[speed].y);
      play.Click(kReturn.x, kReturn.y, 200);
    });
    play.Step("back on the page: on to the next", [] { return gGameMode == GameModeText && PageWaits(0); }, kLook, [&] {
      EXPECT_EQ(gOptTextSpeed, speed);
      clickedAt = play.Elapsed();
      play.Click(400, 300);
    });
    play.Step("the next page is all shown", [] { return PageWaits(1); }, 0,
              [&, speed] { revealMs[speed] = play.Elapsed() - clickedAt; });
    EXPECT_EQ(play.Run(60'000), 0);
    EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
  }
  EXPECT_LT(revealMs[0], 200u) << "speed 0 does not show the page at once";
  for (int speed = 1; speed < 4; ++speed)
    EXPECT_GT(revealMs[speed], revealMs[speed - 1] + 200) << "speed " << speed << " is not slower than the one before";
}

}  // namespace
