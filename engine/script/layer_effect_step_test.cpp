/*
 * Checks the effect step and the two finish routines against a headless engine whose clock moves
 * only as the tests direct. Fresh rebuilds the engine with known picture bytes, Start arms an
 * effect as a script command would, and the tests then step or finish it and read the layer
 * records, the pictures and the gActiveLayer and gScriptReady pair. Large tables cover the order
 * of dispatch, the end of the single kinds and the outcome of a click against a skip. Separate
 * tests follow effects over several steps: window fade, overlay move, band wipes and text reveal.
 * The last one uses a second thread to show that a finish waits for the engine lock.
 */
#include "engine/script/layer_effect_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/core/animations.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/media/sound_lines.h"
#include "engine/screens/window_layout.h"
#include "engine/script/background_commands.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/scene_fades.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_fixture_for_tests.h"
#include "engine/script/system_commands.h"
#include "engine/state/menu_records.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/input.h"

namespace {

// Fixture and toolbox in one: its helpers are public because the setup and check lambdas in the
// tables, and the free Start functions, call them through a LayersTest reference.
class LayersTest : public ::testing::Test {
 public:
  // A test begins on an 800 by 600 screen; those that loop over cases call Fresh again so that one
  // case cannot leak state into the next.
  void SetUp() override { Fresh(800, 600); }
  void TearDown() override {
    ResetEngineForRun();
  }
  // Clean globals, screen-sized work images filled with known bytes, the clock at a fresh start.
  void Fresh(int w, int h) {
    h_ = &engine_fixture::StartHeadlessEngine();
    // The size is set before the buffers are created, so that a 640 by 480 case gets frame buffers
    // of its own size.
    gScreenWidth = w;
    gScreenHeight = h;
    ASSERT_TRUE(InitFrameBuffers(1));
    gCpuFeatures = kCpuFeatureBlendBit;
    // Three different bytes tell the buffers apart later: 0x22 found in the background means that
    // the incoming picture arrived, and 0x11 in the transition image means that the two were
    // swapped.
    std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), uint8_t(0x11));
    std::fill(gTransitionImage.begin(), gTransitionImage.end(), uint8_t(0x22));
    std::fill(gTransitionMask.begin(), gTransitionMask.end(), uint8_t(0x33));
    ClearTestCommands();
  }
  // Starts an effect as every starter does: the layer's bits and rate, the stamp, the active id.
  LayerState& Start(int32_t id, int32_t flags, int32_t speed = 3000) {
    // The reference stays valid for the caller to adjust further fields before the first step. At
    // the default speed of 3000 a fade lasts 850 ms.
    LayerState& layer = gLayers[size_t(id)];
    layer.flags = flags;
    layer.speed = speed;
    gLayerEffectStart = platform::TimeMs();
    gActiveLayer = id;
    // Held at 0 so that a later value of 1 can only come from the effect's end.
    gScriptReady = 0;
    return layer;
  }
  static bool AllBytes(const PixelBuffer& b, uint8_t v) {
    // Compares the frame's bytes alone, so a buffer may be longer than the picture but must not be
    // shorter.
    const size_t bytes = size_t(gFrameWidth) * gFrameHeight * 3;
    return std::all_of(b.begin(), b.begin() + bytes, [v](uint8_t x) { return x == v; });
  }
  static constexpr uint32_t kCpuFeatureBlendBit = 1u << 23;
  platform::HeadlessBackend* h_ = nullptr;
};

// ---- effect timing ---------------------------------------------------------------------------------

struct DurationCase {
  // Speed 3000 shows how the columns relate: 2,550,000 / 3000 = 850 ms of duration; the value
  // first truncates to 256 at 854 ms, since 853 ms still give 255.9; and the last step of 33 ms
  // inside the duration is at 825 ms, which shows 247.
  int32_t speed;
  int durationMs;   // about 2,550,000 / speed
  int firstEndMs;   // the first millisecond whose truncated value exceeds 255
  int lastShown33;  // the last value shown with steps 33 ms apart
};

TEST_F(LayersTest, FadesEndOnTheFirstStepAfterTheirDuration) {
  const DurationCase kCases[] = {
      {1593, 1601, 1608, 252}, {2800, 911, 915, 249}, {4500, 567, 569, 252},
      {6200, 411, 413, 245},   {3000, 850, 854, 247},
  };
  for (const DurationCase& c : kCases) {
    SCOPED_TRACE(c.speed);
    // Steps once per frame tick: the effect ends on the first step later than its duration.
    Fresh(800, 600);
    LayerState& layer = Start(LayerBackground, LayerEffectFadeIn, c.speed);
    int elapsed = 0, lastShown = -1;
    // Reads alpha only after a step that reported running, so lastShown holds the last value of
    // the fade itself and not the 255 written at its end.
    while (UpdateLayerEffect() == LayerStepRunning) {
      lastShown = layer.alpha;
      h_->Advance(33);
      elapsed += 33;
      // Stops the test if the effect never ends, instead of looping for good.
      ASSERT_LT(elapsed, 5000);
    }
    // Together the two bounds pin the end to the first step past the duration: for speed 3000 the
    // loop leaves at 858 ms, and 858 - 33 = 825 is still within 850.
    EXPECT_GT(elapsed, c.durationMs);
    EXPECT_LE(elapsed - 33, c.durationMs);
    EXPECT_EQ(lastShown, c.lastShown33);
    EXPECT_EQ(layer.alpha, 255);
    // To the millisecond: still running one millisecond before the first value above 255.
    Fresh(800, 600);
    LayerState& exact = Start(LayerBackground, LayerEffectFadeIn, c.speed);
    // One millisecond early the shown value is already 255, yet the effect must still report
    // running; only a value above 255 ends it.
    h_->Advance(uint32_t(c.firstEndMs - 1));
    EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
    EXPECT_EQ(exact.alpha, 255);
    h_->Advance(1);
    EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gScriptReady, 1);
  }
}

