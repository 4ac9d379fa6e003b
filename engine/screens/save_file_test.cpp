#include "engine/screens/save_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/animations.h"
#include "engine/script/choice_commands.h"
#include "engine/script/message_commands.h"
#include "engine/script/script_bank.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "engine/script/sound_commands.h"
#include "engine/script/system_commands.h"
#include "engine/screens/window_layout.h"
#include "engine/state/chart_records.h"
#include "engine/state/menu_records.h"
#include "engine/state/timed_choice.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/save_dump.h"

namespace {

using frame_fixture::FrameTest;

constexpr size_t kPlainTail = 10958, kSlotTail = 158430;

class SaveFileTest : public FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    std::filesystem::create_directories(folder_ / "data");
    gDibBits.assign(ScreenImageBytes(800, 600), 0);
    gScreenPartsImage.assign(ScreenImageBytes(800, 600), 0);
    WriteScreenPictures(4);
    InstallScripts();
  }
  // Scenario scripts 0 to 2, each a run of numbered statements.
  void InstallScripts() {
    std::string source;
    for (int s = 0; s < 3; ++s) {
      source += "@script " + std::to_string(s) + "\n";
      for (int i = 1; i <= 12; ++i) source += "%Mark(" + std::to_string(100 * s + i) + ");\n";
    }
    InstallBankSource(ScriptBankScenario, source);
    SetTestCommand("Mark", [this](const ScriptCommand& c) {
      marks_.push_back(c.n[0]);
      return CommandResultContinue;
    });
  }
  // A clean state, the tables that no run reset clears included.
  void Fresh() {
    ResetEngineForRun();
    AllocScreen(800, 600);
    InstallScripts();
    gPictureList.fill(PictureListEntry{});
    ClearFrameAnimations();
    ClearAnimeSlots();
    gMenuButtons.fill(MenuButton{});
    gScreenObjects.fill(ScreenObject{});
    gTempMovie = {};
    gJpegClips.fill(0);
    gRandomSe = RandomSeRecord{};
    gWindowLayout.fill(WindowLayoutItem{});
    for (auto* a : {&gBlinkTick, &gBlinkFrame, &gBlinkWait, &gBlinkState, &gBlinkIndex}) a->fill(0);
    gBlinkTables = {};
    gBacklog.fill(MessageRecord{});
    gSoundLevel.fill(0);
  }
  // The number of the statement the script runs next.
  int NextMark() {
    marks_.clear();
    RunScriptCommand();
    return marks_.empty() ? -1 : marks_.back();
  }
  std::vector<uint8_t> FileBytes(const std::string& name) {
    return odnkit::ReadFileBytes(folder_ / "data" / name).value_or(std::vector<uint8_t>{});
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data" / name, bytes));
  }
  std::vector<int32_t> marks_;
};

