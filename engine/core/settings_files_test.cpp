#include "engine/core/settings_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/media/audio.h"
#include "engine/screens/window_color.h"
#include "engine/script/variables.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/script_bank_writer.h"
#include "tools/odnkit/system_ini_writer.h"

namespace fs = std::filesystem;

namespace {

class SettingsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pim-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "data");
    engine_fixture::StartHeadlessEngine(folder_);
    SetTitle("ABCD");
  }
  void TearDown() override {
    ResetEngineForRun();
    fs::remove_all(folder_);
  }
  static void SetTitle(const char* title) {
    gSystemIniTitle = {};
    std::memcpy(gSystemIniTitle.data(), title, std::strlen(title));
  }
  static void ClearEverything() {
    gSoundLevel.fill(0);
    gSoundOn.fill(0);
    for (SharedUint8* v : {&gOptAutoSpeed, &gOptFontFlag, &gOptTextSpeed, &gOptTextShadow, &gFullScreen,
                       &gOptWideFullScreen, &gOptEffectsOff, &gOptSkipReadOnly, &gOptAutoWaitVoice, &gMovieLoopStop,
                       &gOptMovieMenu, &gModeFlag})
      *v = 0;
    gLayers.fill(LayerState{});
    gReadMarks.fill(0);
    for (auto& page : gOmakeFlags) page.fill(0);
  }
  std::vector<uint8_t> Read(const char* name) { return odnkit::ReadFileBytes(folder_ / "data" / name).value(); }
  void Write(const char* name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data" / name, bytes));
  }
  fs::path folder_;
};

// Every field is stored as its value XOR its key: keys 0, 1, 2 are the title bytes "A", "B", "C".
TEST_F(SettingsFilesTest, SettingsRoundTripWithTheTitleKeys) {
  for (size_t i = 1; i <= 31; ++i) {
    gSoundLevel[i] = int32_t(i);
    gSoundOn[i] = i % 2;
  }
  gSoundLevel[1] = 300;  // stored as its low byte, 44
  gSoundOn[2] = 5;       // any value that is not 0 reads back as 1
  gOptAutoSpeed = 3;
  gOptFontFlag = 4;
  gOptTextSpeed = 5;
  gOptTextShadow = 1;
  gFullScreen = 1;
  gOptWideFullScreen = 3;
  gOptEffectsOff = 7;  // read back as stored
  gOptSkipReadOnly = 1;
  gOptAutoWaitVoice = 0;
  gMovieLoopStop = 9;
  gOptMovieMenu = 0;
  gModeFlag = 1;
  gLayers[LayerQuickSave].image = 1;
  int r = 200, g = 100, b = 50, a = 180;
  InitWindowColor(r, g, b, a);
  ASSERT_TRUE(SaveSystemAndFlags());

  const std::vector<uint8_t> file = Read("System.odn");
  ASSERT_EQ(file.size(), 79u);
  EXPECT_EQ(file[0], 44 ^ 'A');
  EXPECT_EQ(file[30], 31 ^ 'A');
  EXPECT_EQ(file[31], 1 ^ 'A');
  EXPECT_EQ(file[32], 5 ^ 'A');
  const uint8_t kRest[] = {3 ^ 'B', 4 ^ 'B', 5 ^ 'B', 1 ^ 'B', 1 ^ 'C', 3 ^ 'C', 7 ^ 'C', 1 ^ 'C', 0 ^ 'C',
                           9,       0,       1,       1,       200,     100,     50,      180};
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 62, file.end()), std::vector<uint8_t>(std::begin(kRest), std::end(kRest)));
  EXPECT_FALSE(fs::exists(folder_ / "data" / "System.odn.tmp"));

  ClearEverything();
  ResetWindowColor();
  ASSERT_TRUE(LoadSystemAndFlags());
  EXPECT_EQ((std::array<int, 4>{GetWindowColorR(), GetWindowColorG(), GetWindowColorB(), GetWindowAlpha()}),
            (std::array<int, 4>{200, 100, 50, 180}));
  EXPECT_EQ(gSavedWindowColor, (WindowColor{200, 100, 50, 180}));
  EXPECT_EQ(gSoundLevel[1], 44);
  EXPECT_EQ(gSoundLevel[31], 31);
  EXPECT_EQ(gSoundOn[1], 1);
  EXPECT_EQ(gSoundOn[2], 1);
  EXPECT_EQ(gSoundOn[4], 0);
  EXPECT_EQ(gSoundLevel[0], 0);  // entry 0 is not stored
  const uint8_t want[] = {3, 4, 5, 1, 1, 1, 7, 1, 0, 1, 0, 1};
  const uint8_t got[] = {gOptAutoSpeed,   gOptFontFlag,     gOptTextSpeed,     gOptTextShadow,
                         gFullScreen,     gOptWideFullScreen, gOptEffectsOff,  gOptSkipReadOnly,
                         gOptAutoWaitVoice, gMovieLoopStop, gOptMovieMenu,    gModeFlag};
  EXPECT_EQ(std::vector<uint8_t>(std::begin(got), std::end(got)), std::vector<uint8_t>(std::begin(want), std::end(want)));
  EXPECT_EQ(gLayers[LayerQuickSave].image, 1);
}

