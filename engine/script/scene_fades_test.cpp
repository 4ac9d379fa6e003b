/*
 * Drives the scene fades through UpdateLayerEffect on a headless engine whose clock moves only
 * when a test advances it. A test puts a kind on a layer, advances past or just short of the end,
 * steps once and reads the shared globals. The first group pins the rise of the overlay, the next
 * the state that each end leaves, and the load tests write real save files into a temporary folder
 * and read them back. The last ones cover the title return, a zero start stamp, and values outside
 * their tables.
 */
#include "engine/script/scene_fades.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/core/text_raster.h"
#include "engine/screens/save_file.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_fixture_for_tests.h"
#include "engine/script/sound_commands.h"
#include "engine/script/system_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/state/menu_records.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/screen_script_writer.h"

namespace {

// Tests that loop call SetUp again for each case without a TearDown between, so it must put back
// by itself whatever a case may have changed and a later one relies on. TearDown runs once at the
// end and removes the one folder that the cases share.
class SceneFadesTest : public ::testing::Test {
 public:
  void SetUp() override {
    h_ = &engine_fixture::StartHeadlessEngine();
    gScreenWidth = 800;
    gScreenHeight = 600;
    ASSERT_TRUE(InitFrameBuffers(1));
    // The two buffers get different bytes, so a single byte tells a swap (0x22 in the background)
    // from a clear or a black picture (0) and from an untouched buffer (0x11).
    std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), uint8_t(0x11));
    std::fill(gTransitionImage.begin(), gTransitionImage.end(), uint8_t(0x22));
    gBacklog.fill(MessageRecord{});
    gReadMarks.fill(0);
    gRandomSe = RandomSeRecord{};
    gJpegClips.fill(0);
    gSaveMenuClosed = 0;
    gPendingScript = gPendingTarget = 0;
    // With effects off a chart fade gets a start stamp of 0, so the option has to be clear for the
    // cases that check timing.
    gOptEffectsOff = 0;
  }
  void TearDown() override {
    ResetEngineForRun();
    gOptEffectsOff = 0;
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  // A game folder that a save can be written into and loaded from: a black background picture 0 and
  // scenario script 0.
  void MakeSaveFolder() {
    // The process id keeps test processes running side by side apart. Within one process the path
    // stays the same, so the folder is emptied first and no save of an earlier case survives.
    folder_ = std::filesystem::temp_directory_path() / ("pim-scene-fades-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "data");
    platform::SetGameFolder(folder_);
    odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
    // Four bytes a pixel, 1,920,000 zero bytes in all. Black differs from the 0x11 that SetUp
    // leaves in the background.
    odnkit::RgbaImage black{800, 600, std::vector<uint8_t>(size_t(800) * 600 * 4, 0)};
    writer.AddEntry(odnkit::EncodeOdnPicture(black, odnkit::OdnPictureKind::kScreen).value());
    ASSERT_TRUE(writer.WriteFile(folder_ / "Data00.odn"));
    InstallBankSource(ScriptBankScenario, "@script 0\n%Mark(1);\n");
    // The entries a link menu and a chart are built from: a load builds them again.
    const std::optional<std::vector<uint8_t>> screens = odnkit::CompileScreenScripts("@entry 0\n@entry 1\n%SetChartExit(600,500,120,40,0,200);\n");
    ASSERT_TRUE(screens && odnkit::WriteFileBytes(folder_ / "data06.odn", *screens));
  }
  // Writes the current state saved in game mode `mode`, then puts the mode back. A link menu is saved
  // with a link of entry 0, a chart as chart entry 1, as the game saves them.
  static void WriteSave(int32_t mode, bool slot) {
    // The live state is borrowed for the save and then put back, so when a later check finds the
    // saved mode, it can only have come out of the file.
    const int32_t former = gGameMode;
    const MenuButton link = gMenuButtons[0];
    const int32_t entry = gLayers[LayerAnimeBuffer].image, chart = gLayers[LayerWindow].value4;
    gGameMode = mode;
    if (mode == GameModeLinkMenu) {
      gMenuButtons[0].flags = 1;
      gLayers[LayerAnimeBuffer].image = 0;
    }
    if (mode == GameModeChartMain) gLayers[LayerWindow].value4 = 1;
    // Slot 3 is the one the tests put in gPendingTarget, and the other name is the file that the
    // quick load opens.
    ASSERT_TRUE(slot ? SaveGameToSlot(3) : SaveGameToFile("data\\save99.odn"));
    gGameMode = former;
    gMenuButtons[0] = link;
    gLayers[LayerAnimeBuffer].image = entry;
    gLayers[LayerWindow].value4 = chart;
  }
  std::filesystem::path folder_;
  // Puts a layer at the beginning of its fade, with the stamp at the present time and the script
  // held. The record is returned so that a test can override a field, such as an alpha that is
  // already 255. At the default speed the fade passes 255 at 569 ms, so the usual advance of 600
  // ms, which gives 270, is enough to end it.
  LayerState& Start(int32_t id, int32_t flags, int32_t speed = 4500) {
    LayerState& layer = gLayers[size_t(id)];
    layer.flags = flags;
    layer.alpha = 0;
    layer.speed = speed;
    gLayerEffectStart = platform::TimeMs();
    gActiveLayer = id;
    gScriptReady = 0;
    // A mode of its own, so that a test can tell an end that sets the mode from one that leaves
    // it.
    gGameMode = GameModeSceneChange;
    return layer;
  }
  platform::HeadlessBackend* h_ = nullptr;
};

// ---- the rising overlay ---------------------------------------------------------------------------

TEST_F(SceneFadesTest, EveryFadingKindRisesAtItsRateUntilItsEnd) {
  // Every kind here shares one rise, so each runs through the same five moments. The slot load
  // needs no save file, as none of these moments reaches its end.
  struct Kind {
    const char* name;
    int32_t id;
    int32_t flags;
  };
  const Kind kKinds[] = {
      {"scene picture", LayerFade, LayerEffectScenePicture},
      {"scene clear", LayerFade, LayerEffectSceneClear},
      {"scene reveal", LayerFade, LayerEffectSceneReveal},
      {"swap picture", LayerBackgroundChange, LayerEffectSwapPicture},
      {"movie scene end", LayerBackground, 0x800},
      {"load of a slot", LayerFade, LayerEffectLoad},
      {"title return", LayerFade, LayerEffectTitleReturn},
  };
  // Alpha = elapsed ms x speed / 10000, truncated; still running at exactly 255.
  const struct {
    uint32_t ms;
    int32_t speed;
    // At 4500, 566 ms gives 254.7, cut to 254, and 567 ms gives 255.15, cut to 255. At 2000, 1275
    // ms gives exactly 255. An end needs 256, so all five moments must still be running.
    int32_t alpha;
  } kMoments[] = {{0, 4500, 0}, {200, 4500, 90}, {566, 4500, 254}, {567, 4500, 255}, {1275, 2000, 255}};
  for (const Kind& k : kKinds) {
    for (const auto& m : kMoments) {
      SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(m.ms));
      // Starts over for each moment, so the time advanced is always counted from a new stamp and
      // not added to the last case.
      SetUp();
      Start(k.id, k.flags, m.speed);
      h_->Advance(m.ms);
      EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
      EXPECT_EQ(gLayers[size_t(k.id)].alpha, m.alpha);
      // The kind must stay on the record while it rises, or the next step would no longer know
      // what to run.
      EXPECT_EQ(gLayers[size_t(k.id)].flags, k.flags);
      EXPECT_EQ(gActiveLayer, k.id);
      EXPECT_EQ(gScriptReady, 0);
    }
  }
}

