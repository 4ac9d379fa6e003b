/*
 * Runs each script sound command against sound archives written by the fixture and a clock and
 * keyboard the tests drive, then checks the buffers, the globals and the current page's message
 * record. A test packs its arguments with Args, sets the settings and skip state, calls the
 * command directly and identifies the sound by its buffer size. Tests of random commands first
 * seed the generator through ScriptRand. The settings, flags and slot counters are globals, so
 * table-driven tests set them up again for each case and several restore them at the end.
 * PickRandomVoice is a plain function and is tested without the audio fixture.
 */
#include "engine/script/sound_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/media/sound_fixtures_for_tests.h"
#include "engine/script/interpreter.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "platform/input.h"
#include "platform/random.h"
#include "tools/odnkit/sound_pack_writer.h"

namespace {

using sound_fixtures::SoundTest;
using sound_fixtures::ToneSound;

// Fills the argument slots from 0 upward, in the order the command reads them. The list must fit
// into c.n, since the loop does not check; the longest one here has ten values, for SetRandSE.
ScriptCommand Args(std::initializer_list<int32_t> values) {
  ScriptCommand c;
  size_t i = 0;
  for (int32_t v : values) c.n[i++] = v;
  return c;
}

// Seeds the generator so that its next draw is `value`.
void ScriptRand(int value) {
  // Tries seeds in turn until the first draw matches, then seeds again with the same number,
  // because the trial draw has already moved the generator on. Nothing else may draw between this
  // call and the code under test.
  for (uint32_t seed = 0; seed < (1u << 24); ++seed) {
    platform::SeedRandom(seed);
    if (platform::Rand() == value) {
      platform::SeedRandom(seed);
      return;
    }
  }
  // FAIL returns from this helper only; the calling test is marked failed but goes on running.
  FAIL() << "no seed draws " << value;
}

// Fixture with music entries 0 to 2, sound effects and the voices of characters 0 to 2. A test
// that needs another character's voice or the raw sound archive writes it itself.
class SoundCommandTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    WriteMusicPack(3);
    WriteSePack();
    WriteVoicePack(0, "snd/data00.odn");
    WriteVoicePack(1, "snd/data01.odn");
    WriteVoicePack(2, "snd/data02.odn");
    // Script 3, message 5 is the current page; the voice matrix sets its read mark through these
    // two indices.
    gScriptIndex = 3;
    gMessageIndex = 5;
    ASSERT_TRUE(InitAudio(gMainWindow));
  }
  void TearDown() override {
    // The key must be released while h_ is still usable, so this comes before the base class tears
    // down.
    Ctrl(false);
    SoundTest::TearDown();
  }
  void Ctrl(bool down) { h_->SetKey(platform::kVkControl, down); }
  // The size tells which entry is loaded: the buffer is 16 bytes longer than the sound data of
  // that entry. The null test comes first, so an impossible character can be passed when no voice
  // is expected.
  static bool VoicePlays(int ch, int entry) {
    return gVoiceBuffer && gVoiceBuffer->IsPlaying() && gVoiceBuffer->Size() == VoiceBytes(ch, entry) + 16;
  }
  // Takes the exact byte count, with no 16 added: music and raw sounds match their data size,
  // while callers checking a plain sound effect add the 16 themselves. An empty pointer gives
  // false instead of a crash.
  static bool Holds(const platform::SoundBufferPtr& b, uint32_t bytes) { return b && b->Size() == bytes; }
};

