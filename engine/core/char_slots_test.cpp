#include "engine/core/char_slots.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/core/compositor.h"
#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/layers.h"
#include "engine/core/system_ini.h"
#include "engine/script/character_commands.h"
#include "engine/script/play_state.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/picture.h"

namespace fs = std::filesystem;

namespace {

// The blenders' arithmetic: d + floor((s - d) x a / 256), the mask first.
int Floor256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }
uint8_t Ref(int d, int s, int a) { return uint8_t(d + Floor256((s - d) * a)); }
uint8_t Over(int d, int s, int a) { return Ref(d, Ref(d, s, 255), a); }

uint8_t At(const PixelBuffer& b, int x, int y) { return b[(size_t(599 - y) * 800 + size_t(x)) * 3]; }

// Sprite 0, the body: 64 x 100 opaque at the top left, its grey level 40 + row. Sprite 1, the
// parts sheet: 16 pixels wide, the row above frame 0 (row 9) at 90, then frames k = 0..3 of 8 rows
// each from row 10 at 100 + 40 k. Sprites 2 and 3 the same with 5 added, as a staged change.
odnkit::RgbaImage Sprite(int kind, int add) {
  odnkit::RgbaImage image{800, 600, std::vector<uint8_t>(800 * 600 * 4, 0)};
  auto set = [&](int x, int y, int v) {
    uint8_t* p = &image.pixels[(size_t(y) * 800 + size_t(x)) * 4];
    p[0] = p[1] = p[2] = uint8_t(v + add);
    p[3] = 255;
  };
  if (kind == 0) {
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 64; ++x) set(x, y, 40 + y);
  } else {
    for (int x = 0; x < 16; ++x) set(x, 9, 90);
    for (int y = 10; y < 42; ++y)
      for (int x = 0; x < 16; ++x) set(x, y, 100 + 40 * ((y - 10) / 8));
  }
  return image;
}

// data06.odn: the entries' texts in an archive with offsets after the end record, scrambled with
// the falling XOR byte.
void WriteScreenScripts(const fs::path& file, const std::vector<std::string>& entries) {
  odnkit::OdnArchiveWriter writer(odnkit::OdnOffsetMode::kRelative);
  for (const std::string& text : entries) writer.AddEntry(std::vector<uint8_t>(text.begin(), text.end()));
  std::vector<uint8_t> bytes = writer.Build().value();
  uint8_t key = odnkit::kScreenScriptXorStart;
  for (uint8_t& b : bytes) b ^= key--;
  ASSERT_TRUE(odnkit::WriteFileBytes(file, bytes));
}

class CharSlotsTest : public engine_fixture::EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) return;
    gCpuFeatures = 1u << 23;
    odnkit::OdnArchiveWriter sprites(odnkit::OdnOffsetMode::kAbsolute);
    for (int i = 0; i < 4; ++i)
      sprites.AddEntry(odnkit::EncodeOdnPicture(Sprite(i % 2, i < 2 ? 0 : 5), odnkit::OdnPictureKind::kSprite).value());
    ASSERT_TRUE(sprites.WriteFile(folder_ / "data01.odn"));
  }
  void TearDown() override {
    FreeCompositorBuffers();
    EngineTest::TearDown();
  }

  // Slot s shows the body at (x, y) and frame rectangles of 16 x 8 from (0, 10) at (8, 20) inside it.
  static void ShowSlot(int s, int x, int y, int alpha = 255) {
    LayerState& body = gLayers[size_t(LayerCharEx0 + s)];
    SetLayerRect(body, x, y, 0, 0, 64, 100);
    body.alpha = alpha;
    body.flags = LayerEffectShown;
    SetLayerRect(gLayers[size_t(LayerCharExParts0 + s)], 8, 20, 0, 10, 16, 8);
  }
  static void Draw(uint8_t background) {
    std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), background);
    std::lock_guard lock(gEngineLock);
    DrawCharSlots();
  }
};

// ---- drawing ----------------------------------------------------------------------------------------

TEST_F(CharSlotsTest, NothingIsDrawnBeforeTheBuffersExist) {
  ShowSlot(0, 100, 200);
  EXPECT_FALSE(LoadCharSlotImages(0, 1, 0));
  std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), 7);
  EXPECT_FALSE(DrawCharSlots());
  EXPECT_EQ(At(gFrameBuffer, 110, 210), 7);
  AllocCharPartBuffers();
  gLayers[LayerCharEx0].flags = 0;
  EXPECT_FALSE(DrawCharSlots());  // no slot is shown
}

