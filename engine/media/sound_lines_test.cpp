#include "engine/media/sound_lines.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/compositor.h"
#include "engine/media/sound_fixtures_for_tests.h"
#include "engine/script/script_bank.h"
#include "engine/script/temp_movie_commands.h"
#include "platform/random.h"
#include "tools/odnkit/sound_pack_writer.h"

namespace {

using sound_fixtures::SoundTest;
using sound_fixtures::ToneSound;

constexpr const char* kOggArchive = "lines.odn";     // under snd\, as the lines name it
constexpr const char* kRawArchive = "snd\\rain.odn";  // named in full

class SoundLineTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    std::vector<odnkit::PcmSound> ogg, raw;
    for (size_t i = 0; i < 4; ++i) ogg.push_back(ToneSound(OggFrames(int(i)), 400.0 + 50 * double(i)));
    for (size_t i = 0; i < 4; ++i) raw.push_back(ToneSound(RawFrames(int(i)), 250.0 + 30 * double(i)));
    WritePack("snd/lines.odn", ogg);
    WriteBytes("snd/rain.odn", odnkit::BuildRawSoundArchive(raw).value());
    ASSERT_TRUE(InitAudio(gMainWindow));
  }
  // Entry i of each archive has its own length, so a buffer's size tells which entry it holds.
  static size_t OggFrames(int entry) { return 1500 + 400 * size_t(entry); }
  static size_t RawFrames(int entry) { return 1000 + 300 * size_t(entry); }
  static int EntryHeld(int line, bool raw) {
    const platform::SoundBufferPtr& b = gSoundLines[size_t(line)].buffer;
    if (!b) return -1;
    for (int e = 0; e < 4; ++e)
      if (b->Size() == (raw ? 2 * RawFrames(e) : 2 * OggFrames(e) + 16)) return e;
    return -2;
  }
  static void DefineOgg(int line, std::initializer_list<int32_t> entries, int32_t playOnce = 0) {
    int variant = 0;
    for (int32_t e : entries) DefineSoundLineVariant(e, playOnce, line, variant++, kOggArchive, SoundLineKindOgg);
  }
  static void DefineRaw(int line, std::initializer_list<int32_t> entries, int32_t playOnce = 0) {
    int variant = 0;
    for (int32_t e : entries) DefineSoundLineVariant(e, playOnce, line, variant++, kRawArchive, SoundLineKindRaw);
  }
};

// Two variants alternate strictly; three never repeat one at once; both follow
// r = (rand() div count) mod count, moved on by one when it repeats the last.
TEST_F(SoundLineTest, VariantsFollowTheRandFormula) {
  for (int32_t count : {2, 3}) {
    SCOPED_TRACE(count);
    gSoundLines = {};
    // Variant k holds entry count - 1 - k, so the entries are read through the variant table.
    int variant = 0;
    for (int32_t e = count - 1; e >= 0; --e)
      DefineSoundLineVariant(e, 0, 1, variant++, kOggArchive, SoundLineKindOgg);
    platform::SeedRandom(77);
    std::vector<int> want;
    int last = 0;
    for (int i = 0; i < 50; ++i) {
      int r = (platform::Rand() / count) % count;
      if (r == last) r = (r + 1) % count;
      last = r;
      want.push_back(count - 1 - r);
    }
    platform::SeedRandom(77);
    std::vector<int> got;
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(StartSoundLine(1));
      got.push_back(EntryHeld(1, false));
      ASSERT_TRUE(StopSoundLine(1));
    }
    EXPECT_EQ(got, want);
    for (size_t i = 1; i < got.size(); ++i) {
      EXPECT_NE(got[i], got[i - 1]) << i;
      if (count == 2) {
        EXPECT_EQ(got[i], 1 - got[i - 1]) << i;
      }
    }
  }
}

