#include "engine/media/audio.h"

#include <gtest/gtest.h>

#include "engine/media/ogg_decoder.h"
#include "engine/media/sound_fixtures_for_tests.h"

namespace {

using sound_fixtures::BufferSamples;
using sound_fixtures::ReferenceDecode;
using sound_fixtures::SoundTest;
using sound_fixtures::ToneSound;
namespace fs = std::filesystem;

TEST(SoundVolume, LevelsBecomeHundredthsOfADecibel) {
  struct Case {
    int32_t level, sound, voice;
  };
  const Case kCases[] = {{0, -3000, -2000}, {10, -1500, -1000}, {20, 0, 0}, {1, -2850, -1900},
                         // Levels outside the settings' range (a damaged settings file) stay what a buffer takes.
                         {30, 0, 0}, {-100, -10000, -10000}, {0x7fffffff, 0, 0}};
  for (const Case& c : kCases) {
    EXPECT_EQ(SoundVolumeOf(c.level), c.sound) << c.level;
    EXPECT_EQ(VoiceVolumeOf(c.level), c.voice) << c.level;
  }
  gSoundLevel.fill(10);
  gSoundOn.fill(1);
  EXPECT_EQ(MusicVolume(), -1500);
  EXPECT_EQ(SeVolume(), -1500);
  EXPECT_EQ(VoiceVolume(0), -1000);
  EXPECT_EQ(VoiceVolume(20), -1000);
  EXPECT_EQ(VoiceVolume(21), -10000);
  gSoundOn[1] = gSoundOn[2] = gSoundOn[3 + 4] = 0;
  EXPECT_EQ(MusicVolume(), -10000);
  EXPECT_EQ(SeVolume(), -10000);
  EXPECT_EQ(VoiceVolume(4), -10000);
  EXPECT_EQ(VoiceVolume(5), -1000);

  const std::pair<int32_t, int32_t> kPans[] = {{0, 0}, {1, -10000}, {2, 10000}, {-1, 10000}, {99, 10000}};
  for (auto [code, pan] : kPans) EXPECT_EQ(PanOfCode(code), pan) << code;
  gBacklog[0].pan = 1;
  EXPECT_EQ(CurrentMessagePan(), -10000);
  gBacklog[0].pan = 0;
}

TEST(SoundKind, ValuesAreTestedInTheDispatchersOrder) {
  struct Case {
    int32_t kind;
    SoundRoute route;
    int32_t arg;
  };
  const Case kCases[] = {
      {0, SoundRoute::Bgm, 0},
      {1, SoundRoute::Se, 0},
      {2, SoundRoute::Voice, 0},
      {4, SoundRoute::Voice, 2},
      {5, SoundRoute::SeExtra, 0},
      {6, SoundRoute::SeSlot0, 0},
      {7, SoundRoute::VoiceByArchive, 0},
      {27, SoundRoute::VoiceByArchive, 20},
      {0x106, SoundRoute::VoiceByArchive, 255},  // the settings screen's extended preview
      {0x1000000, SoundRoute::RawSeRepeat, 0},
      {0x1000003, SoundRoute::RawSeRepeat, 3},
      {0x11000002, SoundRoute::RawSeRepeat, 0x10000002},  // bit 24 is tested before bit 28
      {0x10000000, SoundRoute::VoiceEx, 0},
      {0x10000005, SoundRoute::VoiceEx, 5},
      {0x10000, SoundRoute::HoverSound, 0},
      {0x20000, SoundRoute::ClickSound, 0},
      {0x1000, SoundRoute::SeReuse, 0},
      {0x1001, SoundRoute::VoiceByArchive, 0x1001 - 7},
      {0x30000, SoundRoute::VoiceByArchive, 0x30000 - 7},
      {-1, SoundRoute::RawSeRepeat, -1 - 0x1000000},
      {-5, SoundRoute::RawSeRepeat, -5 - 0x1000000},
      {-0x7fffffff - 1, SoundRoute::VoiceByArchive, 0x7ffffff9},
  };
  for (const Case& c : kCases) {
    const SoundRequest r = ClassifySoundKind(c.kind);
    EXPECT_EQ(int(r.route), int(c.route)) << std::hex << c.kind;
    EXPECT_EQ(r.arg, c.arg) << std::hex << c.kind;
  }
}

class AudioTest : public SoundTest {
 protected:
  // Every archive the dispatcher opens, for characters 0 to 3.
  void WriteAllArchives() {
    WriteMusicPack();
    WriteSePack();
    WriteVoicePack(0, "snd/data00.odn");
    WriteVoicePack(1, "snd/data01.odn");
    WriteVoicePack(2, "snd/data02.odn");
    WriteVoicePack(3, "snd/data03.odn");
  }
  void Start() { ASSERT_TRUE(InitAudio(gMainWindow)); }
  std::vector<std::string> DialogTexts() {
    std::vector<std::string> texts;
    for (const platform::RecordedDialog& d : h_->dialogs()) texts.push_back(d.text + " / " + d.caption);
    return texts;
  }
  static bool Playing(const platform::SoundBufferPtr& b) { return b && b->IsPlaying(); }
};

// Each kind fills its own channel from its own archive.
TEST_F(AudioTest, EachKindFillsItsChannel) {
  WriteAllArchives();
  Start();
  struct Case {
    int32_t kind, index;
    platform::SoundBufferPtr* channel;
    uint32_t size;
    int32_t volume;
  };
  const Case kCases[] = {
      {SoundKindBgm, 1, &gBgmBuffer, MusicBytes(1), -1500},
      {SoundKindSe, 3, &gSeSlotBuffers[0], SeBytes(3) + 16, -1500},
      {SoundKindVoice + 1, 2, &gVoiceBuffer, VoiceBytes(1, 2) + 16, -1000},
      {SoundKindSeExtra, 4, &gSeExtraBuffer, SeBytes(4) + 16, -1500},
      {SoundKindSeSlot0, 5, &gSeSlotBuffers[0], SeBytes(5) + 16, -1500},
      {SoundKindSeReuse, 6, &gSeExtraBuffer, SeBytes(6) + 16, -1500},
      {SoundKindVoiceEx + 2, 1, &gVoiceBuffer, VoiceBytes(2, 1) + 16, -1000},
      {SoundKindVoiceByArchive + 3, 3, &gVoiceBuffer, VoiceBytes(3, 3) + 16, -1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.kind) + ", " + std::to_string(c.index));
    ASSERT_TRUE(PlaySoundByKind(c.kind, c.index));
    ASSERT_TRUE(*c.channel);
    EXPECT_EQ((*c.channel)->Size(), c.size);
    EXPECT_EQ((*c.channel)->Volume(), c.volume);
    EXPECT_TRUE((*c.channel)->IsPlaying());
  }
  EXPECT_EQ(gLastSpeaker, 3);
  EXPECT_TRUE(DialogTexts().empty());
}