TEST_F(CharSlotsTest, BodyAndBlinkFrameAreDrawnWithTheRowAboveTheFrame) {
  AllocCharPartBuffers();
  ASSERT_TRUE(LoadCharSlotImages(0, 1, 1));
  EXPECT_EQ(gLayers[LayerCharEx1].image, 0);
  EXPECT_EQ(gLayers[LayerCharExParts1].image, 1);
  struct Case {
    int frame, alpha;
  };
  for (const Case c : {Case{0, 255}, Case{1, 255}, Case{3, 255}, Case{2, 128}}) {
    SCOPED_TRACE(::testing::Message() << "frame " << c.frame << " alpha " << c.alpha);
    ShowSlot(1, 100, 200, c.alpha);
    gBlinkFrame[1] = c.frame;
    Draw(10);
    const uint8_t body = Over(10, 40 + 50, c.alpha);  // screen row 250 = body row 50
    EXPECT_EQ(At(gFrameBuffer, 100, 250), body);
    EXPECT_EQ(At(gFrameBuffer, 99, 250), 10);
    EXPECT_EQ(At(gFrameBuffer, 164, 250), 10);
    // The frame covers screen rows 220..227 at columns 108..123, and the sheet row above it row 219.
    const int frameValue = 100 + 40 * c.frame;
    EXPECT_EQ(At(gFrameBuffer, 108, 220), Over(Over(10, 60, c.alpha), frameValue, c.alpha));
    EXPECT_EQ(At(gFrameBuffer, 123, 227), Over(Over(10, 67, c.alpha), frameValue, c.alpha));
    const int above = c.frame == 0 ? 90 : 100 + 40 * (c.frame - 1);
    EXPECT_EQ(At(gFrameBuffer, 108, 219), Over(Over(10, 59, c.alpha), above, c.alpha));
    EXPECT_EQ(At(gFrameBuffer, 108, 228), Over(10, 68, c.alpha));
    EXPECT_EQ(At(gFrameBuffer, 124, 220), Over(10, 60, c.alpha));
  }
}

TEST_F(CharSlotsTest, PartsAtTheTopRowSkipTheRowAboveAndClippedRectanglesStayInside) {
  AllocCharPartBuffers();
  ASSERT_TRUE(LoadCharSlotImages(0, 1, 0));
  ShowSlot(0, 100, 0);
  SetLayerRect(gLayers[LayerCharExParts0], 8, 0, 0, 10, 16, 8);
  Draw(10);
  EXPECT_EQ(At(gFrameBuffer, 108, 0), Over(Over(10, 40, 255), 100, 255));
  EXPECT_EQ(At(gFrameBuffer, 108, 8), Over(10, 48, 255));
  // A body hanging over every edge, and a frame far below the sheet, draw what lies inside.
  for (int x : {-40, 770}) {
    ShowSlot(0, x, 560);
    gBlinkFrame[0] = 1'000'000;
    Draw(10);
    EXPECT_EQ(At(gFrameBuffer, x < 0 ? 0 : 799, 599), Over(10, 79, 255));
  }
}

// ---- blinking -----------------------------------------------------------------------------------------

// Frames drawn of slot 0 over `count` composed frames, with 4 blink frames of 3 ticks each.
std::vector<int> BlinkFrames(int count) {
  std::vector<int> frames;
  for (int i = 0; i < count; ++i) {
    frames.push_back(gBlinkFrame[0]);
    std::lock_guard lock(gEngineLock);
    DrawCharSlots();
  }
  return frames;
}

TEST_F(CharSlotsTest, BlinksFollowTheWaitTableCyclically) {
  AllocCharPartBuffers();
  ASSERT_TRUE(LoadCharSlotImages(0, 1, 0));
  ShowSlot(0, 100, 200);
  LayerState& parts = gLayers[LayerCharExParts0];
  parts.flags = 1;
  parts.speed = 4;
  parts.alpha = 3;
  gBlinkTables[0].fill(100);
  gBlinkTables[0][63] = 2;
  gBlinkTables[0][0] = 0;
  gBlinkIndex[0] = 63;
  // Two frames of waiting, then frames 0, 1, 2 for three frames each, then the next wait (entry 0,
  // which is 0) starts the next blink on the very next frame.
  const std::vector<int> want = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 1};
  EXPECT_EQ(BlinkFrames(int(want.size())), want);
  EXPECT_EQ(gBlinkIndex[0], 1);

  // A slot that fades (flags 2) is drawn but does not blink; a parts layer without flags neither.
  const int index = gBlinkIndex[0], wait = gBlinkWait[0];
  gLayers[LayerCharEx0].flags = LayerEffectFadeIn;
  BlinkFrames(5);
  gLayers[LayerCharEx0].flags = LayerEffectShown;
  parts.flags = 0;
  BlinkFrames(5);
  EXPECT_EQ(gBlinkIndex[0], index);
  EXPECT_EQ(gBlinkWait[0], wait);
}