// Each field set alone changes exactly its own bytes, to the values the format gives them.
TEST_F(SaveFileTest, EachFieldLandsAtItsOffsetWithItsCoding) {
  struct Case {
    const char* name;
    std::function<void()> set;
    size_t offset;  // in the plain variant; the tail's offsets move by the snapshot in a slot save
    std::vector<uint8_t> bytes;
    size_t offset2 = 0;  // a field that the format stores twice
    std::vector<uint8_t> bytes2 = {};
  };
  const size_t X = kPlainTail;
  const Case kCases[] = {
      {"mode", [] { gGameMode = 12; }, 0, {12 ^ 0x3B}},
      {"flag 7", [] { gFlags[7] = 1; }, 8, {1 ^ 0x3B}},
      {"counter 3", [] { gCounters[3] = 200; }, 104, {200 ^ 0x91}},
      {"script index, low byte", [] { gScriptIndex = 0x105; }, 201, {5 ^ 0x3B}},
      {"statement count 65,279", [] { gStatementCount = 65279; }, 202, {255, 254}},
      {"statement count beyond the pair", [] { gStatementCount = 70000; }, 202, {255, 254}},
      {"background 300", [] { gCurrentBackground = 300; }, 235, {1, 45}},
      {"parts sheet", [] { gLayers[LayerBackgroundChange].image = 7; }, 237, {7 ^ 0x4E}},
      {"window x", [] { gLayers[LayerWindow].value0 = 0x01020304; }, 238, {4, 3, 2, 1}},
      {"window option as bit 0x10", [] { gLayers[LayerWindowOption].flags = 1; }, 238 + 32, {0x10}},
      {"character 0 picture", [] { gLayers[LayerChar0].image = 9; }, 278 + 28, {9}},
      {"character 1 flags", [] { gLayers[LayerChar1].flags = 0x2001; }, 318 + 32, {1, 0x20}},
      {"picture button speed", [] { gLayers[LayerPictureButton].speed = 3; }, 358 + 36, {3}},
      {"picture list 1", [] { gPictureList[1] = {9, 1}; }, 398 + 8, {9, 0, 0, 0, 1}},
      {"animation 1 mode", [] { gFrameAnimations[1].mode = 2; }, 462 + 1176 + 12, {2}},
      {"animation 0 frame 2 raw frame", [] { gFrameAnimations[0].frames[2].rawFrame = 5; }, 462 + 48 + 72 + 8, {5}},
      {"a frame's picture is never written", [] { gFrameAnimations[3].frames[0].picture.assign(64, 7); }, 0, {}},
      {"menu button 2 target", [] { gMenuButtons[2].target = 3; }, 6342 + 96 + 36, {3}},
      {"screen object 1 number", [] { gScreenObjects[1].number = 4; }, 8646 + 48 + 36, {4}},
      {"music", [] { gCurrentBgm = 3; }, 10950, {3 ^ 0x4E}},
      {"name cell", [] { gLayers[LayerNamePlate].image = 6; }, 10951, {6 ^ 0x4E}},
      {"anime buffer", [] { gLayers[LayerAnimeBuffer].image = 2; }, 10952, {2 ^ 0x4E}},
      {"message index", [] { gMessageIndex = 256; }, 10953, {1, 1}},
      {"voice on a text page", [] { gBacklog[0].voice = 9; }, 10955, {9 ^ 0x4E, 1}},
      {"window style and icons", [] {
         gLayers[LayerWindowIcons].image = 10;
         gLayers[LayerWindowIcons].flags = 1;
       }, 10957, {21 ^ 0x3B}},
      {"title at both places", [] { gSceneTitle[29] = 'T'; }, 205 + 29, {'T' ^ 0x3B}, X + 29, {'T' ^ 0x3B}},
      {"title in the tail", [] { gSceneTitle[40] = 'Z'; }, X + 40, {'Z' ^ 0x3B}},
      {"temp movie play limit", [] { gTempMovie.playLimit = 3; }, X + 50 + 16, {3}},
      {"jpeg clip table", [] { gJpegClips[96] = 2; }, X + 94 + 96, {2}},
      {"anime slot 2 saved word", [] { gAnimeSlots[2].saved = 1; }, X + 194 + 32 + 12, {1}},
      {"random se count", [] { gRandomSe.count = 2; }, X + 242 + 44, {2}},
      {"object parts width", [] { gLayers[LayerObjParts].value4 = 300; }, X + 298 + 16, {0x2C, 1}},
      {"window frame picture", [] { gWindowFrame.image = 5; }, X + 338 + 28, {5}},
      {"text speed", [] { gLayers[LayerText].speed = 78; }, X + 378 + 36, {78}},
      {"free parts x, masked", [] { gFreeParts.value0 = 0x100; }, X + 418, {0x4E, 1}},
      {"free parts flags, not masked", [] { gFreeParts.flags = 1; }, X + 418 + 32, {1}},
      {"name position x", [] { gWindowLayout[16].x = 20; }, X + 458, {20}},
      {"extended character 2 picture", [] { gLayers[LayerCharEx2].image = 4; }, X + 506 + 80 + 28, {4}},
      {"blink tick 1", [] { gBlinkTick[1] = 6; }, X + 746 + 4, {6}},
      {"blink state 2", [] { gBlinkState[2] = 1; }, X + 782 + 8, {1}},
      {"blink table 2 entry 5", [] { gBlinkTables[2][5] = -3; }, X + 806 + 128 + 5, {0xFD}},
      {"blink index 2", [] { gBlinkIndex[2] = 63; }, X + 998 + 8, {63}},
      {"a fake save point stands in for the count and the clip", [] {
         gStatementCount = 9;
         gFakePoint = {300, 1, 5};
       }, 202, {1, 45}, X + 94 + 96, {5, 0, 0, 0}},
      {"a fake point that is not set is not written", [] { gFakePoint = {300, 0, 5}; }, 0, {}},
      {"the caller of a called script", [] {
         gInCalledScript = 1;
         gCallReturnCursor = gScenarioBank.bytes.data();
         gCallReturnBank = ScriptBankScenario;
         gCallReturn = {2, 7, 3, 1};
       }, X + 794, {1 + ScriptBankScenario, 2, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0}},
      {"a call dropped by ReleaseScript is not written", [] {
         gInCalledScript = 0;
         gCallReturnCursor = gScenarioBank.bytes.data();
         gCallReturn = {2, 7, 3, 1};
       }, 0, {}},
  };
  for (const SaveVariant variant : {SaveVariant::Plain, SaveVariant::Slot}) {
    Fresh();
    const std::vector<uint8_t> base = EncodeSaveGame(variant, false);
    ASSERT_EQ(base.size(), variant == SaveVariant::Plain ? 11968u : 159440u);
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (variant == SaveVariant::Slot ? " (slot)" : ""));
      Fresh();
      c.set();
      const std::vector<uint8_t> bytes = EncodeSaveGame(variant, false);
      ASSERT_EQ(bytes.size(), base.size());
      const auto place = [&](size_t offset) {
        return variant == SaveVariant::Slot && offset >= X ? offset + kSlotTail - kPlainTail : offset;
      };
      const size_t at = place(c.offset), at2 = place(c.offset2);
      for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t want = base[i];
        if (i >= at && i < at + c.bytes.size()) want = c.bytes[i - at];
        if (i >= at2 && i < at2 + c.bytes2.size()) want = c.bytes2[i - at2];
        if (bytes[i] != want) {
          ADD_FAILURE() << "byte " << i << " is " << int(bytes[i]) << ", not " << int(want);
          break;
        }
      }
    }
  }
  // Memory keeps its own window record while the file carries the option bit, and its own position
  // and clip while a fake point is set.
  Fresh();
  gLayers[LayerWindowOption].flags = 1;
  gStatementCount = 9;
  gFakePoint = {300, 1, 5};
  EncodeSaveGame(SaveVariant::Plain);
  EXPECT_EQ(gLayers[LayerWindow].flags, 0);
  EXPECT_EQ(gStatementCount, 9);
  EXPECT_EQ(gJpegClips[96], 0);
}

