/*
 * Tests the menu screens by compiling small screen scripts, running them in a headless engine and
 * reading the engine's global records afterwards. Each test has its own folder standing for the
 * game folder: Run writes data06.odn there and WriteSave puts save files under data. The Fields
 * overloads flatten button and object records into twelve numbers, so that one expectation checks
 * a whole record; the line test looks at pixels of gBackgroundImage instead. What one Run leaves
 * in the globals can reach the next, so the tests clear or reuse records on purpose and the order
 * of the calls matters.
 */
#include "engine/screens/menu_screens.h"
#include "engine/app/engine_fixture_for_tests.h"
#include "engine/screens/slot_snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/animations.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/app/reset.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/screens/screen_script.h"
#include "engine/script/variables.h"
#include "format/odn_format.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/screen_script_writer.h"

namespace fs = std::filesystem;

namespace {

class MenuScreensTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart, and the test name does so
    // for the tests of one program.
    folder_ = fs::temp_directory_path() / ("pim-menus-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an interrupted run with the same process id could hold old save files,
    // which the slot tests would find.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "data");
    h_ = &engine_fixture::StartHeadlessEngine(folder_);
    UseScreen(800, 600);
  }
  void TearDown() override {
    ResetEngineForRun();
    // One test switches the effects off; the option is put back by hand so that the next test's
    // slide-ins run.
    gOptEffectsOff = 0;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // The size has to be set before InitFrameBuffers runs. SetUp picks the wide layout; a test can
  // call this again for 640 x 480.
  void UseScreen(int w, int h) {
    gScreenWidth = w;
    gScreenHeight = h;
    ASSERT_TRUE(InitFrameBuffers(1));
  }
  // Compiles one entry through the kit, as the sample's are, and runs it.
  void Run(const std::string& body, int slot = 0) {
    std::string error;
    // The body becomes entry 0, the entry RunMenuScript is asked for below. A script that does not
    // compile stops here with the compiler's message.
    const std::optional<std::vector<uint8_t>> file = odnkit::CompileScreenScripts("@entry 0\n" + body, &error);
    ASSERT_TRUE(file) << error;
    // Replaces the script file of the previous Run, so that only this body's statements are
    // executed.
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data06.odn", *file));
    ASSERT_TRUE(RunMenuScript(0, slot));
  }
  // A save file whose title bytes (masked) and timestamp stand where the loaders read them.
  void WriteSave(int slot, std::string_view title, uint8_t stamp) {
    // The file reaches just to the end of the title; everything except the timestamp and the title
    // stays zero.
    std::vector<uint8_t> bytes(kSlotTitleOffset + kSlotTitleBytes, 0);
    for (int k = 0; k < 16; ++k) bytes[size_t(kSlotTimestampOffset + k)] = uint8_t(stamp + k);
    for (int k = 0; k < kSlotTitleBytes; ++k) {
      // Places past the end of the title are 0 before masking, so the file holds the mask byte
      // itself there and unmasking gives a terminated string.
      const uint8_t c = size_t(k) < title.size() ? uint8_t(title[size_t(k)]) : 0;
      bytes[size_t(kSlotTitleOffset + k)] = c ^ odnkit::kSaveMaskA;
    }
    char name[32];
    // At least two digits: slot 2 gives save02.odn, slot 30 gives save30.odn.
    std::snprintf(name, sizeof name, "save%.2d.odn", slot);
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data" / name, bytes));
  }
  // In the expected rows index 8 is the flags, 9 the target, 10 the number and 11 the value.
  static std::array<int32_t, 12> Fields(const MenuButton& b) {
    return {b.x, b.y, b.width, b.height, b.secondSourceX, b.secondSourceY, b.hoverSourceX, b.hoverSourceY,
            b.flags, b.target, b.number, b.value};
  }
  // Same layout idea as for buttons, but index 8 is the state and index 11 the extra value.
  static std::array<int32_t, 12> Fields(const ScreenObject& o) {
    return {o.x, o.y, o.width, o.height, o.sourceX, o.sourceY, o.kindValue0, o.kindValue1,
            o.state, o.number, o.kindValue2, o.extra};
  }
  // Blue, green, red of screen pixel (x, y) of the background.
  static std::array<int, 3> Pixel(int x, int y) {
    // Rows are stored bottom-up, three bytes a pixel. At 800 x 600, pixel (5, 6) lies in stored
    // row 593 and starts at byte (593 * 800 + 5) * 3 = 1423215.
    const size_t at = (size_t(gFrameHeight - 1 - y) * size_t(gFrameWidth) + size_t(x)) * 3;
    return {gBackgroundImage[at], gBackgroundImage[at + 1], gBackgroundImage[at + 2]};
  }
  static int LitPixels() {
    int n = 0;
    for (size_t at = 0; at + 3 <= size_t(gFrameWidth) * size_t(gFrameHeight) * 3; at += 3)
      n += (gBackgroundImage[at] | gBackgroundImage[at + 1] | gBackgroundImage[at + 2]) != 0;
    return n;
  }

  fs::path folder_;
  platform::HeadlessBackend* h_ = nullptr;
};

using F = std::array<int32_t, 12>;

TEST_F(MenuScreensTest, ButtonKeywordsFillTheirRecords) {
  Run("%SetMenu(10,20,100,30,5,6,7,0);\n"
      "%SetMenu_Flg(1,2,3,4,5,6,7,1,12);\n"
      "%SetMenu_Cnt(1,2,3,4,5,6,7,2,13,14);\n"
      "%SetPageButton(1,2,3,4,5,6,7,3);\n"
      "%SetExtraMenu(1,2,3,4,5,6,7,4,2,900);\n"
      "%SetMovieModeMenu(1,2,3,4,5,6,5,8);\n"
      "%SetSymtemMenu(1,2,3,4,5,6,6);\n"
      "%SetMovieModeAutoMatic(1,1,2,3,4,5,6,7,8,7);\n"
      "%SetRbutton(44);\n"
      // Indexes outside the table are ignored.
      "%SetMenu(1,1,1,1,1,1,1,48);\n%SetPageButton(1,1,1,1,1,1,1,4294967295);\n%SetMovieModeMenu(1,1,1,1,1,1,99,1);\n");
  // SetMenu's arguments are rectangle, hover source, target and button index; the two
  // second-source fields stay 0.
  EXPECT_EQ(Fields(gMenuButtons[0]), (F{10, 20, 100, 30, 0, 0, 5, 6, 1, 7, 0, 0}));
  EXPECT_EQ(Fields(gMenuButtons[1]), (F{1, 2, 3, 4, 0, 0, 5, 6, 1, 7, 12, 0}));
  EXPECT_EQ(Fields(gMenuButtons[2]), (F{1, 2, 3, 4, 0, 0, 5, 6, 1, 7, 13, 14}));
  // A page button puts arguments 5 and 6 into the second source instead of the hover source, and
  // has flags 2.
  EXPECT_EQ(Fields(gMenuButtons[3]), (F{1, 2, 3, 4, 5, 6, 0, 0, 2, 7, 0, 0}));
  EXPECT_EQ(Fields(gMenuButtons[4]), (F{1, 2, 3, 4, 0, 0, 5, 6, 2, 7, 2, 900}));
  // The movie-mode keywords name the source point before the size: 3, 4 become the hover source
  // and 5, 6 the width and height.
  EXPECT_EQ(Fields(gMenuButtons[5]), (F{1, 2, 5, 6, 0, 0, 3, 4, 1, 8, 0, 0}));
  EXPECT_EQ(Fields(gMenuButtons[6]), (F{1, 2, 5, 6, 0, 0, 3, 4, 256, 0, 0, 0}));
  // The automatic button's rectangle starts at the second argument, so 5, 6 are the hover source
  // and 7, 8 the second source.
  EXPECT_EQ(Fields(gMenuButtons[7]), (F{1, 2, 3, 4, 7, 8, 5, 6, 4, 0, 0, 0}));
  // SetRbutton takes no index: its target goes to button 31, which has no rectangle.
  EXPECT_EQ(Fields(gMenuButtons[31]), (F{0, 0, 0, 0, 0, 0, 0, 0, 1, 44, 0, 0}));
  // The ignored statements must not have spilled into another button; 31 is left out because
  // SetRbutton filled it.
  for (int i = 8; i < 48; ++i) {
    if (i == 31) continue;
    EXPECT_EQ(gMenuButtons[size_t(i)].flags, 0) << i;
  }
  ClearMenuButtonsAndObjects();
  for (const MenuButton& b : gMenuButtons) EXPECT_EQ(b.flags, 0);
}

TEST_F(MenuScreensTest, ObjectsValuesAndSlideIns) {
  gFlags[4] = 1;
  gCounters[5] = 77;
  gLongCounters[2] = 123456;
  gOmakeFlags[1][9] = 1;
  struct ValueCase {
    int kind, n, want;
  };
  // Kind 1 reads gFlags, 2 gCounters, 3 gLongCounters and 4 to 6 the unlock pages 0 to 2. Flag 9
  // is set on page 1 alone, so kind 5 gives 1 while 4 and 6 give 0. Other kinds and numbers out of
  // range give 0.
  const ValueCase values[] = {{0, 4, 0},  {1, 4, 1},     {2, 5, 77}, {3, 2, 123456}, {4, 9, 0}, {5, 9, 1},
                              {6, 9, 0},  {7, 4, 0},     {1, 100, 0}, {3, 10, 0},    {5, 1024, 0}, {2, -1, 0}};
  for (const ValueCase& c : values) {
    // Both are cleared in each round, so that a result of the round before cannot satisfy the
    // checks.
    gScreenObjects[3] = {};
    gLayers[LayerObjects].flags = 0;
    Run("%SetValue(1,2,3,4,5,6," + std::to_string(c.kind) + "," + std::to_string(c.n) + ",3);\n");
    // The value read is stored twice, as the number and as the extra value, under state 2.
    EXPECT_EQ(Fields(gScreenObjects[3]), (F{1, 2, 3, 4, 5, 6, 0, 0, 2, c.want, 0, c.want})) << c.kind << " " << c.n;
    EXPECT_EQ(gLayers[LayerObjects].flags, 1);
  }

  struct SlideCase {
    int kind;
    // The record expected in gScreenObjectStarts. Kinds 0 to 3 begin with no width or no height at
    // or beyond a screen edge; kind 0 starts at x 1000, 200 past the right edge. Kinds 4 and 5
    // begin one step of 20 to the side, at 120 and 80, and keep the lead of 10 in the number. Kind
    // 9 starts at rest.
    F start;
  };
  // x 100, y 50, 40 x 30 from (200, 300); step 20, lead 10.
  const SlideCase slides[] = {
      {0, {1000, 50, 0, 30, 200, 300, 0, 0, 0, 0, 0, 20}},
      {1, {-200, 50, 0, 30, 240, 300, 0, 0, 0, 0, 0, 20}},
      {2, {100, -200, 40, 0, 200, 330, 0, 0, 0, 0, 0, 20}},
      {3, {100, 600, 40, 0, 200, 300, 0, 0, 0, 0, 0, 20}},
      {4, {120, 50, 40, 30, 200, 300, 0, 0, 0, 10, 0, 20}},
      {5, {80, 50, 40, 30, 200, 300, 0, 0, 0, 10, 0, 20}},
      {9, {100, 50, 40, 30, 200, 300, 0, 0, 0, 0, 0, 9}},
  };
  for (const SlideCase& c : slides) {
    gScreenObjects[7] = gScreenObjectStarts[7] = {};
    Run("%SetAnimeObject(100,50,40,30,200,300,20,10," + std::to_string(c.kind) + ",7);\n");
    EXPECT_EQ(Fields(gScreenObjectStarts[7]), c.start) << c.kind;
    // The resting record is the same for each kind: the given rectangle, state 4, and the kind in
    // the extra value.
    EXPECT_EQ(Fields(gScreenObjects[7]), (F{100, 50, 40, 30, 200, 300, 0, 0, 4, 0, 0, c.kind})) << c.kind;
  }
  // With the effects off nothing slides.
  gOptEffectsOff = 1;
  gScreenObjectStarts[8] = {};
  Run("%SetAnimeObject(100,50,40,30,200,300,20,10,0,8);\n");
  EXPECT_EQ(gScreenObjects[8].state, 1);
  // Kind 0 would have put 1000 here; 0 shows that the start record was not written.
  EXPECT_EQ(gScreenObjectStarts[8].x, 0);

  Run("%SetObject(1,2,3,4,5,6,0);\n%SetObjectEx(1,2,3,4,5,6,1,99);\n%SetObject(1,2,3,4,5,6,48);\n");
  EXPECT_EQ(Fields(gScreenObjects[0]), (F{1, 2, 3, 4, 5, 6, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Fields(gScreenObjects[1]), (F{1, 2, 3, 4, 5, 6, 0, 0, 2, 0, 0, 99}));
}

TEST_F(MenuScreensTest, QuickLoadMenuOnlyWithoutAQuickSave) {
  Run("%SetObject(0,0,64,20,200,0,3);\n%SetMenu(0,0,64,20,0,0,5,3);\n%QuickLoadMenu(3);\n");
  // Without save99.odn the picture source moves left by the object's width, 200 - 64 = 136, and
  // the button is switched off.
  EXPECT_EQ(gScreenObjects[3].sourceX, 136);
  EXPECT_EQ(gScreenObjectStarts[3].sourceX, 136);
  EXPECT_EQ(gMenuButtons[3].flags, 0);
  // One byte is enough, since it is the file's presence that counts here.
  ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / "data" / "save99.odn", std::vector<uint8_t>{1}));
  // The object and the button are set up again because the first run changed both.
  Run("%SetObject(0,0,64,20,200,0,3);\n%SetMenu(0,0,64,20,0,0,5,3);\n%QuickLoadMenu(3);\n");
  EXPECT_EQ(gScreenObjects[3].sourceX, 200);
  EXPECT_EQ(gMenuButtons[3].flags, 1);
}

TEST_F(MenuScreensTest, AnimationsAndLinkItems) {
  struct RollCase {
    int sx, w, n, perRow;
  };
  // The first frame whose right edge passes 800 ends the row; a row holds one frame at least.
  const RollCase rolls[] = {{0, 300, 5, 2}, {0, 100, 5, 5}, {700, 200, 3, 1}, {0, 100, 0, 1}};
  // With 300-wide frames the right edges are 300, 600 and 900, so two fit. Five 100-wide frames
  // end at 500 and all fit. From 700 a 200-wide frame ends at 900 and still counts as one, and so
  // does a roll of no frames.
  for (const RollCase& c : rolls) {
    Run("%RollAnime(4,10,20," + std::to_string(c.w) + ",30," + std::to_string(c.sx) + ",40," + std::to_string(c.n) +
        ",2);\n");
    const RollAnimation& r = gRollAnimations[2];
    EXPECT_EQ(r.framesPerRow, c.perRow) << c.sx << " " << c.w << " " << c.n;
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.button, 4);
    EXPECT_EQ(r.frameCount, c.n);
  }
  Run("%SelectAnime(1,2,3,4,5,6,7,3,31);\n%SetAnimeParts(9,8,7,6,0,0,0,0,0,31);\n%RollAnime(1,2,3,4,5,6,7,3,32);\n");
  // All three statements ran, and record 31 keeps SelectAnime's kind and source x 6, while
  // SetAnimeParts has replaced its rectangle with 9, 8, 7, 6.
  EXPECT_EQ(gRollAnimations[31].kind, 16);
  EXPECT_EQ(gRollAnimations[31].x, 9);
  EXPECT_EQ(gRollAnimations[31].height, 6);
  EXPECT_EQ(gRollAnimations[31].sourceX, 6);

