#include "engine/screens/save_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/archive_reader.h"
#include "engine/core/picture_probe_for_tests.h"
#include "engine/core/text_raster.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/save_file.h"
#include "engine/screens/slot_snapshot.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/scene_fades.h"
#include "format/odn_format.h"
#include "platform/text.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/screen_script_writer.h"

namespace {

using frame_fixture::FrameTest;

// Entry 0 the save screen, 1 the load screen, 2 a page with one other slot, 3 a page of bad indexes.
const std::vector<std::string> kEntries = {
    "SetSaveSysState(1,2,0,0,800,600,0,0,0);\nSetLoadMenu(100,100,3,0);\nSetLoadMenu(100,140,9,1);\n"
    "ChangeMode(1,700,20,64,24,0,0);\nSetPageButton(600,20,64,24,0,0,2,22);\n"
    "CloseSaveSystem(700,560,80,32,0,0);\n$",
    "SetSaveSysState(1,2,0,0,800,600,0,0,0);\nSetLoadMenu(100,100,3,0);\nSetLoadMenu(100,140,9,1);\n"
    "ChangeMode(0,700,20,64,24,0,0);\nCloseSaveSystem(700,560,80,32,0,0);\n$",
    "SetLoadMenu(100,100,20,0);\n$",
    "SetLoadMenu(0,0,5,14);\nSetPageButton(0,0,64,24,0,0,2,128);\nSetObject(0,0,8,8,0,0,87);\n$",
};

class SaveScreensTest : public FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    std::filesystem::create_directories(folder_ / "data");
    gDibBits.assign(ScreenImageBytes(800, 600), 0);
    gScreenPartsImage.assign(ScreenImageBytes(800, 600), 0);
    WriteScreenPictures(30);
    WriteSprites(3);
    OpenSound();
    MakeFont();
    odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
    for (const std::string& text : kEntries) writer.AddEntry(std::vector<uint8_t>(text.begin(), text.end()));
    std::vector<uint8_t> bytes = writer.Build().value();
    uint8_t key = odnkit::kScreenScriptXorStart;
    for (uint8_t& b : bytes) b ^= key--;
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", bytes));
    InstallBankSource(ScriptBankScenario, "@script 0\n%A();\n%B();\n%C();\n");
    SetupSaveSystem(0, 1);
  }
  // The screen opened from text play, as the menu command opens it.
  void Open(bool load) {
    gGameMode = GameModeText;
    ASSERT_TRUE(OpenSaveScreen(load ? 1 : 0, GameModeText));
    gGameMode = load ? GameModeLoadScreen : GameModeSaveScreen;
  }
  static void ClickRecord(int record) {
    const SaveScreenButton& b = gSaveScreenButtons[size_t(record)];
    SaveScreenClick(b.x + 5, b.y + 5);
  }
  static void Yes() { ConfirmBoxClick(240, 310); }
};