TEST_F(CharSlotsTest, FrameAndTickCountsOfZeroDoNotRunTheBlinkAway) {
  AllocCharPartBuffers();
  ShowSlot(0, 100, 200);
  LayerState& parts = gLayers[LayerCharExParts0];
  parts.flags = 1;
  for (int frames : {0, 1}) {
    SCOPED_TRACE(frames);
    parts.speed = frames;
    parts.alpha = 0;
    gBlinkTables[0].fill(0);
    BlinkFrames(50);
    EXPECT_LE(gBlinkFrame[0], 1);
    EXPECT_LE(gBlinkTick[0], 1);
  }
  // A saved table position outside 0..63 is read within the table.
  gBlinkIndex[0] = -70;
  gBlinkState[0] = 0;
  BlinkFrames(1);
  EXPECT_GE(gBlinkIndex[0], 0);
  EXPECT_LT(gBlinkIndex[0], 64);
}

// ---- changes --------------------------------------------------------------------------------------------

TEST_F(CharSlotsTest, AStagedChangeDrawsOverTheSlotAndItsCommitReplacesThePictures) {
  AllocCharPartBuffers();
  ASSERT_TRUE(LoadCharSlotImages(0, 1, 2));
  ASSERT_TRUE(LoadCharSlotImages(2, 3, kStagingCharSlot));
  EXPECT_EQ(gLayers[LayerCharExChange].image, 2);
  EXPECT_EQ(gLayers[LayerCharExEffect].image, 3);
  ShowSlot(2, 100, 200);
  LayerState& change = gLayers[LayerCharExChange];
  LayerState& effect = gLayers[LayerCharExEffect];
  SetLayerRect(change, 300, 200, 0, 0, 64, 100);
  change.alpha = 128;
  change.flags = 2;
  SetLayerRect(effect, 8, 20, 0, 10, 16, 8);
  effect.image = LayerCharExParts2;
  Draw(10);
  // The old slot stays, the staged body fades in at its rectangle, the staged parts sit where the
  // slot's body is, at the change's level.
  EXPECT_EQ(At(gFrameBuffer, 100, 250), Over(10, 90, 255));
  EXPECT_EQ(At(gFrameBuffer, 300, 250), Over(10, 95, 128));
  EXPECT_EQ(At(gFrameBuffer, 108, 220), Over(Over(Over(10, 60, 255), 100, 255), 105, 128));

  // A parts change alone shows the slot's own sheet at the effect's level.
  change.flags = 0;
  effect.flags = 2;
  effect.alpha = 64;
  effect.value3 = 18;  // frame 1 of the sheet
  Draw(10);
  EXPECT_EQ(At(gFrameBuffer, 300, 250), 10);
  EXPECT_EQ(At(gFrameBuffer, 108, 220), Over(Over(Over(10, 60, 255), 100, 255), 140, 64));

  // A change whose target is no parts layer draws no parts.
  effect.image = 12;
  std::fill(gFrameBuffer.begin(), gFrameBuffer.end(), 10);
  {
    std::lock_guard lock(gEngineLock);
    EXPECT_TRUE(DrawCharSlots());
  }
  EXPECT_EQ(At(gFrameBuffer, 108, 220), Over(Over(10, 60, 255), 100, 255));

  // The commit copies the staged pictures; a slot number outside 0..2 counts as 2.
  effect.flags = 0;
  CommitStagingCharSlot(7);
  Draw(10);
  EXPECT_EQ(At(gFrameBuffer, 100, 250), Over(10, 95, 255));
  EXPECT_EQ(At(gFrameBuffer, 108, 220), Over(Over(10, 65, 255), 105, 255));
}

