// The Ctrl fast-forward and the adventure screen's overlays played headless on the sample game: the main
// scene skipped with Ctrl ends as it ends when played page by page, the skip stops at the first unread
// page, and the town scene shows an object part and a free part.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/core/compositor.h"
#include "engine/core/layers.h"
#include "engine/core/play_modes.h"
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/script/message_commands.h"
#include "engine/script/parts_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "platform/input.h"
#include "platform/text.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::MatchesGolden;
using e2e::SamplePlay;

constexpr int kPageX = 400, kPageY = 300;
constexpr uint32_t kLook = 300;
// The main scene's last page, which the skip test leaves unread.
constexpr int kLastPage = 4;

bool PageWaits(ScriptBankId bank, int script, int page) {
  return gActiveBank == bank && gScriptIndex == script && gMessageIndex == page && gClickWait > 0 &&
         !gScriptReady && gActiveLayer == 0 && gLayers[LayerText].flags == LayerEffectShown;
}

// What a player would call the state of the game: where the script is, what the screen holds, what plays.
struct PlayState {
  int32_t mode = 0, bank = 0, script = 0, page = 0, background = 0, windowState = 0, music = 0;
  bool musicPlaying = false;
  std::array<LayerState, 2> characters{};
  LayerState namePlate{}, text{};
  std::array<std::string, kLastPage + 1> pages{};
  std::array<uint8_t, kFlagCount> flags{};

  static PlayState Now() {
    PlayState s;
    s.mode = gGameMode;
    s.bank = gActiveBank;
    s.script = gScriptIndex;
    s.page = gMessageIndex;
    s.background = gCurrentBackground;
    s.windowState = gWindowState;
    s.music = gCurrentBgm;
    s.musicPlaying = gBgmBuffer && gBgmBuffer->IsPlaying();
    s.characters = {gLayers[LayerChar0], gLayers[LayerChar1]};
    s.namePlate = gLayers[LayerNamePlate];
    s.text = gLayers[LayerText];
    for (size_t i = 0; i < s.pages.size(); ++i) s.pages[i] = platform::SjisToUtf8(gBacklog[i].text.data());
    s.flags = gFlags;
    return s;
  }
};

void ExpectSameLayer(const LayerState& a, const LayerState& b, const char* what) {
  EXPECT_EQ(a.flags, b.flags) << what;
  EXPECT_EQ(a.alpha, b.alpha) << what;
  EXPECT_EQ(a.image, b.image) << what;
  EXPECT_EQ(a.value0, b.value0) << what;
  EXPECT_EQ(a.value1, b.value1) << what;
}

void ExpectSameState(const PlayState& played, const PlayState& skipped) {
  EXPECT_EQ(skipped.mode, played.mode);
  EXPECT_EQ(skipped.bank, played.bank);
  EXPECT_EQ(skipped.script, played.script);
  EXPECT_EQ(skipped.page, played.page);
  EXPECT_EQ(skipped.background, played.background);
  EXPECT_EQ(skipped.windowState, played.windowState);
  EXPECT_EQ(skipped.music, played.music);
  EXPECT_EQ(skipped.musicPlaying, played.musicPlaying);
  ExpectSameLayer(skipped.characters[0], played.characters[0], "Mina's slot");
  ExpectSameLayer(skipped.characters[1], played.characters[1], "Sora's slot");
  ExpectSameLayer(skipped.namePlate, played.namePlate, "name plate");
  ExpectSameLayer(skipped.text, played.text, "text");
  EXPECT_EQ(skipped.text.speed, played.text.speed) << "glyphs shown";
  for (size_t i = 0; i < played.pages.size(); ++i) EXPECT_EQ(skipped.pages[i], played.pages[i]) << "log page " << i;
  EXPECT_EQ(skipped.flags, played.flags);
}