// Five SE requests rotate through slots 0, 1, 2, 3, 0; the fifth replaces the first. With sound effects
// off, SoundKindSe loads without playing while SeSlot0 plays muted.
TEST_F(AudioTest, SoundEffectsRotateThroughTheSlots) {
  WriteSePack();
  Start();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(GetSeSlotCounter(), i);
    ASSERT_TRUE(PlaySoundByKind(SoundKindSe, i));
    EXPECT_EQ(gSeSlotBuffers[size_t(i)]->Size(), SeBytes(i) + 16);
  }
  const platform::SoundBufferPtr first = gSeSlotBuffers[0];
  ASSERT_TRUE(PlaySoundByKind(SoundKindSe, 10));
  EXPECT_EQ(GetSeSlotCounter(), 1);
  EXPECT_NE(gSeSlotBuffers[0], first);
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_EQ(gSeSlotBuffers[0]->Size(), SeBytes(10) + 16);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(gSeSlotBuffers[size_t(i)]->Size(), SeBytes(i) + 16);

  gSoundOn[2] = 0;
  ASSERT_TRUE(PlaySoundByKind(SoundKindSe, 2));
  EXPECT_TRUE(gSeSlotBuffers[1]);
  EXPECT_FALSE(gSeSlotBuffers[1]->IsPlaying());
  ASSERT_TRUE(PlaySoundByKind(SoundKindSeSlot0, 2));
  EXPECT_TRUE(gSeSlotBuffers[0]->IsPlaying());
  EXPECT_EQ(gSeSlotBuffers[0]->Volume(), -10000);
  ASSERT_TRUE(PlaySoundByKind(SoundKindSeExtra, 2));
  EXPECT_FALSE(gSeExtraBuffer->IsPlaying());
  // Reuse and the interface sounds do nothing at all while sound effects are off.
  const platform::SoundBufferPtr extra = gSeExtraBuffer;
  ASSERT_TRUE(PlaySoundByKind(SoundKindSeReuse, 3));
  EXPECT_EQ(gSeExtraBuffer, extra);
  ASSERT_TRUE(PlaySoundByKind(SoundKindHoverSound, 7));
  EXPECT_FALSE(gHoverSoundBuffer->IsPlaying());
}