TEST_F(SceneFadesTest, QuickLoadRisesOnTheFadeLayerWhileItsOwnRecordKeepsTheKind) {
  gLayers[LayerQuickSave].flags = LayerEffectLoad;
  // The speed goes on the fade layer, not on the quick-save record, because that is where the
  // quick load reads it: 300 ms x 5000 / 10000 = 150.
  gFadeSpeed = 5000;
  gLayerEffectStart = platform::TimeMs();
  gActiveLayer = LayerQuickSave;
  h_->Advance(300);
  EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
  EXPECT_EQ(gFadeAlpha, 150);
  // The record that holds the kind keeps its own alpha; only the overlay darkens.
  EXPECT_EQ(gLayers[LayerQuickSave].alpha, 0);
  EXPECT_EQ(gActiveLayer, LayerQuickSave);
}

// ---- the ends ------------------------------------------------------------------------------------

TEST_F(SceneFadesTest, ScenePictureEndsWithAFadeOutThatIsAlreadyOver) {
  Start(LayerFade, LayerEffectScenePicture);
  // Both menu layers start with flags set, so the zeros below show that the end cleared them.
  gLayers[LayerObjects].flags = 1;
  gLayers[LayerMenuHighlight].flags = 1;
  h_->Advance(600);
  // 600 ms at 4500 gives 270, past 255, so this one step performs the end. The overlay is still
  // full after it, and the layer stays active for the fade-out.
  EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
  EXPECT_EQ(gFadeAlpha, 255);
  EXPECT_EQ(gFadeKind, LayerEffectFadeOut);
  EXPECT_EQ(gActiveLayer, LayerFade);
  EXPECT_EQ(gGameMode, GameModeScript);
  EXPECT_EQ(gLayers[LayerObjects].flags, 0);
  EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 0);
  // The stamp is the old one: the fade-out is over at the next step.
  UpdateLayerEffect();
  EXPECT_EQ(gFadeAlpha, 0);
  EXPECT_EQ(gFadeKind, 0);
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gScriptReady, 1);
}