// Marks pack 8 to a byte XOR key 0; unlock group g packs page j's flags 8g..8g+7 XOR (key 3 + g) mod 256.
TEST_F(SettingsFilesTest, FlagsRoundTripWithTheGroupKeyWrapping) {
  SetTitle("abc\x83\x4A");  // key 3 = 0x83: groups 125 and above wrap past 255
  const size_t kMarks[] = {0, 9, 8 * 1000 + 7, 512 * 1024 - 1};
  for (size_t m : kMarks) gReadMarks[m] = 1;
  gReadMarks[17] = 2;  // not exactly 1: not set
  gOmakeFlags[0][1] = 1;
  gOmakeFlags[1][8 * 126 + 3] = 1;
  gOmakeFlags[2][1023] = 1;
  ASSERT_TRUE(SaveSystemAndFlags());

  const std::vector<uint8_t> file = Read("Flag.odn");
  ASSERT_EQ(file.size(), 65'920u);
  EXPECT_EQ(file[0], 0x01 ^ 'a');
  EXPECT_EQ(file[1], 0x02 ^ 'a');
  EXPECT_EQ(file[2], 0x00 ^ 'a');  // the mark byte of 2
  EXPECT_EQ(file[1000], 0x80 ^ 'a');
  EXPECT_EQ(file[65'535], 0x80 ^ 'a');
  EXPECT_EQ(file[65'536 + 0], 0x02 ^ 0x83);
  EXPECT_EQ(file[65'536 + 3 * 126 + 1], 0x08 ^ ((0x83 + 126) & 0xFF));
  EXPECT_EQ(file[65'536 + 3 * 127 + 2], 0x80 ^ ((0x83 + 127) & 0xFF));
  EXPECT_EQ(file[65'536 + 3 * 127 + 0], 0x00 ^ 0x02);

  ClearEverything();
  ASSERT_TRUE(LoadSystemAndFlags());
  for (size_t i = 0; i < gReadMarks.size(); ++i) {
    const bool set = std::find(std::begin(kMarks), std::end(kMarks), i) != std::end(kMarks);
    ASSERT_EQ(gReadMarks[i], set ? 1 : 0) << "mark " << i;
  }
  for (size_t page = 0; page < gOmakeFlags.size(); ++page) {
    for (size_t i = 0; i < gOmakeFlags[page].size(); ++i) {
      const bool set = (page == 0 && i == 1) || (page == 1 && i == 8 * 126 + 3) || (page == 2 && i == 1023);
      ASSERT_EQ(gOmakeFlags[page][i], set ? 1 : 0) << "page " << page << " flag " << i;
    }
  }
}

// A settings file must hold every byte up to the full-screen byte (offset 66): a shorter one gives the
// defaults, and the entries past its end (sound entries 24 to 31 have no default) keep their values.
// Later bytes that are missing take their defaults: read as 0xFF they would make an opaque white
// window, a quick save that exists, wide full screen, skip-read-only and the movie menu.
TEST_F(SettingsFilesTest, ShortSettingsFiles) {
  SetTitle("\xE1\xB2\xC3\xD4");
  gOptEffectsOff = 0x11;
  gOptWideFullScreen = gOptSkipReadOnly = gOptMovieMenu = 1;
  gOptAutoWaitVoice = gMovieLoopStop = gModeFlag = 0;
  gLayers[LayerQuickSave].image = 1;
  for (size_t i = 1; i <= 31; ++i) gSoundLevel[i] = 5;
  int r = 200, g = 100, b = 50, a = 180;
  InitWindowColor(r, g, b, a);
  ASSERT_TRUE(SaveSystemAndFlags());
  const std::vector<uint8_t> whole = Read("System.odn");
  struct Case {
    size_t size;
    bool read;
  };
  for (const Case c : {Case{0, false}, Case{10, false}, Case{40, false}, Case{66, false}, Case{67, true},
                       Case{74, true}, Case{77, true}}) {
    SCOPED_TRACE(c.size);
    Write("System.odn", std::vector<uint8_t>(whole.begin(), whole.begin() + c.size));
    ClearEverything();
    ResetWindowColor();
    gSoundLevel[24] = gSoundLevel[31] = 3;
    gSoundOn[31] = 7;
    gReadMarks[5] = 1;
    EXPECT_EQ(LoadSystemAndFlags(), c.read);
    if (c.read) {
      EXPECT_EQ(gOptTextSpeed, 0);
      EXPECT_EQ(gSoundLevel[31], 5);
    } else {
      EXPECT_EQ(gOptTextSpeed, 2);  // the defaults
      EXPECT_EQ(gSoundLevel[1], 10);
      // Reading stopped at the end: sound entries 24 to 31 were read only when the file held them.
      EXPECT_EQ(gSoundLevel[24], c.size > 23 ? 5 : 3);
      EXPECT_EQ(gSoundLevel[31], c.size > 30 ? 5 : 3);
      EXPECT_EQ(gSoundOn[31], c.size > 61 ? 0 : 7);
    }
    // Defaults (or 0) for every byte the file lacks, whichever way the file was taken.
    struct Field {
      size_t at;
      int got, missing, saved;
    };
    const Field fields[] = {
        {67, gOptWideFullScreen, 0, 1}, {68, gOptEffectsOff, 0, 0x11}, {69, gOptSkipReadOnly, 0, 1},
        {70, gOptAutoWaitVoice, 1, 0},  {71, gMovieLoopStop, 1, 0},    {72, gOptMovieMenu, 0, 1},
        {73, gModeFlag, 1, 0},          {74, gLayers[LayerQuickSave].image, 0, 1},
        {75, GetWindowColorR(), 0, 200}, {78, GetWindowAlpha(), 0, 180},
    };
    for (const Field& f : fields) EXPECT_EQ(f.got, c.read && f.at < c.size ? f.saved : f.missing) << f.at;
    // The flag file was read all the same: marks in memory stay.
    EXPECT_EQ(gReadMarks[5], 1);
  }
}

// Losing one file costs only what that file holds.
TEST_F(SettingsFilesTest, EachFileFallsBackOnItsOwn) {
  gOptTextSpeed = 4;
  gReadMarks[1234] = 1;
  gOmakeFlags[0][7] = 1;
  ASSERT_TRUE(SaveSystemAndFlags());

  fs::remove(folder_ / "data" / "Flag.odn");
  ClearEverything();
  gReadMarks[99] = 1;
  EXPECT_FALSE(LoadSystemAndFlags());
  EXPECT_EQ(gOptTextSpeed, 4);  // the settings are kept
  EXPECT_EQ(gReadMarks[99], 0);
  EXPECT_EQ(gReadMarks[1234], 0);

  gOptTextSpeed = 4;
  gReadMarks[1234] = 1;
  gOmakeFlags[0][7] = 1;
  ASSERT_TRUE(SaveSystemAndFlags());
  fs::remove(folder_ / "data" / "System.odn");
  ClearEverything();
  EXPECT_FALSE(LoadSystemAndFlags());
  EXPECT_EQ(gOptTextSpeed, 2);  // the settings defaults
  EXPECT_EQ(gReadMarks[1234], 1);  // the marks are kept
  EXPECT_EQ(gOmakeFlags[0][7], 1);
}

// A flag file cut short or empty is read as far as it goes; the missing bytes are unread and locked.
// Taken as 0xFF they would mark most pages read and unlock the extras.
TEST_F(SettingsFilesTest, ShortFlagFileReadsOnAsUnread) {
  for (int k = 0; k < 8; ++k) gReadMarks[8 * 99 + k] = 1;
  ASSERT_TRUE(SaveSystemAndFlags());
  const std::vector<uint8_t> whole = Read("Flag.odn");
  for (const size_t size : {size_t{0}, size_t{100}, size_t{65'536 + 4}}) {
    SCOPED_TRACE(size);
    Write("Flag.odn", std::vector<uint8_t>(whole.begin(), whole.begin() + size));
    ClearEverything();
    EXPECT_TRUE(LoadSystemAndFlags());
    EXPECT_EQ(std::count(gReadMarks.begin(), gReadMarks.end(), 1), size >= 100 ? 8 : 0);
    for (const auto& page : gOmakeFlags) EXPECT_EQ(std::count(page.begin(), page.end(), 1), 0);
    // Written back whole, with nothing gained.
    ASSERT_TRUE(SaveSystemAndFlags());
    EXPECT_EQ(Read("Flag.odn").size(), 65'920u);
  }
}

TEST_F(SettingsFilesTest, FirstStartWritesTheDefaults) {
  EXPECT_FALSE(LoadSystemAndFlags());
  EXPECT_EQ(gOptTextSpeed, 2);
  EXPECT_EQ(gOptAutoSpeed, 1);
  EXPECT_EQ(gSoundOn[23], 1);
  EXPECT_EQ(gSoundLevel[23], 10);
  EXPECT_EQ(gSoundLevel[24], 0);
  ASSERT_TRUE(SaveSystemAndFlags());
  EXPECT_EQ(fs::file_size(folder_ / "data" / "System.odn"), 79u);
  EXPECT_EQ(fs::file_size(folder_ / "data" / "Flag.odn"), 65'920u);
  EXPECT_FALSE(fs::exists(folder_ / "data" / "Flag.odn.tmp"));

  // A title shorter than four bytes keys with its terminator: key 2 is 0, so byte 66 is plain.
  SetTitle("AB");
  gFullScreen = 1;
  ASSERT_TRUE(SaveSystemAndFlags());
  EXPECT_EQ(Read("System.odn")[66], 1);

  fs::remove_all(folder_ / "data");
  EXPECT_FALSE(SaveSystemAndFlags());
}

// A whole start: System.ini gives the class and the 640 x 480 layout, the settings and flag files are read
// and written back unchanged, and a picture from Data00.odn reaches the display at that size.
TEST_F(SettingsFilesTest, StartUpReadsTheGameFiles) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  odnkit::SystemIniContent ini;
  ini.title = "Pim0738";
  ini.screen = 0;
  ASSERT_TRUE(odnkit::WriteSystemIni(folder_ / "System.ini", ini));
  SetTitle("Pim0738");
  gOptTextSpeed = 4;
  gSoundLevel[1] = 17;
  gReadMarks[100 * 1024 + 3] = 1;
  ASSERT_TRUE(SaveSystemAndFlags());
  const std::vector<uint8_t> settings = Read("System.odn"), flags = Read("Flag.odn");
  odnkit::RgbaImage picture{640, 480, {}};
  for (uint32_t i = 0; i < 640 * 480; ++i) picture.pixels.insert(picture.pixels.end(), {uint8_t(i / 640), 9, 77, 255});
  odnkit::OdnArchiveWriter data00(odnkit::OdnOffsetMode::kRelative);
  data00.AddEntry(odnkit::EncodeOdnPicture(picture, odnkit::OdnPictureKind::kScreen).value());
  ASSERT_TRUE(data00.WriteFile(folder_ / "Data00.odn"));
  // Both script banks, so that the start-up gets past them; their script calls nothing.
  const std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank("@script 0\n%SetFlag(1);\n");
  ASSERT_TRUE(bank);
  ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data02.odn", *bank));
  ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data03.odn", *bank));
  ClearEverything();
  ResetSystemIni();
  ResetPresentationModuleState();

  int textSpeed = -1, level = -1, mark = -1;
  h.After(1000, [&] {
    textSpeed = gOptTextSpeed;
    level = gSoundLevel[1];
    mark = gReadMarks[100 * 1024 + 3];
    // As a background change at once would leave it: the picture shown at full level.
    EXPECT_TRUE(LoadScreenImage(gBackgroundImage, 0, 0));
    gLayers[LayerBackground].flags = LayerEffectShown;
    gLayers[LayerBackground].alpha = 255;
  });
  h.After(1200, [] { gQuitRequested = 1; });
  ASSERT_EQ(RunEngine(), 0);
  EXPECT_EQ(std::string(gWindowTitle.data()), "Pim0738");
  EXPECT_EQ(h.windowRect().Width(), 640 + 6);
  EXPECT_EQ(textSpeed, 4);
  EXPECT_EQ(level, 17);
  EXPECT_EQ(mark, 1);
  const platform::KeptFrame frame = h.frames().back();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  // The compositor blends the background in at level 255, which may lose one from a byte.
  for (int row : {0, 100, 479}) {
    const uint8_t* p = &frame.bgra[size_t(row) * 640 * 4];
    EXPECT_NEAR(p[0], 77, 1) << row;
    EXPECT_NEAR(p[2], uint8_t(row), 1) << row;
  }
  EXPECT_EQ(Read("System.odn"), settings);
  EXPECT_EQ(Read("Flag.odn"), flags);
}

}  // namespace