// Replays compare what the channel holds: the same request replays without the archive; forgetting, a
// different index, a different character or another voice in between loads again.
TEST_F(AudioTest, ReplaysOnlyWhatTheChannelHolds) {
  WriteAllArchives();
  Start();
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceEx + 0, 2));
  const platform::SoundBufferPtr voice = gVoiceBuffer;
  ASSERT_TRUE(voice);
  fs::rename(folder_ / "snd/data00.odn", folder_ / "snd/away.odn");
  h_->Advance(50);
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceEx + 0, 2));
  EXPECT_EQ(gVoiceBuffer, voice);
  EXPECT_EQ(voice->GetCurrentPosition().play, 0u);
  EXPECT_TRUE(voice->IsPlaying());
  // A replay plays even while that voice is off, at its level.
  gSoundOn[3] = 0;
  gSoundLevel[3] = 15;
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceEx + 0, 2));
  EXPECT_EQ(gVoiceBuffer, voice);
  EXPECT_EQ(voice->Volume(), -500);
  gSoundOn[3] = 1;
  EXPECT_TRUE(DialogTexts().empty());
  // Forgotten: loads again, and the archive is gone.
  ForgetLastVoiceEx();
  EXPECT_FALSE(PlaySoundByKind(SoundKindVoiceEx + 0, 2));
  EXPECT_EQ(DialogTexts().size(), 1u);
  gQuitRequested = 0;
  fs::rename(folder_ / "snd/away.odn", folder_ / "snd/data00.odn");

  // The same index for another character is another voice.
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceEx + 0, 1));
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceEx + 1, 1));
  EXPECT_EQ(gVoiceBuffer->Size(), VoiceBytes(1, 1) + 16);
  // Another voice in between: the equal VoiceEx index loads its own voice again.
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoice + 1, 3));
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceEx + 1, 1));
  EXPECT_EQ(gVoiceBuffer->Size(), VoiceBytes(1, 1) + 16);
  // Forgetting means none, not entry 0: entry 0 loads although the last index was cleared.
  ForgetLastVoiceEx();
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceEx + 1, 0));
  EXPECT_EQ(gVoiceBuffer->Size(), VoiceBytes(1, 0) + 16);

  // By archive: character and index both count; ForgetLastVoice forces a load.
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceByArchive + 2, 3));
  const platform::SoundBufferPtr byArchive = gVoiceBuffer;
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceByArchive + 2, 3));
  EXPECT_EQ(gVoiceBuffer, byArchive);
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceByArchive + 3, 3));
  EXPECT_EQ(gVoiceBuffer->Size(), VoiceBytes(3, 3) + 16);
  ForgetLastVoice();
  const platform::SoundBufferPtr before = gVoiceBuffer;
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoiceByArchive + 3, 3));
  EXPECT_NE(gVoiceBuffer, before);

  // SE reuse replays the extra channel only while it holds that entry.
  ASSERT_TRUE(PlaySoundByKind(SoundKindSeReuse, 2));
  const platform::SoundBufferPtr reused = gSeExtraBuffer;
  ASSERT_TRUE(PlaySoundByKind(SoundKindSeReuse, 2));
  EXPECT_EQ(gSeExtraBuffer, reused);
  ASSERT_TRUE(PlaySoundByKind(SoundKindSeExtra, 5));
  ASSERT_TRUE(PlaySoundByKind(SoundKindSeReuse, 2));
  EXPECT_EQ(gSeExtraBuffer->Size(), SeBytes(2) + 16);
  StopSoundChannels(SoundChannelSeExtra);
  ASSERT_TRUE(PlaySoundByKind(SoundKindSeReuse, 2));
  EXPECT_TRUE(gSeExtraBuffer);
}