  // LinkExtraMenu counts the set flags of its range; with none set the item stays as it was.
  gLinkItems[5].value = 42;
  Run("%LinkExtraMenu(5,10,1,0,300,200,0,100,16,20);\n");
  EXPECT_EQ(gLinkItems[5].kind, 0);
  EXPECT_EQ(gLinkItems[5].value, 42);
  gOmakeFlags[1][3] = 1;
  gOmakeFlags[1][9] = 1;
  gOmakeFlags[1][10] = 1;  // outside the range
  Run("%LinkExtraMenu(5,10,1,0,300,200,0,100,16,20);\n%LinkExtraMenu(6,5000,1,1020,0,0,0,0,1,1);\n"
      "%LinkExtraMenu(7,5,3,0,0,0,0,0,1,1);\n%RollLink(0,50,8,9,3,8);\n%LinkPopUp(9,1,2,3,4,5,6);\n");
  // The given point (300, 200) is the item's lower right corner: 300 - 16 = 284 and 200 - 20 =
  // 180. Flags 3 and 9 lie in the range of ten that starts at 0, which makes the count 2; the
  // value 42 is kept.
  const LinkItem& l = gLinkItems[5];
  EXPECT_EQ((F{l.x, l.y, l.width, l.height, l.sourceX, l.sourceY, 0, 0, l.kind, l.total, l.value, l.count}),
            (F{284, 180, 16, 20, 0, 100, 0, 0, 16, 10, 42, 2}));
  EXPECT_EQ(gLinkItems[6].kind, 0) << "flags past the page read 0";
  EXPECT_EQ(gLinkItems[7].kind, 0) << "page 3 does not exist";
  EXPECT_EQ(gLinkItems[8].kind, 2);
  EXPECT_EQ(gLinkItems[8].x, 50);
  EXPECT_EQ(gLinkItems[8].value, 3);
  // LinkPopUp(i, x, y, sx, sy, w, h): the rectangle (x, y, w, h) shows the sheet at (sx, sy).
  const LinkItem& p = gLinkItems[9];
  EXPECT_EQ((F{p.x, p.y, p.width, p.height, p.sourceX, p.sourceY, 0, 0, p.kind}), (F{1, 2, 5, 6, 3, 4, 0, 0, 32}));

