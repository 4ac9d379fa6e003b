// Headless play of a generated scenario through the whole engine: start-up, the frame ticks, the
// interpreter, the text reveal, the compositor and the clicks of the window procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/shell.h"
#include "engine/script/interpreter.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/script_bank_writer.h"
#include "tools/odnkit/system_ini_writer.h"

namespace fs = std::filesystem;

namespace {

// 今日は良い天気ですね。 and 次のページです。 as the engine holds them.
const std::string kPage1 =
    "\x8D\xA1\x93\xFA\x82\xCD\x97\xC7\x82\xA2\x93\x56\x8B\x43\x82\xC5\x82\xB7\x82\xCB\x81\x42";
const std::string kPage2 = "\x8E\x9F\x82\xCC\x83\x79\x81\x5B\x83\x57\x82\xC5\x82\xB7\x81\x42";

constexpr std::string_view kSystemScripts = "@script 0\n%LoadAdvScript(1);\n";
constexpr std::string_view kScenarioScripts =
    "@script 1\n"
    "%SetMode(0);\n"
    "%SetBackGround(0);\n"
    "%SetWindow(0,10,0);\n"
    "%SetNameWindow(2,0);\n"
    "%SetMessage(\"今日は良い天気ですね。\",255,255,255,0,0);\n"
    "%MoveAll(1);\n"
    "%SetMessage(\"次のページです。\",255,255,255,0,0);\n"
    "%MoveAll(1);\n"
    "%Quit();\n";

// The glyph cells of the first text line that show ink in a kept frame (the fake font's boxes, white).
int GlyphsShown(const platform::KeptFrame& frame) {
  const LayerState text = gLayers[LayerText];
  const int top = frame.height - text.value1 - gGlyphRows - 2;
  int shown = 0;
  for (int j = 0; j < 26; ++j) {
    const int x = text.value0 + j * gGlyphPitch - 1 + 12, y = top + 12;
    if (frame.bgra[(size_t(y) * size_t(frame.width) + size_t(x)) * 4 + 2] > 128) ++shown;
  }
  return shown;
}

struct PageWait {
  uint32_t revealStart = 0, revealEnd = 0, waitStart = 0, click = 0;
  int glyphsInFrame = -1;
  std::vector<int> midReveal;  // glyphs shown by the layer and by the frame, at one tick mid-reveal
};

class MessagePlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pim-message-play-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    h_ = &platform::InstallHeadless();
    platform::SetGameFolder(folder_);
    odnkit::SystemIniContent ini;
    ini.title = "Pim0738";
    ASSERT_TRUE(odnkit::WriteSystemIni(folder_ / "System.ini", ini));
    for (auto [file, source] : {std::pair{"data02.odn", kSystemScripts}, std::pair{"data03.odn", kScenarioScripts}}) {
      std::string error;
      const std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank(source, &error);
      ASSERT_TRUE(bank) << error;
      ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / file, *bank));
    }
    ResetMessageCommandsState();
    gReadMarks.fill(0);
  }
  void TearDown() override {
    ClearTestCommands();
    ResetMessageCommandsState();
    ResetFrameBuffers();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  fs::path folder_;
  platform::HeadlessBackend* h_ = nullptr;
};