TEST_F(SaveScreensTest, HoverAndClicksOfSlotsByScreenAndKind) {
  // Slot 9 (record 2) holds a save; slot 3 (record 1) is empty.
  gStatementCount = 2;
  ASSERT_TRUE(SaveGameToSlot(9));
  struct Case {
    const char* name;
    bool load;
    int record;
    bool highlighted, preview;
    int32_t action;  // the box that a click opens, 0 none
  };
  const Case kCases[] = {
      {"save screen, empty slot", false, 1, true, false, int32_t(ConfirmAction::SaveSlot)},
      {"save screen, used slot", false, 2, true, true, int32_t(ConfirmAction::SaveSlot)},
      {"load screen, empty slot", true, 1, false, false, 0},
      {"load screen, used slot", true, 2, true, true, int32_t(ConfirmAction::LoadSlot)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gConfirmAction = 0;
    Open(c.load);
    EXPECT_EQ(gSaveScreenButtons[2].kind, SaveKindUsedSlot);
    EXPECT_EQ(gSaveScreenButtons[1].kind, SaveKindEmptySlot);
    const SaveScreenButton& b = gSaveScreenButtons[size_t(c.record)];
    SaveScreenMouseMove(b.x + 5, b.y + 5);
    const LayerState& h = gLayers[LayerMenuHighlight];
    EXPECT_EQ(h.flags == LayerEffectShown, c.highlighted);
    EXPECT_EQ(h.flags == LayerEffectShown && h.image != 0, c.preview);
    if (c.preview) {
      EXPECT_GT(gLayers[LayerText].value5, 10) << "the date text has its glyphs";
    }
    ClickRecord(c.record);
    EXPECT_EQ(gConfirmAction, c.action);
    if (c.action) {
      EXPECT_EQ(gConfirmArg, c.record);
    }
    gGameMode = GameModeText;
  }
  // A point on no defined record asks nothing: the records SetLoadMenu never named are not there.
  Open(false);
  gConfirmAction = 0;
  SaveScreenClick(0, 0);
  EXPECT_EQ(gConfirmAction, 0);
}

// Saving through the question marks the slot only once the file is there, and the screen stays.
TEST_F(SaveScreensTest, SavingIntoASlotLabelsItAndKeepsTheScreen) {
  h_->SetLocalTime({2026, 5, 1, 6, 7, 8, 9, 0});
  std::strcpy(gSceneTitle.data(), "hill");
  Open(false);
  ClickRecord(1);
  ASSERT_EQ(gGameMode, GameModeConfirm);
  Yes();
  EXPECT_EQ(gGameMode, GameModeSaveScreen);
  EXPECT_EQ(gConfirmAction, 0);
  EXPECT_EQ(gSaveScreenButtons[1].kind, SaveKindUsedSlot);
  EXPECT_TRUE(SlotSaveLoadable(3));
  EXPECT_EQ(gSlotTimes[3][1], 5);
  EXPECT_EQ(gSlotTimes[3][3], 6);

  // With nowhere to write, the slot stays empty and unlabelled.
  std::filesystem::remove_all(folder_ / "data");
  std::FILE* f = std::fopen((folder_ / "data").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ClickRecord(2);
  Yes();
  EXPECT_EQ(gGameMode, GameModeSaveScreen);
  EXPECT_EQ(gSaveScreenButtons[2].kind, SaveKindEmptySlot);
  // The player is told, with the file and the reason.
  ASSERT_EQ(h_->dialogs().size(), 1u);
  const std::string told = h_->dialogs()[0].text;
  EXPECT_NE(told.find(std::string("ゲームをセーブできませんでした。")), std::string::npos) << told;
  EXPECT_NE(told.find("data\\save09.odn"), std::string::npos) << told;
  EXPECT_NE(told.find("Not a directory"), std::string::npos) << told;
}

// A screen that names slot 99, the quick save's file, neither writes over the quick save nor offers
// it for loading.
TEST_F(SaveScreensTest, ASlotOutsideTheNumberedSlotsIsRefused) {
  gGameMode = GameModeText;
  gScriptIndex = 0;
  gStatementCount = 2;
  ASSERT_TRUE(SaveGameToFile("data\\save99.odn"));
  const std::vector<uint8_t> quick = odnkit::ReadFileBytes(folder_ / "data" / "save99.odn").value();
  const std::vector<std::string> entries = {
      "SetSaveSysState(1,2,0,0,800,600,0,0,0);\nSetLoadMenu(100,100,99,0);\nSetLoadMenu(100,140,30,1);\n"
      "CloseSaveSystem(700,560,80,32,0,0);\n$",
  };
  odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
  for (const std::string& text : entries) writer.AddEntry(std::vector<uint8_t>(text.begin(), text.end()));
  std::vector<uint8_t> bytes = writer.Build().value();
  odnkit::ScrambleScreenScripts(bytes);
  ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", bytes));
  for (const int record : {1, 2}) {
    SCOPED_TRACE(record);
    const size_t shown = h_->dialogs().size();
    gGameMode = GameModeText;
    ASSERT_TRUE(OpenSaveScreen(0, GameModeText));
    gGameMode = GameModeSaveScreen;
    EXPECT_EQ(gSaveScreenButtons[size_t(record)].kind, SaveKindEmptySlot);
    ClickRecord(record);
    Yes();
    EXPECT_EQ(gSaveScreenButtons[size_t(record)].kind, SaveKindEmptySlot);
    EXPECT_EQ(odnkit::ReadFileBytes(folder_ / "data" / "save99.odn").value(), quick);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "data" / "save30.odn"));
    ASSERT_EQ(h_->dialogs().size(), shown + 1);
    EXPECT_NE(h_->dialogs().back().text.find(std::string("ゲームをセーブできませんでした。")), std::string::npos);
  }
}

