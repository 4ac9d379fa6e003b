#include "engine/script/character_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/char_slots.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/layer_effect_step.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "tools/odnkit/name_list_writer.h"

namespace {

using frame_fixture::PictureTone;

struct Rect {
  int32_t v0, v1, v2, v3, v4, v5;
};
void ExpectValues(const LayerState& l, const Rect& want) {
  EXPECT_EQ(l.value0, want.v0);
  EXPECT_EQ(l.value1, want.v1);
  EXPECT_EQ(l.value2, want.v2);
  EXPECT_EQ(l.value3, want.v3);
  EXPECT_EQ(l.value4, want.v4);
  EXPECT_EQ(l.value5, want.v5);
}

class CharacterCommandsTest : public frame_fixture::FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    WriteSprites(12);
    const std::vector<std::string> names = {"mina", "sora"};
    odnkit::WriteFileBytes(folder_ / "data01.lst", odnkit::BuildNameList(names).value());
    // Entry 0 of data06.odn: a wait table of 2, 3, 4 ... frames.
    odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
    const std::string text = "%SetPartsWait(\"2,3,4,5\");$";
    writer.AddEntry(std::vector<uint8_t>(text.begin(), text.end()));
    std::vector<uint8_t> bytes = writer.Build().value();
    uint8_t key = odnkit::kScreenScriptXorStart;
    for (uint8_t& b : bytes) b ^= key--;
    odnkit::WriteFileBytes(folder_ / "data06.odn", bytes);
  }
  // Steps the running layer effect and the character fades as the frame ticks do, for `ms`.
  void RunEffects(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 33) {
      h_->Advance(33);
      UpdateLayerEffect();
      UpdateTimedEffects();
    }
  }
};

// ---- classic slots ------------------------------------------------------------------------------------

TEST_F(CharacterCommandsTest, SetCharactorFadesThePictureInAndThenShowsIt) {
  EXPECT_EQ(RunStatementText("%SetCharactor(7,40,30,8,0,320,560,2,1);"), CommandResultContinue);
  const LayerState& layer = gLayers[LayerChar1];
  EXPECT_EQ(layer.flags, LayerEffectFadeIn);
  EXPECT_EQ(layer.alpha, 0);
  EXPECT_EQ(layer.speed, 2800);
  EXPECT_EQ(layer.image, 7);
  ExpectValues(layer, {40, 30, 8, 0, 320, 560});
  EXPECT_EQ(gActiveLayer, LayerChar1);
  EXPECT_EQ(gScriptReady, 0);
  EXPECT_EQ(gCharImage1[0], PictureTone(7));
  EXPECT_EQ(gCharImage0[0], 0);
  RunEffects(1000);
  EXPECT_EQ(layer.flags, LayerEffectShown);
  EXPECT_EQ(layer.alpha, 255);
  EXPECT_EQ(gScriptReady, 1);

  // The picture already in the slot: nothing, no wait. Speed 0 shows another one at once.
  EXPECT_EQ(RunStatementText("%SetCharactor(7,0,0,0,0,8,8,3,1);"), CommandResultContinue);
  EXPECT_EQ(layer.value0, 40);
  EXPECT_EQ(RunStatementText("%SetCharactor(3,0,0,0,0,8,8,0,0);"), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerChar0].flags, LayerEffectShown);
  EXPECT_EQ(gLayers[LayerChar0].alpha, 255);
  EXPECT_EQ(gCharImage0[0], PictureTone(3));
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gActiveLayer, 0);
}

