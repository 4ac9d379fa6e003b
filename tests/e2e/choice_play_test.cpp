// The sample game's choices played headless, as a player takes them: scene 14 asks where to go with
// two boxes that unroll, and each box (clicked, or picked with the arrow keys and Enter) leads to a
// scene of its own; scene 15 asks again with boxes over a count-down, scene 16 with a timed choice of
// text rows, each taking the branch after its last item when it is left alone. Checked against the
// engine's state and records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/layers.h"
#include "engine/script/frame_logic.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/menu_records.h"
#include "platform/input.h"
#include "platform/text.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::MatchesGolden;
using e2e::SamplePlay;

constexpr int kChoiceScene = 14, kHillScene = 15, kTownScene = 16;
constexpr uint32_t kLook = 300;

bool InScene(int script) { return gActiveBank == ScriptBankScenario && gScriptIndex == script; }

std::string PageText(int record) { return platform::SjisToUtf8(gBacklog[size_t(record)].text.data()); }
bool PageHas(int record, const std::string& words) { return PageText(record).find(words) != std::string::npos; }

// A page of `script` that holds `words` waits for its click, all its text shown.
bool PageWaits(int script, const std::string& words) {
  return InScene(script) && gClickWait > 0 && !gScriptReady && gActiveLayer == 0 &&
         gLayers[LayerText].flags == LayerEffectShown && PageHas(0, words);
}

// The two boxes of scene 14 have unrolled and wait for the player.
bool BoxesStand() {
  return InScene(kChoiceScene) && gGameMode == GameModeChoice2 && gActiveLayer == 0 &&
         gLayers[LayerChoice].flags == LayerEffectShown;
}

void ExpectStandingBoxes() {
  for (int k = 0; k < 2; ++k) {
    const ScreenObject& box = gScreenObjects[size_t(k)];
    EXPECT_EQ(box.x, 76) << "box " << k;
    EXPECT_EQ(box.y, k == 0 ? 206 : 284) << "box " << k;
    EXPECT_EQ(box.width, 664) << "box " << k;
    EXPECT_EQ(box.state, 1) << "box " << k;
  }
  EXPECT_EQ(gScreenObjects[2].state, 0);
  EXPECT_EQ(gLayers[LayerChoice].alpha, 2) << "the unroll";
  EXPECT_EQ(gLayers[LayerChoice].speed, 2) << "both boxes finished";
  // The message window goes on showing the question under the boxes.
  EXPECT_EQ(gBacklogIndex, 1);
  EXPECT_TRUE(PageHas(66, "どこへ行こうか")) << PageText(66);
  EXPECT_EQ(gReturnMode, GameModeText);
}

// The choice is over: text play again, the boxes gone, the page of the scene the answer led to.
void ExpectLandedIn(int script) {
  EXPECT_TRUE(InScene(script)) << "script " << gScriptIndex;
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gLayers[LayerChoice].flags, 0);
  EXPECT_EQ(gScreenObjects[0].state, 0);
  EXPECT_EQ(gScreenObjects[1].state, 0);
  EXPECT_EQ(gBacklogIndex, 0);
}

struct Scene {
  int script;
  const char* words;  // on the first page of the scene
};
const Scene kScenes[] = {{kHillScene, "丘の上まで登ろう"}, {kTownScene, "パン屋さんに着いたよ"}};