// Loading through the question starts the load fade, and the fade's end restores the saved game.
TEST_F(SaveScreensTest, LoadingASlotFadesIntoTheSavedGame) {
  gGameMode = GameModePictureView;
  gScriptIndex = 0;
  gStatementCount = 3;
  gFlags[5] = 1;
  ASSERT_TRUE(SaveGameToSlot(3));
  gFlags[5] = 0;
  Open(true);
  ClickRecord(1);
  ASSERT_EQ(gConfirmAction, int32_t(ConfirmAction::LoadSlot));
  h_->ClearTrace();
  Yes();
  // The load gives the main window the focus.
  const std::vector<std::string> trace = h_->trace();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "SetFocus"), 1);
  EXPECT_EQ(gGameMode, GameModeSceneChange);
  EXPECT_EQ(gFadeKind, LayerEffectLoad);
  EXPECT_EQ(gFadeSpeed, 2000);
  EXPECT_EQ(gPendingTarget, 3);
  EXPECT_EQ(gActiveLayer, LayerFade);
  h_->Advance(1500);
  UpdateLayerEffect();
  EXPECT_EQ(gFlags[5], 1);
  EXPECT_EQ(gReturnMode, GameModePictureView);
  h_->Advance(1500);
  UpdateLayerEffect();
  EXPECT_EQ(gGameMode, GameModePictureView);

  // A slot whose file went away after the screen showed it is answered as no.
  std::filesystem::remove(folder_ / "data" / "save03.odn");
  Open(true);
  ClickRecord(1);
  Yes();
  EXPECT_EQ(gGameMode, GameModeLoadScreen);
  EXPECT_EQ(gFlags[5], 1);
}

TEST_F(SaveScreensTest, SwitchPagesAndCloseKeepTheReturnMode) {
  Open(false);
  // The page defines one slot; the second slot of the screen stays as it was.
  ClickRecord(22);
  EXPECT_EQ(gSaveScreenButtons[1].value, 20);
  EXPECT_EQ(gSaveScreenButtons[2].value, 9);
  // The switch goes to the load screen and keeps the mode it came from.
  ClickRecord(21);
  EXPECT_EQ(gGameMode, GameModeLoadScreen);
  EXPECT_EQ(gSaveScreenReturnMode, GameModeText);
  // Indexes outside the tables are ignored.
  OpenSaveScreen(3, GameModeLoadScreen);
  EXPECT_EQ(gSaveScreenButtons[1].value, 3);
  // A right click anywhere closes; with a click wait in text play the wait mark comes back.
  gClickWait = 1;
  SaveScreenRightClick(300, 300);
  EXPECT_EQ(gGameMode, GameModeText);
  EXPECT_EQ(gLayers[LayerMenuHighlight].value5, 32);
  EXPECT_EQ(gLayers[LayerMenuHighlight].flags, 1);
}