// With a fake save point set, a load resumes at the fake point's statement, not at the live one.
TEST_F(SaveFileTest, AFakeSavePointIsWhereALoadResumes) {
  for (const bool slot : {false, true}) {
    SCOPED_TRACE(slot ? "slot" : "file");
    Fresh();
    gGameMode = GameModeChoice2;  // resumes one statement before the stored count
    gScriptIndex = 2;
    gStatementCount = 3;
    gFakePoint = {8, 1, 0};
    ASSERT_TRUE(slot ? SaveGameToSlot(6) : SaveGameToFile("data\\save99.odn"));
    EXPECT_EQ(gStatementCount, 3);
    Fresh();
    ASSERT_TRUE(slot ? LoadGameFromSlot(6) : LoadGameFromFile("data\\save99.odn"));
    EXPECT_EQ(gStatementCount, 7);
    EXPECT_EQ(NextMark(), 208);
  }
}

// A save made inside a called script comes back inside it, and its CP_End returns to the statement
// after the call; a save whose caller is not in the game is refused.
TEST_F(SaveFileTest, ASaveInACalledScriptKeepsItsWayBack) {
  const auto install = [this] {
    InstallBankSource(ScriptBankScenario,
                      "@script 0\n%Mark(1);\n%Mark(2);\n%CallScript(1);\n%Mark(3);\n"
                      "@script 1\n%Mark(90);\n%CP_Start();\n%Mark(11);\n%Mark(12);\n%CP_End();\n%Mark(13);\n");
  };
  for (const bool slot : {false, true}) {
    SCOPED_TRACE(slot ? "slot" : "file");
    Fresh();
    install();
    SelectScriptBank(ScriptBankScenario);
    JumpToScript(0);
    gGameMode = GameModeTextReplay;
    EXPECT_EQ(NextMark(), 1);
    EXPECT_EQ(NextMark(), 2);
    RunScriptCommand();  // the call
    ASSERT_EQ(gInCalledScript, 1);
    EXPECT_EQ(NextMark(), 11);
    ASSERT_TRUE(slot ? SaveGameToSlot(5) : SaveGameToFile("data\\save99.odn"));
    Fresh();
    install();
    ASSERT_TRUE(slot ? LoadGameFromSlot(5) : LoadGameFromFile("data\\save99.odn"));
    gGameMode = gReturnMode;
    EXPECT_EQ(gGameMode, GameModeTextReplay);
    EXPECT_EQ(gScriptIndex, 1);
    EXPECT_EQ(gInCalledScript, 1);
    EXPECT_EQ(NextMark(), 11);  // the waiting statement runs again
    EXPECT_EQ(NextMark(), 12);
    RunScriptCommand();  // CP_End
    EXPECT_EQ(gInCalledScript, 0);
    EXPECT_EQ(gScriptIndex, 0);
    EXPECT_EQ(gStatementCount, 3);
    EXPECT_EQ(NextMark(), 3);
  }
  // The kit's dump reads the same call level, and the count from the called script's start.
  std::vector<uint8_t> bytes = FileBytes("save99.odn");
  ASSERT_EQ(bytes.size(), 11968u);
  std::map<std::string, int64_t> dumped;
  const std::optional<std::vector<odnkit::SaveField>> fields = odnkit::ReadSaveFields(bytes);
  ASSERT_TRUE(fields.has_value());
  for (const odnkit::SaveField& f : *fields) dumped[f.name] = f.value;
  EXPECT_EQ(dumped["statements"], 3);  // Mark(90) and CP_Start, then Mark(11)
  EXPECT_EQ(dumped["call.bank"], ScriptBankScenario);
  EXPECT_EQ(dumped["call.script"], 0);
  EXPECT_EQ(dumped["call.statementCount"], 3);
  EXPECT_EQ(dumped["call.messageIndex"], 0);
  EXPECT_EQ(dumped["call.inCalledScript"], 1);
  // A caller script that the game does not have.
  bytes[kPlainTail + 794 + 1] = 9;
  WriteFile("save99.odn", bytes);
  gScriptIndex = 2;
  EXPECT_FALSE(LoadGameFromFile("data\\save99.odn"));
  EXPECT_EQ(gScriptIndex, 2);
}