// A one-variant raw line played once is heard once and then stays silent; played looping it keeps
// the same buffer and is never restarted by the poll.
TEST_F(SoundLineTest, OneVariantRawLinesPlayOnceOrLoop) {
  DefineRaw(2, {1}, 1);
  ASSERT_TRUE(StartSoundLine(2));
  platform::SoundBufferPtr once = gSoundLines[2].buffer;
  ASSERT_TRUE(once);
  EXPECT_EQ(EntryHeld(2, true), 1);
  EXPECT_EQ(once->Status(), platform::kSoundStatusPlaying);
  EXPECT_EQ(gSoundLines[2].count, 0);
  h_->Advance(100);
  EXPECT_FALSE(once->IsPlaying());
  PollSoundLines();
  EXPECT_FALSE(gSoundLines[2].buffer);
  PollSoundLines();
  EXPECT_FALSE(gSoundLines[2].buffer);

  DefineRaw(3, {2}, 0);
  ASSERT_TRUE(StartSoundLine(3));
  const platform::SoundBufferPtr looping = gSoundLines[3].buffer;
  ASSERT_TRUE(looping);
  EXPECT_EQ(looping->Status(), platform::kSoundStatusPlaying | platform::kSoundStatusLooping);
  for (int i = 0; i < 5; ++i) {
    h_->Advance(40);
    PollSoundLines();
    EXPECT_EQ(gSoundLines[3].buffer, looping);
    EXPECT_TRUE(looping->IsPlaying());
  }
}

// A one-variant line whose archive could not be read has not played: the next start tries again, and
// only a start that played it leaves the line quiet.
TEST_F(SoundLineTest, AOneVariantLineRetriesAFailedLoad) {
  struct Case {
    const char* name;
    int kind;
    const char* defined;  // as the line names it
    const char* file;     // where it is written later
    bool raw;
  };
  const Case kCases[] = {{"ogg", SoundLineKindOgg, "late.odn", "snd/late.odn", false},
                         {"raw", SoundLineKindRaw, "snd\\late-rain.odn", "snd/late-rain.odn", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gSoundLines = {};
    DefineSoundLineVariant(2, 1, 1, 0, c.defined, c.kind);
    EXPECT_TRUE(StartSoundLine(1));
    EXPECT_FALSE(gSoundLines[1].buffer);
    EXPECT_EQ(gSoundLines[1].count, 1);
    if (c.raw) {
      std::vector<odnkit::PcmSound> raw;
      for (int e = 0; e < 4; ++e) raw.push_back(ToneSound(RawFrames(e), 300.0));
      WriteBytes(c.file, odnkit::BuildRawSoundArchive(raw).value());
    } else {
      std::filesystem::copy_file(folder_ / "snd/lines.odn", folder_ / c.file);
    }
    EXPECT_TRUE(StartSoundLine(1));
    EXPECT_EQ(EntryHeld(1, c.raw), 2);
    EXPECT_EQ(gSoundLines[1].count, 0);
    StopSoundLine(1);
    EXPECT_TRUE(StartSoundLine(1));
    EXPECT_FALSE(gSoundLines[1].buffer);
  }
}

// A start on a line that still holds its finished buffer does nothing; the poll releases it and
// starts the other variant.
TEST_F(SoundLineTest, PollRestartsAFinishedLineWithAnotherVariant) {
  DefineOgg(1, {0, 3});
  ASSERT_TRUE(StartSoundLine(1));
  const platform::SoundBufferPtr first = gSoundLines[1].buffer;
  const int firstEntry = EntryHeld(1, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Status(), platform::kSoundStatusPlaying);  // an Ogg line never loops at its start
  h_->Advance(200);
  ASSERT_FALSE(first->IsPlaying());
  EXPECT_FALSE(StartSoundLine(1));
  EXPECT_EQ(gSoundLines[1].buffer, first);

  gSoundLineState = 2;  // done: the poll leaves the lines alone
  PollSoundLines();
  EXPECT_EQ(gSoundLines[1].buffer, first);
  gSoundLineState = 0;
  PollSoundLines();
  ASSERT_TRUE(gSoundLines[1].buffer);
  EXPECT_NE(gSoundLines[1].buffer, first);
  EXPECT_TRUE(gSoundLines[1].buffer->IsPlaying());
  EXPECT_EQ(EntryHeld(1, false), firstEntry == 0 ? 3 : 0);
}

// Ogg lines take the setting of their own number on the voice scale (line 0 has no setting); raw
// lines take the sound-effect setting on the sound scale. Only Ogg lines are panned.
TEST_F(SoundLineTest, VolumesComeFromTheSettingOfTheLine) {
  struct Case {
    const char* name;
    int line;
    bool raw;
    std::function<void()> settings;
    int32_t volume, pan;
  };
  const Case kCases[] = {
      {"Ogg line 0 has no setting", 0, false, [] {}, -10000, -10000},
      {"Ogg line 1: music level 20", 1, false, [] { gSoundLevel[1] = 20; }, 0, -10000},
      {"Ogg line 2: sound-effect level", 2, false, [] {}, -1000, -10000},
      {"Ogg line 2 with sound effects off", 2, false, [] { gSoundOn[2] = 0; }, -10000, -10000},
      {"Ogg line 3: voice 0 level 5", 3, false, [] { gSoundLevel[3] = 5; }, -1500, -10000},
      {"Ogg line 4 with voice 1 off", 4, false, [] { gSoundOn[4] = 0; }, -10000, -10000},
      {"raw line 0: sound-effect level", 0, true, [] {}, -1500, 0},
      {"raw line 3: sound-effect level 20", 3, true, [] { gSoundLevel[2] = 20; gSoundLevel[3] = 0; }, 0, 0},
      {"raw line 4 with sound effects off", 4, true, [] { gSoundOn[2] = 0; }, -10000, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < 24; ++i) {
      gSoundOn[i] = i == 0 ? 0 : 1;
      gSoundLevel[i] = i == 0 ? 0 : 10;
    }
    gBacklog[0].pan = 1;
    c.settings();
    StopSoundLine(c.line);
    if (c.raw)
      DefineRaw(c.line, {0});
    else
      DefineOgg(c.line, {0});
    ASSERT_TRUE(StartSoundLine(c.line));
    const platform::SoundBufferPtr& b = gSoundLines[size_t(c.line)].buffer;
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Volume(), c.volume);
    EXPECT_EQ(b->Pan(), c.pan);
    EXPECT_TRUE(b->IsPlaying());
  }
}