TEST_F(MessagePlayTest, NamedPagesRevealWaitAndEndOnAClick) {
  std::vector<PageWait> pages(2);
  size_t page = 0;
  bool clickDue = false;
  std::vector<std::string> backlogAtSecondReveal;
  h_->SetKeepFrames(1);
  h_->SetIdleHook([&] {
    if (int32_t(platform::TimeMs() - (platform::kClockStartMs + 30'000)) > 0) gQuitRequested = 1;
    if (page >= pages.size()) return;
    PageWait& p = pages[page];
    const LayerState text = gLayers[LayerText];
    const uint32_t now = platform::TimeMs();
    if (p.revealStart == 0 && text.flags == LayerEffectTextReveal) {
      p.revealStart = uint32_t(int32_t(text.value4));
      if (page == 1)
        for (int r = 0; r < 3; ++r) backlogAtSecondReveal.push_back(gBacklog[size_t(r)].text.data());
    }
    if (p.revealStart != 0 && p.midReveal.empty() && text.speed >= 4 && text.flags == LayerEffectTextReveal)
      p.midReveal = {int(text.speed), GlyphsShown(h_->frames().back())};
    if (p.revealEnd == 0 && p.revealStart != 0 && text.flags == LayerEffectShown) p.revealEnd = now;
    if (p.waitStart == 0 && gClickWait == 1) {
      p.waitStart = now;
      p.glyphsInFrame = GlyphsShown(h_->frames().back());
    }
    // A waiting page is clicked 500 ms after it began to wait.
    if (p.waitStart != 0 && !clickDue && int32_t(now - p.waitStart) >= 500) {
      clickDue = true;
      h_->PostClick(400, 300);
    }
    if (clickDue && gClickWait == 0) {
      p.click = now;
      clickDue = false;
      ++page;
    }
  });
  // The mode and background commands are not in the table yet: text play begins as SetMode(0)
  // begins it, and the background shows the black picture that the work image starts with.
  SetTestCommand("SetMode", [](const ScriptCommand& c) {
    gGameMode = c.n[0];
    return int(CommandResultContinue);
  });
  SetTestCommand("SetBackGround", [](const ScriptCommand&) {
    gBackgroundMode = LayerEffectShown;
    gLayers[LayerBackground].alpha = 255;
    return int(CommandResultContinue);
  });
  SetTestCommand("Quit", [](const ScriptCommand&) {
    gQuitRequested = 1;
    return int(CommandResultYield);
  });
  ASSERT_EQ(RunEngine(), 0);
  ASSERT_EQ(page, 2u);

  // The default text speed shows one glyph every 60 ms: 11 glyphs end after 660 ms, 8 after 480,
  // at the first tick past the last glyph.
  const int glyphs[] = {11, 8};
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    const PageWait& p = pages[i];
    const int32_t reveal = int32_t(p.revealEnd - p.revealStart);
    EXPECT_GE(reveal, 60 * (glyphs[i] + 1));
    EXPECT_LE(reveal, 60 * (glyphs[i] + 1) + 2 * 33);
    ASSERT_EQ(p.midReveal.size(), 2u);
    EXPECT_EQ(p.midReveal[1], p.midReveal[0]);
    EXPECT_LT(p.midReveal[0], glyphs[i]);
    EXPECT_EQ(p.glyphsInFrame, glyphs[i]);
    // The page waited for its click, then the script went straight on.
    EXPECT_GE(int32_t(p.click - p.waitStart), 500);
    EXPECT_LE(int32_t(p.click - p.waitStart), 500 + 2 * 33);
  }
  EXPECT_GT(pages[1].revealStart, pages[0].click - 1);
  EXPECT_LE(int32_t(pages[1].revealStart - pages[0].click), 2 * 33);
  // The first page went into the history when its click ended it; the second was shown as record 0.
  EXPECT_EQ(backlogAtSecondReveal, (std::vector<std::string>{kPage2, kPage1, ""}));
  EXPECT_EQ(std::string(gBacklog[1].text.data()), kPage2);
  EXPECT_EQ(std::string(gBacklog[2].text.data()), kPage1);
  EXPECT_EQ(gBacklog[2].name, 2);
  EXPECT_EQ(gBacklog[1].name, 0);
  EXPECT_TRUE(ReadMarkSet(1, 0));
  EXPECT_TRUE(ReadMarkSet(1, 1));
  EXPECT_EQ(std::count(gReadMarks.begin(), gReadMarks.end(), 1), 2);
  EXPECT_EQ(gMessageIndex, 2);
  EXPECT_TRUE(h_->dialogs().empty());
}

}  // namespace