// The screen's pictures over black, with a button sheet whose every pixel names its place: the slot
// numbers from the digit cells at (640 + 16 d, 584), the labels and the hovered slot's date as their
// glyphs lay them out, and its thumbnail copied to (518, 128).
TEST_F(SaveScreensTest, DigitsLabelsAndPreviewStandWhereTheLayoutPutsThem) {
  using picture_probe::At;
  h_->SetLocalTime({2026, 5, 1, 6, 7, 8, 9, 0});
  ASSERT_TRUE(SaveGameToSlot(9));  // record 2 (slot 9, y 140) used, record 1 (slot 3, y 100) empty
  odnkit::RgbaImage named{800, 600, {}};
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      // Only the digits are named: a sheet without runs would not fit the sprite reader's buffer.
      const picture_probe::Rgb c = x >= 640 && y >= 584 ? picture_probe::Named(x, y) : picture_probe::Rgb{};
      named.pixels.insert(named.pixels.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(255)});
    }
  odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kAbsolute);
  for (int i = 0; i < 3; ++i)
    writer.AddEntry(odnkit::EncodeOdnPicture(i == 2 ? named : Flat(800, 600, i), odnkit::OdnPictureKind::kSprite).value());
  ASSERT_TRUE(writer.WriteFile(folder_ / "data01.odn"));
  Open(false);
  SaveScreenMouseMove(105, 145);
  ASSERT_NE(gLayers[LayerMenuHighlight].image, 0) << "the used slot shows its preview";
  // What the hover rendered, again: the date's glyphs and the empty slot's label.
  PixelBuffer white(size_t(880) * 256 * 3 + 8, 255), date(size_t(880) * 256 * 3 + 8, 0), label(size_t(880) * 32 * 3, 0);
  ASSERT_TRUE(PreviewSlotInfo(9, white, date));
  std::string dashes = platform::Utf8ToSjis("－－－－－－－－－－－－－－－－－－");
  std::vector<char> text(dashes.begin(), dashes.end());
  text.push_back(0);
  RenderMessageText(text, label, false);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) picture_probe::Put(gScreenPartsImage, x, y, {x, y, 7}, 256, 192);
  std::fill(gTransitionImage.begin(), gTransitionImage.end(), uint8_t(0));
  std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), uint8_t(0));
  ComposeSaveScreen();

  // Slot numbers 4 and 10 at y + 4: one digit at x 25, two at x 16 and 30.
  struct Digit {
    int x, y, digit;
  } kDigits[] = {{25, 104, 4}, {16, 144, 1}, {30, 144, 0}};
  for (const Digit& d : kDigits) {
    SCOPED_TRACE(std::to_string(d.x) + "," + std::to_string(d.y));
    // Column 2 on: the ones digit covers the tens digit's last two columns.
    EXPECT_EQ(picture_probe::SourceAt(gFrameBuffer, d.x + 2, d.y), (picture_probe::Point{640 + 16 * d.digit + 2, 584}));
    EXPECT_EQ(picture_probe::SourceAt(gFrameBuffer, d.x + 13, d.y + 15),
              (picture_probe::Point{640 + 16 * d.digit + 13, 599}));
    EXPECT_FALSE(picture_probe::SourceAt(gFrameBuffer, d.x + 2, d.y - 1));
    EXPECT_FALSE(picture_probe::SourceAt(gFrameBuffer, d.x + 2, d.y + 16));
  }
  EXPECT_FALSE(picture_probe::SourceAt(gFrameBuffer, 16, 104)) << "no tens digit for slot 4";

  // The expected picture of a row of glyph cells drawn in white over black: 32-pixel cells taken
  // every 32 pixels of the glyph buffer, placed every `pitch` pixels, each over the one before
  // (label cells every 24 from the record's x, from y - 1; the date's every 19 from (540, 337)).
  const auto expectGlyphs = [&](const PixelBuffer& glyphs, int left, int top, int pitch, int cells, int rows) {
    const int width = pitch * (cells - 1) + 32;
    std::vector<double> expected(size_t(width) * size_t(rows), 0.0);
    for (int cell = 0; cell < cells; ++cell)
      for (int c = 0; c < 32; ++c)
        for (int r = 0; r < rows; ++r) {
          double& e = expected[size_t(r) * size_t(width) + size_t(pitch * cell + c)];
          e += (255.0 - e) * glyphs[(size_t(r) * 880 + size_t(32 * cell + c)) * 3] / 255.0;
        }
    int lit = 0, wrong = 0;
    for (int r = 0; r < rows; ++r)
      for (int x = 0; x < width; ++x) {
        const double e = expected[size_t(r) * size_t(width) + size_t(x)];
        lit += e > 128;
        wrong += std::abs(At(gFrameBuffer, left + x, top + r).g - e) > 4;
      }
    EXPECT_GT(lit, 20) << "the text is drawn";
    EXPECT_EQ(wrong, 0) << "pixels that differ from the expected text";
  };
  expectGlyphs(label, 100, 99, 24, 18, 32);
  const int dateGlyphs = std::clamp(int(gLayers[LayerText].value5), 0, 26);
  ASSERT_GT(dateGlyphs, 8);
  expectGlyphs(date, 540, 337, 19, dateGlyphs - 1, 33);  // the last cell is wider

  EXPECT_EQ(At(gFrameBuffer, 518, 128), (picture_probe::Rgb{0, 0, 7}));
  EXPECT_EQ(At(gFrameBuffer, 773, 319), (picture_probe::Rgb{255, 191, 7}));
  EXPECT_EQ(At(gFrameBuffer, 517, 200), picture_probe::Rgb{});
  EXPECT_EQ(At(gFrameBuffer, 774, 200), picture_probe::Rgb{});
}

}  // namespace