TEST_F(SoundCommandTest, SetBGMStartsATrackOnlyWhenItChanges) {
  EXPECT_EQ(CmdSetBGM(Args({1})), CommandResultYield);
  const platform::SoundBufferPtr first = gBgmBuffer;
  ASSERT_TRUE(Holds(first, MusicBytes(1)));
  EXPECT_EQ(first->Status(), platform::kSoundStatusPlaying | platform::kSoundStatusLooping);
  EXPECT_EQ(gCurrentBgm, 1);
  // Moves the play position off the start, so that a restart by the second SetBGM would show as a
  // different position.
  h_->Advance(30);
  const uint32_t at = first->GetCurrentPosition().play;
  EXPECT_EQ(CmdSetBGM(Args({1})), CommandResultContinue);
  EXPECT_EQ(gBgmBuffer, first);
  EXPECT_EQ(first->GetCurrentPosition().play, at);

  // A fade left running must not carry over to the new track: the change of track has to clear the
  // fade bits, or the next fade step would turn the new music down.
  gBgmFadeState = 1;
  EXPECT_EQ(CmdSetBGM(Args({2})), CommandResultYield);
  EXPECT_TRUE(Holds(gBgmBuffer, MusicBytes(2)));
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_EQ(gBgmFadeState, 0);
  EXPECT_EQ(gCurrentBgm, 2);
}

// StopBGM by mode, Ctrl and the music setting: what stops at once, what fades, with which time.
TEST_F(SoundCommandTest, StopBGMFadesOrStopsAtOnce) {
  struct Case {
    const char* name;
    int32_t mode;
    bool ctrl, musicOn;
    int32_t fadeBefore, stateBefore;
    bool stopsNow;
    int32_t fadeAfter;
  };
  // Mode 7 stands for any mode without a case in the switch: it leaves gBgmFadeTime alone, so 2500
  // from before still fades, while 0 stops the music at once. The pending stop starts from state 2
  // and must end as 1, not 3. With Ctrl or with music off the mode still sets its fade time, hence
  // 3500 and 2500 after an immediate stop.
  const Case kCases[] = {
      {"mode 0 stops at once", 0, false, true, 3500, 0, true, 3500},
      {"mode 1 fades over 3500 ms", 1, false, true, 0, 0, false, 3500},
      {"mode 2 fades over 2500 ms", 2, false, true, 3500, 0, false, 2500},
      {"another mode keeps the fade time", 7, false, true, 2500, 0, false, 2500},
      {"another mode before any fade stops at once", 7, false, true, 0, 0, true, 0},
      {"a pending stop becomes a fade", 1, false, true, 0, 2, false, 3500},
      {"Ctrl stops at once", 1, true, true, 0, 0, true, 3500},
      {"music off stops at once", 2, false, false, 0, 0, true, 2500},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // SetBGM ignores the track that is already current, so 0 makes sure that track 1 really
    // starts.
    gCurrentBgm = 0;
    gSoundOn[1] = 1;
    ASSERT_EQ(CmdSetBGM(Args({1})), CommandResultYield);
    const platform::SoundBufferPtr music = gBgmBuffer;
    ASSERT_TRUE(music);
    // Switched only after the music has started, so the case tests stopping music that is already
    // playing.
    gSoundOn[1] = c.musicOn;
    gBgmFadeTime = c.fadeBefore;
    gBgmFadeState = c.stateBefore;
    Ctrl(c.ctrl);
    // Moves the clock past the start of the music, so the check of gBgmFadeStart proves that
    // StopBGM took the time itself.
    h_->Advance(10);
    EXPECT_EQ(CmdStopBGM(Args({c.mode})), CommandResultContinue);
    Ctrl(false);
    EXPECT_EQ(gCurrentBgm, 0);
    EXPECT_EQ(gBgmFadeTime, c.fadeAfter);
    EXPECT_EQ(gBgmFadeStart, int64_t(platform::TimeMs()));
    // gBgmBuffer is emptied on an immediate stop, whereas the copy in music still reaches the old
    // buffer to show that it went silent.
    EXPECT_EQ(bool(gBgmBuffer), !c.stopsNow);
    EXPECT_EQ(music->IsPlaying(), !c.stopsNow);
    EXPECT_EQ(gBgmFadeState, c.stopsNow ? 0 : 1);
    // The next fade step never divides by the fade time and never crashes.
    UpdateBgmFade();
  }
}

