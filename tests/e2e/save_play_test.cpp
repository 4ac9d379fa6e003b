// Saving and loading in the sample game as a player does it: the auto save of scene 18, the save
// screen opened from the message window's SAVE button, a slot saved through its question with its
// date and thumbnail, the way back to the title, and the title's load button (system script 3) that
// loads the slot through the load menu's question behind a fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/state/shell_state.h"
#include "engine/core/layers.h"
#include "engine/media/audio.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/save_file.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/slot_snapshot.h"
#include "engine/screens/window_layout.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "engine/state/unlock_flags.h"
#include "engine/state/extra_screens.h"
#include "format/odn_format.h"
#include "engine/state/menu_records.h"
#include "format/save_layout.h"
#include "platform/text.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/sample_play.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/script_bank_writer.h"

namespace {

using e2e::SamplePlay;

constexpr int kPageX = 400, kPageY = 300;
constexpr uint32_t kLook = 300;
constexpr int kYesX = 295, kYesY = 317;
constexpr int kScene = 18;
constexpr int kNoX = 503;
// The confirm box: its rows across the screen, the question and the two buttons.
// The message window's SAVE and Q.SAVE buttons, where the sample's window shows them.
constexpr int kSaveX = 528, kSaveY = 584, kQuickSaveX = 767, kQuickSaveY = 489, kQuickLoadY = 513;
platform::KeptFrame ConfirmBoxOf(const platform::KeptFrame& frame) { return e2e::Cropped(frame, 0, 252, 800, 96); }
// The load menu's quick-save row: button 15, its look object 0.
constexpr int kQuickRow = 15, kQuickRowX = 60 + 120, kQuickRowY = 378 + 12;

bool PageWaits(int page, int scene = kScene) {
  return gActiveBank == ScriptBankScenario && gScriptIndex == scene && gMessageIndex == page && gClickWait > 0 &&
         !gScriptReady && gActiveLayer == 0 && gLayers[LayerText].flags == LayerEffectShown;
}

std::string PageText() { return platform::SjisToUtf8(gBacklog[0].text.data()); }

// A page of scenario script `script` whose text holds `words` waits, all its text shown.
bool SceneWaitsWith(int script, const std::string& words) {
  return gActiveBank == ScriptBankScenario && gScriptIndex == script && gClickWait > 0 && !gScriptReady &&
         gActiveLayer == 0 && gLayers[LayerText].flags == LayerEffectShown &&
         PageText().find(words) != std::string::npos;
}

// The sample's own system scripts, but for the start (straight into scene 18) and the title, which
// stands here for the title menu of system script 1: entry 10's buttons over the title picture, the
// load button running system script 3.
std::string SystemSource() {
  std::ifstream in(std::string(PIM_SAMPLE_SOURCE_DIR) + "/scripts/system.txt");
  std::stringstream all;
  all << in.rdbuf();
  std::string out;
  std::istringstream lines(all.str());
  bool skipping = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("@script ", 0) == 0) {
      const int n = std::stoi(line.substr(8));
      skipping = n == 0 || n == 1;
      if (n == 0) out += "@script 0\n%LoadAdvScript(" + std::to_string(kScene) + ");\n";
      if (n == 1) out += "@script 1\n%FadeIN(0);\n%SetBuffer(1);\n%SetBackGround(1,0);\n%SetMenu(10);\n%SetMode(2);\n";
      if (skipping) continue;
    }
    if (!skipping) out += line + "\n";
  }
  return out;
}

// The game's copy of the system bank becomes SystemSource(); false when it cannot be written.
bool WriteSystemBank(const SamplePlay& play) {
  const std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank(SystemSource());
  return bank && odnkit::WriteFileBytes(play.game() / "data02.odn", *bank);
}

// How far a slot file's thumbnail lies from a frame: each thumbnail pixel is the mean of a 3 x 3 block
// of the frame from (16, 20), rows bottom-up; the mean difference per channel.
double ThumbnailDistance(const std::vector<uint8_t>& file, const platform::KeptFrame& frame) {
  double sum = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x)
      for (int c = 0; c < 3; ++c) {
        int mean = 0;
        for (int dy = 0; dy < 3; ++dy)
          for (int dx = 0; dx < 3; ++dx)
            mean += frame.bgra[(size_t(20 + 3 * y + dy) * size_t(frame.width) + size_t(16 + 3 * x + dx)) * 4 +
                               size_t(c)];
        const uint8_t t = file[odnkit::save::kThumbnail + (size_t(191 - y) * 256 + size_t(x)) * 3 + size_t(c)];
        sum += std::abs(mean / 9 - int(t));
      }
  return sum / (256.0 * 192 * 3);
}