// A voice whose character is off stops the voice that plays and plays nothing, but becomes the last
// speaker. Characters beyond the voice settings (the extended previews) are ignored: no archive opened.
TEST_F(AudioTest, VoicesFollowTheirCharacterSettings) {
  WriteAllArchives();
  Start();
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoice + 0, 1));
  ASSERT_TRUE(gVoiceBuffer);
  const platform::SoundBufferPtr playing = gVoiceBuffer;
  gSoundOn[3 + 2] = 0;
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoice + 2, 1));
  EXPECT_EQ(gVoiceBuffer, nullptr);
  EXPECT_FALSE(playing->IsPlaying());
  EXPECT_EQ(gLastSpeaker, 2);

  for (int32_t kind : {SoundKindVoiceByArchive + 21, 0x106, 0x106 + 3, SoundKindVoiceEx + 21, SoundKindVoiceEx + 300,
                       int32_t(-7)}) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(PlaySoundByKind(kind, 0));
    EXPECT_EQ(gLastSpeaker, 2);
  }
  EXPECT_TRUE(DialogTexts().empty());
  EXPECT_EQ(gQuitRequested, 0);
}

// A missing archive shows its error code, asks the engine to quit and fails the request.
TEST_F(AudioTest, MissingArchivesEndTheGameWithTheirCode) {
  Start();
  struct Case {
    int32_t kind;
    const char* text;
  };
  const Case kCases[] = {
      {SoundKindBgm, "エラーコード[0x18576503]"},
      {SoundKindSe, "エラーコード[0x18546504]"},
      {SoundKindSeExtra, "エラーコード[0x18546504]"},
      {SoundKindSeSlot0, "エラーコード[0x18546504]"},
      {SoundKindSeReuse, "エラーコード[0x18546504]"},
      {SoundKindRawSeRepeat + 2, "エラーコード[0x18546504]"},
      {SoundKindVoice + 0, "エラーコード[0x18525410]"},
      {SoundKindVoice + 1, "エラーコード[0x18505420]"},
      {SoundKindVoice + 2, "エラーコード[0x18512230]"},
      {SoundKindVoiceByArchive + 0, "エラーコード[0x18512230]"},
      {SoundKindVoiceEx + 20, "エラーコード[0x18512230]"},
  };
  size_t boxes = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    gQuitRequested = 0;
    EXPECT_FALSE(PlaySoundByKind(c.kind, 1));
    EXPECT_EQ(gQuitRequested, 1);
    const std::vector<std::string> texts = DialogTexts();
    ASSERT_EQ(texts.size(), ++boxes);
    EXPECT_EQ(texts.back(), std::string(c.text) + " / ファイルが存在しません。");
  }
  // Settings and bounds come first: nothing is opened for them.
  gSoundOn[2] = 0;
  gSoundOn[3] = 0;
  EXPECT_TRUE(PlaySoundByKind(SoundKindSeReuse, 1));
  EXPECT_TRUE(PlaySoundByKind(SoundKindVoice + 0, 1));
  EXPECT_TRUE(PlaySoundByKind(SoundKindRawSeRepeat + 0, 1));
  EXPECT_EQ(DialogTexts().size(), boxes);
}