  // Title animations: the step count stays inside the 32-step table.
  Run("%SetTitleAnime(2,40,3,5,64,0);\n%ObjectFrame(1,2,3,4,5,6,7,8,9,31,2);\n%ObjectFrame(1,2,3,4,5,6,7,8,9,32,2);\n"
      "%SetTitleAnime(3,4,3,5,64,0);\n");
  // Forty steps were asked for and are cut to 32. The later statements for step 32 and for
  // animation 3 must leave this record as it is.
  EXPECT_EQ(gTitleAnimations[2].steps, 32);
  EXPECT_EQ(gTitleAnimations[2].state, 1);
  EXPECT_EQ(gTitleAnimations[2].cells, 3);
  EXPECT_EQ(gTitleAnimations[2].cellWidth, 64);
  // Step 31 is the last of the table. The ninth argument of ObjectFrame is the tick count, which
  // the record lists first.
  const TitleAnimationStep& s = gTitleAnimations[2].stepTable[31];
  EXPECT_EQ((std::array<int32_t, 9>{s.ticks, s.x, s.y, s.width, s.height, s.sourceX, s.sourceY, s.dx, s.dy}),
            (std::array<int32_t, 9>{9, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(MenuScreensTest, FrameStatementsWriteTheChosenAnimation) {
  Run("%SetFrame(10,20,30,40,50,60,70,0);\n%SetFile(9,80,1);\n%SetFrame(1,1,1,1,1,1,1,31);\n", 3);
  // The slot given to Run picks the animation. SetFrame's first four arguments land in extra[2] to
  // extra[5], the next two in extra[0] and extra[1], then come the delay and the frame index.
  const FrameAnimation& a = gFrameAnimations[3];
  EXPECT_EQ(a.frames[0].delay, 70);
  EXPECT_EQ(a.frames[0].extra, (std::array<int32_t, 6>{50, 60, 10, 20, 30, 40}));
  EXPECT_EQ(a.frames[1].delay, 80);
  EXPECT_EQ(a.frames[1].rawFrame, 9);
  EXPECT_EQ(gFrameAnimations[0].frames[0].delay, 0);
  // A slot outside the five writes nothing.
  Run("%SetFrame(1,1,1,1,1,1,5,0);\n", 5);
  // No other statement here uses a delay of 5, so finding it anywhere would mean that slot 5 had
  // been written.
  for (const FrameAnimation& f : gFrameAnimations) EXPECT_NE(f.frames[0].delay, 5);
  Run("%Anime_SetFrame(7,2,4,1,2,3,4,5,6);\n", 1);
  EXPECT_EQ(gAnimeSlots[1].ticksPerFrame, 4);
  EXPECT_EQ(gAnimeSlots[1].frames[2].picture, 7);
  EXPECT_EQ(gAnimeSlots[1].frames[2].values, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
}

TEST_F(MenuScreensTest, LoadMenuSlotsLabelAndBound) {
  WriteSave(2, "\x82\xA0title", 40);
  // The 9s mark bytes that no label has touched.
  gTransitionMask.assign(gTransitionMask.size(), 9);
  Run("%SetLoadMenu(100,50,2,0);\n%SetLoadMenu(100,80,5,1);\n");
  EXPECT_EQ(Fields(gMenuButtons[0]), (F{100, 50, 435, 20, 0, 0, 400, 0, 1, 2, 0, 1}));
  EXPECT_EQ(Fields(gMenuButtons[1]), (F{100, 80, 435, 20, 0, 0, 400, 0, 1, 5, 0, 0}));
  // Sixteen bytes, as eight little-endian 16-bit fields.
  EXPECT_EQ(gSlotTimes[2][0], 40 | 41 << 8);
  // The stamps run from 40 to 55, so the last field holds bytes 54 and 55: 54 + 55 * 256 = 14134.
  EXPECT_EQ(gSlotTimes[2][7], 54 | 55 << 8);
  EXPECT_EQ(gSlotTimes[5][0], 0);
  EXPECT_EQ(gTextImage[383], 255);
  // Each label area is cleared; the bytes past them stay.
  EXPECT_EQ(gTransitionMask[84480 - 1], 0);
  EXPECT_EQ(gTransitionMask[2 * 84480 - 1], 0);
  EXPECT_EQ(gTransitionMask[2 * 84480], 9);

  // An area past gTransitionMask (slot button 22 at 800 wide), a button past the table, and a slot
  // past the 30 timestamps.
  WriteSave(30, "x", 1);
  Run("%SetLoadMenu(1,1,2,22);\n%SetLoadMenu(1,1,2,48);\n%SetLoadMenu(1,1,30,21);\n");
  EXPECT_EQ(gMenuButtons[22].flags, 0);
  // Slot 30 has no place among the timestamps, yet its file is found and the button is made with
  // value 1.
  EXPECT_EQ(gMenuButtons[21].value, 1);
  EXPECT_EQ(gMenuButtons[21].target, 30);

  UseScreen(640, 480);
  Run("%SetLoadMenu(1,1,2,18);\n%SetLoadMenu(1,1,2,19);\n");
  // On the narrow screen the button is 288 wide instead of 435, and the last button with room for
  // its label is 18 instead of 21.
  EXPECT_EQ(Fields(gMenuButtons[18]), (F{1, 1, 288, 20, 0, 0, 400, 0, 1, 2, 0, 1}));
  EXPECT_EQ(gMenuButtons[19].flags, 0);
}

TEST_F(MenuScreensTest, LinesAreDrawnStepByStepAndClipped) {
  struct LineCase {
    int x0, y0, x1, y1;
    bool dotted;
    std::vector<std::pair<int, int>> lit;
  };
  // A tie goes towards the end point: from (0, 0) to (4, 2) the height at x 3 is 1.5 and becomes
  // 2, while the same line drawn backwards gives 1.
  const LineCase cases[] = {
      {10, 10, 10, 10, false, {{10, 10}}},
      {0, 0, 4, 2, false, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {0, 0, 1, 3, false, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {4, 2, 0, 0, false, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      // Steep and dotted, 12 steps: steps 0, 5 and 10, not the end point.
      {20, 20, 20, 32, true, {{20, 20}, {20, 25}, {20, 30}}},
      {20, 20, 20, 30, true, {{20, 20}, {20, 25}, {20, 30}}},
      // Shallow and dotted: the end point too.
      {20, 20, 27, 20, true, {{20, 20}, {25, 20}, {27, 20}}},
      // Off the picture: only the pixels inside it.
      {-2, 5, 1, 5, false, {{0, 5}, {1, 5}}},
      {798, 598, 801, 601, false, {{798, 598}, {799, 599}}},
      {-5000, -5000, -4000, -4000, false, {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " " + std::to_string(c.x1) + "," +
                 std::to_string(c.y1));
    std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), 0);
    if (c.dotted) {
      DrawDottedLineOnBackground(c.x0, c.y0, c.x1, c.y1, 1, 2, 3);
    } else {
      DrawLineOnBackground(c.x0, c.y0, c.x1, c.y1, 1, 2, 3);
    }
    for (auto [x, y] : c.lit) EXPECT_EQ(Pixel(x, y), (std::array<int, 3>{3, 2, 1})) << x << "," << y;
    // With the listed pixels checked above, an equal count proves that nothing else was drawn.
    EXPECT_EQ(LitPixels(), int(c.lit.size()));
  }
  // Through the keywords, the colour's low bytes.
  std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), 0);
  Run("%LineSprite(5,6,5,6,256,513,7);\n%LineSpriteEx(0,0,2000000000,0,1,1,1);\n");
  // 256 has low byte 0 and 513 has low byte 1, so red 0, green 1 and blue 7 read back as 7, 1, 0.
  EXPECT_EQ(Pixel(5, 6), (std::array<int, 3>{7, 1, 0}));
  EXPECT_EQ(LitPixels(), 1) << "a line of two billion steps is not drawn";
}

}  // namespace