// The fade of modes 1 and 2 at level 10 runs by the clock: 8500 div 3500 = 2 and 8500 div 2500 = 3
// hundredths a millisecond from -1500, until -8000.
TEST_F(SoundCommandTest, TheFadeEndsWhenTheVolumeReachesMinus8000) {
  struct Case {
    int32_t mode;
    uint32_t lastAudible;  // ms
  };
  // Mode 1 at 3249 ms gives -1500 - 2 * 3249 = -7998, and one millisecond later exactly -8000.
  // Mode 2 at 2166 ms gives -1500 - 3 * 2166 = -7998, and the next millisecond -8001, past the
  // limit without ever equalling it.
  for (const Case& c : {Case{1, 3249}, Case{2, 2166}}) {
    SCOPED_TRACE(c.mode);
    gCurrentBgm = 0;
    ASSERT_EQ(CmdSetBGM(Args({2})), CommandResultYield);
    CmdStopBGM(Args({c.mode}));
    const int32_t step = c.mode == 1 ? 2 : 3;
    for (uint32_t t : {0u, 1000u, c.lastAudible}) {
      // The times in the list count from the start of the fade, so only the part not yet elapsed
      // is added; the list must therefore rise.
      h_->Advance(t - uint32_t(platform::ElapsedSince(gBgmFadeStart)));
      UpdateBgmFade();
      ASSERT_TRUE(gBgmBuffer) << t;
      EXPECT_EQ(gBgmBuffer->Volume(), -1500 - step * int32_t(t)) << t;
    }
    h_->Advance(1);
    UpdateBgmFade();
    EXPECT_FALSE(gBgmBuffer);
    EXPECT_EQ(gBgmFadeState, 0);
  }
}

// The voice matrix: skip mode, Ctrl with the read mark and the skip-read-only setting, the voice
// setting, replay mode and forbidden skipping. The record is written in every case.
TEST_F(SoundCommandTest, VoicesPlayByTheSkipAndCtrlRules) {
  struct Case {
    const char* name;
    bool skip, ctrl, read;
    uint8_t skipReadOnly;
    bool voiceOn;
    int32_t mode;
    uint8_t forbidden;
    int32_t ch;
    bool cvPlays, cvExPlays;
  };
  // The two commands differ in two rows. In replay mode Ctrl silences SetCV even on the page where
  // the skip stops, but SetCVEx has no such test. Forbidden skipping lets SetCVEx play under Ctrl,
  // while SetCV never looks at it. Without Ctrl the commands don't test the voice setting, so the
  // "voice off" row relies on the playback call staying silent.
  const Case kCases[] = {
      {"plain", false, false, false, 0, true, 0, 0, 0, true, true},
      {"character 1", false, false, true, 1, true, 0, 0, 1, true, true},
      {"skip mode", true, false, false, 1, true, 0, 0, 0, false, false},
      {"skip mode, skipping forbidden", true, false, false, 1, true, 0, 1, 0, false, false},
      {"voice off", false, false, false, 0, false, 0, 0, 0, false, false},
      {"Ctrl on the unread page where the skip stops", false, true, false, 1, true, 0, 0, 0, true, true},
      {"Ctrl on a read page", false, true, true, 1, true, 0, 0, 0, false, false},
      {"Ctrl with skip-read-only off", false, true, false, 0, true, 0, 0, 0, false, false},
      {"Ctrl with the voice off", false, true, false, 1, false, 0, 0, 0, false, false},
      {"Ctrl in replay mode", false, true, false, 1, true, GameModeTextReplay, 0, 0, false, true},
      {"Ctrl on a read page, skipping forbidden", false, true, true, 1, true, 0, 1, 0, false, true},
      {"no such character", false, false, false, 0, true, 0, 0, 21, false, false},
      {"no such character, Ctrl", false, true, false, 1, true, 0, 1, -1, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int cmd = 0; cmd < 2; ++cmd) {
      SCOPED_TRACE(cmd == 0 ? "SetCV" : "SetCVEx");
      // The checks below read gVoiceBuffer, so a voice left over from the previous command would
      // count as played.
      StopSoundChannels(SoundChannelVoice);
      ForgetLastVoiceEx();
      ForgetLastVoice();
      gBacklog[0] = {};
      gCurrentBgm = 9;  // music plays: SetCV starts none
      gSkipMode = c.skip;
      gSkipForbidden = c.forbidden;
      gGameMode = c.mode;
      gOptSkipReadOnly = c.skipReadOnly;
      gReadMarks.fill(0);
      // Marks the page set in SetUp; with the marks cleared just above, it is unread in every
      // other case.
      if (c.read) SetReadMark(gScriptIndex, gMessageIndex);
      for (size_t ch = 0; ch <= 20; ++ch) gSoundOn[3 + ch] = c.voiceOn;
      Ctrl(c.ctrl);
      const ScriptCommand args = Args({2, c.ch, 1});
      const int result = cmd == 0 ? CmdSetCV(args) : CmdSetCVEx(args);
      Ctrl(false);
      // SetCV returns Continue on every path. SetCVEx returns it only in skip mode and otherwise
      // yields, even when no voice was played.
      EXPECT_EQ(result, cmd == 0 || c.skip ? CommandResultContinue : CommandResultYield);
      const bool plays = cmd == 0 ? c.cvPlays : c.cvExPlays;
      EXPECT_EQ(VoicePlays(c.ch, 2), plays);
      EXPECT_EQ(bool(gVoiceBuffer), plays);
      EXPECT_EQ(gBacklog[0].voice, 2);
      // Characters 21 and -1 are recorded too, because the record is written before the character
      // is checked.
      EXPECT_EQ(gBacklog[0].voiceCharacter, c.ch);
      EXPECT_EQ(gBacklog[0].pan, 1);
      EXPECT_FALSE(gBgmBuffer);
      EXPECT_TRUE(h_->dialogs().empty());
    }
  }
  gSkipMode = 0;
}