// The settings screen stops the lines where they are; leaving it re-levels lines 0, 3 and 4 from the
// settings (on the sound scale), leaves 1 and 2 as they were, and plays every line looping unless it
// plays once.
TEST_F(SoundLineTest, LeavingTheSettingsScreenResumesTheLines) {
  DefineOgg(0, {0});
  DefineRaw(1, {1});
  DefineRaw(2, {2}, 1);
  DefineOgg(3, {1});
  DefineOgg(4, {2});
  for (int line = 0; line < kSoundLineCount; ++line) ASSERT_TRUE(StartSoundLine(line)) << line;
  const int32_t volume1 = gSoundLines[1].buffer->Volume(), volume2 = gSoundLines[2].buffer->Volume();
  h_->Advance(10);
  ASSERT_TRUE(PauseOrResumeSoundLines(false));
  std::array<uint32_t, kSoundLineCount> paused{};
  for (int line = 0; line < kSoundLineCount; ++line) {
    const platform::SoundBufferPtr& b = gSoundLines[size_t(line)].buffer;
    ASSERT_TRUE(b) << line;
    EXPECT_FALSE(b->IsPlaying()) << line;
    paused[size_t(line)] = b->GetCurrentPosition().play;
    EXPECT_NE(paused[size_t(line)], 0u) << line;
  }
  h_->Advance(500);
  gSoundLevel[2] = 4;
  gSoundLevel[3] = 6;
  gSoundOn[4] = 0;
  ASSERT_TRUE(ResumeSoundLinesWithSettings());
  const int32_t kVolumes[] = {4 * 150 - 3000, volume1, volume2, 6 * 150 - 3000, -10000};
  const bool kLooping[] = {true, true, false, true, true};
  for (int line = 0; line < kSoundLineCount; ++line) {
    SCOPED_TRACE(line);
    const platform::SoundBufferPtr& b = gSoundLines[size_t(line)].buffer;
    EXPECT_EQ(b->Volume(), kVolumes[line]);
    EXPECT_TRUE(b->IsPlaying());
    EXPECT_EQ((b->Status() & platform::kSoundStatusLooping) != 0, kLooping[line]);
    EXPECT_EQ(b->GetCurrentPosition().play, paused[size_t(line)]);  // resumed where it stopped
  }
  // StopAllSoundLines is the same pause.
  ASSERT_TRUE(StopAllSoundLines());
  for (const SoundLine& l : gSoundLines) EXPECT_FALSE(l.buffer->IsPlaying());
}

// The clip counter lets the script go on at the stop step only.
TEST_F(SoundLineTest, TickScriptFrameWaitReleasesTheScriptAtTheStopStep) {
  gTempMovie = {};
  gTempMovie.stopStep = 3;
  for (int32_t tick = 1; tick <= 5; ++tick) {
    SCOPED_TRACE(tick);
    gScriptReady = 0;
    gStatementCount = 9;
    TickScriptFrameWait();
    EXPECT_EQ(gTempMovie.stepCounter, tick);
    EXPECT_EQ(gScriptReady, tick == 3 ? 1 : 0);
    EXPECT_EQ(gStatementCount, tick == 3 ? 0 : 9);
  }
  gTempMovie = {};
  gStatementCount = 0;
}