// The main scene played page by page, then with its read pages skipped under a held Ctrl: both reach
// the last page in the same state, and the skip waits there, since that page has not been read.
TEST(SkipPlay, CtrlSkipsTheReadPagesAndStopsAtTheFirstUnreadOne) {
  PlayState played;
  {
    SamplePlay play("skip-normal");
    if (!play.ready()) GTEST_FAIL() << play.error();
    play.Step("the title", e2e::TitleMenuWaits, kLook, [&] { play.ClickTitleButton(0); });
    for (int page = 0; page < kLastPage; ++page)
      play.Step("page " + std::to_string(page), [page] { return PageWaits(ScriptBankScenario, 0, page); }, kLook,
                [&] { play.Click(kPageX, kPageY); });
    // Long enough for the music's fade-out to end.
    play.Step("the last page", [] { return PageWaits(ScriptBankScenario, 0, kLastPage); }, 4000,
              [&] { played = PlayState::Now(); });
    EXPECT_EQ(play.Run(120'000), 0);
    ASSERT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
  }

  SamplePlay play("skip-ctrl");
  if (!play.ready()) GTEST_FAIL() << play.error();
  play.Step("the title", e2e::TitleMenuWaits, kLook, [&] { play.ClickTitleButton(0); });
  constexpr uint32_t kHold = 10'000;
  uint32_t heldFrom = 0;
  play.Step("the first page", [] { return PageWaits(ScriptBankScenario, 0, 0); }, kLook, [&] {
    // The pages before the last one were read in an earlier run.
    for (int page = 0; page < kLastPage; ++page) SetReadMark(0, page);
    gOptSkipReadOnly = 1;
    heldFrom = play.Elapsed();
    play.HoldKey(platform::kVkControl, kHold);
  });
  play.Step("the skip reaches the last page", [] { return PageWaits(ScriptBankScenario, 0, kLastPage); }, 0, [&] {
    EXPECT_LT(play.Elapsed() - heldFrom, 2000u) << "the read pages were not skipped at once";
  });
  play.Step("and waits there with Ctrl still down", [] { return true; }, 1500, [&] {
    EXPECT_LT(play.Elapsed() - heldFrom, kHold);
    EXPECT_TRUE(PageWaits(ScriptBankScenario, 0, kLastPage)) << "the skip went past an unread page";
    EXPECT_FALSE(ReadMarkSet(0, kLastPage));
    ExpectSameState(played, PlayState::Now());
  });
  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
}

// Scene 22 opens with a caption. Played, the caption ends with its own command; skipped with Ctrl
// through its read pages, the skip ends it as well: the first unread page is a page of text play again,
// with the window buttons free, its text where the caption's was not, and the frame the played one.
TEST(SkipPlay, CtrlThroughTheCaptionLeavesTheScenePlayingAsBefore) {
  constexpr int kCaptionScene = 22, kUnreadPage = 4;
  struct Seen {
    PlayState state;
    uint8_t systemLock = 0;
    LayerState telop{};
    platform::KeptFrame frame;
  };
  auto seenNow = [](SamplePlay& play) { return Seen{PlayState::Now(), gSystemLock, gLayers[LayerTelop], play.LastFrame()}; };
  Seen played;
  {
    SamplePlay play("caption-played");
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(kCaptionScene));
    for (int page = 0; page < kUnreadPage; ++page)
      play.Step("page " + std::to_string(page), [page] { return PageWaits(ScriptBankScenario, kCaptionScene, page); },
                kLook, [&] { play.Click(kPageX, kPageY); });
    play.Step("the page after", [] { return PageWaits(ScriptBankScenario, kCaptionScene, kUnreadPage); }, 2000,
              [&] { played = seenNow(play); });
    EXPECT_EQ(play.Run(60'000), 0);
    ASSERT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
  }

  SamplePlay play("caption-skipped");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.StartInScene(kCaptionScene));
  play.Step("the scene begins", [] { return gActiveBank == ScriptBankScenario && gScriptIndex == kCaptionScene; }, 0,
            [&] {
              for (int page = 0; page < kUnreadPage; ++page) SetReadMark(kCaptionScene, page);
              gOptSkipReadOnly = 1;
              play.HoldKey(platform::kVkControl, 1500);
            });
  play.Step("the skip stops at the unread page",
            [] { return PageWaits(ScriptBankScenario, kCaptionScene, kUnreadPage); }, 2000, [&] {
              const Seen skipped = seenNow(play);
              EXPECT_EQ(skipped.systemLock, 0) << "the caption still holds the window buttons";
              EXPECT_EQ(skipped.telop.flags, 0) << "the caption plate is still up";
              EXPECT_EQ(skipped.state.text.value1, played.state.text.value1) << "the text is not where it was";
              EXPECT_EQ(skipped.state.mode, played.state.mode);
              EXPECT_EQ(skipped.state.windowState, played.state.windowState);
              ExpectSameLayer(skipped.state.text, played.state.text, "text");
              ExpectSameLayer(skipped.state.namePlate, played.state.namePlate, "name plate");
            });
  // With Ctrl up the text has its shadow again. The plate's edges may leave a level's residue (the
  // background's blend keeps 1/256 of the frame before, and the played caption stood longer), and the
  // click-wait icon is in another of its frames.
  play.Step("Ctrl is let go", [] { return !CtrlHeld(); }, 500, [&] {
    const platform::KeptFrame f = play.LastFrame();
    ASSERT_EQ(f.bgra.size(), played.frame.bgra.size());
    for (size_t i = 0; i < f.bgra.size(); ++i) {
      const int x = int(i / 4 % size_t(f.width)), y = int(i / 4 / size_t(f.width));
      if (e2e::InClickWaitIcon(x, y)) continue;
      ASSERT_LE(std::abs(int(f.bgra[i]) - int(played.frame.bgra[i])), 1)
          << "the page looks other than when played at " << x << "," << y;
    }
  });
  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
}

// The town scene: the shop sign fades in as an object part and the hour as a free part; then the sign
// slides left while the hour fades out, and the sign fades out at the scene's end.
TEST(SkipPlay, TheTownShowsAnObjectPartAndAFreePart) {
  SamplePlay play("parts");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.StartInScene(10));
  play.Step("the sign and the hour", [] { return PageWaits(ScriptBankScenario, 10, 0); }, kLook, [&] {
    const LayerState& sign = gLayers[LayerObjParts];
    EXPECT_EQ(sign.flags, LayerEffectShown | 0x1000000);
    EXPECT_EQ(sign.alpha, 255);
    EXPECT_EQ(sign.value0, 600);
    EXPECT_EQ(gFreeParts.flags, LayerEffectShown);
    EXPECT_EQ(gFreeParts.alpha, 255);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "parts-1"));
    play.Click(kPageX, kPageY);
  });
  play.Step("the sign has moved, the hour is gone", [] { return PageWaits(ScriptBankScenario, 10, 1); }, kLook, [&] {
    EXPECT_EQ(gLayers[LayerObjParts].value0, 340);
    EXPECT_EQ(gLayers[LayerObjPartsMotion].flags, 0);
    EXPECT_EQ(gFreeParts.flags, 0);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "parts-2"));
    play.Click(kPageX, kPageY);
  });
  play.Step("the sign fades out", [] { return gLayers[LayerObjParts].flags == 0; }, 0, [&] {
    EXPECT_EQ(gLayers[LayerObjParts].alpha, 0);
    EXPECT_EQ(gFreeParts.flags, 0);
  });
  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
}