// Without current music SetCV starts music entry 0 before its voice, every time, and leaves
// gCurrentBgm 0; SetCVEx never starts music.
TEST_F(SoundCommandTest, SetCVStartsMusicEntryZeroWhileNoMusicIsCurrent) {
  platform::SoundBufferPtr previous;
  for (int i = 0; i < 3; ++i) {
    CmdSetCV(Args({1, 0, 0}));
    ASSERT_TRUE(Holds(gBgmBuffer, MusicBytes(0)));
    // Each call replaces the buffer even though entry 0 is already playing: gCurrentBgm stays 0,
    // so SetCV starts the music again.
    EXPECT_NE(gBgmBuffer, previous);
    EXPECT_TRUE(gBgmBuffer->IsPlaying());
    EXPECT_EQ(gCurrentBgm, 0);
    EXPECT_TRUE(VoicePlays(0, 1));
    previous = gBgmBuffer;
  }
  // In skip mode too: the music comes before the skip test.
  gSkipMode = 1;
  CmdSetCV(Args({1, 0, 0}));
  EXPECT_NE(gBgmBuffer, previous);
  gSkipMode = 0;

  // gCurrentBgm is still 0 here, the very condition under which SetCV would start music.
  StopBgm();
  CmdSetCVEx(Args({1, 0, 0}));
  EXPECT_FALSE(gBgmBuffer);
  EXPECT_TRUE(VoicePlays(0, 1));

  CmdSetBGM(Args({2}));
  const platform::SoundBufferPtr track = gBgmBuffer;
  CmdSetCV(Args({2, 1, 0}));
  EXPECT_EQ(gBgmBuffer, track);
  EXPECT_TRUE(VoicePlays(1, 2));
}