TEST(ChoicePlay, AClickOnEachBoxLandsOnItsScene) {
  for (int item = 0; item < 2; ++item) {
    SCOPED_TRACE(item);
    SamplePlay play("choice-click-" + std::to_string(item));
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(kChoiceScene));
    play.Step("the question", [] { return PageWaits(kChoiceScene, "どこへ行こうか"); }, kLook,
              [&] { play.Click(400, 300); });
    play.Step("the boxes have unrolled", BoxesStand, kLook, [&, item] {
      ExpectStandingBoxes();
      const ScreenObject& box = gScreenObjects[size_t(item)];
      play.Click(box.x + box.width / 2, box.y + box.height / 2);
    });
    play.Step("the boxes slide out", [] { return gGameMode == GameModeAnimating; }, 0, [] {
      EXPECT_EQ(gLayers[LayerChoice].alpha, 5);
      EXPECT_EQ(gReturnMode, GameModeChoice2);
    });
    const Scene scene = kScenes[item];
    play.Step("the scene of the answer", [scene] { return PageWaits(scene.script, scene.words); }, kLook,
              [scene] { ExpectLandedIn(scene.script); });
    EXPECT_EQ(play.Run(60'000), 0);
    EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
  }
}

// The boxes unroll from the left edge, stand with nothing lit while the pointer is off them, and the
// box under the pointer wears the lit look; moving on to the other box moves the light with it.
TEST(ChoicePlay, TheBoxesUnrollAndTheBoxUnderThePointerLightsUp) {
  SamplePlay play("choice-look");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.StartInScene(kChoiceScene));
  platform::HeadlessBackend& h = play.backend();
  play.Step("the question", [] { return PageWaits(kChoiceScene, "どこへ行こうか"); }, kLook,
            [&] { play.Click(400, 120); });
  play.Step("the boxes unroll", [] { return gGameMode == GameModeAnimating && gScreenObjects[1].width > 0; }, 0,
            [&] {
              EXPECT_EQ(gLayers[LayerChoice].alpha, 2);
              EXPECT_LT(gScreenObjects[1].x, 76) << "still on its way";
              EXPECT_TRUE(MatchesGolden(play.LastFrame(), "choice-unrolling"));
            });
  play.Step("the boxes stand", BoxesStand, kLook, [&] {
    EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 0) << "the pointer is off the boxes";
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "choice-standing"));
    h.SetCursor(300, 230);
  });
  play.Step("the first box is lit", [] { return gLayers[LayerMenuHighlight].flags != 0; }, kLook, [&] {
    const LayerState lit = gLayers[LayerMenuHighlight];
    EXPECT_EQ(lit.speed, 0);
    EXPECT_EQ(lit.value0, 76);
    EXPECT_EQ(lit.value1, 206);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "choice-lit"));
    h.SetCursor(500, 300);
  });
  play.Step("the light moves to the second box", [] { return gLayers[LayerMenuHighlight].speed == 1; }, kLook,
            [&] {
              EXPECT_EQ(gLayers[LayerMenuHighlight].value1, 284);
              EXPECT_EQ(gGameMode, GameModeChoice2) << "hovering takes nothing";
            });
  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
}

// Up picks the first box and Down the second (no box was picked before); Enter takes it.
TEST(ChoicePlay, ArrowKeysAndEnterTakeTheBox) {
  struct Case {
    int vk, item;
  };
  const Case kCases[] = {{platform::kVkUp, 0}, {platform::kVkDown, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.item);
    SamplePlay play("choice-keys-" + std::to_string(c.item));
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(kChoiceScene));
    play.Step("the question", [] { return PageWaits(kChoiceScene, "どこへ行こうか"); }, kLook,
              [&] { play.Click(400, 300); });
    play.Step("the boxes have unrolled", BoxesStand, kLook, [&] {
      EXPECT_EQ(gChoiceKeyCursor, -1);
      play.HoldKey(c.vk, 150);
    });
    // The key puts the pointer on the box, so the hover lights it as it would under the mouse.
    play.Step("the key cursor is on the box", [&] { return gChoiceKeyCursor == c.item; }, kLook, [&] {
      EXPECT_EQ(gGameMode, GameModeChoice2) << "an arrow key only points";
      const LayerState lit = gLayers[LayerMenuHighlight];
      EXPECT_NE(lit.flags, 0);
      EXPECT_EQ(lit.speed, c.item);
      EXPECT_EQ(lit.value1, gScreenObjects[size_t(c.item)].y);
      if (c.item == 1) {
        EXPECT_TRUE(MatchesGolden(play.LastFrame(), "choice-key-lit"));
      }
      play.HoldKey(platform::kVkReturn, 150);
    });
    const Scene scene = kScenes[c.item];
    play.Step("the scene of the answer", [scene] { return PageWaits(scene.script, scene.words); }, kLook,
              [scene] { ExpectLandedIn(scene.script); });
    EXPECT_EQ(play.Run(60'000), 0);
    EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
  }
}

// The pixels in which two frames differ within the rows from y0 to y1 - 1, and the box around them.
// A level or two is no difference: a background blended at full level keeps 1/256 of the frame before,
// so what moved leaves a faint trail.
struct Box {
  int count = 0, left = 800, top = 600, right = -1, bottom = -1;
};
Box ChangedBox(const platform::KeptFrame& a, const platform::KeptFrame& b, int y0, int y1) {
  Box box;
  if (a.bgra.size() != b.bgra.size()) return box;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < a.width; ++x) {
      const size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * 4;
      int d = 0;
      for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a.bgra[at + k]) - int(b.bgra[at + k])));
      if (d <= 2) continue;
      ++box.count;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  return box;
}