TEST_F(CharSlotsTest, SlotZeroRestartsItsPartTimerWhenAsked) {
  RestartSlot0PartTimer();  // no buffers: nothing
  gLayers[LayerCharEx0].flags = 0x10;
  RestartSlot0PartTimer();
  EXPECT_EQ(gLayers[LayerCharEx0].flags, 0x10);
  AllocCharPartBuffers();
  for (int i = 0; i < 20; ++i) {
    gLayers[LayerCharEx0].flags = 0x10 | 0x2;
    RestartSlot0PartTimer();
    EXPECT_EQ(gLayers[LayerCharEx0].flags, LayerEffectShown);
    EXPECT_GE(gLayers[LayerCharExParts0].flags, 0);
    EXPECT_LT(gLayers[LayerCharExParts0].flags, 60);
  }
}

// ---- the slot drawn in a composed frame -----------------------------------------------------------------

TEST_F(CharSlotsTest, AComposedFrameShowsTheSlotOverTheBackgroundInsteadOfTheClassicSlots) {
  AllocCharPartBuffers();
  ASSERT_TRUE(LoadCharSlotImages(0, 1, 0));
  std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), 30);
  gBackgroundMode = LayerEffectShown;
  gLayers[LayerBackground].alpha = 255;
  std::fill(gCharImage0.begin(), gCharImage0.end(), 250);
  std::fill(gCharMask0.begin(), gCharMask0.end(), 255);
  SetLayerRect(gLayers[LayerChar0], 0, 0, 0, 0, 800, 600);
  gLayers[LayerChar0].alpha = 255;
  gLayers[LayerChar0].flags = LayerEffectShown;
  ShowSlot(0, 100, 200, 200);
  {
    std::lock_guard lock(gEngineLock);
    ComposeAdventureFrame();
  }
  const uint8_t bg = Ref(0, 30, 255);
  EXPECT_EQ(At(gFrameBuffer, 50, 50), bg);
  EXPECT_EQ(At(gFrameBuffer, 100, 250), Over(bg, 90, 200));
  EXPECT_EQ(At(gFrameBuffer, 108, 220), Over(Over(bg, 60, 200), 100, 200));
}

// ---- wait tables ------------------------------------------------------------------------------------------

TEST_F(CharSlotsTest, WaitTablesComeFromTheQuotedListsOfTheirEntry) {
  WriteScreenScripts(folder_ / "data06.odn",
                     {"%Other(\"9,9\");$", "remark\r\n%SetPartsWait(\"5,0,-3\",\"1234,7\"\r\n,\"12\");\r\n$"});
  gBlinkTables[1].fill(99);
  ASSERT_TRUE(LoadPartWaitTable(1, 1));
  EXPECT_EQ(gBlinkTables[1][0], 5);
  EXPECT_EQ(gBlinkTables[1][1], 0);
  EXPECT_EQ(gBlinkTables[1][2], -3);
  EXPECT_EQ(gBlinkTables[1][3], 123);  // at most three characters a value
  EXPECT_EQ(gBlinkTables[1][4], 7);
  EXPECT_EQ(gBlinkTables[1][5], 12);
  EXPECT_EQ(gBlinkTables[1][6], 0);  // values that are missing read 0
  EXPECT_EQ(gBlinkTables[1][63], 0);
  EXPECT_TRUE(h_->dialogs().empty());

  // An entry or a slot that does not exist leaves the tables as they were.
  gBlinkTables[1].fill(42);
  for (int entry : {2, 3, -1, 1000}) EXPECT_FALSE(LoadPartWaitTable(entry, 1)) << entry;
  for (int slot : {-1, 3}) EXPECT_FALSE(LoadPartWaitTable(0, slot)) << slot;
  EXPECT_EQ(gBlinkTables[1][0], 42);
  EXPECT_EQ(gQuitRequested, 0);
}

TEST_F(CharSlotsTest, AMissingScreenScriptFileShowsItsErrorAndAsksToQuit) {
  gBlinkTables[0].fill(42);
  EXPECT_FALSE(LoadPartWaitTable(0, 0));
  ASSERT_EQ(h_->dialogs().size(), 1u);
  // "エラーコード[0x17854606]", "ファイルが存在しません。" as the dialog shows them, in UTF-8.
  EXPECT_EQ(h_->dialogs()[0].text,
            "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89[0x17854606]");
  EXPECT_EQ(h_->dialogs()[0].caption.substr(0, 6), "\xE3\x83\x95\xE3\x82\xA1");
  EXPECT_EQ(gQuitRequested, 1);
  EXPECT_EQ(gBlinkTables[0][0], 42);
}

}  // namespace