void ExpectCharacter(int slot, int sprite, int x) {
  const LayerState& layer = gLayers[size_t(LayerChar0 + slot)];
  EXPECT_EQ(layer.flags, LayerEffectShown);
  EXPECT_EQ(layer.image, sprite);
  EXPECT_EQ(layer.value0, x);
}

TEST(SavePlay, SavesFromTheSaveScreenAndLoadsFromTheTitle) {
  SamplePlay play("save-load");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(WriteSystemBank(play));
  const std::filesystem::path data = play.game() / "data";
  // Slot 3 is the fourth row of the screens: record 4 of the save screen, button 3 of the load menu.
  constexpr int kSlotX = 60 + 100, kSlotY = 240 + 10;

  play.Step("the first page, after the auto save", [] { return PageWaits(0); }, kLook, [&] {
    const std::optional<std::vector<uint8_t>> bytes = odnkit::ReadFileBytes(data / "Auto.odn");
    ASSERT_TRUE(bytes);
    const std::optional<SavedGame> autoSave = DecodeSaveGame(*bytes, SaveVariant::Plain);
    ASSERT_TRUE(autoSave);
    // The position of the AutoSave statement itself, the tenth of the scene.
    EXPECT_EQ(autoSave->scriptIndex, kScene);
    EXPECT_EQ(autoSave->statementCount, 9);
    EXPECT_EQ(autoSave->background, 2);
    EXPECT_EQ(autoSave->char0[7], 10);
    play.Click(kPageX, kPageY);
  });
  platform::KeptFrame page;
  play.Step("Sora's page: the SAVE button", [] { return PageWaits(1); }, kLook, [&] {
    page = play.LastFrame();
    play.Click(kSaveX, kSaveY);
  });
  play.Step("the save screen: slot 3", [] { return gGameMode == GameModeSaveScreen; }, kLook, [&] {
    EXPECT_EQ(gSaveScreenButtons[4].kind, SaveKindEmptySlot);
    EXPECT_EQ(gSaveScreenButtons[4].value, 3);
    play.Click(kSlotX, kSlotY);
  });
  play.Step("its question", [] { return gGameMode == GameModeConfirm; }, kLook, [&] {
    EXPECT_TRUE(e2e::MatchesGolden(ConfirmBoxOf(play.LastFrame()), "confirm-save"));
    play.Click(kYesX, kYesY);
  });
  play.Step("the slot is filled", [] { return gGameMode == GameModeSaveScreen && gConfirmAction == 0; }, kLook, [&] {
    EXPECT_EQ(gSaveScreenButtons[4].kind, SaveKindUsedSlot);
    EXPECT_EQ(gSlotTimes[3][0], play.backend().LocalTime().year);
    const std::optional<std::vector<uint8_t>> bytes = odnkit::ReadFileBytes(data / "save03.odn");
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), odnkit::save::kSlotBytes);
    // The thumbnail is the page: somewhere in it the hill is not black.
    size_t lit = 0;
    for (size_t i = 0; i < odnkit::save::kThumbnailBytes; ++i) lit += (*bytes)[odnkit::save::kThumbnail + i] > 16;
    EXPECT_GT(lit, odnkit::save::kThumbnailBytes / 4);
    EXPECT_LT(ThumbnailDistance(*bytes, page), 8.0) << "the thumbnail is not the page under the screen";
    // Hovering the slot previews its thumbnail and date.
    play.Click(kSlotX, kSlotY - 200);  // an empty spot: nothing happens
  });
  play.Step("the pointer goes back onto the slot", [] { return gGameMode == GameModeSaveScreen; }, kLook,
            [&] { play.backend().SetCursor(kSlotX, kSlotY); });
  play.Step("the preview of the slot", [] { return gGameMode == GameModeSaveScreen; }, kLook, [&] {
    EXPECT_EQ(gLayers[LayerMenuHighlight].flags, LayerEffectShown);
    EXPECT_EQ(gLayers[LayerMenuHighlight].image, 4);
    // The frame shows the lit bar, the thumbnail (the hill's sky) and the date in white.
    const platform::KeptFrame frame = play.LastFrame();
    const auto at = [&](int x, int y) { return &frame.bgra[(size_t(y) * size_t(frame.width) + size_t(x)) * 4]; };
    EXPECT_GT(at(300, 238)[2], 100) << "no lit bar";
    EXPECT_GT(at(600, 200)[0] + at(600, 200)[1] + at(600, 200)[2], 150) << "no thumbnail of the page";
    EXPECT_GT(at(600, 345)[1], 200) << "no date";
    EXPECT_EQ(gScreenPartsImage[(size_t(96) * 256 + 128) * 3 + 1] > 16, true) << "no thumbnail is shown";
    EXPECT_TRUE(e2e::MatchesGolden(frame, "save-screen-hovered"));
    play.Click(608, 556);  // its LOAD button
  });
  play.Step("the load screen: the saved slot", [] { return gGameMode == GameModeLoadScreen; }, kLook,
            [&] { play.backend().SetCursor(kSlotX, kSlotY); });
  play.Step("the saved slot lit on the load screen", [] { return gGameMode == GameModeLoadScreen; }, kLook, [&] {
    EXPECT_TRUE(e2e::MatchesGolden(play.LastFrame(), "load-screen-hovered"));
    play.Click(100, 500, 0, true);  // a right click closes the screen
  });
  play.Step("the play goes on", [] { return PageWaits(1); }, kLook, [&] { play.Click(kPageX, kPageY); });
  // The story goes on after this scene; the way back to the title is the confirm box's.
  play.Step("to the last page", [] { return PageWaits(2); }, kLook, [&] {
    std::lock_guard<std::recursive_mutex> lock(gEngineLock);
    OpenConfirmBox(ConfirmAction::TitleReturn, 0);
  });
  play.Step("the box asks to go back to the title", [] { return gGameMode == GameModeConfirm; }, kLook, [&] {
    EXPECT_TRUE(e2e::MatchesGolden(ConfirmBoxOf(play.LastFrame()), "confirm-title-return"));
    play.Click(kYesX, kYesY);
  });
  play.Step("the title: its load button", [] { return gActiveBank == ScriptBankSystem && gGameMode == GameModeMenu; },
            kLook, [&] { play.Click(60 + 76, 340 + 14); });
  play.Step("the load menu: slot 3", [] { return gGameMode == GameModeLoadMenu; }, kLook, [&] {
    EXPECT_EQ(gMenuButtons[3].target, 3);
    EXPECT_EQ(gMenuButtons[3].value, 1) << "slot 3 is not shown as saved";
    EXPECT_EQ(gMenuButtons[2].value, 0);
    // No quick save yet: its row is greyed out and does nothing.
    EXPECT_EQ(gScreenObjects[0].sourceX, 0) << "the quick save's row does not show that there is none";
    EXPECT_EQ(gMenuButtons[kQuickRow].flags, 0);
    // A designed screen: its rows with their labels, and a back button that shows without the pointer.
    EXPECT_TRUE(e2e::MatchesGolden(play.LastFrame(), "load-menu"));
    play.backend().SetCursor(kSlotX, kSlotY);
  });
  play.Step("the saved slot lit", [] { return gGameMode == GameModeLoadMenu; }, kLook, [&] {
    EXPECT_TRUE(e2e::MatchesGolden(play.LastFrame(), "load-menu-hovered"));
    play.Click(kSlotX, kSlotY);
  });
  play.Step("its question", [] { return gGameMode == GameModeConfirm; }, kLook, [&] {
    EXPECT_TRUE(e2e::MatchesGolden(ConfirmBoxOf(play.LastFrame()), "confirm-load"));
    play.Click(kYesX, kYesY);
  });
  play.Step("the load fade", [] { return gActiveLayer == LayerFade && gFadeKind == LayerEffectLoad; }, 0,
            [&] { EXPECT_EQ(gGameMode, GameModeSceneChange); });
  play.Step("Sora's page is back", [] { return PageWaits(1); }, kLook, [&] {
    EXPECT_EQ(gGameMode, GameModeText);
    EXPECT_EQ(PageText(), "「うん。景色を覚えておこう。」");
    EXPECT_EQ(gCurrentBackground, 2);
    ExpectCharacter(0, 10, 60);
    ExpectCharacter(1, 11, 420);
    EXPECT_EQ(gCurrentBgm, 2);
    EXPECT_TRUE(gBgmBuffer && gBgmBuffer->IsPlaying());
    EXPECT_EQ(gLayers[LayerNamePlate].image, e2e::kSoraPlate) << "Sora's plate";
    EXPECT_EQ(gLayers[LayerNamePlate].flags, LayerEffectShown);
    play.Click(kPageX, kPageY);
  });
  play.Step("and the play goes on from it", [] { return PageWaits(2); }, kLook, [] {});

  EXPECT_EQ(play.Run(120'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// A save that the sample play writes, read back and written again, is the same file: the auto save, and
// a slot and the quick save made on Sora's page (the slot's thumbnail is no field of the record).
TEST(SavePlay, ASaveReadBackIsWrittenAgainByteForByte) {
  SamplePlay play("save-round-trip");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(WriteSystemBank(play));
  const std::filesystem::path data = play.game() / "data";

  play.Step("the first page, after the auto save", [] { return PageWaits(0); }, kLook,
            [&] { play.Click(kPageX, kPageY); });
  play.Step("Sora's page, saved", [] { return PageWaits(1); }, kLook, [&] {
    {
      std::lock_guard<std::recursive_mutex> lock(gEngineLock);
      ASSERT_TRUE(SaveGameToSlot(5));
      ASSERT_TRUE(SaveGameToFile("data\\save99.odn"));
    }
    struct Case {
      const char* file;
      SaveVariant variant;
    };
    for (const Case& c : {Case{"Auto.odn", SaveVariant::Plain}, Case{"save05.odn", SaveVariant::Slot},
                          Case{"save99.odn", SaveVariant::Plain}}) {
      SCOPED_TRACE(c.file);
      const std::optional<std::vector<uint8_t>> bytes = odnkit::ReadFileBytes(data / c.file);
      ASSERT_TRUE(bytes);
      const std::optional<SavedGame> game = DecodeSaveGame(*bytes, c.variant);
      ASSERT_TRUE(game);
      std::vector<uint8_t> again = EncodeSavedGame(*game, c.variant);
      ASSERT_EQ(again.size(), bytes->size());
      if (c.variant == SaveVariant::Slot)
        std::copy_n(bytes->begin() + odnkit::save::kThumbnail, odnkit::save::kThumbnailBytes,
                    again.begin() + odnkit::save::kThumbnail);
      const auto differ = std::mismatch(bytes->begin(), bytes->end(), again.begin());
      EXPECT_EQ(differ.first, bytes->end()) << "byte " << (differ.first - bytes->begin()) << " is written again as "
                                            << int(*differ.second) << ", not " << int(*differ.first);
    }
  });
  play.Step("the play goes on", [] { return PageWaits(1); }, kLook, [] {});

  EXPECT_EQ(play.Run(120'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// The quick save offered by the title's load menu: saved with the window's Q.SAVE on the last page,
// it is taken from the load menu after the way back to the title. No leaves a load menu that still
// loads a slot and asks again for the quick save; yes brings back the quick-saved page.
TEST(SavePlay, TheLoadMenuOffersTheQuickSave) {
  SamplePlay play("load-menu-quick");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(WriteSystemBank(play));
  const std::filesystem::path data = play.game() / "data";
  constexpr int kSlotX = 60 + 100, kSlotY = 240 + 10;
  const auto quickRowAsks = [] {
    return gGameMode == GameModeConfirm && gConfirmAction == int32_t(ConfirmAction::QuickLoad);
  };

  play.Step("the first page", [] { return PageWaits(0); }, kLook, [&] { play.Click(kPageX, kPageY); });
  play.Step("Sora's page: the SAVE button", [] { return PageWaits(1); }, kLook,
            [&] { play.Click(kSaveX, kSaveY); });
  play.Step("the save screen: slot 3", [] { return gGameMode == GameModeSaveScreen; }, kLook,
            [&] { play.Click(kSlotX, kSlotY); });
  play.Step("its question", [] { return gGameMode == GameModeConfirm; }, kLook, [&] { play.Click(kYesX, kYesY); });
  play.Step("saved: close the screen", [] { return gGameMode == GameModeSaveScreen && gConfirmAction == 0; }, kLook,
            [&] { play.Click(100, 500, 0, true); });
  play.Step("Sora's page again", [] { return PageWaits(1); }, kLook, [&] { play.Click(kPageX, kPageY); });
  std::string quickPage;
  play.Step("the last page: Q.SAVE", [] { return PageWaits(2); }, kLook, [&] {
    quickPage = PageText();
    play.Click(kQuickSaveX, kQuickSaveY);
  });
  play.Step("the quick save is on disk: back to the title",
            [&] { return std::filesystem::exists(data / "save99.odn") && PageWaits(2); }, kLook, [&] {
              std::lock_guard<std::recursive_mutex> lock(gEngineLock);
              OpenConfirmBox(ConfirmAction::TitleReturn, 0);
            });
  play.Step("the box asks to go back to the title", [] { return gGameMode == GameModeConfirm; }, kLook,
            [&] { play.Click(kYesX, kYesY); });
  play.Step("the title: its load button", [] { return gActiveBank == ScriptBankSystem && gGameMode == GameModeMenu; },
            kLook, [&] { play.Click(60 + 76, 340 + 14); });
  play.Step("the load menu: the quick save", [] { return gGameMode == GameModeLoadMenu; }, kLook, [&] {
    EXPECT_EQ(gScreenObjects[0].sourceX, 240) << "the quick save's row is greyed out";
    EXPECT_EQ(gMenuButtons[kQuickRow].flags, 1);
    // The quick save's row in its bright look, the pointer on none of the rows.
    EXPECT_TRUE(e2e::MatchesGolden(play.LastFrame(), "load-menu-quick"));
    play.Click(kQuickRowX, kQuickRowY);
  });
  play.Step("it asks over the load menu's picture: no", quickRowAsks, kLook, [&] {
    const platform::KeptFrame frame = play.LastFrame();
    const uint8_t* at = &frame.bgra[(size_t(100) * size_t(frame.width) + 700) * 4];
    EXPECT_GT(at[1], 30) << "the question is not asked over the load menu";
    EXPECT_TRUE(e2e::MatchesGolden(ConfirmBoxOf(frame), "confirm-quick-load"));
    play.Click(kNoX, kYesY);
  });
  play.Step("the load menu again: slot 3", [] { return gGameMode == GameModeLoadMenu; }, kLook, [&] {
    EXPECT_EQ(gMenuButtons[3].value, 1) << "slot 3 is not shown as saved";
    play.Click(kSlotX, kSlotY);
  });
  play.Step("the slot asks: no",
            [] { return gGameMode == GameModeConfirm && gConfirmAction == int32_t(ConfirmAction::LoadMenuSlot); },
            kLook, [&] { play.Click(kNoX, kYesY); });
  play.Step("the load menu: the quick save again", [] { return gGameMode == GameModeLoadMenu; }, kLook,
            [&] { play.Click(kQuickRowX, kQuickRowY); });
  play.Step("it asks: yes", quickRowAsks, kLook, [&] { play.Click(kYesX, kYesY); });
  play.Step("the quick load fades", [] { return gActiveLayer == LayerQuickSave && gFadeAlpha > 100; }, 0,
            [&] { EXPECT_EQ(gGameMode, GameModeSceneChange); });
  play.Step("the quick-saved page is back", [] { return PageWaits(2); }, kLook, [&] {
    EXPECT_EQ(gGameMode, GameModeText);
    EXPECT_EQ(PageText(), quickPage);
    EXPECT_EQ(gCurrentBackground, 2);
    ExpectCharacter(0, 10, 60);
    ExpectCharacter(1, 11, 420);
  });

  EXPECT_EQ(play.Run(180'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// A game quick-saved at a choice comes back with the plate of the question's speaker on, as the
// loader shows the name the script gave last. What follows the answer is narration, or a window that
// fades in before anyone speaks: the plate is gone there, whichever choice the game was saved at.
TEST(SavePlay, AQuickLoadAtAChoiceLeavesNoPlateAfterTheAnswer) {
  struct Case {
    const char* what;
    bool hillTop;                // saved at the hill top's count-down boxes, else at the first question
    std::function<bool()> then;  // after the second box is taken
  };
  const Case kCases[] = {
      {"the hill top's narration", true, [] { return SceneWaitsWith(15, "雲が"); }},
      {"the bakery's window fading in", false,
       [] { return gActiveBank == ScriptBankScenario && gScriptIndex == 16 && gWindowState == 2; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SamplePlay play(std::string("quick-load-choice-") + (c.hillTop ? "hill" : "first"));
    if (!play.ready()) GTEST_FAIL() << play.error();
    ASSERT_TRUE(play.StartInScene(14));
    const int scene = c.hillTop ? 15 : 14;
    const auto boxesStand = [scene] {
      return gActiveBank == ScriptBankScenario && gScriptIndex == scene && gGameMode == GameModeChoice2 &&
             gActiveLayer == 0 && gFadeKind == 0;
    };
    const auto takeBox = [&](int k) {
      const ScreenObject& box = gScreenObjects[size_t(k)];
      play.Click(box.x + box.width / 2, box.y + box.height / 2);
    };
    play.Step("the question", [] { return SceneWaitsWith(14, "どこへ行こうか"); }, kLook,
              [&] { play.Click(kPageX, 120); });
    if (c.hillTop) {
      play.Step("the first boxes: the hill top", [] { return gGameMode == GameModeChoice2 && gActiveLayer == 0; },
                kLook, [&] { takeBox(0); });
      for (const char* words : {"丘の上まで登ろう", "風に吹かれて", "どっちを見る"})
        play.Step(words, [words] { return SceneWaitsWith(15, words); }, kLook, [&] { play.Click(kPageX, 120); });
    }
    play.Step("the boxes stand: Q.SAVE", boxesStand, kLook, [&] {
      EXPECT_EQ(gLayers[LayerNamePlate].flags, 0) << "the question took its plate away";
      play.Click(kQuickSaveX, kQuickSaveY);
    });
    play.Step("saved: Q.LOAD", [&] { return std::filesystem::exists(play.game() / "data" / "save99.odn"); }, kLook,
              [&] { play.Click(kQuickSaveX, kQuickLoadY); });
    play.Step("its question", [] { return gGameMode == GameModeConfirm; }, kLook, [&] { play.Click(kYesX, kYesY); });
    play.Step("the quick load fades", [] { return gActiveLayer == LayerQuickSave; }, 0, [] {});
    play.Step("the boxes again, the question's plate on", boxesStand, kLook, [&] {
      EXPECT_EQ(gLayers[LayerNamePlate].flags, 1);
      takeBox(1);
    });
    play.Step("after the answer", c.then, 0, [] { EXPECT_EQ(gLayers[LayerNamePlate].flags, 0) << "a stale plate"; });
    EXPECT_EQ(play.Run(90'000), 0);
    EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
  }
}

// A quick save changed in a few bytes so that its screen cannot come back with it: the mode of a
// link menu without links or with an entry data06.odn lacks, of a temp movie without its buttons or
// going on past its script, of a chart on an entry that is no chart, of the chart's select mode.
// Loaded, each would leave a game that takes no click or key; each is refused as a damaged file is,
// while the same modes with their screens keep loading. Q.LOAD of a refused one leaves the page as it
// was, and the game goes on.
TEST(SavePlay, AQuickSaveWhoseScreenCannotComeBackIsRefused) {
  namespace layout = odnkit::save;
  SamplePlay play("unresumable");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(WriteSystemBank(play));
  const std::filesystem::path quick = play.game() / "data" / "save99.odn";
  using Bytes = std::vector<uint8_t>;
  const auto put = [](Bytes& b, size_t at, int32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
  };
  const auto mode = [](Bytes& b, int m) { b[layout::kMode] = uint8_t(m) ^ odnkit::kSaveMaskA; };
  const size_t button0 = layout::kMenuButtons, movie = layout::kPlainTail + layout::kTailTempMovie;
  const auto link = [&](Bytes& b, int entry) {
    mode(b, GameModeLinkMenu);
    put(b, button0 + 32, 1);  // flags: a link to click
    b[layout::kAnimeBuffer] = uint8_t(entry) ^ odnkit::kSaveMaskC;
  };
  const auto tempMovie = [&](Bytes& b, int32_t count) {
    mode(b, GameModeTempMovie);
    put(b, button0 + 32, 256);  // the settings button of the movie's screen
    put(b, movie + 4, kScene);
    put(b, movie + 8, count);
  };
  const auto chart = [&](Bytes& b, int32_t entry) {
    mode(b, GameModeChartMain);
    put(b, layout::kWindowLayer + 16, entry);  // the entry SetChartMode keeps in the window's value4
  };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    bool loads;
  };
  const Case kCases[] = {
      {"as saved, on a page", [](Bytes&) {}, true},
      {"a link menu without links", [&](Bytes& b) { mode(b, GameModeLinkMenu); }, false},
      {"a link menu of entry 10", [&](Bytes& b) { link(b, 10); }, true},
      {"a link menu of entry 255", [&](Bytes& b) { link(b, 255); }, false},
      {"a temp movie without buttons", [&](Bytes& b) { mode(b, GameModeTempMovie); }, false},
      {"a temp movie at the hill's fifth statement", [&](Bytes& b) { tempMovie(b, 5); }, true},
      {"a temp movie past the end of its script", [&](Bytes& b) { tempMovie(b, 60'000); }, false},
      {"the chart, on the window's own numbers", [&](Bytes& b) { mode(b, GameModeChartMain); }, false},
      {"the chart of entry 60", [&](Bytes& b) { chart(b, 60); }, true},
      {"the chart of entry 999", [&](Bytes& b) { chart(b, 999); }, false},
      {"the chart's select mode", [&](Bytes& b) { mode(b, GameModeChartSelect); }, false},
      // The window's buttons answer on a custom choice, its choices come back with their command.
      {"a custom choice on a page", [&](Bytes& b) { mode(b, GameModeCustomChoice); }, true},
  };

  play.Step("the first page", [] { return PageWaits(0); }, kLook, [&] { play.Click(kPageX, kPageY); });
  play.Step("Sora's page: Q.SAVE", [] { return PageWaits(1); }, kLook, [&] { play.Click(kQuickSaveX, kQuickSaveY); });
  play.Step("the quick save, changed", [&] { return std::filesystem::exists(quick) && PageWaits(1); }, kLook, [&] {
    const std::optional<Bytes> saved = odnkit::ReadFileBytes(quick);
    ASSERT_TRUE(saved);
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      Bytes changed = *saved;
      c.change(changed);
      ASSERT_TRUE(odnkit::WriteFileBytes(quick, changed));
      EXPECT_EQ(SaveFileLoadable("data\\save99.odn", SaveVariant::Plain), c.loads);
    }
    Bytes noLink = *saved;
    mode(noLink, GameModeLinkMenu);
    ASSERT_TRUE(odnkit::WriteFileBytes(quick, noLink));
    play.Click(767, 513);  // Q.LOAD
  });
  play.Step("Q.LOAD asks", [] { return gGameMode == GameModeConfirm; }, kLook, [&] { play.Click(kYesX, kYesY); });
  play.Step("nothing was loaded: the page waits as it was", [] { return PageWaits(1) && gFadeKind == 0; }, kLook,
            [&] {
              EXPECT_EQ(gGameMode, GameModeText);
              EXPECT_EQ(PageText(), "「うん。景色を覚えておこう。」");
              play.Click(kPageX, kPageY);
            });
  play.Step("and the game goes on", [] { return PageWaits(2); }, kLook, [] {});
  EXPECT_EQ(play.Run(120'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// A quick save made on the custom choice of the extra menu's side story comes back on that choice:
// its command runs again, and the choice takes its click.
TEST(SavePlay, AQuickSaveOnACustomChoiceComesBackToTheChoice) {
  const int kSideStory = 25;
  SamplePlay play("custom-choice-quick");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.StartInScene(kSideStory));
  const std::filesystem::path quick = play.game() / "data" / "save99.odn";
  const auto choiceUp = [] {
    return gGameMode == GameModeCustomChoice && gActiveLayer == 0 && gChoiceAreas[1][0].used == 1;
  };
  play.Step("the question's page", [] { return PageWaits(0, kSideStory); }, kLook, [&] { play.Click(kPageX, kPageY); });
  play.Step("the choice: Q.SAVE", choiceUp, kLook, [&] { play.Click(kQuickSaveX, kQuickSaveY); });
  play.Step("saved: on to the first place", [&] { return std::filesystem::exists(quick) && choiceUp(); }, kLook,
            [&] { play.Click(400, 244); });
  const auto harbourPage = [] {
    return gGameMode == GameModeText && gActiveLayer == 0 && gClickWait > 0 && gOmakeFlags[0][1] == 1;
  };
  play.Step("the harbour: Q.LOAD", harbourPage, kLook, [&] { play.Click(767, 513); });
  play.Step("Q.LOAD asks", [] { return gGameMode == GameModeConfirm; }, kLook, [&] { play.Click(kYesX, kYesY); });
  play.Step("the choice is back", [&] { return choiceUp() && gFadeKind == 0; }, kLook, [&] { play.Click(400, 244); });
  play.Step("and takes its click", harbourPage, kLook, [] { EXPECT_EQ(gScriptIndex, 25); });
  EXPECT_EQ(play.Run(120'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// A crash right after a save, as the system meets it (SIGKILL: an out-of-memory kill, a logout that
// would not wait, a power cut that the files survive): the game started again has all that the save
// kept of the play. The pages read before it are still read, and a quick save still loads through the
// window's Q.LOAD.
TEST(SavePlay, AKillAfterASaveLosesNothingOfThePlay) {
  enum class Save { Quick, Slot, Auto };
  struct Case {
    const char* name;
    Save save;
  };
  constexpr int kSea = 12;  // the scene before the hill, which auto-saves as it is entered
  constexpr int kSlotX = 60 + 100, kSlotY = 240 + 10, kQuickLoadX = 767, kQuickLoadY = 513;
  for (const Case& c : {Case{"quick save", Save::Quick}, Case{"slot save", Save::Slot}, Case{"auto save", Save::Auto}}) {
    SCOPED_TRACE(c.name);
    SamplePlay play(std::string("kill-after-") + c.name);
    if (!play.ready()) GTEST_FAIL() << play.error();
    const std::filesystem::path data = play.game() / "data";
    if (c.save == Save::Auto) {
      ASSERT_TRUE(play.StartInScene(kSea));
    } else {
      ASSERT_TRUE(WriteSystemBank(play));
    }
    const auto killWhen = [&play](std::function<bool()> cue) {
      play.Step("saved: the process is killed", std::move(cue), 0, [] { std::raise(SIGKILL); });
      play.Run(120'000);
    };
    std::string quickPage;
    switch (c.save) {
      case Save::Quick:
        EXPECT_EXIT(
            {
              play.Step("the first page", [] { return PageWaits(0); }, kLook, [&] { play.Click(kPageX, kPageY); });
              play.Step("Sora's page: Q.SAVE", [] { return PageWaits(1); }, kLook,
                        [&] { play.Click(kQuickSaveX, kQuickSaveY); });
              killWhen([&] { return std::filesystem::exists(data / "save99.odn") && PageWaits(1); });
            },
            ::testing::KilledBySignal(SIGKILL), "");
        break;
      case Save::Slot:
        EXPECT_EXIT(
            {
              play.Step("the first page", [] { return PageWaits(0); }, kLook, [&] { play.Click(kPageX, kPageY); });
              play.Step("Sora's page: SAVE", [] { return PageWaits(1); }, kLook, [&] { play.Click(kSaveX, kSaveY); });
              play.Step("the save screen: slot 3", [] { return gGameMode == GameModeSaveScreen; }, kLook,
                        [&] { play.Click(kSlotX, kSlotY); });
              play.Step("its question", [] { return gGameMode == GameModeConfirm; }, kLook,
                        [&] { play.Click(kYesX, kYesY); });
              killWhen([] { return gGameMode == GameModeSaveScreen && gConfirmAction == 0; });
            },
            ::testing::KilledBySignal(SIGKILL), "");
        break;
      case Save::Auto:
        EXPECT_EXIT(
            {
              play.Step("the sea's first page", [] { return PageWaits(0, kSea); }, kLook,
                        [&] { play.Click(kPageX, kPageY); });
              play.Step("the sea's second page", [] { return PageWaits(1, kSea); }, kLook,
                        [&] { play.Click(kPageX, kPageY); });
              // The hill auto-saves before its first page.
              killWhen([] { return PageWaits(0); });
            },
            ::testing::KilledBySignal(SIGKILL), "");
        break;
    }

    // The game started again in the same folder.
    if (c.save == Save::Auto) {
      ASSERT_TRUE(std::filesystem::exists(data / "Auto.odn"));
      play.Step("the sea again: its pages were read", [] { return PageWaits(0, kSea); }, kLook, [] {
        EXPECT_TRUE(ReadMarkSet(kSea, 0));
        EXPECT_TRUE(ReadMarkSet(kSea, 1));
      });
    } else {
      play.Step("the first page again: it was read", [] { return PageWaits(0); }, kLook, [&] {
        EXPECT_TRUE(ReadMarkSet(kScene, 0));
        if (c.save == Save::Quick) play.Click(kQuickLoadX, kQuickLoadY);
      });
    }
    if (c.save == Save::Quick) {
      play.Step("Q.LOAD asks", [] { return gGameMode == GameModeConfirm && gConfirmAction == int32_t(ConfirmAction::QuickLoad); },
                kLook, [&] { play.Click(kYesX, kYesY); });
      play.Step("the quick-saved page is back", [] { return PageWaits(1); }, kLook,
                [] { EXPECT_EQ(PageText(), "「うん。景色を覚えておこう。」"); });
    }
    EXPECT_EQ(play.Run(120'000), 0);
    EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
  }
}

}  // namespace