TEST_F(LayersTest, EffectValueIsTheTruncatedProduct) {
  gLayerEffectStart = platform::TimeMs();
  h_->Advance(100);
  // 100 ms at speed 1593 give 159,300 / 10,000 = 15.93, cut to 15 and not rounded to 16.
  EXPECT_EQ(EffectValue(1593), 15);  // 15.93
  EXPECT_EQ(EffectValue(6200), 62);
  // A stamp 10 ms in the future yields a negative value, so a fade that begins late is not taken
  // for one that is over.
  EXPECT_EQ(EffectValueSince(platform::TimeMs() + 10, 10000), -10);
  // A stamp of 0 lies about 100,000 s back: far beyond any duration, and no overflow for huge rates.
  EXPECT_GT(EffectValueSince(0, 1), 255);
  // The product is limited to the largest 32-bit value; a wrapped one could turn negative and keep
  // the effect running.
  EXPECT_EQ(EffectValueSince(0, 2'000'000'000), 2147483647);
}

// A zero stamp is how a skip asks an effect to end on its next step, so the three plain fades have
// to treat it as time run out and not as a special case.
TEST_F(LayersTest, AStampOfZeroEndsTheEffectAtTheNextStep) {
  for (int32_t kind : {LayerEffectFadeIn, LayerEffectFadeOut, LayerEffectCrossFade}) {
    SCOPED_TRACE(kind);
    Fresh(800, 600);
    Start(LayerBackgroundChange, kind, 1593);
    gLayerEffectStart = 0;
    EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gScriptReady, 1);
  }
}

// With the effects-off setting a fade started by a command takes one step in the next tick, is then
// finished in that same tick, and the next command runs in it.
TEST_F(LayersTest, EffectsOffEndsAStartedFadeInTheSameTick) {
  // Both the setting and the script mode are needed for a full RunFrameTick to step the effect,
  // finish it and go on to the script.
  gOptEffectsOff = 1;
  gGameMode = GameModeScript;
  int commands = 0;
  // Three commands are available, so a tick that ran one too many would show as a count of 3.
  InstallBankSource(ScriptBankSystem, "@script 0\n%Step();\n%Step();\n%Step();\n");
  SelectScriptBank(ScriptBankSystem);
  SetTestCommand("Step", [&](const ScriptCommand&) {
    // Only the first call starts a fade; later calls just count, which leaves the layer as the
    // finish left it for the checks below.
    if (commands++ == 0) Start(LayerFade, LayerEffectFadeIn, 1593);
    return int(CommandResultYield);
  });
  gScriptReady = 1;
  RunFrameTick();  // the command starts the fade
  ASSERT_EQ(commands, 1);
  ASSERT_EQ(gActiveLayer, LayerFade);
  RunFrameTick();  // one step, the finish, then the next command
  // A count of 2 proves that the next command ran in the same tick as the finish. gFadeKind and
  // gFadeAlpha read back the flags and alpha of LayerFade.
  EXPECT_EQ(commands, 2);
  EXPECT_EQ(gFadeKind, LayerEffectShown);
  EXPECT_EQ(gFadeAlpha, 255);
  EXPECT_EQ(gActiveLayer, 0);
}

// ---- dispatch ---------------------------------------------------------------------------------------

struct DispatchCase {
  // One row arms a situation, takes exactly one step and states what that step returned and
  // changed. Where two effects compete, the row also checks that the loser did not move.
  const char* name;
  std::function<void(LayersTest&)> setup;
  int result;
  std::function<void()> check;
};

// Most rows guard an order of tests in UpdateLayerEffect, so moving a branch there should break
// one of them.
TEST_F(LayersTest, DispatchOrder) {
  const DispatchCase kCases[] = {
      {"no effect", [](LayersTest&) { gActiveLayer = 0; }, LayerStepIdle, [] {}},
      {"character motions with a state", [](LayersTest&) {
         gActiveLayer = LayerIdCharMotion;
         // A nonzero state is what lets the motion step run; one step then leaves LayerChar1's
         // value4 at 8, the speed set here.
         gCharMotions[1].flags = 0x10;
         gCharMotions[1].speed = 8;
         gCharMotions[1].value4 = 100;
       }, LayerStepRunning, [] { EXPECT_EQ(gLayers[LayerChar1].value4, 8); }},
      {"character motions all idle", [](LayersTest&) { gActiveLayer = LayerIdCharMotion; }, LayerStepRunning,
       [] { EXPECT_EQ(gActiveLayer, LayerIdCharMotion); }},
      {"chart fade is left to the chart", [](LayersTest& t) {
         t.Start(LayerChartFade, LayerEffectFadeIn);
         // The rule mask is armed too: if the chart test came after it, the mask would take this
         // tick.
         gFadeMask.flags = 0x2;
       }, LayerStepRunning, [] { EXPECT_EQ(gLayers[LayerChartFade].alpha, 0); }},
      {"window fade-out beats the background kinds", [](LayersTest& t) {
         t.Start(LayerBackground, LayerEffectFadeIn);
         // The window's rate lives apart from the background's. After 100 ms at 3000 the window
         // stands at 255 - 30 = 225, while neither the background's own fade-in nor the armed rule
         // mask has moved.
         gAuxLayers[1].speed = 3000;
         gWindowState = 4;
         gLayers[LayerWindow].alpha = 255;
         gFadeMask.flags = 0x2;
         t.h_->Advance(100);
       }, LayerStepRunning, [] {
         EXPECT_EQ(gLayers[LayerWindow].alpha, 225);
         EXPECT_EQ(gLayers[LayerBackground].alpha, 0);
       }},
      {"without the window bit the background fades", [](LayersTest& t) {
         t.Start(LayerBackground, LayerEffectFadeIn);
         // Bit 4 alone selects the window fade, so with a state of 2 the background gets its 30.
         gWindowState = 2;
         t.h_->Advance(100);
       }, LayerStepRunning, [] { EXPECT_EQ(gLayers[LayerBackground].alpha, 30); }},
      {"rule transition beats the rule fade", [](LayersTest& t) {
         t.Start(LayerRuleWipe, 0x2, 10).alpha = 255;
         // Both masks start at 255 with a speed of 10, so whichever is stepped shows 245.
         gFadeMask.flags = 0x2;
         gFadeMask.speed = 10;
         gFadeMask.alpha = 255;
       }, LayerStepRunning, [] {
         EXPECT_EQ(gLayers[LayerRuleWipe].alpha, 245);
         EXPECT_EQ(gFadeMask.alpha, 255);
       }},
      {"rule fade captures a fading layer", [](LayersTest& t) {
         t.Start(LayerFade, LayerEffectFadeIn);
         // This mask counts upward from 0 to 10. LayerFade has 100 ms behind it and would show 30
         // if it were stepped.
         gFadeMask.flags = 0x400;
         gFadeMask.speed = 10;
         t.h_->Advance(100);
       }, LayerStepRunning, [] {
         EXPECT_EQ(gFadeMask.alpha, 10);
         EXPECT_EQ(gFadeAlpha, 0);
       }},
      {"rule fade captures a layer without a kind", [](LayersTest& t) {
         // Even a layer with no effect bit lets the rule fade advance, because the mask is tested
         // before the layer's flags.
         t.Start(LayerObjects, 0);
         gFadeMask.flags = 0x2;
         gFadeMask.speed = 10;
         gFadeMask.alpha = 255;
       }, LayerStepRunning, [] { EXPECT_EQ(gFadeMask.alpha, 245); }},
      {"two bits run the lower", [](LayersTest& t) {
         // The value tells which handler ran: the fade-out gives 255 - 30 = 225, the cross-fade
         // would give 30.
         t.Start(LayerBackgroundChange, LayerEffectFadeOut | LayerEffectCrossFade);
         t.h_->Advance(100);
       }, LayerStepRunning, [] { EXPECT_EQ(gLayers[LayerBackgroundChange].alpha, 225); }},
      {"no kind keeps the wait", [](LayersTest& t) { t.Start(LayerChar0, 0x8000); }, LayerStepRunning,
       [] {
         // Bits that no row of the kind table knows leave the script waiting; the step does not
         // clean them up.
         EXPECT_EQ(gActiveLayer, LayerChar0);
         EXPECT_EQ(gScriptReady, 0);
       }},
      {"the typewriter is not stepped here", [](LayersTest& t) { t.Start(LayerText, LayerEffectTypewriter); },
       LayerStepRunning, [] { EXPECT_EQ(gActiveLayer, LayerText); }},
      {"free-parts fade is not stepped here", [](LayersTest&) { gActiveLayer = LayerIdFreeParts; },
       LayerStepRunning, [] { EXPECT_EQ(gActiveLayer, LayerIdFreeParts); }},
      {"movie scene end", [](LayersTest& t) {
         t.Start(LayerBackground, 0x1000);
         t.h_->Advance(1000);
       }, LayerStepRunning, [] { EXPECT_EQ(gCurrentBackground, 8); }},
      {"script jump", [](LayersTest& t) {
         t.Start(LayerFade, LayerEffectScriptJump);
         // The target script is read on the step itself, so it can be set after the effect was
         // started.
         gPendingScript = 3;
       }, LayerStepRunning, [] {
         EXPECT_EQ(gScriptIndex, 3);
         EXPECT_EQ(gActiveLayer, 0);
       }},
      {"choice slide", [](LayersTest& t) {
         t.Start(LayerChoice, LayerEffectChoiceSlide);
         gLayers[LayerChoice].alpha = 3;  // a drop of two boxes: they fall one step
         gScreenObjects[0].y = 0;
       }, LayerStepRunning, [] {
         EXPECT_EQ(gScreenObjects[0].y, 40);
         EXPECT_EQ(gActiveLayer, LayerChoice);
       }},
      {"scene reveal", [](LayersTest& t) {
         t.Start(LayerFade, LayerEffectSceneReveal);
         // 1000 ms at 3000 give 300, past 255, so this single step is also the last one.
         t.h_->Advance(1000);
       }, LayerStepDone, [] { EXPECT_EQ(gFadeKind, LayerEffectShown); }},
      {"swap picture", [](LayersTest& t) {
         t.Start(LayerBackgroundChange, LayerEffectSwapPicture);
         t.h_->Advance(1000);
       }, LayerStepDone, [] {
         EXPECT_EQ(gBackgroundImage[0], 0x22);
         EXPECT_EQ(gClickWait, 1);
       }},
      {"load", [](LayersTest& t) {
         t.Start(LayerFade, LayerEffectLoad);
         t.h_->Advance(1000);
       }, LayerStepDone, [] {
         // No save in slot 0: the fade turns back instead of loading.
         EXPECT_EQ(gFadeKind, LayerEffectFadeOutReturn);
       }},
      {"title return, the sign bit", [](LayersTest& t) {
         // This flag sits in the sign bit, so the flags are a negative number; the table's test
         // for a nonzero result still finds it, where a test for > 0 would not. 50 ms give 15.
         t.Start(LayerFade, LayerEffectTitleReturn);
         t.h_->Advance(50);
       }, LayerStepRunning, [] {
         EXPECT_EQ(gFadeAlpha, 15);
         EXPECT_EQ(gActiveLayer, LayerFade);
       }},
  };
  for (const DispatchCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The engine is rebuilt for each row, since a step may have changed pictures, modes and masks.
    Fresh(800, 600);
    c.setup(*this);
    const int result = UpdateLayerEffect();
    // A negative expected result would leave the return value unchecked.
    if (c.result >= 0) {
      EXPECT_EQ(result, c.result);
    }
    c.check();
  }
}

// ---- the end of every plain kind -------------------------------------------------------------------

struct EndCase {
  // Describes a kind by its state just before the end and just after it. The shared checks on
  // gActiveLayer and gScriptReady follow from ends, so check only covers what is particular to the
  // kind.
  const char* name;
  int32_t id;
  int32_t flags;
  std::function<void(LayerState&)> setup;
  int result;
  bool ends;  // gActiveLayer cleared and gScriptReady set
  std::function<void(LayersTest&)> check;
};

// The loop sets the start stamp to 0, which ends the time-based kinds in one step. Kinds that keep
// a deadline, a position or a counter of their own have to be brought to their end by setup.
TEST_F(LayersTest, EveryPlainKindEnds) {
  const EndCase kCases[] = {
      {"fade-in", LayerBackground, LayerEffectFadeIn, [](LayerState&) {}, LayerStepDone, true, [](LayersTest&) {
         EXPECT_EQ(gLayers[LayerBackground].alpha, 255);
         EXPECT_EQ(gLayers[LayerBackground].flags, LayerEffectShown);
       }},
      {"fade-out", LayerNamePlate, LayerEffectFadeOut,
       [](LayerState& l) {
         l.alpha = 255;
         // The layout is shown first so that the check can prove that a name plate fading out
         // leaves the window's buttons in place.
         SetDefaultWindowLayout();
       },
       LayerStepDone, true,
       [](LayersTest& t) {
         EXPECT_EQ(gLayers[LayerNamePlate].alpha, 0);
         EXPECT_EQ(gLayers[LayerNamePlate].flags, 0);
         EXPECT_EQ(gWindowLayout[6].shown, 1);
       }},
      {"window fade-out clears its extras", LayerWindow, LayerEffectFadeOut, [](LayerState&) {
         // Raises the extras that ClearWindowExtras is expected to lower; without this the zeros
         // checked below would prove nothing.
         SetDefaultWindowLayout();
         gModeFlagButton.flags = 1;
         gLayers[LayerWindowIcons].flags = 1;
         gWindowFrame.flags = 1;
       }, LayerStepDone, true, [](LayersTest& t) {
         EXPECT_EQ(gModeFlagButton.flags, 0);
         EXPECT_EQ(gLayers[LayerWindowIcons].flags, 0);
         EXPECT_EQ(gWindowFrame.flags, 0);
         EXPECT_EQ(gWindowLayout[6].shown, 0);
         EXPECT_EQ(gWindowState, 0);
       }},
      {"cross-fade copies the picture", LayerBackgroundChange, LayerEffectCrossFade, [](LayerState&) {},
       LayerStepDone, true, [](LayersTest&) {
         EXPECT_EQ(gLayers[LayerBackgroundChange].flags, 0);
         EXPECT_EQ(gLayers[LayerBackgroundChange].alpha, 0);
         EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22));
       }},
      {"character change into slot 1", LayerCharChange, LayerEffectCharChange, [](LayerState& l) { l.image = 1; },
       LayerStepRunning, true, [](LayersTest&) {
         // The picture and its mask carry different bytes, so a mix-up of the two copies would
         // show. Slot 0 must still be blank.
         EXPECT_TRUE(AllBytes(gCharImage1, 0x22));
         EXPECT_TRUE(AllBytes(gCharMask1, 0x33));
         EXPECT_TRUE(AllBytes(gCharImage0, 0));
         EXPECT_EQ(gLayers[LayerChar1].flags, LayerEffectShown);
         EXPECT_EQ(gLayers[LayerChar1].alpha, 255);
         EXPECT_EQ(gLayers[LayerCharChange].flags, 0);
       }},
      {"character change with a bad slot copies nothing", LayerCharChange, LayerEffectCharChange,
       [](LayerState& l) { l.image = 7; }, LayerStepRunning, true, [](LayersTest&) {
         // Slot 7 has no character buffer: the change still ends, and neither picture is written.
         EXPECT_TRUE(AllBytes(gCharImage0, 0));
         EXPECT_TRUE(AllBytes(gCharImage1, 0));
       }},
      {"fade to a script", LayerFade, LayerEffectFadeToScript, [](LayerState&) {
         // Three scripts are installed so that the cursor test can tell the start of script 12
         // from the bank's start and from script 13.
         InstallBankSource(ScriptBankSystem, "@script 0\n%A(0);\n@script 12\n%A(12);\n@script 13\n%A(13);\n");
         SelectScriptBank(ScriptBankSystem);
         gPendingScript = 12;
         // Differs from the script number on purpose: gScriptIndex must end at 34, the pending
         // target, and not at 12.
         gPendingTarget = 34;
         gStatementCount = 9;
       }, LayerStepRunning, true, [](LayersTest&) {
         EXPECT_EQ(TextAtCursor(), "%A(12);\n%A(13);\n");
         EXPECT_EQ(gScriptIndex, 34);
         EXPECT_EQ(gStatementCount, 0);
         EXPECT_EQ(gFadeAlpha, 255);
         // The layer keeps its kind and full alpha after the jump, unlike a plain fade-in, which
         // ends as shown.
         EXPECT_EQ(gFadeKind, LayerEffectFadeToScript);
       }},
      {"erase the classic characters", LayerChar0, LayerEffectEraseChars, [](LayerState& l) {
         l.alpha = 255;
         l.image = 5;
         // The second character is not the active layer, yet it has to be cleared along with the
         // first.
         gLayers[LayerChar1] = LayerState{.alpha = 255, .image = 5, .flags = 1};
       }, LayerStepRunning, true, [](LayersTest&) {
         for (int i : {LayerChar0, LayerChar1}) {
           EXPECT_EQ(gLayers[size_t(i)].alpha, 0);
           EXPECT_EQ(gLayers[size_t(i)].flags, 0);
           EXPECT_EQ(gLayers[size_t(i)].image, 0);
         }
       }},
      {"erase the extended characters", LayerCharEx0, LayerEffectEraseChars, [](LayerState& l) {
         l.alpha = 255;
         l.image = 5;
         // The range runs one group further than the erase does: LayerCharExChange is a sentinel
         // that must come through with its flags.
         for (int i = LayerCharEx1; i <= LayerCharExChange; ++i)
           gLayers[size_t(i)] = LayerState{.alpha = 255, .image = 5, .flags = 1};
         // A classic character is set up as well, to show that erasing the extended ones does not
         // reach it.
         gLayers[LayerChar0] = LayerState{.image = 5, .flags = 1};
       }, LayerStepRunning, true, [](LayersTest&) {
         for (int i = LayerCharEx0; i <= LayerCharExParts2; ++i) {
           EXPECT_EQ(gLayers[size_t(i)].flags, 0) << i;
           EXPECT_EQ(gLayers[size_t(i)].image, 0) << i;
         }
         EXPECT_EQ(gLayers[LayerCharEx2].alpha, 0);
         // The parts layers lose flags and image but keep their alpha, so 255 is the expected
         // value here.
         EXPECT_EQ(gLayers[LayerCharExParts0].alpha, 255);
         EXPECT_EQ(gLayers[LayerCharExChange].flags, 1);
         EXPECT_EQ(gLayers[LayerChar0].flags, 1);
       }},
      {"fade-out return restores the mode", LayerFade, LayerEffectFadeOutReturn, [](LayerState&) {
         gReturnMode = 30;
         gLayers[LayerMenuHighlight].flags = 1;
         // The two characters differ in a single bit. Flags of 0x60000 match the ended state
         // exactly and are set to play again; 0x60001 must stay untouched.
         gLayers[LayerChar0] = LayerState{.alpha = 10, .flags = 0x60000, .speed = 3};
         gLayers[LayerChar1] = LayerState{.alpha = 10, .flags = 0x60001, .speed = 3};
       }, LayerStepDone, true, [](LayersTest&) {
         EXPECT_EQ(gGameMode, 30);
         EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 0);
         EXPECT_EQ(gLayers[LayerChar0].flags, 0x2000);
         EXPECT_EQ(gLayers[LayerChar0].speed, 0);
         EXPECT_EQ(gLayers[LayerChar0].alpha, 255);
         EXPECT_EQ(gLayers[LayerChar1].flags, 0x60001);
       }},
      {"object parts fade in", LayerObjPartsMotion, LayerEffectPartsMotion, [](LayerState& l) { l.alpha = 1; },
       LayerStepDone, true, [](LayersTest&) {
         EXPECT_EQ(gLayers[LayerObjParts].alpha, 255);
         EXPECT_EQ(gLayers[LayerObjPartsMotion].flags, 0);
         EXPECT_EQ(gLayers[LayerObjPartsMotion].alpha, 0);
       }},
      {"object parts fade out", LayerObjPartsMotion, LayerEffectPartsMotion, [](LayerState& l) {
         l.alpha = 3;
         // The overlay's high flag bit has to vanish with the rest, since the end writes 0 and
         // does not just clear a bit.
         gLayers[LayerObjParts] = LayerState{.alpha = 255, .flags = 0x1000001};
       }, LayerStepDone, true, [](LayersTest&) {
         EXPECT_EQ(gLayers[LayerObjParts].alpha, 0);
         EXPECT_EQ(gLayers[LayerObjParts].flags, 0);
       }},
      {"object parts motion on another layer waits", LayerObjParts, LayerEffectPartsMotion,
       [](LayerState& l) { l.alpha = 1; }, LayerStepRunning, false, [](LayersTest&) {}},
      {"scroll done", LayerBackground, LayerEffectScroll, [](LayerState&) {
         // The change layer's alpha is 0 after Fresh, which is what marks the scroll as finished;
         // its flags are set to see them cleared.
         gLayers[LayerBackgroundChange].flags = 5;
       }, LayerStepRunning, true, [](LayersTest&) {
         EXPECT_EQ(gBackgroundMode, LayerEffectShown);
         EXPECT_EQ(gLayers[LayerBackgroundChange].flags, 0);
         EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22));
       }},
      {"scroll still running", LayerBackground, LayerEffectScroll,
       [](LayerState&) { gLayers[LayerBackgroundChange].alpha = 2; }, LayerStepRunning, false,
       [](LayersTest&) { EXPECT_TRUE(AllBytes(gBackgroundImage, 0x11)); }},
      {"line wait on a stopped line", LayerScreenEffect, LayerEffectLineWait, [](LayerState& l) {
         l.image = 3;
         l.alpha = 7;
         gClickWait = 2;
         // The line to unmark comes from LayerScreenEffect's image, the same record as the active
         // one here, so the end must not wipe image before reading it.
         gSoundLines[3].mark = 5;
       }, LayerStepDone, true, [](LayersTest&) {
         EXPECT_EQ(gSoundLines[3].mark, 0);
         EXPECT_EQ(gLayers[LayerScreenEffect].flags, 0);
         EXPECT_EQ(gLayers[LayerScreenEffect].speed, 0);
         EXPECT_EQ(gClickWait, 0);
       }},
      {"line wait on a playing line", LayerScreenEffect, LayerEffectLineWait, [](LayerState& l) {
         l.image = 2;
         ASSERT_TRUE(platform::OpenAudioDevice());
         gSoundLines[2].buffer = platform::CreateSoundBuffer(44'100, 1);
         gSoundLines[2].buffer->Play(true);
         // Gives the looping buffer time to move on, because a position of 0 would count as
         // stopped.
         platform::Sleep(20);
       }, LayerStepRunning, false, [](LayersTest&) {
         EXPECT_NE(GetSoundLinePosition(2), 0);
         // The check also cleans up: the line and the audio device must not stay open for the next
         // row.
         StopSoundLine(2);
         platform::CloseAudioDevice();
       }},
      {"line wait on a line outside the table counts as stopped", LayerScreenEffect, LayerEffectLineWait,
       [](LayerState& l) {
         l.image = 9;
         // Marking all lines makes it visible if an index of 9 were bent into the table and
         // cleared one of them.
         for (SoundLine& line : gSoundLines) line.mark = 7;
       }, LayerStepDone, true, [](LayersTest&) {
         for (const SoundLine& line : gSoundLines) EXPECT_EQ(line.mark, 7);
       }},
      {"screen effect past its duration", LayerScreenEffect, 0x2000000, [](LayerState& l) {
         // Started 500 ms ago with 400 ms to run, so it is 100 ms over. Start and duration are the
         // effect's own, and the zero stamp has no part in this.
         l.alpha = int32_t(platform::TimeMs() - 500);
         l.value1 = 400;
       }, LayerStepDone, true, [](LayersTest&) { EXPECT_EQ(gLayers[LayerScreenEffect].flags, 0); }},
      {"screen effect within its duration", LayerScreenEffect, 0x8000000, [](LayerState& l) {
         // With 300 of 400 ms gone the flags stay, but the result is LayerStepDone all the same:
         // this kind stops the tick whether or not it has ended.
         l.alpha = int32_t(platform::TimeMs() - 300);
         l.value1 = 400;
       }, LayerStepDone, false, [](LayersTest&) { EXPECT_EQ(gLayers[LayerScreenEffect].flags, 0x8000000); }},
      {"timed wait past its deadline", LayerScreenEffect, LayerEffectTimedWait, [](LayerState& l) {
         // A deadline equal to the current time leaves 0 ms, which already counts as past.
         l.alpha = int32_t(platform::TimeMs());
         gReturnMode = 1;
         gClickWait = 1;
       }, LayerStepDone, true, [](LayersTest&) {
         EXPECT_EQ(gGameMode, 1);
         EXPECT_EQ(gClickWait, 0);
         EXPECT_EQ(gLayers[LayerScreenEffect].alpha, 0);
       }},
      {"timed wait before its deadline", LayerScreenEffect, LayerEffectTimedWait,
       [](LayerState& l) { l.alpha = int32_t(platform::TimeMs() + 1000); }, LayerStepRunning, false,
       [](LayersTest&) {}},
      {"text fade-out takes its rate from image", LayerText, LayerEffectTextFadeOut, [](LayerState& l) {
         l.alpha = 255;
         l.image = 6200;
         // With a speed of 0 a handler that read the wrong field would get a value of 0 and never
         // finish.
         l.speed = 0;
       }, LayerStepDone, true, [](LayersTest&) {
         EXPECT_EQ(gLayers[LayerText].alpha, 0);
         EXPECT_EQ(gLayers[LayerText].flags, 0);
       }},
      {"anime wait has no end of its own", LayerAnimeWait, LayerEffectAnimeWait,
       [](LayerState& l) { l.speed = LayerChar0; }, LayerStepRunning, false, [](LayersTest&) {}},
      {"anime wait on a layer outside the table ends", LayerAnimeWait, LayerEffectAnimeWait,
       [](LayerState& l) { l.speed = 3 + 90; }, LayerStepRunning, true,
       [](LayersTest&) { EXPECT_EQ(gLayers[LayerAnimeWait].flags, 0); }},
  };
  for (const EndCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fresh(800, 600);
    LayerState& layer = Start(c.id, c.flags);
    // Runs after Start, so a row may overwrite what Start stored, such as the speed.
    c.setup(layer);
    gLayerEffectStart = 0;
    EXPECT_EQ(UpdateLayerEffect(), c.result);
    if (c.ends) {
      EXPECT_EQ(gActiveLayer, 0);
      // An effect that gives up the active id without readying the script would hang the game, so
      // the two are checked as a pair.
      EXPECT_EQ(gScriptReady, 1);
    } else {
      EXPECT_EQ(gActiveLayer, c.id);
      EXPECT_EQ(gScriptReady, 0);
    }
    c.check(*this);
  }
  // The Enter key ends a timed wait before its deadline.
  Fresh(800, 600);
  // Kept out of the table because it needs a pressed key. The deadline is still 1000 ms away, so
  // only the key can have ended the wait.
  LayerState& wait = Start(LayerScreenEffect, LayerEffectTimedWait);
  wait.alpha = int32_t(platform::TimeMs() + 1000);
  h_->SetKey(platform::kVkReturn, true);
  EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
  EXPECT_EQ(gActiveLayer, 0);
}