TEST_F(CharacterCommandsTest, ChangeCharactorCrossFadesAnOccupiedSlot) {
  // An empty slot fades in as with SetCharactor.
  RunStatementText("%ChangeCharactor(2,0,0,0,0,320,560,1,0);");
  EXPECT_EQ(gLayers[LayerChar0].flags, LayerEffectFadeIn);
  EXPECT_EQ(gLayers[LayerChar0].speed, 1593);
  RunEffects(2000);
  // Occupied, with a fade: the incoming picture waits in the transition picture.
  RunStatementText("%ChangeCharactor(5,100,0,0,0,320,560,4,0);");
  const LayerState& change = gLayers[LayerCharChange];
  EXPECT_EQ(change.flags, LayerEffectCharChange);
  EXPECT_EQ(change.image, 0);
  EXPECT_EQ(change.speed, 6200);
  EXPECT_EQ(change.value0, 100);
  EXPECT_EQ(gLayers[LayerChar0].image, 5);
  EXPECT_EQ(gActiveLayer, LayerCharChange);
  EXPECT_EQ(gScriptReady, 0);
  EXPECT_EQ(gTransitionImage[0], PictureTone(5));
  EXPECT_EQ(gCharImage0[0], PictureTone(2));
  RunEffects(600);
  EXPECT_EQ(gCharImage0[0], PictureTone(5));
  EXPECT_EQ(change.flags, 0);
  EXPECT_EQ(gLayers[LayerChar0].flags, LayerEffectShown);
  EXPECT_EQ(gScriptReady, 1);
  // Occupied, speed 0: replaced at once.
  RunStatementText("%ChangeCharactor(9,60,0,0,0,320,560,0,0);");
  EXPECT_EQ(gCharImage0[0], PictureTone(9));
  EXPECT_EQ(gLayers[LayerChar0].value0, 60);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gLayers[LayerCharChange].flags, 0);
}

TEST_F(CharacterCommandsTest, EraseCharactorFadesOutOnlyAShownSlot) {
  struct Case {
    const char* name;
    int32_t flags;
    const char* statement;
    int32_t wantFlags, wantAlpha;
    bool waits;
  };
  const Case kCases[] = {
      {"a hidden slot is left alone", 0, "%EraseCharactor(2,1);", 0, 77, false},
      {"speed 0 hides at once", LayerEffectShown, "%EraseCharactor(0,1);", 0, 0, false},
      {"a speed fades out", LayerEffectShown, "%EraseCharactor(3,1);", LayerEffectFadeOut, 77, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LayerState& layer = gLayers[LayerChar1];
    layer.flags = c.flags;
    layer.alpha = 77;
    layer.image = 4;
    gScriptReady = 1;
    gActiveLayer = 0;
    EXPECT_EQ(RunStatementText(c.statement), CommandResultContinue);
    EXPECT_EQ(layer.image, 0);
    EXPECT_EQ(layer.flags, c.wantFlags);
    EXPECT_EQ(layer.alpha, c.wantAlpha);
    EXPECT_EQ(gScriptReady, c.waits ? 0 : 1);
    EXPECT_EQ(gActiveLayer, c.waits ? LayerChar1 : 0);
  }
}

TEST_F(CharacterCommandsTest, EraseCharaAllFadesBothSlotsOrClearsThemWhenSkipping) {
  for (int32_t slot : {0, 1}) {
    LayerState& layer = gLayers[size_t(LayerChar0 + slot)];
    layer.flags = LayerEffectShown;
    layer.alpha = 255;
    layer.image = 3 + slot;
  }
  RunStatementText("%EraseCharaAll(2,0);");
  EXPECT_EQ(gLayers[LayerChar0].flags, LayerEffectEraseChars);
  EXPECT_EQ(gActiveLayer, LayerChar0);
  RunEffects(450);
  EXPECT_GT(gLayers[LayerChar1].alpha, 0);
  EXPECT_EQ(gLayers[LayerChar1].alpha, gLayers[LayerChar0].alpha);
  RunEffects(600);
  for (int32_t id : {LayerChar0, LayerChar1}) {
    EXPECT_EQ(gLayers[size_t(id)].flags, 0);
    EXPECT_EQ(gLayers[size_t(id)].image, 0);
  }
  EXPECT_EQ(gScriptReady, 1);

  gLayers[LayerChar1].flags = LayerEffectShown;
  gLayers[LayerChar1].image = 4;
  gSkipMode = 1;
  RunStatementText("%EraseCharaAll(4,1);");
  EXPECT_EQ(gLayers[LayerChar1].flags, 0);
  EXPECT_EQ(gLayers[LayerChar1].image, 0);
  EXPECT_EQ(gScriptReady, 1);
}

// Whatever slot it names, the erase fades both classic slots out; a slot that is neither picks slot 0's
// layer to carry the effect.
TEST_F(CharacterCommandsTest, EraseCharaAllErasesBothSlotsWhateverTheSlot) {
  for (int32_t named : {0, 1, 2, -1, 9}) {
    SCOPED_TRACE(named);
    for (int32_t slot : {0, 1}) {
      LayerState& layer = gLayers[size_t(LayerChar0 + slot)];
      layer.flags = LayerEffectShown;
      layer.alpha = 255;
      layer.image = 3 + slot;
    }
    gScriptReady = 1;
    RunStatementText("%EraseCharaAll(2," + std::to_string(named) + ");");
    EXPECT_EQ(gScriptReady, 0);
    RunEffects(1200);
    for (int32_t id : {LayerChar0, LayerChar1}) {
      EXPECT_EQ(gLayers[size_t(id)].flags, 0) << id;
      EXPECT_EQ(gLayers[size_t(id)].image, 0) << id;
    }
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gActiveLayer, 0);
  }
}