TEST_F(SceneFadesTest, PlainEndsWriteTheirStateAndLetTheScriptGoOn) {
  // What the cases have in common is checked in the loop; the check function holds what differs.
  // The layer and the kind are both needed, as the picture swap runs on another layer than the two
  // scene ends.
  struct Case {
    const char* name;
    int32_t id;
    int32_t flags;
    int result;
    std::function<void()> check;
  };
  const Case kCases[] = {
      {"scene clear", LayerFade, LayerEffectSceneClear, LayerStepDone, [] {
         EXPECT_EQ(gFadeKind, 0);
         EXPECT_EQ(gFadeAlpha, 0);
         EXPECT_EQ(gGameMode, GameModeScript);
         EXPECT_EQ(gScriptReady, 1);
         EXPECT_EQ(gLayers[LayerObjects].flags, 0);
       }},
      {"scene reveal", LayerFade, LayerEffectSceneReveal, LayerStepDone, [] {
         EXPECT_EQ(gFadeKind, LayerEffectShown);
         EXPECT_EQ(gFadeAlpha, 255);
         // The reveal does not touch the mode, so the value from Start is still there, while the
         // scene clear moves on to script mode.
         EXPECT_EQ(gGameMode, GameModeSceneChange);
         EXPECT_EQ(gScriptReady, 1);
         EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 0);
       }},
      {"swap picture", LayerBackgroundChange, LayerEffectSwapPicture, LayerStepDone, [] {
         EXPECT_EQ(gLayers[LayerBackgroundChange].flags, 0);
         EXPECT_EQ(gLayers[LayerBackgroundChange].alpha, 0);
         EXPECT_EQ(gBackgroundImage[0], 0x22);
         EXPECT_EQ(gTransitionImage[0], 0x11);
         EXPECT_EQ(gClickWait, 1);
         EXPECT_EQ(gScriptReady, 0);  // the click goes on, not the script
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Start(c.id, c.flags);
    // Set after SetUp and Start, so that the clearing seen in the checks belongs to the step under
    // test.
    gLayers[LayerObjects].flags = 1;
    gLayers[LayerMenuHighlight].flags = 1;
    h_->Advance(600);
    EXPECT_EQ(UpdateLayerEffect(), c.result);
    EXPECT_EQ(gActiveLayer, 0);
    c.check();
  }
}

TEST_F(SceneFadesTest, ScriptJumpActsAtItsFirstStepAndLeavesTheOverlay) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "save menu closed" : "save menu open");
    SetUp();
    // The clock is not advanced in this test. The jump must act in the first step even though no
    // time has passed, with an overlay that is already full.
    Start(LayerFade, LayerEffectScriptJump).alpha = 255;
    gPendingScript = 4;
    gSaveMenuClosed = closed;
    // Any value but 0 will do; it shows that the jump starts the statement count again.
    gStatementCount = 9;
    EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
    EXPECT_EQ(gScriptIndex, 4);
    EXPECT_EQ(gStatementCount, 0);
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(GetActiveScriptBank(), ScriptBankId(0));
    // The jump goes to script 4 in both cases. Only afterwards, and only when the save menu was
    // closed, is the pending number replaced by 1.
    EXPECT_EQ(gPendingScript, closed ? 1 : 4);
    EXPECT_EQ(gSaveMenuClosed, 0);
    // The jump leaves kind and alpha as they were, and the script decides what becomes of the
    // overlay.
    EXPECT_EQ(gFadeKind, LayerEffectScriptJump);
    EXPECT_EQ(gFadeAlpha, 255);
  }
}

