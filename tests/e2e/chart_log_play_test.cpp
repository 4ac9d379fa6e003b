// Scene 22 of the sample played headless, as a player does: a caption over the hill, five named and
// voiced pages, the full-screen log opened with the wheel (its last pages with their names, a voice
// replayed from its icon, closed with a right click), then the scene chart: the locked box is not
// there, the hovered box previews its scene, and a click on it jumps to scene 23, whose window opens
// the chart over the game and which then opens the chart as a map of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/layers.h"
#include "engine/media/audio.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/backlog_screen_state.h"
#include "engine/state/chart_records.h"
#include "engine/state/message_log.h"
#include "platform/text.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::SamplePlay;

constexpr int kScene = 22, kJumpedScene = 23;

bool InScene(int script) { return gActiveBank == ScriptBankScenario && gScriptIndex == script; }
std::string PageText(int record) { return platform::SjisToUtf8(gBacklog[size_t(record)].text.data()); }
bool PageWaits(const std::string& words) {
  return InScene(kScene) && gGameMode == GameModeText && gClickWait > 0 && !gScriptReady && gActiveLayer == 0 &&
         gLayers[LayerText].flags == LayerEffectShown && PageText(0).find(words) != std::string::npos;
}
bool Playing(const platform::SoundBufferPtr& buffer) { return buffer && buffer->IsPlaying(); }

struct Pixel {
  int r, g, b;
};
Pixel At(const platform::KeptFrame& f, int x, int y) {
  const uint8_t* p = &f.bgra[(size_t(y) * size_t(f.width) + size_t(x)) * 4];
  return {p[2], p[1], p[0]};
}
bool Near(Pixel p, Pixel want, int tolerance = 24) {
  return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
         std::abs(p.b - want.b) <= tolerance;
}

// The pixels of a rectangle of the frame that are not `colour`. An opaque picture, blended at full level,
// still leaves 1/256 of what lay under it: a level or two.
int PixelsUnlike(const platform::KeptFrame& f, int x0, int y0, int w, int h, Pixel colour) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += !Near(At(f, x, y), colour, 2);
  return n;
}

// The pixels of a rectangle of the frame that are nearly white.
int BrightPixels(const platform::KeptFrame& f, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const Pixel p = At(f, x, y);
      n += std::min({p.r, p.g, p.b}) > 220;
    }
  return n;
}