// The headless backend that runs a test's check when a message box comes up: a missing archive raises
// its box in the middle of a picture load.
class BoxWatchingBackend : public platform::HeadlessBackend {
 public:
  std::function<void()> onBox;
  int MessageBox(bool owned, const std::string& text, const std::string& caption, uint32_t style) override {
    if (onBox) onBox();
    return HeadlessBackend::MessageBox(owned, text, caption, style);
  }
};

// A change at once (code 0) shows the slot in its new place only with its new picture: while the picture
// is still being read (here its archive is gone, and the box comes up in the middle of the load) the
// slot must not yet stand in the new place, where a composed frame would show the old picture.
TEST_F(CharacterCommandsTest, AChangeAtOnceShowsTheSlotOnlyWithItsPicture) {
  auto owned = std::make_unique<BoxWatchingBackend>();
  BoxWatchingBackend& backend = *owned;
  platform::InstallBackend(std::move(owned));
  h_ = &backend;
  platform::SetGameFolder(folder_);
  platform::RegisterWindowClass("Pim0738", MainWindowProc);
  gMainWindow = platform::CreateGameWindow("Pim0738", "Pim0738", 0, 0, 0, 806, 625);

  ASSERT_EQ(RunStatementText("%ChangeCharactor(6,40,30,0,0,320,560,0,0);"), CommandResultContinue);
  EXPECT_EQ(gCharImage0[0], PictureTone(6));
  std::filesystem::remove(folder_ / "data01.odn");
  struct Case {
    const char* statement;
    int slot;
  };
  for (const Case& c : {Case{"%ChangeCharactor(7,90,30,0,0,320,560,0,0);", 0},
                        Case{"%SetCharactor(8,10,30,0,0,320,560,0,1);", 1}}) {
    SCOPED_TRACE(c.statement);
    const LayerState before = gLayers[size_t(LayerChar0 + c.slot)];
    bool boxed = false;
    backend.onBox = [&] {
      boxed = true;
      const LayerState& during = gLayers[size_t(LayerChar0 + c.slot)];
      EXPECT_EQ(during.value0, before.value0) << "the slot moved before its picture was read";
      EXPECT_EQ(during.image, before.image);
      EXPECT_EQ(during.flags, before.flags);
    };
    RunStatementText(c.statement);
    EXPECT_TRUE(boxed);
  }
  backend.onBox = nullptr;
}