TEST_F(SceneFadesTest, MovieSceneEndMarksThePageShiftsTheLogAndSkipsOn) {
  // The two sides of the limit: script 100 gets its page marked and the index moved from 7 to 8,
  // script 99 gets neither.
  for (const int32_t script : {100, 99}) {
    SCOPED_TRACE(script);
    SetUp();
    // The scene's script goes on after its EndSkip, with what lies before it applied.
    InstallBankSource(ScriptBankScenario, "@script 0\n%SetFlag(3);\n%SetBackGround(5);\n%EndSkip();\n%SetFlag(4);\n");
    SelectScriptBank(ScriptBankScenario);
    // Both 0x1000, used here, and 0x800, used in other tests, lead to the movie scene end.
    Start(LayerBackground, 0x1000);
    gScriptIndex = script;
    gMessageIndex = 7;
    gReturnMode = 30;
    // Letters at the first entry and at the last two show the shift: a moves from 0 to 1, z from
    // 63 to 64, and q falls off the end.
    gBacklog[0].text[0] = 'a';
    gBacklog[63].text[0] = 'z';
    gBacklog[64].text[0] = 'q';
    gLayers[LayerChar0].flags = gLayers[LayerChar0].image = 5;
    gLayers[LayerText].flags = 1;
    gWindowState = 1;
    h_->Advance(600);
    EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
    EXPECT_EQ(ReadMarkSet(script, 7), script >= 100);
    EXPECT_EQ(gMessageIndex, script >= 100 ? 8 : 7);
    EXPECT_EQ(gBacklog[0].text[0], 0);
    EXPECT_EQ(gBacklog[1].text[0], 'a');
    EXPECT_EQ(gBacklog[64].text[0], 'z');
    EXPECT_EQ(gCurrentBackground, 8);
    EXPECT_EQ(gBackgroundMode, 0);
    EXPECT_EQ(gLayers[LayerBackground].alpha, 0);  // the active layer's own end comes after the 255
    // Only the first four bytes are cleared, so byte 0 is 0 while byte 4 keeps the fill from
    // SetUp.
    EXPECT_EQ(gBackgroundImage[0], 0);
    EXPECT_EQ(gBackgroundImage[4], 0x11);
    EXPECT_EQ(gLayers[LayerChar0].flags, 0);
    EXPECT_EQ(gLayers[LayerChar0].image, 0);
    EXPECT_EQ(gLayers[LayerText].flags, 0);
    EXPECT_EQ(gWindowState, 0);
    // Flag 3 is set before EndSkip and flag 4 after it. One set and the other clear shows that the
    // skip applied the statements on its way and stopped in the right place, with the cursor on
    // the semicolon that closes EndSkip.
    EXPECT_TRUE(FlagSet(3));
    EXPECT_FALSE(FlagSet(4));
    EXPECT_EQ(TextAtCursor().substr(0, 1), ";");
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gGameMode, 30);
  }
}