// The shop sign's fade-in (speed 2: about 0.9 s) is no effect that a click or the effects-off setting
// cuts short: a click 0.13 s into it, and the setting on from the start, leave it rising at its pace,
// and the page comes after it as it does when nothing is pressed.
TEST(SkipPlay, TheSignsFadeRunsOnThroughAClickAndWithEffectsOff) {
  constexpr int kTown = 10;
  for (const bool effectsOff : {false, true}) {
    SCOPED_TRACE(effectsOff ? "effects off" : "a click");
    SamplePlay play(effectsOff ? "sign-effects-off" : "sign-click");
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(kTown));
    uint32_t fadeFrom = 0;
    const auto signFades = [] { return gActiveLayer == LayerObjPartsMotion && gLayers[LayerObjPartsMotion].alpha == 1; };
    play.Step("before the first tick", [] { return true; }, 0, [&] { gOptEffectsOff = effectsOff ? 1 : 0; });
    play.Step("the sign begins to fade in", signFades, 0, [&] {
      fadeFrom = play.Elapsed();
      if (!effectsOff) play.Click(kPageX, kPageY, 90);
    });
    play.Step("a quarter of a second in", [] { return true; }, 250, [&] {
      EXPECT_TRUE(signFades()) << "the fade was ended";
      EXPECT_GT(gLayers[LayerObjParts].alpha, 27);
      EXPECT_LT(gLayers[LayerObjParts].alpha, 128);
    });
    play.Step("the sign stands", [] { return gLayers[LayerObjPartsMotion].flags == 0; }, 0, [&] {
      EXPECT_GE(play.Elapsed() - fadeFrom, 900u);
      EXPECT_EQ(gLayers[LayerObjParts].alpha, 255);
    });
    play.Step("the page", [] { return PageWaits(ScriptBankScenario, kTown, 0); }, 0, [&] {
      EXPECT_EQ(gLayers[LayerObjParts].alpha, 255);
      EXPECT_EQ(gFreeParts.flags, LayerEffectShown);
    });
    EXPECT_EQ(play.Run(60'000), 0);
    EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
  }
}

// The town scene skipped with Ctrl from its start leaves the sign and the hour as the scene played
// page by page leaves them: at its first page, at its second, and after its end, as the next scene
// (the movies) begins.
TEST(SkipPlay, CtrlThroughTheTownLeavesItsPartsAsPlayed) {
  struct Parts {
    LayerState sign{}, motion{}, hour{};
    static Parts Now() { return {gLayers[LayerObjParts], gLayers[LayerObjPartsMotion], gFreeParts}; }
  };
  constexpr int kTown = 10, kPages = 2, kNext = 11;
  // Where the played run stands after `read` pages: on the next page, or in the next scene.
  auto stop = [](int read) {
    return read < kPages ? std::function<bool()>([read] { return PageWaits(ScriptBankScenario, kTown, read); })
                         : std::function<bool()>(
                               [] { return gActiveBank == ScriptBankScenario && gScriptIndex == kNext; });
  };
  // A page is looked at once its fades are over; the next scene at once, before it changes the picture.
  auto settle = [](int read) { return read < kPages ? kLook : 0u; };
  std::array<Parts, kPages + 1> played;
  {
    SamplePlay play("town-played");
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(kTown));
    for (int read = 0; read <= kPages; ++read)
      play.Step("after " + std::to_string(read) + " pages", stop(read), settle(read), [&, read] {
        played[size_t(read)] = Parts::Now();
        if (read < kPages) play.Click(kPageX, kPageY);
      });
    EXPECT_EQ(play.Run(60'000), 0);
    ASSERT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
  }
  EXPECT_EQ(played[kPages].sign.flags, 0) << "the played scene leaves its sign behind";

  for (int read = 0; read <= kPages; ++read) {
    SCOPED_TRACE(read);
    SamplePlay play("town-skipped-" + std::to_string(read));
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(kTown));
    play.Step("the scene begins", [] { return gActiveBank == ScriptBankScenario && gScriptIndex == kTown; }, 0,
              [&, read] {
                for (int page = 0; page < read; ++page) SetReadMark(kTown, page);
                gOptSkipReadOnly = 1;
                play.HoldKey(platform::kVkControl, 3000);
              });
    play.Step("the skip stops", stop(read), settle(read), [&, read] {
      const Parts skipped = Parts::Now(), &want = played[size_t(read)];
      ExpectSameLayer(skipped.sign, want.sign, "the sign");
      EXPECT_EQ(skipped.sign.value2, want.sign.value2) << "the sign";
      EXPECT_EQ(skipped.sign.value4, want.sign.value4) << "the sign";
      ExpectSameLayer(skipped.motion, want.motion, "the sign's motion");
      // On an unread page the main interpreter runs with Ctrl held and must end the hour's fade as the
      // skip does: shown on the first page, gone on the second.
      ExpectSameLayer(skipped.hour, want.hour, "the hour");
    });
    EXPECT_EQ(play.Run(60'000), 0);
    EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
  }
}

}  // namespace