// Lines, variants and names from the script are checked: what does not fit the records, or leaves
// the game folder, starts nothing; a missing archive is not fatal.
TEST_F(SoundLineTest, ValuesOutsideTheRecordsAreIgnored) {
  DefineSoundLineVariant(1, 0, 7, 0, kOggArchive, 0);
  DefineSoundLineVariant(1, 0, -1, 0, kOggArchive, 0);
  DefineSoundLineVariant(1, 0, 1, 40, kOggArchive, 0);
  DefineSoundLineVariant(1, 0, 1, -1, kOggArchive, 0);
  DefineSoundLineVariant(1, 0, 1, 0, std::string(48, 'a'), 0);
  for (const SoundLine& l : gSoundLines) EXPECT_EQ(l.count, 0);
  for (int line : {-1, 5, 7}) {
    EXPECT_TRUE(StartSoundLine(line));
    EXPECT_TRUE(StopSoundLine(line));
    EXPECT_EQ(GetSoundLinePosition(line), 0);
    ClearSoundLineMark(line);
    SetSoundLineVolume(line, 0);
  }
  // Forty definitions leave 32 counted.
  for (int i = 0; i < 40; ++i) DefineSoundLineVariant(i % 4, 0, 2, i % 32, kOggArchive, 0);
  EXPECT_EQ(gSoundLines[2].count, 32);

  struct Case {
    const char* name;
    std::string archive;
    int kind;
  };
  WriteBytes("outside.odn", ReadBytes("snd/rain.odn"));
  platform::SetGameFolder(folder_ / "snd");  // the real archive now lies one folder up
  const Case kCases[] = {
      {"raw name leaving the game folder", "..\\outside.odn", 1},
      {"raw name with a drive letter", "C:\\outside.odn", 1},
      {"Ogg name leaving the game folder", "..\\..\\snd\\lines.odn", 0},
      {"Ogg name too long once joined to snd", std::string(44, 'b'), 0},
      {"Ogg archive missing", "none.odn", 0},
      {"raw archive missing", "none.odn", 1},
      {"raw name empty", "", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gSoundLines[3] = {};
    DefineSoundLineVariant(0, 0, 3, 0, c.archive, c.kind);
    DefineSoundLineVariant(1, 0, 3, 1, c.archive, c.kind);
    ASSERT_EQ(gSoundLines[3].count, 2);
    EXPECT_TRUE(StartSoundLine(3));
    EXPECT_FALSE(gSoundLines[3].buffer);
    EXPECT_EQ(gSoundLines[3].count, 2);  // the next start tries again
  }
  EXPECT_EQ(gQuitRequested, 0);
  EXPECT_TRUE(h_->dialogs().empty());
  platform::SetGameFolder(folder_);
}

// Clearing the definitions keeps what plays; the line-wait helpers read and clear what they name.
TEST_F(SoundLineTest, ClearingKeepsTheBuffersAndPositionsMove) {
  DefineOgg(2, {3});
  ASSERT_TRUE(StartSoundLine(2));
  const platform::SoundBufferPtr b = gSoundLines[2].buffer;
  EXPECT_EQ(GetSoundLinePosition(2), 0);
  h_->Advance(20);
  EXPECT_EQ(GetSoundLinePosition(2), int(20 * 441 / 10 * 2));
  gSoundLines[2].mark = 4;
  ClearSoundLineMark(2);
  EXPECT_EQ(gSoundLines[2].mark, 0);
  SetSoundLineVolume(2, -700);
  EXPECT_EQ(b->Volume(), -700);

  gSoundLineState = 2;
  ClearSoundLines();
  EXPECT_EQ(gSoundLineState, 0);
  EXPECT_EQ(gSoundLines[2].buffer, b);
  EXPECT_TRUE(b->IsPlaying());
  for (const SoundLine& l : gSoundLines) {
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.playOnce, 0);
    EXPECT_EQ(l.kind, SoundLineKindOgg);
    EXPECT_EQ(l.variants, (std::array<int32_t, kSoundLineVariants>{}));
  }
  // Without variants a start does nothing, even once the buffer is gone.
  StopSoundLine(2);
  EXPECT_FALSE(b->IsPlaying());
  EXPECT_TRUE(StartSoundLine(2));
  EXPECT_FALSE(gSoundLines[2].buffer);
  EXPECT_EQ(GetSoundLinePosition(2), 0);
}

}  // namespace