TEST_F(SaveFileTest, ThePairHoldsZeroTo65279AndClampsTheRest) {
  struct Case {
    int32_t value;
    uint8_t high, low;
    int32_t back;
  };
  const Case kCases[] = {{0, 0, 0, 0},           {254, 0, 254, 254},     {255, 1, 0, 255},
                         {65279, 255, 254, 65279}, {65280, 255, 254, 65279}, {-1, 0, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    const std::array<uint8_t, 2> p = EncodeSavePair(c.value);
    EXPECT_EQ(p[0], c.high);
    EXPECT_EQ(p[1], c.low);
    EXPECT_EQ(DecodeSavePair(p[0], p[1]), c.back);
  }
}

// What one state writes, both writers write alike outside the snapshot; and it all comes back.
TEST_F(SaveFileTest, ARoundTripRestoresTheStateAndBothWritersAgree) {
  const auto setState = [] {
    gGameMode = GameModeTextReplay;
    gFlags[3] = 1;
    gFlags[99] = 1;
    gCounters[50] = 77;
    gScriptIndex = 2;
    gStatementCount = 6;
    std::strcpy(gSceneTitle.data(), "\x82\xA0title");
    gCurrentBackground = 2;
    gLayers[LayerWindow].value1 = 400;
    gLayers[LayerWindow].flags = 1;
    gLayers[LayerChar1].alpha = 128;
    gPictureList[0] = {3, 1};
    gFrameAnimations[4].lastFrame = 7;
    gFrameAnimations[4].frames[30].delay = 90;
    gMenuButtons[47] = MenuButton{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    gScreenObjects[0] = ScreenObject{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    gLayers[LayerNamePlate].image = 7;
    gMessageIndex = 300;
    gTempMovie.interval = 40;
    gAnimeSlots[1].frameCount = 5;
    gRandomSe.entries[9] = 4;
    gLayers[LayerText].value0 = 55;
    gWindowLayout[16] = WindowLayoutItem{30, 420, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    gLayers[LayerCharExParts1].value3 = -8;
    gBlinkWait[0] = 12;
    gBlinkTables[1][63] = 100;
  };
  setState();
  const std::vector<uint8_t> plain = EncodeSaveGame(SaveVariant::Plain);
  const std::vector<uint8_t> slot = EncodeSaveGame(SaveVariant::Slot, false);
  ASSERT_TRUE(std::equal(plain.begin(), plain.begin() + kPlainTail, slot.begin()));
  ASSERT_TRUE(std::equal(plain.begin() + kPlainTail, plain.end(), slot.begin() + kSlotTail));

  for (const bool toSlot : {false, true}) {
    SCOPED_TRACE(toSlot ? "slot" : "file");
    Fresh();
    setState();
    ASSERT_TRUE(toSlot ? SaveGameToSlot(4) : SaveGameToFile("data\\save99.odn"));
    Fresh();
    gGameMode = GameModeSceneChange;
    ASSERT_TRUE(toSlot ? LoadGameFromSlot(4) : LoadGameFromFile("data\\save99.odn"));
    EXPECT_EQ(gGameMode, GameModeSceneChange);  // the restored mode waits in gReturnMode
    EXPECT_EQ(gReturnMode, GameModeTextReplay);
    EXPECT_EQ(gFlags[3] + gFlags[99] + gFlags[4], 2);
    EXPECT_EQ(gCounters[50], 77);
    EXPECT_EQ(gScriptIndex, 2);
    EXPECT_EQ(gStatementCount, 5);
    EXPECT_STREQ(gSceneTitle.data(), "\x82\xA0title");
    EXPECT_EQ(gCurrentBackground, 2);
    EXPECT_EQ(gBackgroundImage[0], frame_fixture::PictureTone(2));
    EXPECT_EQ(gLayers[LayerWindow].value1, 400);
    EXPECT_EQ(gLayers[LayerChar1].alpha, 128);
    EXPECT_EQ(gPictureList[0].picture, 3);
    EXPECT_EQ(gPictureList[0].flag, 1);
    EXPECT_EQ(gFrameAnimations[4].lastFrame, 7);
    EXPECT_EQ(gFrameAnimations[4].frames[30].delay, 90);
    EXPECT_EQ(gMenuButtons[47].value, 12);
    EXPECT_EQ(gMenuButtons[47].x, 1);
    EXPECT_EQ(gScreenObjects[0].extra, 1);
    EXPECT_EQ(gLayers[LayerNamePlate].image, 7);
    EXPECT_EQ(gLayers[LayerNamePlate].value2, 2 * 136);  // cell 7: column 2, row 1 of the atlas
    EXPECT_EQ(gLayers[LayerNamePlate].value3, 34);
    EXPECT_EQ(gBacklog[0].name, 7);
    EXPECT_EQ(gMessageIndex, 300);
    EXPECT_EQ(gTempMovie.interval, 40);
    EXPECT_EQ(gAnimeSlots[1].frameCount, 5);
    EXPECT_EQ(gRandomSe.entries[9], 4);
    EXPECT_EQ(gWindowLayout[16].y, 420);
    EXPECT_EQ(gLayers[LayerCharExParts1].value3, -8);
    EXPECT_EQ(gBlinkWait[0], 12);
    EXPECT_EQ(gBlinkTables[1][63], 100);
    EXPECT_EQ(gScriptReady, 0);
    EXPECT_EQ(NextMark(), 206);  // a waiting command runs again
  }
}

// A game saved in each text and choice mode comes back in that mode, its cursor moved back by the
// mode and the voice.
TEST_F(SaveFileTest, TheCursorGoesBackByTheSavedModeAndVoice) {
  struct Case {
    const char* name;
    int32_t mode;
    int32_t voice;
    int32_t count;
    int nextMark;
    int32_t statementCount;
    int32_t fileVoice, slotVoice;  // record 0's voice after each reader
  };
  const Case kCases[] = {
      {"text page", GameModeText, 0, 6, 5, 4, 0, 0},
      {"voiced text page", GameModeText, 3, 6, 3, 2, 0, 1},
      {"picture view", GameModePictureView, 0, 6, 5, 4, 0, 0},
      {"hidden window comes back as text", GameModeWindowHidden, 0, 6, 5, 4, 0, 0},
      {"a choice", GameModeChoice2, 0, 6, 6, 5, 0, 0},
      {"a voiced choice keeps its voice off", GameModeChoice2, 3, 6, 6, 5, 0, 0},
      {"near the start the count stops at 0", GameModeText, 3, 2, 1, 0, 0, 1},
      // Every other text and choice mode a game is saved in, the four-row choice among them, comes
      // back as itself and resumes at its waiting command.
      {"text replay", GameModeTextReplay, 0, 6, 6, 5, 0, 0},
      {"text, other", GameModeTextAlt, 0, 6, 6, 5, 0, 0},
      {"three-row choice", GameModeChoice3, 0, 6, 6, 5, 0, 0},
      {"four-row choice", GameModeChoice4, 0, 6, 6, 5, 0, 0},
      {"single choice", GameModeSingleChoice, 0, 6, 6, 5, 0, 0},
      {"replayed two-row choice", GameModeReplayChoice2, 0, 6, 6, 5, 0, 0},
      {"replayed three-row choice", GameModeReplayChoice3, 0, 6, 6, 5, 0, 0},
      {"replayed four-row choice", GameModeReplayChoice4, 0, 6, 6, 5, 0, 0},
      {"custom choice", GameModeCustomChoice, 0, 6, 6, 5, 0, 0},
  };
  for (const Case& c : kCases) {
    for (const bool slot : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (slot ? " (slot)" : ""));
      Fresh();
      gGameMode = c.mode;
      gScriptIndex = 1;
      gStatementCount = c.count;
      gBacklog[0].voice = c.voice;
      ASSERT_TRUE(slot ? SaveGameToSlot(1) : SaveGameToFile("data\\save99.odn"));
      Fresh();
      ASSERT_TRUE(slot ? LoadGameFromSlot(1) : LoadGameFromFile("data\\save99.odn"));
      EXPECT_EQ(gReturnMode, c.mode == GameModeWindowHidden ? GameModeText : c.mode);
      EXPECT_EQ(gStatementCount, c.statementCount);
      EXPECT_EQ(gBacklog[0].voice, slot ? c.slotVoice : c.fileVoice);
      EXPECT_EQ(NextMark(), 100 + c.nextMark);
    }
  }
}

// A load while a timed choice counts down (the bakery's rows, with LOAD from the window's menu): the
// count belongs to the choice the load replaces. Left running, its time-out took a branch of the
// loaded script a few seconds later, past the choice the player had come back to.
TEST_F(SaveFileTest, ALoadEndsTheCountDownOfTheChoiceItReplaces) {
  const std::string kScript =
      "@script 1\n%Mark(101);\n%Mark(102);\n%SetSelectEx(2,\"a\",\"b\");\n#%Mark(111);\n#%Mark(112);\n#%Mark(113);\n";
  for (const bool slot : {false, true}) {
    SCOPED_TRACE(slot ? "slot" : "quick save");
    Fresh();
    InstallBankSource(ScriptBankScenario, kScript);
    gGameMode = GameModeChoice2;
    gScriptIndex = 1;
    gStatementCount = 3;  // saved at the choice, which the load shows again
    ASSERT_TRUE(slot ? SaveGameToSlot(1) : SaveGameToFile("data\\save99.odn"));
    Fresh();
    InstallBankSource(ScriptBankScenario, kScript);
    // As SetSelect++ leaves it: counting from now, for a second.
    gTimedChoice.start = int32_t(platform::TimeMs());
    gTimedChoice.limit = 1000;
    gTimedChoice.flags = 1;
    ASSERT_TRUE(slot ? LoadGameFromSlot(1) : LoadGameFromFile("data\\save99.odn"));
    RunScriptCommand();
    for (int tick = 0; tick < 500 && gGameMode == GameModeAnimating; ++tick) {  // the boxes come in
      h_->Advance(16);
      UpdateFrameLogic();
    }
    h_->Advance(2000);
    UpdateFrameLogic();
    EXPECT_EQ(gGameMode, GameModeChoice2) << "the choice still waits for the player";
  }
}

// The chart entries a save keeps come back by both readers: the one SetChartMode opened, for a
// game saved on the chart, and the one the window's chart button opens.
TEST_F(SaveFileTest, TheChartEntriesOfAGameComeBackWithIt) {
  for (const bool slot : {false, true}) {
    SCOPED_TRACE(slot ? "slot" : "file");
    Fresh();
    WriteScreenScripts("@entry 7\n%SetChartExit(600,500,120,40,0,200);\n%SetExitLink(44);\n");
    ScriptCommand open;
    open.n[0] = 7;
    CmdSetChartMode(open);
    ASSERT_EQ(gChartExitLink, 44);
    gGameMode = GameModeChartMain;
    ASSERT_TRUE(slot ? SaveGameToSlot(2) : SaveGameToFile("data\\save99.odn"));
    Fresh();
    ASSERT_TRUE(slot ? LoadGameFromSlot(2) : LoadGameFromFile("data\\save99.odn"));
    EXPECT_EQ(gReturnMode, GameModeChartMain);
    EXPECT_EQ(gChartExitLink, 44);
    EXPECT_EQ(gChartParts[ChartPartExit].defined, 1);

    Fresh();
    ScriptCommand window;
    window.n = {0, 20, 9};  // the window style with the chart button, opening chart entry 9
    CmdSetWindow(window);
    ASSERT_EQ(gLayers[LayerChartButton].image, 9);
    gGameMode = GameModeText;
    ASSERT_TRUE(slot ? SaveGameToSlot(2) : SaveGameToFile("data\\save99.odn"));
    Fresh();
    ASSERT_TRUE(slot ? LoadGameFromSlot(2) : LoadGameFromFile("data\\save99.odn"));
    EXPECT_EQ(gLayers[LayerChartButton].flags, 1);
    EXPECT_EQ(gLayers[LayerChartButton].image, 9);
  }
}

// A file of another size, or one whose numbers would send the engine astray, changes nothing.
TEST_F(SaveFileTest, ADamagedFileIsRefusedWithNothingChanged) {
  gGameMode = GameModeText;
  gScriptIndex = 1;
  gStatementCount = 4;
  ASSERT_TRUE(SaveGameToFile("data\\save99.odn"));
  const std::vector<uint8_t> good = FileBytes("save99.odn");
  ASSERT_EQ(good.size(), 11968u);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const size_t X = kPlainTail;
  const Case kCases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
      {"one byte long", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"the size of a slot save", [](std::vector<uint8_t>& b) { b.resize(159440); }},
      {"a script the game lacks", [](std::vector<uint8_t>& b) { b[201] = 9 ^ 0x3B; }},
      {"a movie name that leaves the folder", [X](std::vector<uint8_t>& b) {
         b[X + 94] = 1;
         std::memcpy(&b[X + 94 + 48], "..\\x.dat", 8);
       }},
      {"an absolute movie name", [X](std::vector<uint8_t>& b) {
         b[X + 94] = 2;
         std::memcpy(&b[X + 94 + 48], "C:\\x.dat", 8);
       }},
      {"object parts of no size", [X](std::vector<uint8_t>& b) { b[X + 298 + 28] = 5; }},
      {"free parts wider than the screen", [X](std::vector<uint8_t>& b) {
         b[X + 418 + 28] = 5;
         b[X + 418 + 32] = 1;
         b[X + 418 + 16] = 0x21 ^ 0x4E;  // 801
         b[X + 418 + 17] = 3;
         b[X + 418 + 20] = 10 ^ 0x4E;
       }},
      // Modes no save is written in: a menu without its buttons, the bare script mode.
      {"mode 2 at a text page", [](std::vector<uint8_t>& b) { b[0] = 2 ^ 0x3B; }},
      {"mode 3 at a text page", [](std::vector<uint8_t>& b) { b[0] = 3 ^ 0x3B; }},
      {"mode 7 at a text page", [](std::vector<uint8_t>& b) { b[0] = 7 ^ 0x3B; }},
      {"message text at x INT_MAX", [X](std::vector<uint8_t>& b) {
         const int32_t v = INT32_MAX;
         std::memcpy(&b[X + 378], &v, 4);
       }},
      {"message text at y INT_MIN", [X](std::vector<uint8_t>& b) {
         const int32_t v = INT32_MIN;
         std::memcpy(&b[X + 378 + 4], &v, 4);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    WriteFile("save99.odn", bad);
    gReturnMode = 33;
    gScriptIndex = 2;
    gFlags[0] = 1;
    gBacklog[3].name = 4;
    EXPECT_FALSE(SaveFileLoadable("data\\save99.odn", SaveVariant::Plain));
    EXPECT_FALSE(LoadGameFromFile("data\\save99.odn"));
    EXPECT_EQ(gReturnMode, 33);
    EXPECT_EQ(gScriptIndex, 2);
    EXPECT_EQ(gFlags[0], 1);
    EXPECT_EQ(gBacklog[3].name, 4);
  }
  EXPECT_FALSE(LoadGameFromFile("data\\missing.odn"));
  EXPECT_FALSE(LoadGameFromSlot(100));
  EXPECT_FALSE(SaveGameToSlot(-1));
}

// A flag byte is 1 whatever it holds unless it is mask A; the reserved value comes from two places.
TEST_F(SaveFileTest, StoredBytesReadBackAsTheFormatMeansThem) {
  gScriptIndex = 0;
  ASSERT_TRUE(SaveGameToFile("data\\save99.odn"));
  std::vector<uint8_t> b = FileBytes("save99.odn");
  b[1] = 0x3B;
  b[2] = 0x3A;
  b[3] = 0xFF;
  b[kPlainTail + 48] = 0x34 ^ 0x3B;
  b[kPlainTail + 49] = 0x12 ^ 0x3B;
  b[kPlainTail + 47] = 'x';  // a title without its NUL
  WriteFile("save99.odn", b);
  ASSERT_TRUE(LoadGameFromFile("data\\save99.odn"));
  EXPECT_EQ(gFlags[0], 0);
  EXPECT_EQ(gFlags[1], 1);
  EXPECT_EQ(gFlags[2], 1);
  EXPECT_EQ(gSceneTitle[47], 0);
  ASSERT_TRUE(SaveGameToFile("data\\save99.odn"));
  const std::vector<uint8_t> again = FileBytes("save99.odn");
  EXPECT_EQ(again[kPlainTail + 48], 0x34 ^ 0x3B);
  EXPECT_EQ(again[kPlainTail + 49], 0x12 ^ 0x3B);
}

// A save killed half way leaves the save before it whole.
TEST_F(SaveFileTest, AWriterKilledMidWriteLeavesThePreviousSaveReadable) {
  gScriptIndex = 1;
  gStatementCount = 3;
  ASSERT_TRUE(SaveGameToSlot(2));
  const std::vector<uint8_t> before = FileBytes("save02.odn");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Saves as fast as it can until it is killed.
    for (int32_t i = 0;; ++i) {
      gStatementCount = 3 + i % 100;
      SaveGameToSlot(2);
    }
  }
  ::usleep(150'000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(SlotSaveLoadable(2));
  ASSERT_TRUE(LoadGameFromSlot(2));
  EXPECT_EQ(gScriptIndex, 1);
}

// Sets every field that a save holds to a value other than its default, each one of its own.
void FillEveryField() {
  int32_t next = 1;
  const auto layer = [&](LayerState& l) {
    for (SharedInt32* v : {&l.value0, &l.value1, &l.value2, &l.value3, &l.value4, &l.value5, &l.alpha, &l.image,
                           &l.flags, &l.speed})
      *v = next++;
  };
  gGameMode = GameModeText;  // the one mode in which the voice page is written
  gFlags.fill(1);
  for (size_t i = 0; i < gCounters.size(); ++i) gCounters[i] = uint8_t(i + 1);
  SelectScriptBank(ScriptBankScenario);
  gScriptIndex = 2;
  gStatementCount = 7;
  std::memset(gSceneTitle.data(), 'T', gSceneTitle.size() - 1);
  gCurrentBackground = 300;
  gLayers[LayerBackgroundChange].image = 3;
  for (int id : {LayerWindow, LayerChar0, LayerChar1, LayerPictureButton, LayerObjParts, LayerText})
    layer(gLayers[size_t(id)]);
  gLayers[LayerWindowOption].flags = 1;
  layer(gWindowFrame);
  layer(gFreeParts);
  for (int id = LayerCharEx0; id <= LayerCharExParts2; ++id) layer(gLayers[size_t(id)]);
  for (PictureListEntry& e : gPictureList) e = {next++, 1};
  for (FrameAnimation& a : gFrameAnimations) {
    for (int32_t* v : {&a.current, &a.lastStep, &a.entry, &a.mode, &a.pause, &a.lastFrame}) *v = next++;
    for (FrameAnimationFrame& f : a.frames) {
      f.delay = next++;
      f.rawFrame = next++;
      for (int32_t& v : f.extra) v = next++;
    }
  }
  for (MenuButton& b : gMenuButtons) b = MenuButton{next, next + 1, next + 2, next + 3, next + 4, next + 5, next + 6,
                                                   next + 7, next + 8, next + 9, next + 10, next + 11};
  next += 12;
  for (ScreenObject& o : gScreenObjects) {
    o = ScreenObject{next, next + 1, next + 2, next + 3, next + 4, next + 5, next + 6, next + 7, next + 8, next + 9,
                     next + 10, next + 11};
    next += 12;
  }
  gCurrentBgm = 4;
  gLayers[LayerNamePlate].image = 6;
  gLayers[LayerAnimeBuffer].image = 7;
  gMessageIndex = 300;
  gBacklog[0].voice = 9;
  gLayers[LayerWindowIcons].image = 10;
  gLayers[LayerWindowIcons].flags = 1;
  gTempMovie = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  for (size_t i = 0; i < gJpegClips.size(); ++i) gJpegClips[i] = uint8_t(i == 0 ? 1 : 'a');
  gJpegClips[95] = 0;  // the movie name's NUL
  for (AnimeSlot& s : gAnimeSlots)
    for (int32_t* v : {&s.tick, &s.frameCount, &s.ticksPerFrame, &s.saved}) *v = next++;
  for (int32_t& v : gRandomSe.entries) v = next++;
  gRandomSe.interval = 20;
  gRandomSe.count = 2;
  gRandomSe.frameCounter = 5;
  gRandomSe.repeat = 1;
  gWindowLayout[16] = WindowLayoutItem{30, 420, 3, 4, 5, 6, 7, 8, 1, 10, 11, 12};
  for (auto* a : {&gBlinkTick, &gBlinkFrame, &gBlinkWait, &gBlinkState, &gBlinkIndex})
    for (int32_t& v : *a) v = next++;
  for (auto& table : gBlinkTables)
    for (int8_t& b : table) b = int8_t(-(next++ % 100) - 1);
  // Saved in a called script, its caller script 1.
  gInCalledScript = 1;
  gCallReturnCursor = gScenarioBank.bytes.data();
  gCallReturnBank = ScriptBankScenario;
  gCallReturn = {1, 5, 3, 2};
}

// A save with every field set, read back and written again, is the same file byte for byte.
TEST_F(SaveFileTest, AFileReadBackIsWrittenAgainByteForByte) {
  for (const SaveVariant variant : {SaveVariant::Plain, SaveVariant::Slot}) {
    const bool slot = variant == SaveVariant::Slot;
    SCOPED_TRACE(slot ? "slot" : "file");
    Fresh();
    FillEveryField();
    std::vector<uint8_t> bytes = EncodeSaveGame(variant, false);
    // The reserved value and a slot's date only ever come from a file.
    const size_t X = slot ? kSlotTail : kPlainTail;
    bytes[204] = 0x34 ^ 0x3B;
    bytes[X + 48] = 0x34 ^ 0x3B;
    bytes[X + 49] = 0x12 ^ 0x3B;
    if (slot)
      for (size_t i = 0; i < 16; ++i) bytes[kPlainTail + i] = uint8_t(i + 1);
    const std::optional<std::vector<odnkit::SaveField>> fields = odnkit::ReadSaveFields(bytes);
    ASSERT_TRUE(fields);
    for (const odnkit::SaveField& f : *fields) {
      // Text play is mode 0; a frame's picture slot is never written.
      if (f.name == "mode" || f.name.ends_with(".pictureSlot")) continue;
      EXPECT_TRUE(f.value != 0 || !f.text.empty()) << f.name << " is left at 0";
    }
    const std::optional<SavedGame> game = DecodeSaveGame(bytes, variant);
    ASSERT_TRUE(game);
    const std::vector<uint8_t> again = EncodeSavedGame(*game, variant);
    ASSERT_EQ(again.size(), bytes.size());
    const auto differ = std::mismatch(bytes.begin(), bytes.end(), again.begin());
    EXPECT_EQ(differ.first, bytes.end()) << "byte " << (differ.first - bytes.begin()) << " is written again as "
                                         << int(*differ.second) << ", not " << int(*differ.first);
  }
}

}  // namespace