// Start-up: without data04.odn there are no interface sounds and their requests do nothing; with it,
// the hover and click sounds are preloaded whole, silent and not playing.
TEST_F(AudioTest, StartUpPreloadsTheInterfaceSounds) {

  ASSERT_TRUE(InitAudio(gMainWindow));
  EXPECT_EQ(gHoverSoundBuffer, nullptr);
  EXPECT_EQ(gClickSoundBuffer, nullptr);
  EXPECT_TRUE(PlaySoundByKind(SoundKindHoverSound, 7));
  EXPECT_TRUE(PlaySoundByKind(SoundKindClickSound, 9));
  ReleaseAudio();
  EXPECT_FALSE(platform::AudioDeviceOpen());

  WriteSePack();
  ASSERT_TRUE(InitAudio(gMainWindow));
  for (auto [buffer, entry] : {std::pair{&gHoverSoundBuffer, 7}, std::pair{&gClickSoundBuffer, 9}}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(*buffer);
    EXPECT_FALSE((*buffer)->IsPlaying());
    EXPECT_EQ((*buffer)->Volume(), 0);
    // Decoded to the end already: no worker is left to be cut short by a later load of its slot.
    EXPECT_EQ(BufferSamples(**buffer, SeBytes(entry)), ReferenceDecode(streams_["data04.odn"][size_t(entry)]));
  }
  gSoundLevel[2] = 4;
  ASSERT_TRUE(PlaySoundByKind(SoundKindClickSound, 9));
  EXPECT_TRUE(gClickSoundBuffer->IsPlaying());
  EXPECT_EQ(gClickSoundBuffer->Volume(), -2400);

  // The choice hover sound: loaded on first request, silent; played even with sound effects off.
  PreloadChoiceHoverSound();
  ASSERT_TRUE(gChoiceHoverSoundBuffer);
  EXPECT_EQ(gChoiceHoverSoundBuffer->Size(), SeBytes(13) + 16);
  EXPECT_FALSE(gChoiceHoverSoundBuffer->IsPlaying());
  const platform::SoundBufferPtr choice = gChoiceHoverSoundBuffer;
  PreloadChoiceHoverSound();
  EXPECT_EQ(gChoiceHoverSoundBuffer, choice);
  gSoundOn[2] = 0;
  PlayChoiceHoverSound();
  EXPECT_TRUE(choice->IsPlaying());
  EXPECT_EQ(choice->Volume(), -2400);

  ReleaseAudio();
  for (const platform::SoundBufferPtr* b : {&gHoverSoundBuffer, &gClickSoundBuffer, &gChoiceHoverSoundBuffer})
    EXPECT_EQ(*b, nullptr);
  EXPECT_FALSE(platform::AudioDeviceOpen());
}

// Without a sound device the engine plays on a null output and says so once: sounds are made, play
// and end as on a device.
TEST_F(AudioTest, WithoutASoundDeviceSoundsPlayOnANullOutput) {
  WriteAllArchives();
  platform::SetHeadlessAudioAvailable(false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(InitAudio(gMainWindow));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "audio: no sound device; playing without sound\n");
  EXPECT_TRUE(platform::AudioDeviceOpen());
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoice + 0, 1));
  ASSERT_TRUE(gVoiceBuffer);
  EXPECT_TRUE(gVoiceBuffer->IsPlaying());
  h_->Advance(VoiceBytes(0, 1) / 88 + 100);
  EXPECT_FALSE(gVoiceBuffer->IsPlaying()) << "the voice never ends";
  EXPECT_TRUE(h_->dialogs().empty());
  ReleaseAudio();
  platform::SetHeadlessAudioAvailable(true);
}

