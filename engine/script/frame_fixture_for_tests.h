// Test support for the keyboard and per-frame logic tests: a headless machine with a game folder,
// the game window, screen-sized work images and clean globals, and small archives made with the kit.
// Tests only.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/char_slots.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/app/reset.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/media/audio.h"
#include "engine/screens/menu_screens.h"
#include "engine/script/background_commands.h"
#include "engine/script/frame_logic.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/script_fixture_for_tests.h"
#include "engine/script/system_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/pcm_sound.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/screen_script_writer.h"
#include "tools/odnkit/sound_pack_writer.h"

namespace frame_fixture {

namespace fs = std::filesystem;

// The blue byte of every pixel of Data00.odn picture i (a flat picture): what a loaded picture shows.
inline uint8_t PictureTone(int i) { return uint8_t(10 + 20 * i); }

class FrameTest : public ::testing::Test {
 public:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pim-frame-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "snd");
    h_ = &platform::InstallHeadless();
    platform::SetGameFolder(folder_);
    ResetScriptTestState();
    ProbeCpuFeatures();  // the blenders refuse to run without it
    platform::RegisterWindowClass("Pim0738", MainWindowProc);
    gMainWindow = platform::CreateGameWindow("Pim0738", "Pim0738", 0, 0, 0, 806, 625);
    AllocScreen(800, 600);
  }
  void TearDown() override {
    ResetScriptTestState();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // Every work image that the steps under test touch, at the screen size and the 880 x 160 text size.
  static void AllocScreen(int w, int h) {
    gScreenWidth = w;
    gScreenHeight = h;
    gFrameWidth = w;
    gFrameHeight = h;
    for (PixelBuffer* image : {&gFrameBuffer, &gBackgroundImage, &gTransitionImage, &gRuleMask, &gCharImage0,
                               &gCharMask0, &gCharImage1, &gCharMask1, &gPartsImage, &gPartsMask})
      image->assign(ScreenImageBytes(w, h), 0);
    gTransitionMask.assign(LargeImageBytes(w, h), 0);
    gOptionBackground.assign(LargeImageBytes(w, h), 0);
    gTextImage.assign(size_t(kTextImageWidth) * kTextImageHeight * 3, 0);
    gTextAlpha.assign(size_t(kTextImageWidth) * kTextImageHeight * 3, 0);
  }

  // The message font from the headless glyph source (fixed boxes).
  void MakeFont() { CreateMessageFont(gMainWindow); }

  // data06.odn from screen-script source ("@entry N" sections).
  void WriteScreenScripts(const std::string& source) {
    std::string error;
    const std::optional<std::vector<uint8_t>> file = odnkit::CompileScreenScripts(source, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", *file));
  }

  // Data00.odn of `count` flat screen pictures; picture i is PictureTone(i) blue.
  void WriteScreenPictures(int count, int w = 800, int h = 600) {
    odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
    for (int i = 0; i < count; ++i)
      writer.AddEntry(odnkit::EncodeOdnPicture(Flat(w, h, i), odnkit::OdnPictureKind::kScreen).value());
    ASSERT_TRUE(writer.WriteFile(folder_ / "Data00.odn"));
  }
  // data01.odn of `count` flat sprites of the screen size.
  void WriteSprites(int count, int w = 800, int h = 600) {
    odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kAbsolute);
    for (int i = 0; i < count; ++i)
      writer.AddEntry(odnkit::EncodeOdnPicture(Flat(w, h, i), odnkit::OdnPictureKind::kSprite).value());
    ASSERT_TRUE(writer.WriteFile(folder_ / "data01.odn"));
  }
  // A sound pack of short tones; entry i is (100 + 10 i) frames long.
  void WritePack(const std::string& name, int entries, int channels = 1) {
    odnkit::SoundPackWriter writer;
    for (int i = 0; i < entries; ++i) {
      const odnkit::Tone tones[] = {{440.0 + 20 * i, 0.3}};
      ASSERT_TRUE(writer.AddSound(odnkit::SynthesiseTones(tones, size_t(100 + 10 * i), channels)).has_value());
    }
    ASSERT_TRUE(writer.WriteFile(folder_ / name));
  }
  // The sound archives and settings that make the engine's sound requests succeed.
  void OpenSound() {
    WritePack("data04.odn", 15);
    WritePack("data05.odn", 2, 2);
    for (size_t i = 1; i <= 23; ++i) {
      gSoundOn[i] = 1;
      gSoundLevel[i] = 10;
    }
    ASSERT_TRUE(InitAudio(gMainWindow));
  }

  // No message box came up and nothing asked the engine to quit.
  void ExpectNoBox() const {
    EXPECT_TRUE(h_->dialogs().empty());
    EXPECT_EQ(gQuitRequested, 0);
  }

  static odnkit::RgbaImage Flat(int w, int h, int i) {
    odnkit::RgbaImage image{uint32_t(w), uint32_t(h), {}};
    image.pixels.reserve(size_t(w) * size_t(h) * 4);
    for (size_t p = 0; p < size_t(w) * size_t(h); ++p)
      image.pixels.insert(image.pixels.end(), {uint8_t(200), uint8_t(100), PictureTone(i), uint8_t(255)});
    return image;
  }

  fs::path folder_;
  platform::HeadlessBackend* h_ = nullptr;
};

// A page text of `glyphs` full-width characters (あ) as a record's text.
inline void SetRecordText(MessageRecord& record, int glyphs) {
  record.text.fill(0);
  for (int i = 0; i < glyphs && 2 * i + 1 < int(record.text.size()) - 1; ++i) {
    record.text[size_t(2 * i)] = char(0x82);
    record.text[size_t(2 * i + 1)] = char(0xA0);
  }
}

}  // namespace frame_fixture