TEST_F(CharacterCommandsTest, ListCommandsTakeThePictureFromTheNameList) {
  EXPECT_EQ(RunStatementText("%SetCharactorLst(40,30,0,0,320,560,0,0,\"sora\");"), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerChar0].image, 11);
  EXPECT_EQ(gCharImage0[0], PictureTone(11));
  ExpectValues(gLayers[LayerChar0], {40, 30, 0, 0, 320, 560});
  EXPECT_EQ(RunStatementText("%ChangeCharactorLst(50,30,0,0,320,560,0,0,\"mina\");"), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerChar0].image, 10);
  // A name the list does not hold: nothing, and the script yields.
  const LayerState before = gLayers[LayerChar1];
  EXPECT_EQ(RunStatementText("%SetCharactorLst(40,30,0,0,320,560,2,1,\"hikari\");"), CommandResultYield);
  EXPECT_EQ(RunStatementText("%ChangeCharactorLst(40,30,0,0,320,560,2,1,\"hikari\");"), CommandResultYield);
  EXPECT_EQ(gLayers[LayerChar1].flags, before.flags);
  EXPECT_EQ(gLayers[LayerChar1].image, 0);
  EXPECT_EQ(gScriptReady, 1);
}

TEST_F(CharacterCommandsTest, CharacterMotionsStartFromTheirEdge) {
  struct Case {
    const char* statement;
    Rect start;
    int32_t flags, kind;
  };
  // Final place (x 100, y 40, 320 x 560 from source 16, 0); speed 2 moves 24 pixels a frame.
  const Case kCases[] = {
      {"%SetCharEffect(100,40,320,560,16,0,0,2,6,0);", {0, 40, 336, 0, 0, 560}, LayerEffectShown, 1},
      {"%SetCharEffect(100,40,320,560,16,0,1,2,6,0);", {800, 40, 16, 0, 0, 560}, LayerEffectShown, 16},
      {"%SetCharEffect(100,40,320,560,16,0,2,2,6,0);", {100, 600, 16, 0, 320, 0}, LayerEffectShown, 256},
      {"%SetCharEffect(100,40,320,560,16,0,3,2,6,0);", {100, 0, 16, 600, 320, 0}, 0x8000, 4096},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    gScriptReady = 1;
    EXPECT_EQ(RunStatementText(c.statement), CommandResultContinue);
    ExpectValues(gLayers[LayerChar0], c.start);
    EXPECT_EQ(gLayers[LayerChar0].flags, c.flags);
    EXPECT_EQ(gLayers[LayerChar0].image, 6);
    ExpectValues(gCharMotions[0], {100, 40, 16, 0, 320, 560});
    EXPECT_EQ(gCharMotions[0].flags, c.kind);
    EXPECT_EQ(gCharMotions[0].speed, 24);
    EXPECT_EQ(gActiveLayer, LayerIdCharMotion);
    EXPECT_EQ(gScriptReady, 0);
    EXPECT_EQ(gCharImage0[0], PictureTone(6));
  }
  // With Ctrl held, and for a mode that has no motion (no step would end the wait), the character
  // stands at its place at once.
  struct AtOnce {
    const char* statement;
    bool ctrl;
  };
  for (const AtOnce c : {AtOnce{"%SetCharEffect(100,40,320,560,16,0,1,2,6,1);", true},
                         AtOnce{"%SetCharEffect(100,40,320,560,16,0,9,2,6,1);", false}}) {
    const char* statement = c.statement;
    SCOPED_TRACE(statement);
    h_->SetKey(platform::kVkControl, c.ctrl);
    RunStatementText(statement);
    ExpectValues(gLayers[LayerChar1], {100, 40, 16, 0, 320, 560});
    EXPECT_EQ(gLayers[LayerChar1].flags, LayerEffectShown);
    EXPECT_EQ(gLayers[LayerChar1].alpha, 255);
    EXPECT_EQ(gScriptReady, 1);
    EXPECT_EQ(gActiveLayer, 0);
  }
}