// The timed choice of the town: a click on a row takes its item; left alone for its four seconds, it
// takes the branch after the last item.
TEST(ChoicePlay, TimedChoiceTakesARowOrRunsOut) {
  struct Case {
    int row;  // -1: left alone
    const char* words;
  };
  const Case kCases[] = {{1, "クロワッサンをひとつ買った"}, {-1, "売り切れてしまった"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    SamplePlay play(std::string("choice-timed-") + (c.row < 0 ? "alone" : "row"));
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(kChoiceScene));
    uint32_t shownAt = 0;
    play.Step("the question", [] { return PageWaits(kChoiceScene, "どこへ行こうか"); }, kLook,
              [&] { play.Click(400, 300); });
    play.Step("the boxes have unrolled", BoxesStand, kLook, [&] {
      const ScreenObject& box = gScreenObjects[1];
      play.Click(box.x + box.width / 2, box.y + box.height / 2);
    });
    play.Step("the town", [] { return PageWaits(kTownScene, "何を買う"); }, kLook, [&] { play.Click(400, 300); });
    play.Step("the timed rows", [] { return InScene(kTownScene) && gGameMode == GameModeChoice2; }, 0, [&] {
      shownAt = play.Elapsed();
      EXPECT_EQ(gTimedChoice.flags, 1);
      EXPECT_EQ(gTimedChoice.limit, 4000);
      EXPECT_EQ(gTimedChoice.digit, 8) << "the marker's divisor";
      EXPECT_EQ(gLayers[LayerChoice].flags, 0) << "text rows, no boxes";
      EXPECT_EQ(PageText(0), "メロンパン/rクロワッサン");
      EXPECT_EQ(gBacklog[0].colour, (std::array<uint8_t, 3>{255, 255, 255}));
      // The log moved on by one more record: the page end had already pushed the question.
      EXPECT_TRUE(PageHas(2, "何を買う")) << PageText(2);
    });
    // A second on, the rows wait with the count-down marker a quarter of its way along.
    platform::KeptFrame unlit;
    play.Step("the count-down runs", [&] { return shownAt != 0 && play.Elapsed() >= shownAt + 1000; }, 0, [&] {
      EXPECT_EQ(gGameMode, GameModeChoice2);
      EXPECT_TRUE(MatchesGolden(play.LastFrame(), "choice-timed-rows"));
      unlit = play.LastFrame();
      if (c.row >= 0) play.HoldKey(platform::kVkDown, 150);
    });
    // Down from no row points at the second row; the click then takes the row it lit.
    if (c.row >= 0)
      play.Step("the key cursor is on a row", [] { return gChoiceKeyCursor == 1; }, kLook, [&] {
        EXPECT_EQ(gGameMode, GameModeChoice2) << "an arrow key only points";
        // With a row lit the marker slides over the town in its 24 x 24 cell (rows 358 to 381): only its
        // pointer is drawn there, nothing at the cell's edges.
        const Box marker = ChangedBox(unlit, play.LastFrame(), 340, 400);
        ASSERT_GT(marker.count, 0) << "no marker over the rows";
        EXPECT_GT(marker.top, 358) << "the marker's cell is drawn to its top: a tile";
        EXPECT_LT(marker.bottom, 381) << "the marker's cell is drawn to its bottom: a tile";
        EXPECT_LT(marker.right - marker.left, 22) << "the marker's cell is drawn edge to edge: a tile";
        EXPECT_TRUE(MatchesGolden(e2e::Cropped(play.LastFrame(), 0, 470, 800, 130), "choice-rows-key"));
        play.Click(400, 489 + 32 * c.row + 10);
      });
    play.Step("the answer's page", [&] { return PageWaits(kTownScene, c.words); }, kLook, [&] {
      EXPECT_EQ(gGameMode, GameModeText);
      EXPECT_EQ(gTimedChoice.flags, 0);
      if (c.row < 0) {
        EXPECT_GE(play.Elapsed() - shownAt, 4000u) << "the choice waited its four seconds";
        EXPECT_TRUE(MatchesGolden(play.LastFrame(), "choice-timed-out"));
      } else {
        EXPECT_LT(play.Elapsed() - shownAt, 4000u);
      }
    });
    EXPECT_EQ(play.Run(60'000), 0);
    EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
  }
}

// The hill top asks again with two boxes that unroll over a count-down: the bar fades in as they
// come, then stands with a mark for each of its 30 steps left (right to left from x 627) and the
// clock lit on odd steps. Taken in time, a box leads to its page; left alone, the marks run out,
// the band of the expired time unrolls over the bar, the boxes slide away and the branch after the
// last item is taken.
bool CountdownShown() { return gScreenObjects[4].state != 0; }
int StepsLeft() { return gScreenObjects[4].kindValue1; }

TEST(ChoicePlay, TheHillTopCountsDownUnderItsBoxes) {
  struct Case {
    int item;  // -1: left alone
    const char* words;
  };
  const Case kCases[] = {{1, "雲が、ゆっくり"}, {-1, "見えなくなった"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.item);
    SamplePlay play(std::string("choice-countdown-") + (c.item < 0 ? "alone" : "box"));
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(kChoiceScene));
    play.Step("the question", [] { return PageWaits(kChoiceScene, "どこへ行こうか"); }, kLook,
              [&] { play.Click(400, 120); });
    play.Step("the boxes stand", BoxesStand, kLook, [&] {
      const ScreenObject& box = gScreenObjects[0];
      play.Click(box.x + box.width / 2, box.y + box.height / 2);  // the hill top
    });
    for (const char* words : {"丘の上まで登ろう", "風に吹かれて", "どっちを見る"})
      play.Step(std::string("the page ") + words, [words] { return PageWaits(kHillScene, words); }, kLook,
                [&] { play.Click(400, 120); });
    play.Step("the boxes unroll over the count-down",
              [] { return gGameMode == GameModeAnimating && CountdownShown() && gScreenObjects[1].width > 0; }, 0,
              [&] {
                const ScreenObject& bar = gScreenObjects[4];
                EXPECT_EQ(bar.y, 400);
                EXPECT_EQ(bar.width, 800);
                EXPECT_EQ(bar.height, 32);
                EXPECT_EQ(bar.sourceY, 340);
                EXPECT_EQ(bar.extra, 8) << "frames a step";
                EXPECT_EQ(StepsLeft(), 30);
                EXPECT_GT(bar.number, 0) << "the bar fades in with the boxes";
                EXPECT_LT(bar.number, 255);
                EXPECT_TRUE(MatchesGolden(e2e::Cropped(play.LastFrame(), 0, 190, 800, 250), "choice-countdown-sliding"));
              });
    // Part way: the frame last composed showed 21 steps left (the choice timers count after the
    // drawing), an odd number, so the clock is lit.
    play.Step("the count-down runs under the standing boxes",
              [] { return InScene(kHillScene) && gGameMode == GameModeChoice2 && StepsLeft() == 20; }, 0, [&] {
                EXPECT_EQ(gScreenObjects[4].number, 255);
                // Unrolled boxes stand where every unroll ends, whatever the timed choice placed.
                EXPECT_EQ(gScreenObjects[0].x, 76);
                EXPECT_EQ(gScreenObjects[0].width, 664);
                if (c.item < 0) {
                  EXPECT_TRUE(
                      MatchesGolden(e2e::Cropped(play.LastFrame(), 0, 190, 800, 250), "choice-countdown-standing"));
                } else {
                  const ScreenObject& box = gScreenObjects[size_t(c.item)];
                  play.Click(box.x + box.width / 2, box.y + box.height / 2);
                }
              });
    if (c.item < 0) {
      play.Step("the time has run out", [] { return gScreenObjects[5].state != 0 && gScreenObjects[5].height == 32; },
                0, [&] {
                  EXPECT_EQ(gGameMode, GameModeAnimating) << "the boxes wait to slide away";
                  EXPECT_EQ(StepsLeft(), -1);
                  EXPECT_TRUE(
                      MatchesGolden(e2e::Cropped(play.LastFrame(), 0, 190, 800, 250), "choice-countdown-expired"));
                });
    }
    play.Step("the answer's page", [&] { return PageWaits(kHillScene, c.words); }, kLook, [&] {
      EXPECT_EQ(gGameMode, GameModeText);
      EXPECT_FALSE(CountdownShown()) << "the slide-out clears the count-down";
      EXPECT_EQ(gLayers[LayerChoice].flags, 0);
    });
    EXPECT_EQ(play.Run(60'000), 0);
    EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
  }
}

}  // namespace