TEST_F(LayersTest, FadesWriteTheShownValueWhileTheyRun) {
  LayerState& in = Start(LayerBackground, LayerEffectFadeIn, 3000);
  h_->Advance(500);
  EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
  // 500 ms at 3000 give 150 on the way up and 255 - 150 = 105 on the way down. Start takes a new
  // stamp, so the second fade does not inherit the first one's time.
  EXPECT_EQ(in.alpha, 150);
  LayerState& out = Start(LayerNamePlate, LayerEffectFadeOut, 3000);
  h_->Advance(500);
  EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
  EXPECT_EQ(out.alpha, 105);
}

// The window starts at 100, below full, so the falling values 225 and 105 must not raise it; 75 is
// the first one that shows.
TEST_F(LayersTest, WindowFadeOutOnlyLowersAndClearsTheWindowAtItsEnd) {
  gWindowState = 4;
  gAuxLayers[1] = LayerState{.flags = 1, .speed = 3000};
  gLayers[LayerWindow].alpha = 100;
  gLayers[LayerNamePlate] = LayerState{.alpha = 100, .image = 4, .flags = 1};
  gLayers[LayerText] = LayerState{.alpha = 100, .flags = 1};
  gBacklog[0].name = 4;
  SetDefaultWindowLayout();
  // The background carries no effect bit here: the active id together with bit 4 of gWindowState
  // is enough to select the window fade.
  gActiveLayer = LayerBackground;
  gLayerEffectStart = platform::TimeMs();
  h_->Advance(100);  // 255 - 30 is above the window's level: nothing falls yet
  EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
  EXPECT_EQ(gLayers[LayerWindow].alpha, 100);
  h_->Advance(400);  // 255 - 150
  EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
  EXPECT_EQ(gLayers[LayerWindow].alpha, 100);
  h_->Advance(100);  // 255 - 180
  EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
  EXPECT_EQ(gLayers[LayerWindow].alpha, 75);
  EXPECT_EQ(gLayers[LayerNamePlate].alpha, 75);
  EXPECT_EQ(gLayers[LayerText].alpha, 75);
  // 900 ms give 270, so the level would be -15 and the fade ends.
  h_->Advance(300);
  EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
  EXPECT_EQ(gWindowState, 0);
  EXPECT_EQ(gLayers[LayerWindow].alpha, 0);
  EXPECT_EQ(gLayers[LayerNamePlate].flags, 0);
  EXPECT_EQ(gLayers[LayerNamePlate].image, 0);
  EXPECT_EQ(gLayers[LayerText].flags, 0);
  EXPECT_EQ(gAuxLayers[1].flags, 0);
  EXPECT_EQ(gBacklog[0].name, 0);
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gScriptReady, 1);
  // The buttons go with the window.
  EXPECT_EQ(gWindowLayout[6].shown, 0);
}