TEST_F(CharacterCommandsTest, EraseCharEffectPicksTheMotionOut) {
  struct Case {
    int32_t mode, kind, flags;
  };
  for (const Case c : {Case{0, 4, 1}, Case{1, 64, 1}, Case{2, 1024, 0x8000}, Case{3, 0x4000, 0x8000}}) {
    SCOPED_TRACE(c.mode);
    gLayers[LayerChar1].flags = LayerEffectShown;
    gLayers[LayerChar1].image = 5;
    gScriptReady = 1;
    EXPECT_EQ(RunStatementText("%EraseCharEffect(1,0," + std::to_string(c.mode) + ");"), CommandResultYield);
    EXPECT_EQ(gLayers[LayerChar1].image, 0);
    EXPECT_EQ(gLayers[LayerChar1].flags, c.flags);
    EXPECT_EQ(gCharMotions[1].flags, c.kind);
    EXPECT_EQ(gCharMotions[1].speed, 8);
    EXPECT_EQ(gActiveLayer, LayerIdCharMotion);
    EXPECT_EQ(gScriptReady, 0);
  }
  // An unknown mode would wait for good: the character leaves at once.
  gLayers[LayerChar1].flags = LayerEffectShown;
  RunStatementText("%EraseCharEffect(1,0,7);");
  EXPECT_EQ(gLayers[LayerChar1].flags, 0);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gActiveLayer, 0);
}

// A motion done at once (Ctrl held) leaves no motion behind: the next real motion, on the other slot,
// runs to its end instead of being ended by the stale one.
TEST_F(CharacterCommandsTest, AMotionDoneAtOnceLeavesNoneBehind) {
  for (const char* instant : {"%SetCharEffect(100,40,320,560,16,0,0,2,6,0);", "%EraseCharEffect(0,2,0);"}) {
    SCOPED_TRACE(instant);
    gLayers[LayerChar0] = LayerState{};
    gLayers[LayerChar0].flags = LayerEffectShown;
    gLayers[LayerChar1] = LayerState{};
    h_->SetKey(platform::kVkControl, true);
    RunStatementText(instant);
    EXPECT_EQ(gCharMotions[0].flags, 0);
    h_->SetKey(platform::kVkControl, false);
    RunStatementText("%SetCharEffect(400,40,320,560,16,0,0,2,7,1);");
    for (int tick = 0; tick < 200 && gScriptReady == 0; ++tick) RunEffects(33);
    EXPECT_EQ(gScriptReady, 1);
    ExpectValues(gLayers[LayerChar1], {400, 40, 16, 0, 320, 560});
  }
}

TEST_F(CharacterCommandsTest, SlotsOutsideTheirLayersChangeNothing) {
  const std::vector<std::string> kStatements = {
      "%SetCharactor(3,1,1,1,1,8,8,2,2);",    "%SetCharactor(3,1,1,1,1,8,8,0,6);",
      "%ChangeCharactor(3,1,1,1,1,8,8,2,5);", "%EraseCharactor(1,4);",
      "%SetCharEffect(1,1,8,8,0,0,1,1,3,2);", "%EraseCharEffect(3,1,0);",
      "%SetCharactorEx(0,1,1,1,8,8,0,0,3);",  "%SetCharaPartsEx(2,1,1,8,8,0,0,9);",
      "%ShowCharactor(0,1,1,3,0,3);",         "%ShowCharactorChange(0,1,1,3,0,4);",
      "%ShowCharactorParts(0,1,1,3,0,7);",    "%EraseCharactorEx(1,3);",
  };
  AllocCharPartBuffers();
  for (size_t i = 0; i < gLayers.size(); ++i) gLayers[i].image = int32_t(i);
  const std::array<LayerState, 64> before = gLayers;
  for (const std::string& statement : kStatements) {
    SCOPED_TRACE(statement);
    RunStatementText(statement);
    for (size_t i = 0; i < gLayers.size(); ++i) {
      EXPECT_EQ(gLayers[i].flags, before[i].flags) << i;
      EXPECT_EQ(gLayers[i].image, before[i].image) << i;
      EXPECT_EQ(gLayers[i].value0, before[i].value0) << i;
    }
    EXPECT_EQ(gActiveLayer, 0);
    EXPECT_EQ(gScriptReady, 1);
  }
  ExpectNoBox();
}

// ---- extended slots --------------------------------------------------------------------------------