// ---- loads ---------------------------------------------------------------------------------------

TEST_F(SceneFadesTest, LoadOfASlotFadesInAgainAsTheSavedModeAsks) {
  // The saved mode decides how the game comes back: text through the plain fade, a link menu at
  // once under the same fade, a chart through a fade of its own.
  struct Case {
    const char* name;
    int32_t savedMode;
    bool effectsOff;
    std::function<void()> check;
  };
  const Case kCases[] = {
      {"plain", GameModeText, false, [] {
         EXPECT_EQ(gFadeKind, LayerEffectFadeOutReturn);
         EXPECT_EQ(gFadeSpeed, 3000);
         EXPECT_EQ(gFadeAlpha, 255);
         EXPECT_EQ(gGameMode, GameModeSceneChange);
         EXPECT_EQ(gActiveLayer, LayerFade);
       }},
      {"link menu resumes at once", GameModeLinkMenu, false, [] {
         EXPECT_EQ(gGameMode, GameModeLinkMenu);
         EXPECT_EQ(gClickWait, 0);
         EXPECT_EQ(gFadeKind, LayerEffectFadeOutReturn);
       }},
      {"saved on the chart", GameModeChartMain, false, [] {
         EXPECT_EQ(gActiveLayer, LayerChartFade);
         EXPECT_EQ(gGameMode, GameModeChart);
         EXPECT_EQ(gFadeKind, LayerEffectFadeOut);
         EXPECT_EQ(gFadeAlpha, 255);
         // The load sets 3000 first; 4500 shows that the chart's own fade was set up after it.
         EXPECT_EQ(gFadeSpeed, 4500);
         EXPECT_NE(gLayerEffectStart, 0);
         EXPECT_EQ(gClickWait, 1);
         EXPECT_EQ(gScriptReady, 0);
         EXPECT_TRUE(std::all_of(gScreenPartsMask.begin(), gScreenPartsMask.end(), [](uint8_t b) { return b == 0; }));
       }},
      {"saved on the chart, effects off", GameModeChartMain, true, [] {
         // With effects off the chart fade has no start time, and its overlay begins at 15 instead
         // of 255.
         EXPECT_EQ(gLayerEffectStart, 0);
         EXPECT_EQ(gFadeAlpha, 15);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    gOptEffectsOff = c.effectsOff;
    // Filled with something other than 0, so that the all-zero check of the chart case means
    // something.
    std::fill(gScreenPartsMask.begin(), gScreenPartsMask.end(), uint8_t(9));
    // These leftovers are set before the save is written. The load has to clean them up whether or
    // not the file carries them.
    gBacklog[5].text[0] = 'x';
    gAutoMode = 1;
    gSkipMode = 1;
    // The load must take away the drawn-alone bit and keep the rest, so 0x8001 becomes 1.
    gLayers[LayerChar1].flags = 0x8001;
    gTextLineBreakCount = 2;
    MakeSaveFolder();
    WriteSave(c.savedMode, true);
    Start(LayerFade, LayerEffectLoad, 2000);
    gPendingTarget = 3;
    // 1280 ms x 2000 / 10000 = 256, the first value past 255, so the load happens in this very
    // step.
    h_->Advance(1280);
    EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
    EXPECT_EQ(gReturnMode, c.savedMode);
    EXPECT_EQ(gBacklog[5].text[0], 0);
    EXPECT_EQ(gAutoMode, 0);
    EXPECT_EQ(gSkipMode, 0);
    EXPECT_EQ(gLayers[LayerChar1].flags, 1);
    EXPECT_EQ(gTextLineBreakCount, 0);
    EXPECT_EQ(gLayers[LayerNamePlate].flags, 1);
    EXPECT_EQ(gBackgroundImage[0], 0);
    c.check();
  }
}

// The file went away between the question and the dark screen: nothing is cleared, and the fade
// turns back into the mode the load was asked from.
TEST_F(SceneFadesTest, ALoadWhoseFileHasGoneFadesBackWithNothingCleared) {
  for (const bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "quick load" : "slot load");
    SetUp();
    // The folder is made but no save is written into it, so slot 3 and the quick save are both
    // absent.
    MakeSaveFolder();
    gBacklog[3].text[0] = 'x';
    gLoadRequestMode = GameModeLoadScreen;
    if (quick) {
      // Set by hand, since Start would put the speed on the quick-save record, while the quick
      // load takes it from the fade layer.
      gLayers[LayerQuickSave].flags = LayerEffectLoad;
      gFadeSpeed = 5000;
      gLayerEffectStart = platform::TimeMs();
      gActiveLayer = LayerQuickSave;
      gGameMode = GameModeSceneChange;
    } else {
      Start(LayerFade, LayerEffectLoad, 2000);
      gPendingTarget = 3;
    }
    // Long enough for both: 640 at the quick load's speed of 5000 and 256 at the slot load's 2000.
    h_->Advance(1280);
    UpdateLayerEffect();
    // The backlog is the witness here: a load that goes ahead empties it before reading the file.
    EXPECT_EQ(gBacklog[3].text[0], 'x');
    EXPECT_EQ(gReturnMode, GameModeLoadScreen);
    EXPECT_EQ(gActiveLayer, LayerFade);
    EXPECT_EQ(gFadeKind, LayerEffectFadeOutReturn);
    // 1000 ms x 3000 / 10000 = 300, past 255, so the fade back ends in this step and hands over
    // the requested mode.
    h_->Advance(1000);
    UpdateLayerEffect();
    EXPECT_EQ(gGameMode, GameModeLoadScreen);
  }
}

TEST_F(SceneFadesTest, FadeInAfterALoadTakesAbout850MsAndRestoresTheMode) {
  MakeSaveFolder();
  WriteSave(GameModeText, true);
  gPendingTarget = 3;
  Start(LayerFade, LayerEffectLoad, 2000);
  h_->Advance(1280);
  // The load stamps the time anew in this step, so the 850 ms below count from here and not from
  // Start.
  UpdateLayerEffect();
  h_->Advance(850);
  UpdateLayerEffect();
  // At exactly 255 the overlay is already clear, yet the fade still counts as running; the mode
  // comes back only when the value passes 255.
  EXPECT_EQ(gFadeAlpha, 0);  // 255 - 255
  EXPECT_EQ(gActiveLayer, LayerFade);
  h_->Advance(4);  // 854 ms x 0.3 = 256
  UpdateLayerEffect();
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gScriptReady, 1);
}