// Covers both axes arriving at different times and the extra step on which the arrival is noticed.
TEST_F(LayersTest, ObjectPartsMoveStepsOntoTheirTarget) {
  LayerState& motion = Start(LayerObjPartsMotion, LayerEffectPartsMotion);
  motion.alpha = 2;
  motion.value0 = 100;  // target x
  motion.value1 = 50;   // target y
  motion.value2 = 40;
  motion.value3 = 30;
  gLayers[LayerObjParts].value0 = 10;
  gLayers[LayerObjParts].value1 = 100;
  std::vector<std::pair<int, int>> path;
  // The size limit ends the loop if the overlay never arrives.
  while (gActiveLayer != 0 && path.size() < 10) {
    EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
    path.emplace_back(gLayers[LayerObjParts].value0, gLayers[LayerObjParts].value1);
  }
  // x goes 10, 50, 90 and then stops at 100 instead of 130; y goes 100, 70 and stops at 50 instead
  // of 40. The last pair repeats because that call only finds both axes on target and releases the
  // script.
  const std::vector<std::pair<int, int>> want = {{50, 70}, {90, 50}, {100, 50}, {100, 50}};
  EXPECT_EQ(path, want);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(motion.flags, 0);
  // A step of 0 would never arrive: the overlay goes to its target at once.
  Start(LayerObjPartsMotion, LayerEffectPartsMotion);
  motion.alpha = 2;
  // The record still holds the first move's y values, and y already rests on its target, so only x
  // is at stake.
  motion.value0 = 7;
  motion.value2 = 0;
  UpdateLayerEffect();
  EXPECT_EQ(gLayers[LayerObjParts].value0, 7);
}