TEST_F(CharacterCommandsTest, AnExtendedCharacterIsPlacedThenShown) {
  EXPECT_EQ(RunStatementText("%SetCharaMode();"), CommandResultYield);
  ASSERT_EQ(gCharPartBuffersReady, 1);
  EXPECT_EQ(RunStatementText("%SetCharactorEx(4,5,300,20,320,560,8,16,1);"), CommandResultYield);
  const LayerState& body = gLayers[LayerCharEx1];
  const LayerState& parts = gLayers[LayerCharExParts1];
  EXPECT_EQ(body.image, 4);
  EXPECT_EQ(parts.image, 5);
  ExpectValues(body, {300, 20, 8, 16, 320, 560});
  EXPECT_EQ(body.flags, 0);
  EXPECT_EQ(gCharPartBuffers[4 + CharBodyColour][0], PictureTone(4));
  EXPECT_EQ(gCharPartBuffers[4 + CharPartsColour][0], PictureTone(5));
  EXPECT_EQ(RunStatementText("%SetCharaPartsEx(4,100,80,48,24,0,10,1);"), CommandResultYield);
  ExpectValues(parts, {100, 80, 0, 10, 48, 24});
  EXPECT_EQ(parts.speed, 4);

  // Fading in: the body fades, the parts wait for the end to blink; the table comes from data06.odn.
  EXPECT_EQ(RunStatementText("%ShowCharactor(0,2,1,3,0,1);"), CommandResultContinue);
  EXPECT_EQ(body.flags, LayerEffectFadeIn);
  EXPECT_EQ(body.alpha, 0);
  EXPECT_EQ(body.speed, 2800);
  EXPECT_EQ(gActiveLayer, LayerCharEx1);
  EXPECT_EQ(gScriptReady, 0);
  EXPECT_EQ(parts.alpha, 3);
  EXPECT_EQ(parts.flags, 1);
  EXPECT_EQ(gBlinkTables[1][0], 2);
  EXPECT_EQ(gBlinkTables[1][3], 5);
  RunEffects(1000);
  EXPECT_EQ(body.flags, LayerEffectShown);
  EXPECT_EQ(body.alpha, 255);
  EXPECT_EQ(gScriptReady, 1);

  // Speed 0 shows at once and goes on; without animate the parts stand still.
  EXPECT_EQ(RunStatementText("%ShowCharactor(0,0,0,3,0,2);"), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerCharEx2].flags, LayerEffectShown);
  EXPECT_EQ(gLayers[LayerCharEx2].alpha, 255);
  EXPECT_EQ(gLayers[LayerCharExParts2].flags, 0);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gActiveLayer, 0);
  ExpectNoBox();
}

TEST_F(CharacterCommandsTest, AnExtendedChangeFadesTheStagedCharacterInAndCommitsIt) {
  RunStatementText("%SetCharaMode();");
  RunStatementText("%SetCharactorEx(4,5,300,20,320,560,0,0,0);");
  RunStatementText("%ShowCharactor(0,0,1,3,0,0);");
  EXPECT_EQ(RunStatementText("%ChangeCharactorEx(8,9,360,24,320,560,0,0,0);"), CommandResultYield);
  EXPECT_EQ(gLayers[LayerCharExChange].image, 8);
  EXPECT_EQ(gLayers[LayerCharExChange].speed, 9);
  EXPECT_EQ(gCharPartBuffers[kStagingCharSlot * 4 + CharBodyColour][0], PictureTone(8));
  EXPECT_EQ(RunStatementText("%ChangeCharaPartsEx(4,30,40,48,24,0,10,0);"), CommandResultYield);
  ExpectValues(gLayers[LayerCharExEffect], {30, 40, 0, 10, 48, 24});

  EXPECT_EQ(RunStatementText("%ShowCharactorChange(0,4,1,2,0,0);"), CommandResultContinue);
  const LayerState& body = gLayers[LayerCharEx0];
  const LayerState& parts = gLayers[LayerCharExParts0];
  EXPECT_EQ(body.image, 8);
  EXPECT_EQ(parts.image, 9);
  EXPECT_EQ(parts.flags, 0);
  EXPECT_EQ(gLayers[LayerCharExChange].flags, 2);
  EXPECT_EQ(gLayers[LayerCharExChange].speed, 6200);
  EXPECT_EQ(gLayers[LayerCharExEffect].image, LayerCharExParts0);
  EXPECT_EQ(gScriptReady, 0);
  RunEffects(700);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gLayers[LayerCharExChange].flags, 0);
  EXPECT_EQ(body.flags, LayerEffectShown);
  EXPECT_EQ(parts.flags, LayerEffectShown);
  ExpectValues(body, {360, 24, 0, 0, 320, 560});
  ExpectValues(parts, {30, 40, 0, 10, 48, 24});
  EXPECT_EQ(gCharPartBuffers[CharBodyColour][0], PictureTone(8));
  EXPECT_EQ(gCharPartBuffers[CharPartsColour][0], PictureTone(9));

  // Speed 0 leaves no rate in the records (the change record holds the parts picture, here 0): the
  // change ends at the next tick instead of never.
  RunStatementText("%ChangeCharactorEx(2,0,100,0,320,560,0,0,0);");
  RunStatementText("%ShowCharactorChange(0,0,0,2,0,0);");
  RunEffects(33);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gCharPartBuffers[CharBodyColour][0], PictureTone(2));
  RunStatementText("%ChangeCharaPartsEx(0,1,2,48,24,0,10,0);");
  EXPECT_EQ(RunStatementText("%ShowCharactorParts(0,0,1,2,0,0);"), CommandResultYield);
  RunEffects(33);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(parts.value0, 1);
  EXPECT_EQ(parts.flags, LayerEffectShown);
}