// A voice line plays that character's voice: every character, not only the first three, plays its
// own voice archive, never a sound effect or another character's voice.
TEST_F(SoundCommandTest, SetCVPlaysEachCharactersOwnVoice) {
  gCurrentBgm = 9;
  // Characters 3 and 4 would land on the sound-effect kinds if the kind were 2 + ch, and later
  // ones on another character's archive; 20 is the last character with a voice.
  for (int ch : {3, 4, 5, 6, 20}) {
    SCOPED_TRACE(ch);
    // Pads to two digits: 3 gives snd/data03.odn and 20 gives snd/data20.odn.
    WriteVoicePack(ch, "snd/data" + std::string(ch < 10 ? "0" : "") + std::to_string(ch) + ".odn");
    StopSoundChannels(0x7f);
    for (int entry : {3, 1}) {
      CmdSetCV(Args({entry, ch, 0}));
      EXPECT_TRUE(VoicePlays(ch, entry)) << entry;
      EXPECT_EQ(gLastSpeaker, ch);
    }
    // A voice sent to a sound-effect kind would leave its buffer in one of these.
    for (const platform::SoundBufferPtr* se : {&gSeExtraBuffer, &gSeSlotBuffers[0], &gSeSlotBuffers[1]})
      EXPECT_FALSE(*se);
  }
  EXPECT_TRUE(h_->dialogs().empty());
}

TEST_F(SoundCommandTest, SetSEWritesTheRecordAndPlaysUnlessHeldBack) {
  struct Case {
    const char* name;
    bool seOn, skip, ctrl;
    int32_t repeat;
    bool plays;
  };
  // The cases depend on their order, since the slot counter runs on: the two that play use slots 0
  // and 1, and the three held back all record slot 2 and leave it empty. The count -4 is clamped
  // to 0, which selects the plain sound effect instead of a raw repeat.
  const Case kCases[] = {
      {"plays in the next slot", true, false, false, 0, true},
      {"a negative repeat count plays once", true, false, false, -4, true},
      {"sound effects off", false, false, false, 0, false},
      {"skip mode", true, true, false, 0, false},
      {"Ctrl", true, false, true, 0, false},
  };
  int32_t slot = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gSoundOn[2] = c.seOn;
    gSkipMode = c.skip;
    Ctrl(c.ctrl);
    EXPECT_EQ(CmdSetSE(Args({6, c.repeat})), CommandResultContinue);
    Ctrl(false);
    EXPECT_EQ(gBacklog[0].se, 6);
    // SetSE records before it plays, so the record holds the slot this sound goes into, not the
    // one after it.
    EXPECT_EQ(gBacklog[0].seState, slot);
    const platform::SoundBufferPtr& b = gSeSlotBuffers[size_t(slot)];
    EXPECT_EQ(Holds(b, SeBytes(6) + 16) && b->IsPlaying(), c.plays);
    if (c.plays) slot = (slot + 1) % 4;
    EXPECT_EQ(GetSeSlotCounter(), slot);
  }
  gSkipMode = 0;
  gSoundOn[2] = 1;

  // StopSE stops every sound-effect channel and the repetition.
  CmdSetSE(Args({1, 0}));
  PlaySoundByKind(SoundKindSeExtra, 2);
  // Set by hand, because the commands themselves leave repeat at 0.
  gRandomSe.repeat = 1;
  EXPECT_EQ(CmdStopSE(Args({})), CommandResultContinue);
  for (const platform::SoundBufferPtr& b : gSeSlotBuffers) EXPECT_FALSE(b);
  EXPECT_FALSE(gSeExtraBuffer);
  EXPECT_EQ(gRandomSe.repeat, 0);
}

// A repeat count plays the raw entry that many times in one buffer of slot 0, at most 255 times.
TEST_F(SoundCommandTest, SetSERepeatsARawEntryInOneBuffer) {
  std::vector<odnkit::PcmSound> raw;
  // The three sounds take 200, 300 and 400 bytes, so the buffer size shows both the entry and the
  // number of repeats.
  for (size_t i = 0; i < 3; ++i) raw.push_back(ToneSound(100 + 50 * i, 300.0));
  WriteBytes("data04.odn", odnkit::BuildRawSoundArchive(raw).value());
  struct Case {
    int32_t entry, repeat;
    uint32_t bytes;
  };
  // A count of 1 already takes the raw kind; only 0 plays the plain effect. Both 1000 and the
  // largest int32_t are clamped to 255.
  const Case kCases[] = {{1, 3, 3 * 300}, {0, 1, 200}, {2, 1000, 255 * 400}, {0, 0x7fffffff, 255 * 200}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.repeat);
    EXPECT_EQ(CmdSetSE(Args({c.entry, c.repeat})), CommandResultContinue);
    ASSERT_TRUE(Holds(gSeSlotBuffers[0], c.bytes));
    EXPECT_TRUE(gSeSlotBuffers[0]->IsPlaying());
    EXPECT_EQ(gSeSlotBuffers[0]->Volume(), -1500);
  }
  EXPECT_TRUE(h_->dialogs().empty());
}