// The object parts' fades and move are no kind that a click or the effects-off setting finishes: they
// run on. Under a held Ctrl the skip's finish leaves them at their end, as the fast-forward's own
// object-parts commands do.
TEST_F(LayersTest, ObjectPartsMotionsEndAtOnceOnlyUnderCtrl) {
  // Click and plain skip share one expectation, nothing moves; only the skip with Ctrl held takes
  // the other path.
  enum class By { Click, Skip, CtrlSkip };
  struct Kind {
    const char* name;
    int32_t kind;
    std::function<void(const LayerState& parts)> atEnd;
  };
  const Kind kKinds[] = {
      {"fade-in", 1, [](const LayerState& parts) { EXPECT_EQ(parts.alpha, 255); }},
      {"move", 2, [](const LayerState& parts) {
         EXPECT_EQ(parts.value0, 300);
         EXPECT_EQ(parts.value1, 40);
       }},
      {"fade-out", 3, [](const LayerState& parts) {
         EXPECT_EQ(parts.alpha, 0);
         EXPECT_EQ(parts.flags, 0);
       }},
  };
  for (const Kind& k : kKinds) {
    for (const By by : {By::Click, By::Skip, By::CtrlSkip}) {
      SCOPED_TRACE(std::string(k.name) + (by == By::Click ? " (click)" : by == By::Skip ? " (skip)" : " (Ctrl)"));
      Fresh(800, 600);
      // An alpha of 27 and an x of 10 are neither a start nor an end of the three motions, so any
      // change would show.
      gLayers[LayerObjParts] = LayerState{.value0 = 10, .value1 = 40, .alpha = 27, .flags = 0x1000001};
      LayerState& motion = Start(LayerObjPartsMotion, LayerEffectPartsMotion, 2800);
      motion.alpha = k.kind;
      motion.value0 = 300;
      motion.value1 = 40;
      // At 10 pixels a step the move needs 29 steps, so standing at 300 straight after the finish
      // cannot come from ordinary stepping.
      motion.value2 = 10;
      // The key state has to be in place before the finish, which reads it while choosing its
      // branch.
      h_->SetKey(platform::kVkControl, by == By::CtrlSkip);
      EXPECT_TRUE(by == By::Click ? FinishLayerEffect() : FinishLayerEffectForSkip());
      h_->SetKey(platform::kVkControl, false);
      if (by != By::CtrlSkip) {
        EXPECT_EQ(gActiveLayer, LayerObjPartsMotion);
        EXPECT_EQ(gScriptReady, 0);
        EXPECT_EQ(motion.flags, LayerEffectPartsMotion);
        EXPECT_EQ(gLayers[LayerObjParts].alpha, 27);
        EXPECT_EQ(gLayers[LayerObjParts].value0, 10);
        // The checks below describe the end state and hold only for the Ctrl case.
        continue;
      }
      EXPECT_EQ(gActiveLayer, 0);
      EXPECT_EQ(gScriptReady, 1);
      EXPECT_EQ(motion.flags, 0);
      EXPECT_EQ(motion.alpha, 0);
      k.atEnd(gLayers[LayerObjParts]);
    }
  }
}

// ---- band wipe ----------------------------------------------------------------------------------------

// Columns of row `row` of the mask that are filled.
std::vector<int> FilledColumns(int row) {
  // Looks at the first of a pixel's three bytes, which is enough because the wipe fills whole
  // pixels.
  std::vector<int> columns;
  for (int x = 0; x < gFrameWidth; ++x)
    if (gTransitionMask[(size_t(row) * gFrameWidth + x) * 3] == 255) columns.push_back(x);
  return columns;
}

LayerState& StartBandWipe(LayersTest& t, int style, int shift) {
  // Blanks the mask so that 255 can only come from the wipe.
  std::fill(gTransitionMask.begin(), gTransitionMask.end(), uint8_t(0));
  gWipeStyle = style;
  LayerState& layer = gLayers[LayerBackgroundChange];
  // Clears the counters of an earlier wipe; a leftover value0 or value4 would shift the columns
  // and the number of steps.
  layer = LayerState{};
  layer.alpha = 255;
  layer.flags = LayerEffectBandWipe;
  layer.speed = shift;
  // The limit is the band size of 32 and sits in a different field for each style: value2 for
  // columns, value3 for rows.
  if (style == 1) layer.value2 = 32;
  if (style == 2) layer.value3 = 32;
  gActiveLayer = LayerBackgroundChange;
  gScriptReady = 0;
  return layer;
}