// A change to a parts sheet with another number of frames blinks with the new count, after a parts change
// and after a whole-slot change alike; the whole-slot change also restarts the blink, whose frame could
// lie past the new sheet's last.
TEST_F(CharacterCommandsTest, AChangedPartsSheetBlinksWithItsOwnFrameCount) {
  RunStatementText("%SetCharaMode();");
  RunStatementText("%SetCharactorEx(4,5,300,20,320,560,0,0,0);");
  RunStatementText("%SetCharaPartsEx(4,100,80,48,24,0,10,0);");
  RunStatementText("%ShowCharactor(0,0,1,3,0,0);");
  const LayerState& parts = gLayers[LayerCharExParts0];
  ASSERT_EQ(parts.speed, 4);

  RunStatementText("%ChangeCharaPartsEx(6,100,80,48,24,0,10,0);");
  RunStatementText("%ShowCharactorParts(0,2,1,3,0,0);");
  for (int tick = 0; tick < 100 && gScriptReady == 0; ++tick) RunEffects(33);
  ASSERT_EQ(gScriptReady, 1);
  EXPECT_EQ(parts.flags, LayerEffectShown);
  EXPECT_EQ(parts.speed, 6) << "after a parts change";

  RunStatementText("%ChangeCharactorEx(8,9,360,24,320,560,0,0,0);");
  RunStatementText("%ChangeCharaPartsEx(3,30,40,48,24,0,10,0);");
  gBlinkState[0] = 1;
  gBlinkFrame[0] = 5;
  gBlinkTick[0] = 2;
  RunStatementText("%ShowCharactorChange(0,2,1,3,0,0);");
  for (int tick = 0; tick < 100 && gScriptReady == 0; ++tick) RunEffects(33);
  ASSERT_EQ(gScriptReady, 1);
  EXPECT_EQ(parts.speed, 3) << "after a whole-slot change";
  EXPECT_EQ(gBlinkState[0], 0);
  EXPECT_EQ(gBlinkFrame[0], 0);
  EXPECT_EQ(gBlinkTick[0], 0);
}