// SetRandSE keeps its list, plays entry rand() mod n and records it with the slot that follows;
// a count outside 1..8 changes nothing and plays nothing.
TEST_F(SoundCommandTest, SetRandSEPlaysOneOfItsList) {
  struct Case {
    int32_t n;
    int draw;
    int32_t played;  // -1 nothing
  };
  // Draw 5 with three effects gives 5 % 3 = 2, the third one, 10; 32767 % 3 = 1 gives 9. With
  // eight effects draw 7 takes the last argument slot, 1. Counts 0, 9 and -2 are refused but still
  // yield.
  const Case kCases[] = {{3, 5, 10}, {3, 32767, 9}, {1, 32767, 8}, {8, 7, 1}, {0, 3, -1}, {9, 3, -1}, {-2, 3, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.n);
    StopSoundChannels(0x6e);
    gRandomSe = {};
    // Entry 9 lies beyond the eight a statement can fill, so the 77 must survive every case.
    gRandomSe.entries[9] = 77;
    gBacklog[0] = {};
    const RandomSeRecord before = gRandomSe;
    ScriptRand(c.draw);
    // SE numbers 8, 9, 10, then 11 ... by argument slot.
    EXPECT_EQ(CmdSetRandSE(Args({c.n, 30, 8, 9, 10, 11, 12, 13, 0, 1})), CommandResultYield);
    if (c.played < 0) {
      EXPECT_EQ(gRandomSe.count, before.count);
      EXPECT_EQ(gRandomSe.entries, before.entries);
      EXPECT_EQ(gBacklog[0].se, 0);
      for (const platform::SoundBufferPtr& b : gSeSlotBuffers) EXPECT_FALSE(b);
      continue;
    }
    EXPECT_EQ(gRandomSe.count, c.n);
    EXPECT_EQ(gRandomSe.interval, 30);
    EXPECT_EQ(gRandomSe.repeat, 0);
    EXPECT_EQ(gRandomSe.frameCounter, 0);
    EXPECT_EQ(gRandomSe.entries[0], 8);
    EXPECT_EQ(gRandomSe.entries[size_t(c.n - 1)], c.n == 8 ? 1 : 7 + c.n);
    EXPECT_EQ(gRandomSe.entries[9], 77);
    EXPECT_EQ(gBacklog[0].se, c.played);
    // Playing has moved the counter on, so the slot used is the one before it; adding 3 modulo 4
    // steps back without going negative.
    const int slot = (GetSeSlotCounter() + 3) % 4;
    EXPECT_TRUE(Holds(gSeSlotBuffers[size_t(slot)], SeBytes(c.played) + 16));
    // Unlike SetSE, SetRandSE records after it plays, so seState already holds the next slot.
    EXPECT_EQ(gBacklog[0].seState, GetSeSlotCounter());
  }
}