// A quick save made on the scene chart reopens the chart with its own fade, as a slot's load does:
// faded in plainly, the chart would wait for that fade's click wait and take no click at all.
TEST_F(SceneFadesTest, AQuickSaveOnTheChartReopensTheChart) {
  MakeSaveFolder();
  WriteSave(GameModeChartMain, false);
  gLayers[LayerQuickSave].flags = LayerEffectLoad;
  gFadeSpeed = 5000;
  gLayerEffectStart = platform::TimeMs();
  gActiveLayer = LayerQuickSave;
  gGameMode = GameModeSceneChange;
  // Cleared beforehand, so the 1 checked below must come from the chart's fade.
  gClickWait = 0;
  // 520 ms x 5000 / 10000 = 260, just past the end of the quick load's rise.
  h_->Advance(520);
  EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
  EXPECT_EQ(gReturnMode, GameModeChartMain);
  EXPECT_EQ(gActiveLayer, LayerChartFade);
  EXPECT_EQ(gGameMode, GameModeChart);
  EXPECT_EQ(gClickWait, 1);
  EXPECT_EQ(gScriptReady, 0);
}

TEST_F(SceneFadesTest, QuickLoadReadsSave99AndFadesIn) {
  // Mode 0 takes the text branch, which clears the text layer's flags; the link menu keeps them
  // and becomes the game mode at once.
  for (const int32_t mode : {0, int32_t(GameModeLinkMenu)}) {
    SCOPED_TRACE(mode);
    SetUp();
    MakeSaveFolder();
    // Written into the save and then wiped from memory, so the background mode 0x2000 below can
    // only follow from the value in the file.
    gJpegClips[0] = 2;
    std::memcpy(&gJpegClips[48], "m.dat", 6);
    // With a count of 1 the random choice can only fall on entry 0.
    gRandomSe.count = 1;
    WriteSave(mode, false);
    gJpegClips.fill(0);
    gRandomSe = RandomSeRecord{};
    gLayers[LayerQuickSave].flags = LayerEffectLoad;
    gLayers[LayerQuickSaveNotice].flags = 1;
    gLayers[LayerText].flags = 1;
    gFadeSpeed = 5000;
    gLayerEffectStart = platform::TimeMs();
    gActiveLayer = LayerQuickSave;
    gGameMode = GameModeSceneChange;
    h_->Advance(520);
    EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
    EXPECT_EQ(gReturnMode, mode);
    EXPECT_EQ(gActiveLayer, LayerFade);
    EXPECT_EQ(gFadeKind, LayerEffectFadeOutReturn);
    EXPECT_EQ(gFadeSpeed, 3000);
    EXPECT_EQ(gFadeAlpha, 255);
    // The value 1 replaces the load kind, so the quick-save record no longer asks for a load.
    EXPECT_EQ(gLayers[LayerQuickSave].flags, 1);
    EXPECT_EQ(gLayers[LayerQuickSaveNotice].flags, 0);
    EXPECT_EQ(gBackgroundMode, 0x2000);
    EXPECT_EQ(gLayers[LayerText].flags, mode == 0 ? 0 : 1);
    EXPECT_EQ(gGameMode, mode == 0 ? int32_t(GameModeSceneChange) : int32_t(GameModeLinkMenu));
  }
}

