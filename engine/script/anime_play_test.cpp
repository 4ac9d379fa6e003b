// The whole engine on a small generated game whose script plays an Anime slot once in the first
// character layer and waits for it; the composed frames show each animation frame in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/animations.h"
#include "engine/core/char_slots.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/script/background_commands.h"
#include "engine/script/game_run_fixture_for_tests.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/screen_script_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 800, kH = 600;
constexpr uint8_t kBackdrop = 20;
uint8_t SpriteTone(int n) { return uint8_t(60 + 40 * n); }
// A full-level blend lands within two steps of its source.
bool Near(int got, int want) { return got >= want - 2 && got <= want + 2; }

odnkit::RgbaImage Flat(uint8_t tone) {
  odnkit::RgbaImage image{kW, kH, {}};
  for (int i = 0; i < kW * kH; ++i) image.pixels.insert(image.pixels.end(), {tone, tone, tone, 255});
  return image;
}

class AnimePlayTest : public GameRunTest {
 public:
  AnimePlayTest() : GameRunTest("anime-play") {}
  void TearDown() override {
    GameRunTest::TearDown();
  }
  void WriteGame(const std::string& script) {
    odnkit::OdnArchiveWriter screens(odnkit::OdnOffsetMode::kRelative), sprites(odnkit::OdnOffsetMode::kAbsolute);
    for (int n = 0; n < 2; ++n)
      screens.AddEntry(odnkit::EncodeOdnPicture(Flat(kBackdrop), odnkit::OdnPictureKind::kScreen).value());
    for (int n = 0; n < 5; ++n) sprites.AddEntry(odnkit::EncodeOdnPicture(Flat(SpriteTone(n)), odnkit::OdnPictureKind::kSprite).value());
    ASSERT_TRUE(screens.WriteFile(folder_ / "Data00.odn"));
    ASSERT_TRUE(sprites.WriteFile(folder_ / "data01.odn"));
    WriteIniAndScriptBanks(folder_, script);
  }
  static uint8_t RedAt(const platform::KeptFrame& f, int x, int y) {
    return f.bgra[(size_t(y) * size_t(f.width) + size_t(x)) * 4 + 2];
  }
};

TEST_F(AnimePlayTest, PlayOnceSlotShowsItsFramesAndTheWaitEndsWithIt) {
  WriteGame(
      "@script 0\n"
      "%SetBackGround(1,0);\n"
      "%SetCharactor(4,0,0,0,0,96,600,0,0);\n"
      "%Anime_Setup(0,5);\n"
      "%Anime_Srart(0,1,4);\n"
      "%Anime_Wait(0);\n"
      "%Mark(1);\n"
      "%Quit();\n");
  // Screen-script entry 5 defines four frames, each two composed frames long: frame f shows sprite
  // f in a 96-pixel column (blends run in blocks of 8 pixels) at x = 200 f. Anime_Srart starts the run at frame 0.
  std::string entry = "@entry 5\n";
  for (int f = 0; f < 4; ++f)
    entry += "%Anime_SetFrame(" + std::to_string(f) + "," + std::to_string(f) + ",2," + std::to_string(200 * f) +
             ",0,0,0,96,600);\n";
  ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", odnkit::CompileScreenScripts(entry).value()));
  int markFrame = -1, frame = 0;
  SetTestCommand("Mark", [&](const ScriptCommand&) {
    markFrame = frame;
    return int(CommandResultContinue);
  });
  AddQuitCommand();
  // The column each composed frame lights, -1 for none.
  std::vector<int> shown;
  size_t seen = 0;
  const uint32_t deadline = platform::TimeMs() + 30'000;
  h_->SetIdleHook([&] {
    // The model is checked on every composed frame; one equal to the last would not be presented.
    ForgetPresentedFrame();
    if (h_->presentCount() > seen) {
      seen = h_->presentCount();
      ++frame;
      const platform::KeptFrame f = h_->frames().back();
      int lit = -1;
      for (int c = 0; c < 4; ++c)
        if (Near(RedAt(f, 50 + 200 * c, 300), SpriteTone(c))) lit = c;
      if (lit >= 0) {
        for (int c = 0; c < 4; ++c)
          if (c != lit) {
            EXPECT_TRUE(Near(RedAt(f, 50 + 200 * c, 300), kBackdrop)) << "frame " << frame << " column " << c;
          }
        EXPECT_TRUE(Near(RedAt(f, 750, 300), kBackdrop));
      }
      shown.push_back(lit);
    }
    if (int32_t(platform::TimeMs() - deadline) > 0) {
      ADD_FAILURE() << "the run did not end";
      gQuitRequested = 1;
    }
  });
  h_->SetKeepFrames(1);
  ASSERT_EQ(RunEngine(), 0);
  h_->SetIdleHook(nullptr);

  // Each animation frame stays two composed frames, in order; the last one stays shown after the run.
  std::vector<int> lit;
  for (int c : shown)
    if (c >= 0) lit.push_back(c);
  ASSERT_GE(lit.size(), 7u);
  EXPECT_EQ(std::vector<int>(lit.begin(), lit.begin() + 7), (std::vector<int>{0, 0, 1, 1, 2, 2, 3}));
  for (size_t i = 7; i < lit.size(); ++i) EXPECT_EQ(lit[i], 3);
  EXPECT_EQ(gLayers[LayerChar0].flags, 0x60000);
  // The waiting script went on right after the frame that showed the last animation frame and ended
  // the run (markFrame counts the frames composed before the Mark).
  const int lastShown = int(std::find(shown.begin(), shown.end(), 3) - shown.begin()) + 1;
  ASSERT_GE(markFrame, 0);
  EXPECT_GE(markFrame, lastShown);
  EXPECT_LE(markFrame, lastShown + 1);
}

}  // namespace