// The interface sounds decode through a decoder of their own: loading the choice hover sound while a
// long sound effect still decodes in SE slot 0 leaves that effect whole.
TEST_F(AudioTest, InterfaceSoundsLeaveADecodingEffectWhole) {
  std::vector<odnkit::PcmSound> sounds;
  for (int i = 0; i < 14; ++i) sounds.push_back(ToneSound(i == 1 ? 20 * 44'100 : 2000, 300.0 + 40 * i));
  WritePack("data04.odn", sounds);
  Start();
  ASSERT_TRUE(PlaySoundByKind(SoundKindSe, 1));
  ASSERT_TRUE(gSeSlotBuffers[0]);
  const platform::SoundBufferPtr effect = gSeSlotBuffers[0];
  PreloadChoiceHoverSound();
  ASSERT_TRUE(gChoiceHoverSoundBuffer);
  WaitForDecodeWorkers();
  EXPECT_EQ(BufferSamples(*effect, 2 * 20 * 44'100), ReferenceDecode(streams_["data04.odn"][1]))
      << "the effect was cut short";
  EXPECT_EQ(gSeSlotBuffers[0], effect);
}

// Masks: 0x10 mutes and stops SE slot 0 but keeps it for PlaySeSlot0; 0x7d releases every channel but
// SE slot 0; 0x01 releases the voice with its decode state.
TEST_F(AudioTest, ChannelMasksStopWhatTheyName) {
  WriteAllArchives();
  Start();
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoice, 0));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PlaySoundByKind(SoundKindSe, i));
  ASSERT_TRUE(PlaySoundByKind(SoundKindSeExtra, 4));
  StopSoundChannels(SoundChannelSe0Pause);
  ASSERT_TRUE(gSeSlotBuffers[0]);
  EXPECT_FALSE(gSeSlotBuffers[0]->IsPlaying());
  EXPECT_EQ(gSeSlotBuffers[0]->Volume(), -10000);
  PlaySeSlot0();
  EXPECT_TRUE(gSeSlotBuffers[0]->IsPlaying());

  StopSoundChannels(0x7d);
  EXPECT_TRUE(gSeSlotBuffers[0]);
  EXPECT_FALSE(gSeSlotBuffers[0]->IsPlaying());
  for (const platform::SoundBufferPtr* b : {&gVoiceBuffer, &gSeSlotBuffers[1], &gSeSlotBuffers[2],
                                            &gSeSlotBuffers[3], &gSeExtraBuffer})
    EXPECT_EQ(*b, nullptr);
  EXPECT_TRUE(gVoiceData.empty());
  StopSoundChannels(0x6e);
  EXPECT_EQ(gSeSlotBuffers[0], nullptr);
  EXPECT_EQ(platform::HeadlessAudioBuffers().size(), 2u);  // the hover and click sounds
}

// The raw kind plays entry `index` repeated n times in SE slot 0, always played, muted with sound
// effects off; a repeat count outside 1..255 is ignored.
TEST_F(AudioTest, RawSoundsPlayRepeatedInSlotZero) {
  odnkit::PcmSound a;
  a.samples.assign(300, 1000);
  const odnkit::PcmSound sounds[] = {a, a};
  WriteBytes("data04.odn", odnkit::BuildRawSoundArchive(sounds).value());
  Start();
  ASSERT_TRUE(PlaySoundByKind(SoundKindRawSeRepeat + 4, 1));
  ASSERT_TRUE(gSeSlotBuffers[0]);
  EXPECT_EQ(gSeSlotBuffers[0]->Size(), 2400u);
  EXPECT_TRUE(gSeSlotBuffers[0]->IsPlaying());
  EXPECT_EQ(gSeSlotBuffers[0]->Volume(), -1500);
  gSoundOn[2] = 0;
  ASSERT_TRUE(PlaySoundByKind(SoundKindRawSeRepeat + 1, 0));
  EXPECT_EQ(gSeSlotBuffers[0]->Size(), 600u);
  EXPECT_TRUE(gSeSlotBuffers[0]->IsPlaying());
  EXPECT_EQ(gSeSlotBuffers[0]->Volume(), -10000);
  const platform::SoundBufferPtr kept = gSeSlotBuffers[0];
  for (int32_t n : {0, 256, 0xffffff}) EXPECT_TRUE(PlaySoundByKind(SoundKindRawSeRepeat + n, 0)) << n;
  EXPECT_EQ(gSeSlotBuffers[0], kept);
  EXPECT_FALSE(PlaySoundByKind(SoundKindRawSeRepeat + 1, 5));  // no such entry: no buffer
  EXPECT_EQ(gSeSlotBuffers[0], nullptr);
}

struct FadeCase {
  const char* name;
  int32_t level, fadeTime, state;
  struct Step {
    uint32_t atMs;
    int32_t volume;  // 1 = stopped
  };
  std::vector<Step> steps;
};

// The fade step against the virtual clock: level 10 over 3500 ms steps 2 a millisecond from -1500 and
// stops at -8000 after 3250 ms; a step that would be 0 is 1; a fade time of 0 stops at once; state 2
// stops at the next frame; any other state does nothing.
TEST_F(AudioTest, MusicFadesInStepsOfTheClock) {
  constexpr int32_t kStopped = 1;
  const FadeCase kCases[] = {
      {"level 10 over 3500 ms", 10, 3500, 1,
       {{0, -1500}, {1000, -3500}, {3249, -7998}, {3250, kStopped}}},
      {"level 20 over 2500 ms", 20, 2500, 1, {{0, 0}, {100, -200}, {3999, -7998}, {4000, kStopped}}},
      {"level 0 over 20000 ms: step 1, not 0", 0, 20000, 1, {{0, -3000}, {4999, -7999}, {5000, kStopped}}},
      {"level 20 over 7001 ms: step 0 becomes 1", 20, 7001, 1, {{7999, -7999}, {8000, kStopped}}},
      {"a fade time of 0", 10, 0, 1, {{0, kStopped}}},
      {"a negative fade time", 10, -5, 1, {{0, kStopped}}},
      {"stop at the next frame", 10, 3500, 2, {{0, kStopped}}},
      {"state 3 is not acted on", 10, 3500, 3, {{0, -1234}, {100'000, -1234}}},
  };
  Start();
  for (const FadeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gSoundLevel[1] = c.level;
    gBgmBuffer = platform::CreateSoundBuffer(4096, 2);
    gBgmBuffer->SetVolume(-1234);
    gBgmBuffer->Play(true);
    const platform::SoundBufferPtr music = gBgmBuffer;
    gBgmFadeTime = c.fadeTime;
    gBgmFadeState = c.state;
    MarkBgmFadeStart();
    const uint32_t start = platform::TimeMs();
    for (const FadeCase::Step& step : c.steps) {
      h_->Advance(step.atMs - (platform::TimeMs() - start));
      UpdateBgmFade();
      if (step.volume == kStopped) {
        EXPECT_EQ(gBgmBuffer, nullptr) << step.atMs;
        EXPECT_FALSE(music->IsPlaying());
        EXPECT_EQ(gBgmFadeState, 0);
        if (c.state == 1) {
          EXPECT_EQ(gBgmFadeStart, 0);
        }
      } else {
        ASSERT_EQ(gBgmBuffer, music) << step.atMs;
        EXPECT_EQ(music->Volume(), step.volume) << step.atMs;
      }
    }
    gBgmFadeState = 0;
    StopBgm();
  }
  // With music off the fade changes no volume, yet still ends the music.
  gSoundOn[1] = 0;
  gSoundLevel[1] = 10;
  gBgmBuffer = platform::CreateSoundBuffer(4096, 2);
  gBgmBuffer->SetVolume(-10000);
  gBgmFadeTime = 3500;
  gBgmFadeState = 1;
  MarkBgmFadeStart();
  h_->Advance(1000);
  UpdateBgmFade();
  EXPECT_EQ(gBgmBuffer->Volume(), -10000);
  h_->Advance(2250);
  UpdateBgmFade();
  EXPECT_EQ(gBgmBuffer, nullptr);
}

TEST_F(AudioTest, SettingsApplyToLiveChannels) {
  WriteAllArchives();
  Start();
  ASSERT_TRUE(PlaySoundByKind(SoundKindBgm, 0));
  ASSERT_TRUE(PlaySoundByKind(SoundKindSeSlot0, 0));
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoice + 0, 0));
  SetChannelVolume(0, 4);
  SetChannelVolume(1, 16);
  SetChannelVolume(2, 3);
  EXPECT_EQ(gBgmBuffer->Volume(), -2400);
  EXPECT_EQ(gSeSlotBuffers[0]->Volume(), -600);
  EXPECT_EQ(gVoiceBuffer->Volume(), -1700);
  SetChannelVolume(3, 19);  // only while character 1 spoke last
  EXPECT_EQ(gVoiceBuffer->Volume(), -1700);
  gLastSpeaker = 1;
  SetChannelVolume(3, 19);
  EXPECT_EQ(gVoiceBuffer->Volume(), -100);
  SetBgmVolumeRaw(-10000);
  EXPECT_EQ(gBgmBuffer->Volume(), -10000);
  StopBgm();
  EXPECT_TRUE(SetChannelVolume(0, 5));
  EXPECT_TRUE(SetBgmVolumeRaw(-5));
}

// A generated scenario on the headless device: the music starts looped and is heard at its level, fades
// out and stops; a voice plays with its page and stops on the click; a sound effect plays to its end
// and rewinds.
TEST_F(AudioTest, HeadlessScenarioPlaysAndStopsEachChannel) {
  WritePack("data05.odn", {ToneSound(44'100, 440, 2, 0.5)});
  WritePack("data04.odn", {ToneSound(4410, 900)});
  WritePack("snd/data00.odn", {ToneSound(88'200, 300)});
  Start();
  platform::KeepHeadlessAudioOutput(44'100);
  h_->Advance(200);
  std::vector<int16_t> before = platform::HeadlessAudioOutput();
  EXPECT_EQ(platform::SampleRms(before), 0.0);

  gSoundLevel[1] = 16;  // -600: amplitude 10^(-0.3)
  ASSERT_TRUE(PlaySoundByKind(SoundKindBgm, 0));
  WaitForDecodeWorkers();
  const platform::SoundBufferPtr music = gBgmBuffer;
  EXPECT_EQ(music->Status(), platform::kSoundStatusPlaying | platform::kSoundStatusLooping);
  platform::ClearHeadlessAudioOutput();
  h_->Advance(1500);  // past the end of the one-second track: it loops
  EXPECT_TRUE(music->IsPlaying());
  const std::vector<int16_t> heard = platform::HeadlessAudioOutput();
  const double trackRms = platform::SampleRms(ReferenceDecode(streams_["data05.odn"][0]), 0, 2);
  EXPECT_NEAR(platform::SampleRms(heard, 0, 2), trackRms * std::pow(10.0, -600 / 2000.0), trackRms * 0.02);

  gBacklog[0].pan = 1;
  ASSERT_TRUE(PlaySoundByKind(SoundKindVoice + 0, 0));
  const platform::SoundBufferPtr voice = gVoiceBuffer;
  EXPECT_EQ(voice->Status(), platform::kSoundStatusPlaying);
  EXPECT_EQ(voice->Pan(), -10000);
  h_->Advance(500);
  EXPECT_GT(voice->GetCurrentPosition().play, 40'000u);
  StopSoundChannels(SoundChannelVoice);  // the page's click
  EXPECT_FALSE(voice->IsPlaying());
  EXPECT_EQ(gVoiceBuffer, nullptr);

  gBacklog[0].pan = 0;
  ASSERT_TRUE(PlaySoundByKind(SoundKindSe, 0));
  const platform::SoundBufferPtr se = gSeSlotBuffers[0];
  EXPECT_TRUE(se->IsPlaying());
  h_->Advance(150);
  EXPECT_FALSE(se->IsPlaying());
  EXPECT_EQ(se->GetCurrentPosition().play, 0u);

  // StopBGM's fade: 2500 ms at level 16 steps 3 a millisecond from -600: silent after 2467 ms.
  gBgmFadeTime = 2500;
  gBgmFadeState = 1;
  MarkBgmFadeStart();
  uint32_t elapsed = 0;
  while (gBgmBuffer && elapsed < 5000) {
    h_->Advance(33);
    elapsed += 33;
    UpdateBgmFade();
  }
  EXPECT_EQ(elapsed, 2475u);
  EXPECT_FALSE(music->IsPlaying());
  platform::ClearHeadlessAudioOutput();
  h_->Advance(100);
  EXPECT_EQ(platform::SampleRms(platform::HeadlessAudioOutput()), 0.0);
}

}  // namespace