TEST(ChartLogPlay, CaptionLogAndChartOfSceneTwentyTwo) {
  SamplePlay play("chart-log");
  ASSERT_TRUE(play.ready()) << play.error();
  ASSERT_TRUE(play.StartInScene(kScene));
  platform::KeptFrame hill;

  play.Step("the caption is typed in over its plate",
            [] {
              return InScene(kScene) && gGameMode == GameModeWait && gLayers[LayerTelop].flags == LayerEffectShown &&
                     gLayers[LayerText].speed == gLayers[LayerText].value5;
            },
            300, [&] {
              EXPECT_EQ(gLayers[LayerText].value5, 7) << "seven glyphs, the space included";
              EXPECT_EQ(gWindowState, 0) << "the message window is hidden";
              EXPECT_EQ(gSystemLock, 1);
              const platform::KeptFrame f = play.LastFrame();
              // The plate's dark band lies over the hill's sky in the middle of the screen, not above.
              const Pixel band = At(f, 20, 300), sky = At(f, 20, 200);
              EXPECT_LT(band.r + band.g + band.b, (sky.r + sky.g + sky.b) / 2);
              EXPECT_TRUE(Near(At(f, 20, 241), {200, 200, 230}, 40)) << "the plate's upper edge";
              EXPECT_TRUE(e2e::MatchesGolden(e2e::Cropped(f, 0, 220, 800, 160), "caption"));
            });
  play.Step("the caption ends and the pages begin", [] { return PageWaits("おはよう"); }, 200, [&] {
    EXPECT_EQ(gLayers[LayerTelop].flags, 0);
    EXPECT_EQ(gSystemLock, 0) << "the caption lets go of the window buttons";
    play.Click(400, 300);
  });
  for (const char* words : {"うん。", "見て", "いいにおい"})
    play.Step(std::string("page ") + words, [words] { return PageWaits(words); }, 200, [&] { play.Click(400, 300); });
  play.Step("the last page waits; the wheel opens the log",
            [] { return PageWaits("ふりかえった") && !Playing(gVoiceBuffer); }, 300, [&] { play.Wheel(120); });
  play.Step("the log shows the last four pages, newest at the bottom", [] { return gGameMode == GameModeBacklog; },
            300, [&] {
              EXPECT_EQ(gBacklogTop, 1);
              // Slot k shows record k + 1: Sora, Mina, Sora, Mina from the bottom up, each with its voice.
              const int names[] = {e2e::kSoraPlate, e2e::kMinaPlate, e2e::kSoraPlate, e2e::kMinaPlate};
              const int voices[] = {2, 2, 1, 1};
              for (int k = 0; k < kBacklogSlotCount; ++k) {
                const BacklogSlot& slot = gBacklogSlots[size_t((gBacklogRing + k) % kBacklogSlotCount)];
                EXPECT_EQ(slot.name, names[k]) << "slot " << k;
                EXPECT_EQ(slot.voice, voices[k]) << "slot " << k;
                EXPECT_GT(slot.glyphCount, 0) << "slot " << k;
              }
              const platform::KeptFrame f = play.LastFrame();
              // The name plate of the bottom page (the atlas's dark blue) and the log's dark veil.
              EXPECT_TRUE(Near(At(f, 8, 458), {30, 40, 90}, 30)) << "name plate of the newest page";
              EXPECT_TRUE(Near(At(f, 767, 50), {230, 230, 255}, 30)) << "the up arrow";
              // Right of the newest page's text, over the live page's window, the log's picture alone:
              // neither the live page's text nor the window's buttons show through.
              EXPECT_EQ(PixelsUnlike(f, 300, 476, 420, 124, At(f, 300, 476)), 0) << "the live window shows through";
              // Only four pages of history: the up arrow does nothing.
              play.Click(767, 40);
            });
  // Under the pointer each arrow lights up: its lit look, beside the triangle, not the picture's own
  // colour nor anything else of the parts sheet.
  constexpr Pixel kLitArrow{120, 140, 230};
  play.Step("up at the oldest page stays", [] { return true; }, 200, [&] {
    EXPECT_EQ(gBacklogTop, 1);
    ASSERT_FALSE(Playing(gVoiceBuffer));
    EXPECT_TRUE(Near(At(play.LastFrame(), 741, 50), kLitArrow, 12)) << "the up arrow is not lit";
    play.backend().SetCursor(767, 547);
  });
  play.Step("the down arrow lights up", [] { return true; }, 200, [&] {
    const platform::KeptFrame f = play.LastFrame();
    EXPECT_TRUE(Near(At(f, 741, 540), kLitArrow, 12)) << "the down arrow is not lit";
    EXPECT_TRUE(Near(At(f, 741, 50), {60, 70, 120}, 12)) << "the up arrow stays lit";
    EXPECT_TRUE(Near(At(f, 767, 560), {255, 255, 255}, 12)) << "no triangle in the lit down arrow";
    EXPECT_TRUE(e2e::MatchesGolden(f, "log-screen"));
    play.Click(722, 462);
  });
  play.Step("the bottom page's voice icon replays its voice", [] { return Playing(gVoiceBuffer); }, 100, [&] {
    EXPECT_EQ(gGameMode, GameModeBacklog);
    play.Click(400, 300, 0, true);
  });
  play.Step("a right click closes the log", [] { return gGameMode == GameModeText; }, 200,
            [&] { play.Click(400, 300); });
  play.Step("the chart opens in its select mode", [] { return gGameMode == GameModeChartSelect; }, 300, [&] {
    EXPECT_EQ(gChartObjects[0].visible, 1);
    EXPECT_EQ(gChartObjects[1].visible, 1) << "unlocked by the scene's flag";
    EXPECT_EQ(gChartObjects[2].visible, 0) << "still locked";
    EXPECT_EQ(gChartParts[ChartPartMarker].defined, 1);
    EXPECT_EQ(gChartParts[ChartPartMarker].sourceY, 100) << "the marker of box 0";
    const platform::KeptFrame f = play.LastFrame();
    EXPECT_TRUE(Near(At(f, 200, 240), {230, 170, 80})) << "box 1 drawn";
    EXPECT_TRUE(Near(At(f, 400, 240), {110, 170, 230})) << "box 2 drawn";
    EXPECT_FALSE(Near(At(f, 600, 240), {200, 120, 200})) << "box 3 locked";
    EXPECT_TRUE(e2e::MatchesGolden(f, "chart-select"));
    play.backend().SetCursor(192, 228);
  });
  play.Step("hovering box 1 previews its scene", [] { return gChartHoverIndex == 0; }, 200, [&] {
    EXPECT_EQ(gChartParts[ChartPartPreview].defined, 1);
    EXPECT_EQ(gChartParts[ChartPartHighlight].defined, 1);
    const platform::KeptFrame f = play.LastFrame();
    // Its scene, 23, is in the town: the town's preview at the lower right.
    EXPECT_TRUE(Near(At(f, 700, 445), {150, 120, 90})) << "not the town's preview";
    EXPECT_TRUE(e2e::MatchesGolden(f, "chart-select-hovered"));
    play.Click(192, 228);
  });
  play.Step("the box's scene starts", [] { return InScene(kJumpedScene) && gGameMode == GameModeText; }, 0, [&] {
    EXPECT_EQ(gChartHoverIndex, kChartHoverNone);
  });
  // Scene 23's window has the CHART button: lit under the pointer, and a click fades the page out and
  // the chart in over the game, where only its exit works; the exit fades back to the same page.
  play.Step("its page waits", [] { return gClickWait > 0 && gLayers[LayerText].flags == LayerEffectShown; }, 300,
            [&] {
              EXPECT_NE(PageText(0).find("チャートから"), std::string::npos) << PageText(0);
              // The plate comes from the name atlas that scene 22 loaded: its name's white ink on it.
              EXPECT_EQ(gBacklog[0].name, e2e::kMinaPlate);
              EXPECT_GT(BrightPixels(play.LastFrame(), 0, 436, 256, 32), 40) << "the name plate is empty";
              EXPECT_EQ(gLayers[LayerChartButton].flags, 1);
              EXPECT_EQ(gLayers[LayerChartButton].image, 60) << "the chart the button opens";
              play.backend().SetCursor(450, 584);
            });
  play.Step("the CHART button lights up", [] { return gLayers[LayerWindowHighlight].flags != 0; }, 200, [&] {
    EXPECT_EQ(gLayers[LayerWindowHighlight].value0, 415);
    EXPECT_TRUE(e2e::MatchesGolden(e2e::Cropped(play.LastFrame(), 400, 570, 400, 30), "chart-button-lit"));
    play.Click(450, 584);
  });
  play.Step("the chart over the game", [] { return gGameMode == GameModeChartBrowse; }, 300, [&] {
    EXPECT_EQ(gOverlayReturnMode, GameModeText);
    EXPECT_EQ(gChartParts[ChartPartExit].defined, 1);
    play.backend().SetCursor(700, 560);
  });
  play.Step("its exit lights up", [] { return gChartHoverIndex == kChartHoverBrowseExit; }, 200, [&] {
    const platform::KeptFrame f = play.LastFrame();
    EXPECT_TRUE(Near(At(f, 200, 240), {230, 170, 80})) << "box 1 drawn";
    EXPECT_TRUE(e2e::MatchesGolden(f, "chart-browse"));
    play.Click(700, 560);
  });
  play.Step("back on the page", [] { return gGameMode == GameModeText && gFadeKind == 0; }, 300, [&] {
    EXPECT_NE(PageText(0).find("チャートから"), std::string::npos) << PageText(0);
    EXPECT_GT(gClickWait, 0) << "the page still waits";
    play.Click(400, 300);
  });
  play.Step("the word on the button", [] { return gClickWait > 0 && PageText(0).find("ＣＨＡＲＴ") != std::string::npos; },
            300, [&] {
              // Mina's still: under the atlas a waiting page shows its own name's plate, or none.
              EXPECT_EQ(gBacklog[0].name, e2e::kMinaPlate);
              EXPECT_GT(BrightPixels(play.LastFrame(), 0, 436, 256, 32), 40) << "the name plate is gone";
              play.Click(400, 300);
            });
  // Then the chart as a map of its own: SAVE, LOAD and EXIT, and its boxes lead on.
  play.Step("the chart of its own", [] { return gGameMode == GameModeChartMain; }, 300, [&] {
    EXPECT_EQ(gChartParts[ChartPartSave].defined, 1);
    EXPECT_EQ(gChartParts[ChartPartLoad].defined, 1);
    EXPECT_EQ(gChartLinks[0], 24);
    play.backend().SetCursor(260, 560);
  });
  play.Step("its SAVE button lights up", [] { return gChartHoverIndex == kChartHoverSave; }, 200, [&] {
    const ChartPart& lit = gChartParts[ChartPartHighlight];
    EXPECT_EQ(lit.x, 200);
    EXPECT_EQ(lit.y, 540);
    EXPECT_TRUE(e2e::MatchesGolden(play.LastFrame(), "chart-main"));
    play.Click(192, 228);
  });
  play.Step("its first box leads to the end", [] { return InScene(24) && gGameMode == GameModeText; }, 0, [] {});
  EXPECT_EQ(play.Run(60000), 0);
  EXPECT_TRUE(play.finished()) << "stopped at: " << play.waitingStep();
}

}  // namespace
