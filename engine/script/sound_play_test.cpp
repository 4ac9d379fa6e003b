// Headless play of a generated scenario through the whole engine with its sounds: start-up, the frame
// ticks, the interpreter with the sound and text commands, the music fade of the per-frame logic and
// the clicks of the window procedure, with the channels' buffers checked at each point.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/app/shell.h"
#include "engine/media/audio.h"
#include "engine/media/sound_archive.h"
#include "engine/media/sound_fixtures_for_tests.h"
#include "engine/script/game_run_fixture_for_tests.h"
#include "engine/script/interpreter.h"
#include "engine/script/message_commands.h"
#include "engine/script/mouse.h"
#include "engine/script/play_state.h"
#include "engine/script/variables.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/headless_audio.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/script_bank_writer.h"
#include "tools/odnkit/sound_pack_writer.h"
#include "tools/odnkit/system_ini_writer.h"

namespace {

using sound_fixtures::ToneSound;

// Text play on a black background with the message window; the first page has music, a sound effect
// and a voice, the second fades the music out.
constexpr std::string_view kSoundScenario =
    "@script 1\n"
    "%SetMode(0);\n"
    "%SetBackGround(0);\n"
    "%SetWindow(0,10,0);\n"
    "%SetBGM(1);\n"
    "%SetSE(1,0);\n"
    "%SetCV(1,0,1);\n"
    "%SetMessage(\"声のある頁。\",255,255,255,0,0);\n"
    "%MoveAll(1);\n"
    "%StopBGM(1);\n"
    "%SetMessage(\"音楽が消える。\",255,255,255,0,0);\n"
    "%MoveAll(1);\n"
    "%Quit();\n";

// What the idle hook saw of the channels, at the points where the test looks.
struct ScenarioLog {
  platform::SoundBufferPtr music, se, voice;
  uint32_t musicStatus = 0, voiceStatus = 0;
  int32_t musicVolume = 0, voicePan = 0, voiceVolume = 0, recordVoice = -1, recordSe = -1;
  // At the first page's click: the voice still playing, how far it had played, the mix's level.
  bool voicePlayingAtClick = false, musicPlayingAtClick = false, sePlayingAtClick = true;
  uint32_t voicePositionAtClick = 0;
  double rmsAtClick = 0;
  // Right after the click: the voice gone, the music still there.
  bool voiceGoneAfterClick = false, musicOnAfterClick = false;
  int32_t currentBgmAtFade = -1;
  std::vector<int32_t> fadeVolumes;
  int64_t fadeStart = 0;
  uint32_t musicEnded = 0;
  double rmsAfterFade = -1;
};

class SoundScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("pim-sound-play-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "snd");
    h_ = &platform::InstallHeadless();
    // The levels are judged on the mix of the virtual clock: the decoders' sound is written before it is mixed.
    platform::SetHeadlessAudioBeforeMix(WaitForDecodeWorkers);
    platform::SetGameFolder(folder_);
    odnkit::SystemIniContent ini;
    ini.title = "Pim0738";
    ASSERT_TRUE(odnkit::WriteSystemIni(folder_ / "System.ini", ini));
    const std::pair<const char*, std::string> kBanks[] = {{"data02.odn", "@script 0\n%LoadAdvScript(1);\n"},
                                                          {"data03.odn", std::string(kSoundScenario)}};
    for (const auto& [file, source] : kBanks) {
      std::string error;
      const std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank(source, &error);
      ASSERT_TRUE(bank) << error;
      ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / file, *bank));
    }
    // Music of two seconds, a sound effect of a tenth of a second, a voice of two seconds.
    WritePack("data05.odn", {ToneSound(11'025, 110.0, 2), ToneSound(88'200, 220.0, 2, 0.6)});
    WritePack("data04.odn", {ToneSound(2205, 700.0), ToneSound(4410, 900.0)});
    WritePack("snd/data00.odn", {ToneSound(2205, 300.0), ToneSound(88'200, 330.0)});
    ResetForGameRun();
    // The mode commands are not in the table yet: text play begins as SetMode(0) begins it.
    SetTestCommand("SetMode", [](const ScriptCommand& c) {
      gGameMode = c.n[0];
      return int(CommandResultContinue);
    });
    AddQuitCommand();
  }
  void TearDown() override {
    ResetForGameRun();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  void WritePack(const std::string& name, const std::vector<odnkit::PcmSound>& sounds) {
    odnkit::SoundPackWriter writer;
    for (const odnkit::PcmSound& sound : sounds) ASSERT_TRUE(writer.AddSound(sound));
    ASSERT_TRUE(writer.WriteFile(folder_ / name));
  }
  // The mix of the last 100 ms.
  static double RecentRms() { return platform::SampleRms(platform::HeadlessAudioOutput()); }

  std::filesystem::path folder_;
  platform::HeadlessBackend* h_ = nullptr;
};

TEST_F(SoundScenarioTest, MusicVoiceAndSoundEffectFollowThePages) {
  ScenarioLog log;
  int page = 0;
  uint32_t waitStart = 0;
  bool clickDue = false;
  h_->SetIdleHook([&] {
    const uint32_t now = platform::TimeMs();
    if (int32_t(now - (platform::kClockStartMs + 30'000)) > 0) gQuitRequested = 1;  // a run gone wrong
    if (!log.music && gBgmBuffer) {
      platform::KeepHeadlessAudioOutput(4410);
      log.music = gBgmBuffer;
      log.musicStatus = gBgmBuffer->Status();
      log.musicVolume = gBgmBuffer->Volume();
    }
    if (!log.se && gSeSlotBuffers[0]) {
      log.se = gSeSlotBuffers[0];
      log.recordSe = gBacklog[0].se;
    }
    if (!log.voice && gVoiceBuffer) {
      log.voice = gVoiceBuffer;
      log.voiceStatus = gVoiceBuffer->Status();
      log.voicePan = gVoiceBuffer->Pan();
      log.voiceVolume = gVoiceBuffer->Volume();
      log.recordVoice = gBacklog[0].voice;
    }
    if (page == 1 && log.currentBgmAtFade < 0 && gBgmFadeState == 1) {
      log.voiceGoneAfterClick = !gVoiceBuffer && !log.voice->IsPlaying();
      log.musicOnAfterClick = log.music->IsPlaying();
      log.currentBgmAtFade = gCurrentBgm;
      log.fadeStart = gBgmFadeStart;
    }
    if (page == 1 && gBgmBuffer) log.fadeVolumes.push_back(gBgmBuffer->Volume());
    if (page == 1 && log.fadeStart != 0 && !gBgmBuffer && log.musicEnded == 0) {
      log.musicEnded = uint32_t(now - uint32_t(log.fadeStart));
      platform::ClearHeadlessAudioOutput();
    }
    // A page that waits is clicked 300 ms later; the second only once the music has gone.
    if (waitStart == 0 && gClickWait == 1) waitStart = now;
    if (waitStart != 0 && !clickDue && int32_t(now - waitStart) >= 300 && (page == 0 || log.musicEnded != 0)) {
      if (page == 0) {
        log.voicePlayingAtClick = log.voice && log.voice->IsPlaying();
        log.voicePositionAtClick = log.voice ? log.voice->GetCurrentPosition().play : 0;
        log.musicPlayingAtClick = log.music && log.music->IsPlaying();
        log.sePlayingAtClick = log.se && log.se->IsPlaying();
        log.rmsAtClick = RecentRms();
      } else {
        log.rmsAfterFade = RecentRms();
      }
      clickDue = true;
      h_->PostClick(400, 300);
    }
    if (clickDue && gClickWait == 0) {
      clickDue = false;
      waitStart = 0;
      ++page;
    }
  });
  ASSERT_EQ(RunEngine(), 0);
  ASSERT_EQ(page, 2);
  EXPECT_TRUE(h_->dialogs().empty());

  // SetBGM: track 1 looped at the music level.
  ASSERT_TRUE(log.music);
  EXPECT_EQ(log.music->Size(), 4u * 88'200);
  EXPECT_EQ(log.musicStatus, platform::kSoundStatusPlaying | platform::kSoundStatusLooping);
  EXPECT_EQ(log.musicVolume, -1500);
  // SetSE: entry 1 in slot 0, written into the page's record; it has played out by the click.
  ASSERT_TRUE(log.se);
  EXPECT_EQ(log.se->Size(), 2u * 4410 + 16);
  EXPECT_EQ(log.recordSe, 1);
  EXPECT_FALSE(log.sePlayingAtClick);
  // SetCV: the voice of the page, once, panned left as the record says, at the voice level.
  ASSERT_TRUE(log.voice);
  EXPECT_EQ(log.voice->Size(), 2u * 88'200 + 16);
  EXPECT_EQ(log.voiceStatus, platform::kSoundStatusPlaying);
  EXPECT_EQ(log.voicePan, -10000);
  EXPECT_EQ(log.voiceVolume, -1000);
  EXPECT_EQ(log.recordVoice, 1);
  // At the click the voice was still speaking over the music; the click stopped it, not the music.
  EXPECT_TRUE(log.voicePlayingAtClick);
  EXPECT_GT(log.voicePositionAtClick, 2u * 44'100 / 5);
  EXPECT_TRUE(log.musicPlayingAtClick);
  EXPECT_GT(log.rmsAtClick, 1000.0);
  EXPECT_TRUE(log.voiceGoneAfterClick);
  EXPECT_TRUE(log.musicOnAfterClick);
  // StopBGM(1): no music current at once; the volume falls every frame from -1500 by 2 a millisecond
  // and the music stops at -8000, 3250 ms on, at the first frame tick past it; then all is silent.
  EXPECT_EQ(log.currentBgmAtFade, 0);
  ASSERT_GT(log.fadeVolumes.size(), 50u);
  for (size_t i = 1; i < log.fadeVolumes.size(); ++i) EXPECT_LE(log.fadeVolumes[i], log.fadeVolumes[i - 1]) << i;
  EXPECT_LT(log.fadeVolumes.back(), -7900);
  EXPECT_GE(log.musicEnded, 3250u);
  EXPECT_LE(log.musicEnded, 3250u + 2 * 33);
  EXPECT_FALSE(log.music->IsPlaying());
  EXPECT_EQ(log.rmsAfterFade, 0.0);
}

}  // namespace