// The band count depends on the width, hence two screens: the last band starts at column 768 on
// the wide one and at 608 on the narrow one.
TEST_F(LayersTest, VerticalBandWipeFillsOneColumnPerBand) {
  struct WidthCase {
    int w, h, bands;
  };
  for (const WidthCase& c : {WidthCase{800, 600, 25}, WidthCase{640, 480, 20}}) {
    SCOPED_TRACE(c.w);
    Fresh(c.w, c.h);
    StartBandWipe(*this, 1, 1);
    EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);  // n = 1: column 0 of each band
    std::vector<int> want;
    for (int b = 0; b < c.bands; ++b) want.push_back(32 * b);
    EXPECT_EQ(FilledColumns(0), want);
    // The last row is compared as well, since a filled column has to run the full height.
    EXPECT_EQ(FilledColumns(c.h - 1), want);
  }
}

TEST_F(LayersTest, BandWipeShiftSetsItsPace) {
  // With shift 2 the reached column over four steps is 0, 1, 1, 2, so only columns 0 and 1 are
  // filled. The counter must get to 128 before the column reaches 32, which takes 64 steps of 2.
  struct ShiftCase {
    int32_t shift;
    std::vector<int> columnsAfterFourSteps;  // within the first band
    int steps;                               // until the swap
  };
  const ShiftCase kCases[] = {
      {0, {0, 2, 4, 6}, 16},        // every second column is skipped
      {1, {0, 1, 2, 3}, 32},        // one column a step
      {2, {0, 1}, 64},              // one column every two steps
      {-1, {0, 2, 4, 6}, 16},       // speed code 4: clamped to the fastest wipe
  };
  for (const ShiftCase& c : kCases) {
    SCOPED_TRACE(c.shift);
    Fresh(800, 600);
    StartBandWipe(*this, 1, c.shift);
    // Row 10 stands for all rows here; the full height is the previous test's matter.
    for (int i = 0; i < 4; ++i) UpdateLayerEffect();
    std::vector<int> firstBand;
    for (int x : FilledColumns(10))
      if (x < 32) firstBand.push_back(x);
    EXPECT_EQ(firstBand, c.columnsAfterFourSteps);
    // The count starts at 4 for the steps already taken, so it can be compared with the whole
    // length of the wipe.
    int steps = 4;
    while (gActiveLayer != 0 && steps < 200) {
      UpdateLayerEffect();
      ++steps;
    }
    EXPECT_EQ(steps, c.steps);
  }
}

TEST_F(LayersTest, BandWipeEndSwapsThePictures) {
  // Addresses are kept instead of bytes: after a copy the contents would match as well, but only a
  // swap exchanges the buffers themselves.
  const uint8_t* background = gBackgroundImage.data();
  const uint8_t* incoming = gTransitionImage.data();
  LayerState& layer = StartBandWipe(*this, 1, 0);
  int steps = 0;
  while (gActiveLayer != 0 && ++steps < 100) EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
  EXPECT_EQ(gBackgroundImage.data(), incoming);
  EXPECT_EQ(gTransitionImage.data(), background);
  EXPECT_EQ(layer.flags, 0);
  EXPECT_EQ(layer.alpha, 0);
  // A counter left over would make the next wipe start in the middle of its bands.
  EXPECT_EQ(layer.value0, 0);
  EXPECT_EQ(gScriptReady, 1);
}

TEST_F(LayersTest, HorizontalBandWipeEndsWhenTheOffsetPasses32) {
  LayerState& layer = StartBandWipe(*this, 2, 1);
  const uint8_t* incoming = gTransitionImage.data();
  UpdateLayerEffect();  // offset 0: buffer rows 32, 64, ... 576
  std::vector<int> rows;
  for (int r = 0; r < gFrameHeight; ++r)
    if (gTransitionMask[size_t(r) * gFrameWidth * 3] == 255) rows.push_back(r);
  std::vector<int> want;
  // The mask is 600 rows high, so of the possible bands only those up to row 576 have a row to
  // fill on this step.
  for (int k = 1; k < 25 && 32 * k < 600; ++k) want.push_back(32 * k);
  EXPECT_EQ(rows, want);
  int steps = 1;
  while (gActiveLayer != 0 && steps < 100) {
    // Checked before the step, since an offset above 32 should already have ended the wipe.
    EXPECT_LE(layer.value5, 32);
    UpdateLayerEffect();
    ++steps;
  }
  // Offsets 0 to 32 are 33 fills, one more than the band has rows, because row 0 is reached only
  // at offset 32.
  EXPECT_EQ(steps, 33);
  EXPECT_EQ(gBackgroundImage.data(), incoming);
  EXPECT_EQ(layer.value1, 0);
  EXPECT_EQ(layer.value5, 0);
  // Every row of the picture has been filled by then.
  for (int r = 0; r < gFrameHeight; ++r) ASSERT_EQ(gTransitionMask[size_t(r) * gFrameWidth * 3], 255) << r;
}

// ---- text reveal -----------------------------------------------------------------------------------------

LayerState& StartReveal(LayersTest& t, int32_t perGlyph, int32_t glyphs) {
  // Arms a page of text: value2 is the time of a glyph in units of 10 ms, value4 the start stamp,
  // value5 the number of glyphs, image the next wait mark and speed the glyphs shown so far.
  LayerState& text = t.Start(LayerText, LayerEffectTextReveal);
  text.value2 = perGlyph;
  text.value4 = int32_t(platform::TimeMs());
  text.value5 = glyphs;
  text.image = 0;
  text.speed = 0;
  return text;
}

// Walks one page through two wait marks. The start stamp is not renewed in between, so the counts
// follow from the total time: 90, 180, 680 and 1080 ms.
TEST_F(LayersTest, TextRevealStopsAtAMarkAndResumesAhead) {
  gTextWaitMarks = {5, 20};
  LayerState& text = StartReveal(*this, 3, 30);  // 30 ms a glyph
  h_->Advance(90);
  EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
  EXPECT_EQ(text.speed, 3);
  h_->Advance(90);  // six glyphs' time: the mark at 5 stops it
  EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
  EXPECT_EQ(text.speed, 5);
  EXPECT_EQ(text.flags, LayerEffectShown);
  EXPECT_EQ(text.image, 1);
  EXPECT_EQ(gTextWaitMarks[0], 0);
  EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 1);
  EXPECT_EQ(gLayers[LayerMenuHighlight].image, int32_t(platform::TimeMs()));
  EXPECT_EQ(gClickWait, 1);
  EXPECT_EQ(gGameMode, GameModeSceneChange);
  EXPECT_EQ(gActiveLayer, 0);
  // The script is still held at the mark although no effect is active; only the end of the page
  // sets gScriptReady.
  EXPECT_EQ(gScriptReady, 0);
  // The click resumes the reveal: what the wait took shows at once, up to the next mark.
  h_->Advance(500);
  // Stands in for the game flow after a click: the mark left the layer as shown and the active id
  // at 0, so both have to be set again.
  text.flags = LayerEffectTextReveal;
  gActiveLayer = LayerText;
  EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
  // 680 ms at 30 ms a glyph give 22, so the second mark pulls the count back to 20.
  EXPECT_EQ(text.speed, 20);
  EXPECT_EQ(text.image, 2);
  // After the last mark the page completes and the script may go on.
  h_->Advance(400);
  text.flags = LayerEffectTextReveal;
  gActiveLayer = LayerText;
  EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
  // 1080 ms give 36, more than the page's 30, so the count is cut to the page's length.
  EXPECT_EQ(text.speed, 30);
  EXPECT_EQ(text.flags, LayerEffectShown);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gActiveLayer, 0);
}

TEST_F(LayersTest, TextRevealSkipsTheRestOfALineAfterALineBreak) {
  LayerState& text = StartReveal(*this, 1, 60);  // 10 ms a glyph
  // Cell 4 holds the break; a cell is two bytes, hence the index 2 * 4.
  gMessageCells[2 * 4] = '/';
  gMessageCells[2 * 4 + 1] = 'r';
  const int32_t start = text.value4;
  h_->Advance(40);
  UpdateLayerEffect();
  EXPECT_EQ(text.speed, 4);
  EXPECT_EQ(text.value4, start - 10 * 22);  // the 22 cells left on line 0 count as shown
  h_->Advance(10);
  UpdateLayerEffect();
  // 50 ms have passed and 220 ms were added by the break: 270 / 10 = 27, one glyph into the second
  // line.
  EXPECT_EQ(text.speed, 27);
  // Pages with per-glyph tables keep their own layout: no skip.
  LayerState& kept = StartReveal(*this, 1, 60);
  gBacklog[0].perCharLayout = 1;
  // The break is still in the cells and the count again stands on it after 40 ms, so only
  // perCharLayout can keep the stamp where it is.
  const int32_t keptStart = kept.value4;
  h_->Advance(40);
  UpdateLayerEffect();
  EXPECT_EQ(kept.value4, keptStart);
}