// ---- the title return ----------------------------------------------------------------------------

TEST_F(SceneFadesTest, TitleReturnResetsAndKeepsOnlyAnExistingQuickSave) {
  // Each state of the quick save is tried at both widths, because the window and text positions
  // set afterwards depend on whether the screen is 640 wide.
  for (const bool quickSaveExists : {false, true}) {
    for (const int width : {640, 800}) {
      SCOPED_TRACE(std::to_string(width) + (quickSaveExists ? " with quick save" : " without"));
      SetUp();
      if (width == 640) {
        // SetUp has made buffers for 800 x 600, so they are released and made again for the
        // smaller screen.
        ResetFrameBuffers();
        gScreenWidth = 640;
        gScreenHeight = 480;
        ASSERT_TRUE(InitFrameBuffers(1));
      }
      // Black in the transition picture and 0x11 in the background, so black in the background
      // afterwards shows that the copy was made.
      std::fill(gTransitionImage.begin(), gTransitionImage.end(), uint8_t(0));
      std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), uint8_t(0x11));
      LayerState& qs = gLayers[LayerQuickSave];
      qs.value0 = 12;
      // A nonzero image is what marks the quick save as existing. Without one, the record is wiped
      // with the rest, and value0 falls from 12 to 0.
      qs.image = quickSaveExists;
      qs.flags = 1;
      gLayers[LayerChar0].flags = 1;
      gAuxLayers[3].flags = 1;
      gTextLineBreakCount = 3;
      Start(LayerFade, LayerEffectTitleReturn);
      h_->Advance(600);
      EXPECT_EQ(UpdateLayerEffect(), LayerStepDone);
      EXPECT_EQ(GetActiveScriptBank(), ScriptBankId(0));
      EXPECT_EQ(gScriptIndex, 1);
      EXPECT_EQ(gActiveLayer, 0);
      EXPECT_EQ(gScriptReady, 1);
      EXPECT_EQ(gFadeKind, 0);  // no fade-in follows
      EXPECT_EQ(gLayers[LayerChar0].flags, 0);
      EXPECT_EQ(gAuxLayers[3].flags, 0);
      EXPECT_EQ(gTextLineBreakCount, 0);
      EXPECT_EQ(gLayers[LayerQuickSave].value0, quickSaveExists ? 12 : 0);
      EXPECT_EQ(gLayers[LayerQuickSave].image, quickSaveExists ? 1 : 0);
      // The flags end at 0 in both cases: a record that is kept holds on to its values but not to
      // its flags.
      EXPECT_EQ(gLayers[LayerQuickSave].flags, 0);
      // Three bytes a pixel, the same length that the title return copies; anything past it in the
      // buffer is not checked.
      const size_t bytes = size_t(gFrameWidth) * gFrameHeight * 3;
      EXPECT_TRUE(std::all_of(gBackgroundImage.begin(), gBackgroundImage.begin() + ptrdiff_t(bytes),
                              [](uint8_t b) { return b == 0; }));
      EXPECT_EQ(gLayers[LayerWindow].value5, width == 640 ? 100 : 166);
      EXPECT_EQ(gLayers[LayerText].value1, width == 640 ? 62 : 88);
      EXPECT_EQ(gLayers[LayerText].value0, width == 640 ? 60 : 85);
    }
  }
}

