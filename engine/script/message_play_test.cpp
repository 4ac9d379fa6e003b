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
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/app/shell.h"
#include "engine/script/game_run_fixture_for_tests.h"
#include "engine/script/interpreter.h"
#include "engine/script/keyboard.h"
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

// 三頁目。 as the engine holds it.
const std::string kPage3 = "\x8E\x4F\x95\xC5\x96\xDA\x81\x42";

constexpr std::string_view kSystemScripts = "@script 0\n%LoadAdvScript(1);\n";
// Text play on a black background (picture 0 is current from the start, so nothing is loaded) with
// the message window; the pages follow.
constexpr std::string_view kScenarioStart =
    "@script 1\n"
    "%SetMode(0);\n"
    "%SetBackGround(0);\n"
    "%SetWindow(0,10,0);\n";
constexpr std::string_view kTwoNamedPages =
    "%SetNameWindow(2,0);\n"
    "%SetMessage(\"今日は良い天気ですね。\",255,255,255,0,0);\n"
    "%MoveAll(1);\n"
    "%SetMessage(\"次のページです。\",255,255,255,0,0);\n"
    "%MoveAll(1);\n";
constexpr std::string_view kThirdPage =
    "%SetMessage(\"三頁目。\",255,255,255,0,0);\n"
    "%MoveAll(1);\n";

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
    ResetForGameRun();
    // The mode commands are not in the table yet: text play begins as SetMode(0) begins it.
    SetTestCommand("SetMode", [](const ScriptCommand& c) {
      gGameMode = c.n[0];
      return int(CommandResultContinue);
    });
    SetTestCommand("Quit", [this](const ScriptCommand&) {
      if (onQuit) onQuit();
      gQuitRequested = 1;
      return int(CommandResultYield);
    });
  }
  // The scenario's script 1: the start, the pages, then the end of the run.
  void WriteScenario(std::string_view pages) {
    WriteBanks(kSystemScripts, std::string(kScenarioStart) + std::string(pages) + "%Quit();\n");
  }
  void WriteBanks(std::string_view system, const std::string& scenario) {
    const std::pair<const char*, std::string> kBanks[] = {{"data02.odn", std::string(system)},
                                                          {"data03.odn", scenario}};
    for (const auto& [file, source] : kBanks) {
      std::string error;
      const std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank(source, &error);
      ASSERT_TRUE(bank) << error;
      ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / file, *bank));
    }
  }
  // Ends a run that went wrong after 30 s of virtual time.
  static void QuitWhenLate() {
    if (int32_t(platform::TimeMs() - (platform::kClockStartMs + 30'000)) > 0) gQuitRequested = 1;
  }
  void TearDown() override {
    ResetForGameRun();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  fs::path folder_;
  platform::HeadlessBackend* h_ = nullptr;
  std::function<void()> onQuit;  // the script's end, in the tick of the last page end
};

TEST_F(MessagePlayTest, NamedPagesRevealWaitAndEndOnAClick) {
  WriteScenario(kTwoNamedPages);
  std::vector<PageWait> pages(2);
  size_t page = 0;
  bool clickDue = false;
  std::vector<std::string> backlogAtSecondReveal;
  h_->SetKeepFrames(1);
  h_->SetIdleHook([&] {
    QuitWhenLate();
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

// A system script's page, ended by its click, then added to: the page comes back with the added text
// after it, as on a scenario page, though the system bank counts no pages (its number stays 0).
TEST_F(MessagePlayTest, AddMessageAfterASystemPageEndBringsThePageBack) {
  WriteBanks("@script 0\n%SetMode(0);\n%SetBackGround(0);\n%SetWindow(0,10,0);\n"
             "%SetMessage(\"今日は良い天気ですね。\",255,255,255,0,0);\n%MoveAll(1);\n"
             "%AddMessage(\"三頁目。\");\n%MoveAll(1);\n%Quit();\n",
             "@script 0\n%Quit();\n");
  int waits = 0;
  bool clicked = false;
  std::string secondPage;
  int32_t secondIndex = -1;
  h_->SetIdleHook([&] {
    QuitWhenLate();
    if (gClickWait == 0) clicked = false;
    if (gClickWait == 0 || clicked) return;
    // Each waiting page is clicked once.
    clicked = true;
    if (++waits == 2) {
      secondPage = gBacklog[0].text.data();
      secondIndex = gMessageIndex;
    }
    h_->PostClick(400, 300);
  });
  ASSERT_EQ(RunEngine(), 0);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(secondPage, kPage1 + kPage3);
  EXPECT_EQ(secondIndex, 0);
}

// Each page end, as the hook saw it: the time, and the page number it left.
struct PageEnd {
  uint32_t time;
  int32_t page;
};

// Records every page end (gMessageIndex moving on) and the time each page began to wait, as MoveAll
// stamped it for auto mode.
class PageWatch {
 public:
  void Poll() {
    const uint32_t now = platform::TimeMs();
    if (gClickWait == 1 && waitStarts.size() == ends.size()) waitStarts.push_back(uint32_t(gAutoAdvanceFrom));
    if (gMessageIndex != page_) {
      ends.push_back({now, page_});
      page_ = gMessageIndex;
    }
  }
  std::vector<uint32_t> waitStarts;
  std::vector<PageEnd> ends;

 private:
  int32_t page_ = 0;
};

TEST_F(MessagePlayTest, AutoModeTurnsThePagesOnItsDelay) {
  WriteScenario(std::string(kTwoNamedPages) + std::string(kThirdPage));
  PageWatch watch;
  h_->SetIdleHook([&] {
    QuitWhenLate();
    // The player turns auto mode on once the first page is up, as the AUTO button would.
    if (gGameMode == GameModeText) gAutoMode = 1;
    watch.Poll();
  });
  onQuit = [&] { watch.Poll(); };
  ASSERT_EQ(RunEngine(), 0);
  // The default auto speed waits 1,600 ms on a page of up to 22 glyphs, counted from its wait's start;
  // the next tick clicks.
  ASSERT_EQ(watch.ends.size(), 3u);
  ASSERT_EQ(watch.waitStarts.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(watch.ends[i].page, int32_t(i));
    const int32_t waited = int32_t(watch.ends[i].time - watch.waitStarts[i]);
    EXPECT_GE(waited, 1600);
    EXPECT_LE(waited, 1600 + 2 * 33);
  }
  EXPECT_EQ(std::string(gBacklog[1].text.data()), kPage3);
  EXPECT_EQ(std::string(gBacklog[3].text.data()), kPage1);
  EXPECT_TRUE(h_->dialogs().empty());
}

// Held Ctrl clicks a waiting page that was read, and shows an unread page whole and stops on it while
// the skip-read-only setting is on; only a click ends that page. (Read pages that do not wait yet are
// run by the skip interpreter, which its own tests play.)
TEST_F(MessagePlayTest, CtrlClicksReadPagesAndStopsOnUnreadOnes) {
  WriteScenario(std::string(kTwoNamedPages) + std::string(kThirdPage));
  PageWatch watch;
  bool ctrl = false, clicked = false;
  int32_t glyphsAtFirstSight = -1;
  h_->SetIdleHook([&] {
    QuitWhenLate();
    watch.Poll();
    if (!ctrl && gGameMode == GameModeText) {
      // As the flag file and the settings would have them: the first page read, skip-read-only on.
      SetReadMark(1, 0);
      gOptSkipReadOnly = 1;
    }
    // Ctrl goes down once the first page waits.
    if (!ctrl && gClickWait == 1) {
      ctrl = true;
      h_->SetKey(platform::kVkControl, true);
    }
    if (gMessageIndex == 1 && glyphsAtFirstSight < 0 && gLayers[LayerText].value5 == 8)
      glyphsAtFirstSight = gLayers[LayerText].speed;
    // The unread second page is clicked on after it waited a second.
    if (!clicked && gMessageIndex == 1 && gClickWait == 1 && watch.waitStarts.size() == 2 &&
        int32_t(platform::TimeMs() - watch.waitStarts[1]) > 1000) {
      clicked = true;
      h_->PostClick(400, 300);
    }
    // The third page waits too; Ctrl is let go and the page clicked, and the script ends.
    if (gMessageIndex == 2 && gClickWait == 1 && watch.waitStarts.size() == 3 &&
        int32_t(platform::TimeMs() - watch.waitStarts[2]) > 1000) {
      h_->SetKey(platform::kVkControl, false);
      h_->PostClick(400, 300);
    }
  });
  onQuit = [&] { watch.Poll(); };
  ASSERT_EQ(RunEngine(), 0);
  ASSERT_EQ(watch.ends.size(), 3u);
  ASSERT_EQ(watch.waitStarts.size(), 3u);
  // The read page ended in the tick after Ctrl went down.
  EXPECT_LE(int32_t(watch.ends[0].time - watch.waitStarts[0]), 2 * 33);
  // The unread pages showed whole at once and waited for their clicks.
  EXPECT_EQ(glyphsAtFirstSight, 8);
  EXPECT_GT(int32_t(watch.ends[1].time - watch.waitStarts[1]), 1000);
  EXPECT_GT(int32_t(watch.ends[2].time - watch.waitStarts[2]), 1000);
  EXPECT_EQ(std::string(gBacklog[1].text.data()), kPage3);
  EXPECT_EQ(std::string(gBacklog[2].text.data()), kPage2);
  EXPECT_EQ(std::string(gBacklog[3].text.data()), kPage1);
  for (int page = 0; page < 3; ++page) EXPECT_TRUE(ReadMarkSet(1, page)) << page;
}

// On a waiting page the wheel and PageUp page back through the history in the message window, PageDown
// and the wheel page forward, and the live page comes back.
TEST_F(MessagePlayTest, TheWheelAndPageKeysPageThroughTheHistory) {
  WriteScenario(std::string(kTwoNamedPages) + std::string(kThirdPage));
  struct Shown {
    int32_t mode, index, glyphs, inFrame;
  };
  std::vector<Shown> shown;
  bool browsing = false;
  h_->SetKeepFrames(1);
  const auto record = [&] {
    shown.push_back({int32_t(gGameMode), gBacklogIndex, gLayers[LayerText].value5, GlyphsShown(h_->frames().back())});
  };
  const auto key = [&](int vk) {
    h_->SetKey(vk, true);
    h_->After(100, [this, vk] { h_->SetKey(vk, false); });
  };
  int32_t clickedPage = -1;
  h_->SetIdleHook([&] {
    QuitWhenLate();
    // The first two pages are clicked on as they wait.
    if (gClickWait == 1 && gMessageIndex < 2 && clickedPage != gMessageIndex) {
      clickedPage = gMessageIndex;
      h_->After(100, [this] { h_->PostClick(400, 300); });
    }
    if (browsing || gMessageIndex != 2 || gClickWait != 1) return;
    // The third page waits: its two pages before it are in the history.
    browsing = true;
    record();
    h_->After(300, [&] { h_->PostWheel(120); });
    h_->After(600, record);
    h_->After(700, [&] { key(platform::kVkPrior); });
    h_->After(1000, record);
    h_->After(1100, [&] { key(platform::kVkPrior); });  // nothing older: the view stays
    h_->After(1400, record);
    h_->After(1500, [&] { key(platform::kVkNext); });
    h_->After(1800, record);
    h_->After(1900, [&] { h_->PostWheel(-120); });
    h_->After(2200, record);
    h_->After(2300, [&] { h_->PostClick(400, 300); });
  });
  ASSERT_EQ(RunEngine(), 0);
  const std::vector<std::array<int32_t, 4>> want = {
      {GameModeText, 0, 4, 4},         {GameModeBacklogView, 1, 8, 8}, {GameModeBacklogView, 2, 11, 11},
      {GameModeBacklogView, 2, 11, 11}, {GameModeBacklogView, 1, 8, 8}, {GameModeText, 0, 4, 4},
  };
  ASSERT_EQ(shown.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((std::array<int32_t, 4>{shown[i].mode, shown[i].index, shown[i].glyphs, shown[i].inFrame}), want[i]);
  }
  // Back at the live page, its click ended it as usual.
  EXPECT_EQ(gMessageIndex, 3);
  EXPECT_EQ(std::string(gBacklog[1].text.data()), kPage3);
}

}  // namespace