TEST_F(LayersTest, TextRevealGuardsItsValues) {
  // A saved speed of 0 counts as 1 (no division by zero).
  LayerState& text = StartReveal(*this, 0, 50);
  h_->Advance(35);
  EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
  // At 10 ms a glyph, 35 ms give 3 whole glyphs.
  EXPECT_EQ(text.speed, 3);
  // A wait-mark index past the table means no mark.
  LayerState& past = StartReveal(*this, 1, 50);
  past.image = 10;
  h_->Advance(100);
  EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
  EXPECT_EQ(past.speed, 10);
  // Still revealing: 10 of 50 glyphs are out, and no mark has stopped the text.
  EXPECT_EQ(past.flags, LayerEffectTextReveal);
  // A huge glyph count (a damaged save) does not index past the cells.
  LayerState& huge = StartReveal(*this, 1, 1'000'000);
  h_->Advance(100'000);
  EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
  // 100,000 ms at 10 ms a glyph. The count lies far beyond 255, so the search for a line break is
  // not made.
  EXPECT_EQ(huge.speed, 10'000);
}

// ---- finishing at once -------------------------------------------------------------------------------------

struct FinishOutcome {
  // The expectation for one way of finishing. When ends is false, the active id must still be the
  // row's own and the script must still be held.
  bool ends;  // gActiveLayer cleared and gScriptReady set
  std::function<void(LayersTest&)> check;
};

// Puts click and skip side by side on the same setup, since the differences between them are the
// point of the test.
struct FinishRow {
  const char* name;
  int32_t id;
  int32_t flags;
  std::function<void(LayerState&)> setup;
  FinishOutcome click, skip;
};

// For effects that a finish leaves running: the shared checks on the active id and the script are
// all that is asked.
const FinishOutcome kNothing{false, [](LayersTest&) {}};

TEST_F(LayersTest, FinishRoutinesByKindForClickAndSkip) {
  const auto fadeInDone = FinishOutcome{true, [](LayersTest&) {
    EXPECT_EQ(gFadeAlpha, 255);
    EXPECT_EQ(gFadeKind, LayerEffectShown);
  }};
  const auto fadeOutDone = FinishOutcome{true, [](LayersTest&) {
    EXPECT_EQ(gLayers[LayerWindow].alpha, 0);
    EXPECT_EQ(gWindowState, 0);
    // The step would clear this button when the window has faded, but a finish leaves the window's
    // extras alone, so the 1 set by the row must survive.
    EXPECT_EQ(gModeFlagButton.flags, 1);  // no message-window extras
  }};
  // A skip does not complete the text; the count of 2 and the kind stay as the row set them.
  const auto revealUntouched = FinishOutcome{false, [](LayersTest&) {
    EXPECT_EQ(gLayers[LayerText].speed, 2);
    EXPECT_EQ(gLayers[LayerText].flags, LayerEffectTextReveal);
  }};
  const auto erased = FinishOutcome{true, [](LayersTest&) {
    EXPECT_EQ(gLayers[LayerChar0].flags, 0);
    EXPECT_EQ(gLayers[LayerChar1].image, 0);
  }};
  const auto changed = FinishOutcome{true, [](LayersTest&) {
    EXPECT_TRUE(AllBytes(gCharImage0, 0x22));
    EXPECT_EQ(gLayers[LayerChar0].flags, LayerEffectShown);
    EXPECT_EQ(gLayers[LayerChar0].alpha, 255);
    EXPECT_EQ(gLayers[LayerCharChange].flags, 0);
  }};
  // A click leaves the scene fade its full time: the stamp stays and the kind bit is still set.
  const auto stampKept = FinishOutcome{false, [](LayersTest&) {
    EXPECT_NE(gLayerEffectStart, 0);
    EXPECT_EQ(gFadeKind & LayerEffectScenePicture, LayerEffectScenePicture);
  }};
  // A skip only zeroes the stamp, and the fade ends on its next step; that is why the effect still
  // counts as active here.
  const auto stampCleared = FinishOutcome{false, [](LayersTest&) { EXPECT_EQ(gLayerEffectStart, 0); }};
  const auto freePartsShown = FinishOutcome{true, [](LayersTest&) {
    EXPECT_EQ(gFreeParts.alpha, 255);
    EXPECT_EQ(gFreeParts.flags, LayerEffectShown);
  }};
  const auto freePartsGone = FinishOutcome{true, [](LayersTest&) {
    EXPECT_EQ(gFreeParts.alpha, 0);
    EXPECT_EQ(gFreeParts.flags, 0);
  }};
  const auto freePartsUntouched = FinishOutcome{false, [](LayersTest&) {
    EXPECT_EQ(gFreeParts.alpha, 255);
    EXPECT_EQ(gFreeParts.flags, LayerEffectShown);
  }};
  const std::vector<FinishRow> kRows = {
      {"fade-in", LayerFade, LayerEffectFadeIn, [](LayerState&) {}, fadeInDone, fadeInDone},
      {"fade-out", LayerWindow, LayerEffectFadeOut, [](LayerState& l) {
         l.alpha = 200;
         gModeFlagButton.flags = 1;
       }, fadeOutDone, fadeOutDone},
      {"cross-fade", LayerBackgroundChange, LayerEffectCrossFade, [](LayerState&) {},
       {true, [](LayersTest&) {
          EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22));
          // After a click both buffers hold the new picture, which a swap could not produce.
          EXPECT_TRUE(AllBytes(gTransitionImage, 0x22));
          EXPECT_EQ(gLayers[LayerBackgroundChange].value5, int32_t(platform::TimeMs()));
          EXPECT_EQ(gLayers[LayerBackgroundChange].flags, 0);
        }},
       {true, [](LayersTest&) {
          EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22));
          // The old picture in the transition image shows that the skip swapped the buffers.
          EXPECT_TRUE(AllBytes(gTransitionImage, 0x11));
          EXPECT_EQ(gLayers[LayerBackgroundChange].value5, int32_t(platform::TimeMs()));
        }}},
      {"vertical band wipe", LayerBackgroundChange, LayerEffectBandWipe, [](LayerState& l) {
         gWipeStyle = 1;
         l.value0 = 6;
         // value1 belongs to the other wipe style, so the 6 has to be there after the end.
         l.value1 = 6;
       }, {true, [](LayersTest&) {
          EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22));
          EXPECT_EQ(gLayers[LayerBackgroundChange].value0, 0);
          EXPECT_EQ(gLayers[LayerBackgroundChange].value1, 6);
        }},
       {true, [](LayersTest&) { EXPECT_TRUE(AllBytes(gTransitionImage, 0x11)); }}},
      {"horizontal band wipe", LayerBackgroundChange, LayerEffectBandWipe, [](LayerState& l) {
         gWipeStyle = 2;
         l.value1 = 6;
         l.value5 = 3;
       }, {true, [](LayersTest&) {
          EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22));
          EXPECT_EQ(gLayers[LayerBackgroundChange].value1, 0);
          EXPECT_EQ(gLayers[LayerBackgroundChange].value5, 0);
        }},
       {true, [](LayersTest&) { EXPECT_EQ(gLayers[LayerBackgroundChange].value5, 0); }}},
      {"band wipe of a style that is not drawn cuts to the picture", LayerBackgroundChange, LayerEffectBandWipe,
       [](LayerState&) { gWipeStyle = 3; },
       {true, [](LayersTest&) {
          EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22));
          EXPECT_EQ(gLayers[LayerBackgroundChange].flags, 0);
        }},
       {true, [](LayersTest&) { EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22)); }}},
      {"typewriter", LayerText, LayerEffectTypewriter, [](LayerState& l) { l.value1 = 5; },
       {false, [](LayersTest&) { EXPECT_EQ(gLayers[LayerText].value1, 0x0FFFFFF0); }},
       {false, [](LayersTest&) { EXPECT_EQ(gLayers[LayerText].value1, 5); }}},
      {"text reveal", LayerText, LayerEffectTextReveal, [](LayerState& l) {
         l.value2 = 12;
         l.value5 = 40;
         // The finish has to replace both the slow pace of 12 and the count of 2: it shows all 40
         // glyphs and sets the pace to 1.
         l.speed = 2;
       }, {true, [](LayersTest&) {
          EXPECT_EQ(gLayers[LayerText].value2, 1);
          EXPECT_EQ(gLayers[LayerText].speed, 40);
          EXPECT_EQ(gLayers[LayerText].flags, LayerEffectShown);
        }},
       revealUntouched},
      {"erase characters", LayerChar1, LayerEffectEraseChars, [](LayerState& l) {
         l.image = 4;
         // The active layer is the second character, yet the first must be erased with it.
         gLayers[LayerChar0] = LayerState{.alpha = 255, .image = 4, .flags = 1};
       }, erased, erased},
      {"character change", LayerCharChange, LayerEffectCharChange, [](LayerState& l) { l.image = 0; }, changed,
       changed},
      {"anime wait", LayerAnimeWait, LayerEffectAnimeWait, [](LayerState& l) {
         l.speed = LayerChar1;
         ClearAnimeSlots();
         // Five frames in slot 1 make frame 4 the last. The click shows that frame while the wait
         // goes on.
         SetAnimeFrameCount(5, 1);
       },
       {false, [](LayersTest&) { EXPECT_EQ(gLayers[LayerChar1].speed, 4); }},
       kNothing},
      {"anime wait on a layer without a slot", LayerAnimeWait, LayerEffectAnimeWait,
       [](LayerState& l) { l.speed = 60; },
       kNothing, kNothing},
      {"timed wait", LayerScreenEffect, LayerEffectTimedWait, [](LayerState&) {}, kNothing, kNothing},
      {"scene fades", LayerFade, LayerEffectScenePicture, [](LayerState&) {}, stampKept, stampCleared},
      {"scene clear", LayerFade, LayerEffectSceneClear, [](LayerState&) {}, kNothing, stampCleared},
      {"scene reveal", LayerFade, LayerEffectSceneReveal, [](LayerState&) {}, kNothing, stampCleared},
      {"another kind", LayerFade, LayerEffectFadeOutReturn, [](LayerState&) {}, kNothing, kNothing},
      {"the click tests the anime wait last", LayerFade, LayerEffectAnimeWait | LayerEffectScenePicture,
       [](LayerState& l) {
         // Both bits are set. A click tests the scene fade first, so the animation stays on frame
         // 0; a skip meets the anime wait first and leaves the stamp alone.
         l.speed = LayerChar0;
         ClearAnimeSlots();
         SetAnimeFrameCount(5, 0);
       },
       {false, [](LayersTest&) { EXPECT_EQ(gLayers[LayerChar0].speed, 0); }},
       {false, [](LayersTest&) { EXPECT_NE(gLayerEffectStart, 0); }}},
      {"the skip tests the timed wait before the scene fades", LayerFade,
       LayerEffectTimedWait | LayerEffectSceneClear, [](LayerState&) {}, kNothing,
       {false, [](LayersTest&) { EXPECT_NE(gLayerEffectStart, 0); }}},
      {"rule transition that a click may not end", LayerRuleWipe, 0x14, [](LayerState&) {},
       {false, [](LayersTest&) {
          EXPECT_TRUE(AllBytes(gBackgroundImage, 0x11));
          // 0x14 contains bit 0x10, which forbids an early end, so neither picture nor flags may
          // change.
          EXPECT_EQ(gLayers[LayerRuleWipe].flags, 0x14);
        }},
       {false, [](LayersTest&) { EXPECT_EQ(gLayers[LayerRuleWipe].flags, 0x14); }}},
      {"rule transition, whatever the active id", LayerFade, LayerEffectFadeIn,
       [](LayerState&) { gLayers[LayerRuleWipe].flags = 0x4; },
       {true, [](LayersTest&) {
          EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22));
          EXPECT_EQ(gLayers[LayerRuleWipe].flags, 0);
          // LayerFade was the active layer, but the rule transition was finished in its place: the
          // fade keeps its kind although the active id is cleared.
          EXPECT_EQ(gFadeKind, LayerEffectFadeIn);
        }},
       {true, [](LayersTest&) { EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22)); }}},
      {"character motions hold no kind here", LayerIdCharMotion, 0, [](LayerState&) {}, kNothing, kNothing},
      {"free-parts fade-in", LayerIdFreeParts, 0,
       [](LayerState&) { gFreeParts = {.alpha = 40, .flags = LayerEffectFadeIn}; }, freePartsShown, freePartsShown},
      {"free-parts fade-out", LayerIdFreeParts, 0,
       [](LayerState&) { gFreeParts = {.alpha = 200, .flags = LayerEffectFadeOut}; }, freePartsGone, freePartsGone},
      {"free parts at rest", LayerIdFreeParts, 0,
       [](LayerState&) { gFreeParts = {.alpha = 255, .flags = LayerEffectShown}; },
       freePartsUntouched, freePartsUntouched},
  };
  for (const bool click : {true, false}) {
    for (const FinishRow& row : kRows) {
      SCOPED_TRACE(std::string(row.name) + (click ? " (click)" : " (skip)"));
      Fresh(800, 600);
      // The ids of the character motions and the free parts have no record in the layer table, so
      // setup gets this unused one instead.
      LayerState scratch;
      LayerState& layer = row.id < int32_t(gLayers.size()) ? Start(row.id, row.flags) : scratch;
      if (row.id >= int32_t(gLayers.size())) {
        // Does by hand what Start does for a layer with a record.
        gActiveLayer = row.id;
        gLayerEffectStart = platform::TimeMs();
        gScriptReady = 0;
      }
      row.setup(layer);
      EXPECT_TRUE(click ? FinishLayerEffect() : FinishLayerEffectForSkip());
      const FinishOutcome& want = click ? row.click : row.skip;
      // Even a finish that ends nothing must return true, as an effect was active; the branch here
      // tells the two outcomes apart.
      if (want.ends) {
        EXPECT_EQ(gActiveLayer, 0);
        EXPECT_EQ(gScriptReady, 1);
      } else {
        EXPECT_EQ(gActiveLayer, row.id);
        EXPECT_EQ(gScriptReady, 0);
      }
      want.check(*this);
    }
  }
}