TEST_F(SceneFadesTest, EffectsOffEndsAtTheNextStepWithTheOverlayFull) {
  for (const int32_t kind : {int32_t(LayerEffectTitleReturn), int32_t(LayerEffectScriptJump)}) {
    SCOPED_TRACE(kind);
    SetUp();
    // The overlay starts full and the clock stands still, so it is the zero stamp that ends the
    // title return in a single step.
    Start(LayerFade, kind).alpha = 255;
    gLayerEffectStart = 0;
    gPendingScript = 0;
    UpdateLayerEffect();
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gScriptReady, 1);
    // The title return starts script 1, while the jump goes to the pending number, here 0.
    EXPECT_EQ(gScriptIndex, kind == LayerEffectScriptJump ? 0 : 1);
  }
}

// ---- values from a save file or a stray id -------------------------------------------------------

TEST_F(SceneFadesTest, OutOfRangeValuesStayInsideTheTables) {
  // A saved random-effect count beyond the ten entries picks among the ten.
  MakeSaveFolder();
  // The count goes through the file, so the limit is tested on a loaded value: 1000 is cut to the
  // ten entries before one is picked.
  gRandomSe.count = 1000;
  WriteSave(GameModeText, false);
  gRandomSe = RandomSeRecord{};
  gLayers[LayerQuickSave].flags = LayerEffectLoad;
  gFadeSpeed = 5000;
  gLayerEffectStart = 0;
  gActiveLayer = LayerQuickSave;
  EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
  EXPECT_EQ(gFadeKind, LayerEffectFadeOutReturn);

  // A movie scene end on a page number beyond the read marks marks nothing.
  Start(LayerBackground, 0x800);
  gScriptIndex = 100;
  // Valid pages end one below this number, so it is the first that has no mark; script 100 makes
  // the step try to set one.
  gMessageIndex = kReadMarkPages;
  gLayerEffectStart = 0;
  EXPECT_EQ(UpdateLayerEffect(), LayerStepRunning);
  EXPECT_EQ(std::count(gReadMarks.begin(), gReadMarks.end(), 1), 0);

  // An active id outside the layer table changes nothing.
  for (int (*step)() : {StepSceneClear, StepScenePicture, StepSceneReveal, StepSwapPicture, StepLoadFade,
                        StepTitleReturn, StepMovieSceneEnd}) {
    // The steps are called directly, so their own check of the id is what gets tested.
    // StepScriptJump is not in the list because it never looks up the active record.
    gActiveLayer = LayerIdFreeParts;
    gScriptReady = 0;
    EXPECT_EQ(step(), LayerStepRunning);
    EXPECT_EQ(gActiveLayer, LayerIdFreeParts);
    EXPECT_EQ(gScriptReady, 0);
  }
}

}  // namespace