// The random voice: the draw one past the range takes the last candidate; flags outside their tables
// are locked; no count, no source, no candidate: no voice.
TEST(PickRandomVoice, ChoosesAmongTheUnlockedVoices) {
  struct Case {
    const char* name;
    int32_t source, base, index, count;
    std::function<void()> flags;
    int draw;
    std::optional<int32_t> pick;
  };
  // Source 0: draw 16384 of 3 gives 49152 / 32767, cut to 1, so 10 + 1 = 11. Round to the start:
  // draw 32767 gives r = 3, flag 13 is clear, and the search from 0 finds flag 11, so 20 + 1 = 21.
  // In "none set", flags 9 and 14 lie just outside the candidates 10 to 13. Page C also sets a
  // flag on page B, which would give 8 instead of 7 if the wrong page were read. The huge count
  // checks that the product does not overflow and the search stays inside the table.
  const Case kCases[] = {
      {"source 0, first", 0, 10, 0, 3, [] {}, 0, 10},
      {"source 0, middle", 0, 10, 0, 3, [] {}, 16384, 11},
      {"source 0, the draw past the range", 0, 10, 0, 3, [] {}, 32767, 12},
      {"count 0", 0, 10, 0, 0, [] {}, 0, std::nullopt},
      {"negative count", 0, 10, 0, -2, [] {}, 0, std::nullopt},
      {"flags: from r on", 1, 20, 10, 4, [] { gFlags[12] = 1; }, 0, 22},
      {"flags: round to the start", 1, 20, 10, 4, [] { gFlags[11] = 2; }, 32767, 21},
      {"flags: none set", 1, 20, 10, 4, [] { gFlags[9] = gFlags[14] = 1; }, 100, std::nullopt},
      {"flags: a negative index", 1, 0, -3, 5, [] { gFlags[1] = 1; }, 0, 4},
      {"flags: past the table", 1, 0, 98, 5, [] { gFlags[99] = 1; }, 32767, 1},
      {"page A past its end", 2, 5, 1022, 4, [] { gOmakeFlags[0][1023] = 1; }, 32767, 6},
      {"page C", 4, 5, 0, 4, [] { gOmakeFlags[2][2] = 1; gOmakeFlags[1][3] = 1; }, 0, 7},
      {"another source", 5, 5, 0, 4, [] { gFlags.fill(1); }, 0, std::nullopt},
      {"a huge count", 1, 0, 0, 0x7fffffff, [] { gFlags[50] = 1; }, 32767, 50},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gFlags.fill(0);
    for (auto& page : gOmakeFlags) page.fill(0);
    // Runs after the clearing, so only the flags of this case are set.
    c.flags();
    ScriptRand(c.draw);
    EXPECT_EQ(PickRandomVoice(c.source, c.base, c.index, c.count), c.pick);
  }
  // This test has no fixture to restore the tables, and other tests use the same globals.
  gFlags.fill(0);
  for (auto& page : gOmakeFlags) page.fill(0);
}

// SetCVRandam plays the pick as a replayable voice, whatever skip mode and Ctrl say, and leaves the
// message record alone; StopCV stops it.
TEST_F(SoundCommandTest, SetCVRandamPlaysThePickAndStopCVStopsIt) {
  gSkipMode = 1;
  Ctrl(true);
  gFlags[41] = 1;
  ScriptRand(0);
  // Source 1, base 1, index 40, count 3, character 1: draw 0 starts at flag 40, which is clear,
  // and flag 41 gives k = 1, so voice 1 + 1 = 2 plays.
  EXPECT_EQ(CmdSetCVRandam(Args({1, 1, 40, 3, 1})), CommandResultYield);
  Ctrl(false);
  gSkipMode = 0;
  EXPECT_TRUE(VoicePlays(1, 2));
  EXPECT_EQ(gLastVoiceEx, 2);
  // Still 0, since this command never calls RecordVoice.
  EXPECT_EQ(gBacklog[0].voice, 0);
  EXPECT_EQ(CmdStopCV(Args({})), CommandResultYield);
  EXPECT_FALSE(gVoiceBuffer);

  // No candidate, or no such character: nothing.
  gFlags.fill(0);
  // No draw needs to be scripted: with every flag clear, each starting point finds nothing.
  CmdSetCVRandam(Args({1, 1, 40, 3, 1}));
  EXPECT_FALSE(gVoiceBuffer);
  gFlags[41] = 1;
  // The pick succeeds here, so it is the character check alone that keeps the voice from playing.
  CmdSetCVRandam(Args({1, 1, 40, 3, 21}));
  EXPECT_FALSE(gVoiceBuffer);
  EXPECT_TRUE(h_->dialogs().empty());
  gFlags.fill(0);
}

}  // namespace