// A change with no frame count staged just before it keeps the parts layer's own count: the rate that
// a parts change's fade left in the pending record is no count (read as one, the blink would draw
// thousands of frames past the sheet for minutes). Nor does the whole-slot change then restart the
// blink, which stays inside the count it had.
TEST_F(CharacterCommandsTest, AChangeWithoutAStagedCountKeepsTheSlotsCount) {
  RunStatementText("%SetCharaMode();");
  RunStatementText("%SetCharactorEx(4,5,300,20,320,560,0,0,0);");
  RunStatementText("%SetCharaPartsEx(4,100,80,48,24,0,10,0);");
  RunStatementText("%ShowCharactor(0,0,1,3,0,0);");
  const LayerState& parts = gLayers[LayerCharExParts0];
  const auto runToTheEnd = [&] {
    for (int tick = 0; tick < 100 && gScriptReady == 0; ++tick) RunEffects(33);
    ASSERT_EQ(gScriptReady, 1);
  };
  RunStatementText("%ChangeCharaPartsEx(5,100,80,48,24,0,10,0);");
  RunStatementText("%ShowCharactorParts(0,2,1,3,0,0);");
  runToTheEnd();
  ASSERT_EQ(parts.speed, 5);

  RunStatementText("%ShowCharactorParts(0,3,1,3,0,0);");
  runToTheEnd();
  EXPECT_EQ(parts.speed, 5) << "after a parts change with nothing staged";

  RunStatementText("%ChangeCharactorEx(8,9,360,24,320,560,0,0,0);");
  gBlinkState[0] = 1;
  gBlinkFrame[0] = 3;
  RunStatementText("%ShowCharactorChange(0,2,1,3,0,0);");
  runToTheEnd();
  EXPECT_EQ(parts.speed, 5) << "after a whole-slot change with nothing staged";
  EXPECT_EQ(parts.flags, LayerEffectShown);
  EXPECT_EQ(gBlinkFrame[0], 3);
}

TEST_F(CharacterCommandsTest, ExtendedCharactersAreErasedOneOrAll) {
  RunStatementText("%SetCharaMode();");
  for (int s = 0; s < 3; ++s) {
    RunStatementText("%SetCharactorEx(4,5,300,20,320,560,0,0," + std::to_string(s) + ");");
    RunStatementText("%ShowCharactor(0,0,1,3,0," + std::to_string(s) + ");");
  }
  EXPECT_EQ(RunStatementText("%EraseCharactorEx(0,1);"), CommandResultYield);
  EXPECT_EQ(gLayers[LayerCharEx1].flags, 0);
  EXPECT_EQ(gLayers[LayerCharEx1].image, 0);
  EXPECT_EQ(gLayers[LayerCharExParts1].image, 0);
  EXPECT_EQ(gScriptReady, 1);
  RunStatementText("%EraseCharactorEx(2,2);");
  EXPECT_EQ(gLayers[LayerCharEx2].flags, LayerEffectFadeOut);
  EXPECT_EQ(gActiveLayer, LayerCharEx2);
  RunEffects(1000);
  EXPECT_EQ(gLayers[LayerCharEx2].flags, 0);
  EXPECT_EQ(gScriptReady, 1);

  // Whatever the slot, the erase fades the extended slots (another id would erase the classic ones).
  gLayers[LayerChar0].flags = LayerEffectShown;
  gLayers[LayerChar0].image = 3;
  EXPECT_EQ(RunStatementText("%EraseCharaAllEx(2,2);"), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerCharEx0].flags, LayerEffectEraseChars);
  EXPECT_EQ(gActiveLayer, LayerCharEx0);
  RunEffects(1000);
  for (int id = LayerCharEx0; id <= LayerCharExParts2; ++id) {
    EXPECT_EQ(gLayers[size_t(id)].flags, 0) << id;
    EXPECT_EQ(gLayers[size_t(id)].image, 0) << id;
  }
  EXPECT_EQ(gLayers[LayerChar0].image, 3) << "the classic slot stays";
  RunStatementText("%SetCharactorEx(4,5,300,20,320,560,0,0,0);");
  RunStatementText("%ShowCharactor(0,0,1,3,0,0);");
  RunStatementText("%EraseCharaAllEx(0,0);");
  EXPECT_EQ(gLayers[LayerCharEx0].flags, 0);
  EXPECT_EQ(gLayers[LayerCharExParts0].flags, 0);
  EXPECT_EQ(gScriptReady, 1);
}

}  // namespace