TEST_F(LayersTest, FinishWithoutAnEffectChangesNothing) {
  gLayers[LayerFade].flags = LayerEffectFadeIn;
  // A rule wipe is armed too, because its branch ignores which layer is active; with an active id
  // of 0 the routine must return before it gets there.
  gLayers[LayerRuleWipe].flags = 0x4;
  EXPECT_FALSE(FinishLayerEffect());
  EXPECT_FALSE(FinishLayerEffectForSkip());
  EXPECT_EQ(gFadeKind, LayerEffectFadeIn);
  EXPECT_EQ(gLayers[LayerRuleWipe].flags, 0x4);
  EXPECT_TRUE(AllBytes(gBackgroundImage, 0x11));
  EXPECT_EQ(gScriptReady, 0);
}

// The click's copy of a rule transition waits for the frame that holds the lock.
TEST_F(LayersTest, ClickFinishOfARuleTransitionTakesTheLock) {
  // A rule wipe is used because its finish copies a whole picture, which a frame drawn in between
  // would show half done.
  Start(LayerRuleWipe, 0x4);
  std::promise<void> locked, release;
  // Plays the part of the render thread: it takes the lock, reports it, and keeps it until the
  // test lets go.
  std::thread frame([&] {
    std::lock_guard lock(gEngineLock);
    locked.set_value();
    release.get_future().wait();
  });
  // Without this wait the finish could take the lock first, and the test would pass or fail by
  // chance.
  locked.get_future().wait();
  // The async policy forces a thread of its own; a deferred call would run only inside get and
  // report a different status to wait_for.
  std::future<bool> finished = std::async(std::launch::async, [] { return FinishLayerEffect(); });
  EXPECT_EQ(finished.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Still the old picture after 50 ms: the finish is blocked before its copy, not in the middle of
  // it.
  EXPECT_TRUE(AllBytes(gBackgroundImage, 0x11));
  // Released before get, which would otherwise wait for a finish that cannot get the lock.
  release.set_value();
  frame.join();
  EXPECT_TRUE(finished.get());
  EXPECT_TRUE(AllBytes(gBackgroundImage, 0x22));
}

}  // namespace
