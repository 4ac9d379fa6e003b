#include "engine/screens/backlog_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/engine_lock_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_probe_for_tests.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "engine/core/text_raster.h"
#include "engine/app/reset.h"
#include "engine/core/system_ini.h"
#include "engine/script/play_state.h"
#include "engine/state/backlog_screen_state.h"
#include "engine/state/message_log.h"
#include "engine/state/window_layout.h"
#include "platform/glyphs.h"
#include "platform/headless.h"

namespace {

class BacklogScreenTest : public ::testing::Test {
 public:
  void SetUp() override {
    engine_fixture::StartHeadlessEngine();
    gScreenWidth = 800;
    gScreenHeight = 600;
    ASSERT_TRUE(InitFrameBuffers(1));
    ASSERT_TRUE(InitBacklogScreen(-1));
  }
  void TearDown() override {
    FreeBacklogScreen();
    ResetEngineForRun();
  }
  // Records 1 to `count` hold a page each whose name number is its record number.
  static void History(int count) {
    gBacklog.fill(MessageRecord{});
    for (int r = 1; r <= count; ++r) {
      gBacklog[size_t(r)].text[0] = 'a';
      gBacklog[size_t(r)].name = r;
      gBacklog[size_t(r)].voice = r % 2;
    }
  }
  static void Open() {
    gGameMode = GameModeText;
    gClickWait = 1;
    ASSERT_TRUE(OpenBacklogScreen());
    ASSERT_EQ(gGameMode, GameModeBacklog);
  }
  // The record each slot shows, bottom to top (0 for an empty slot).
  static std::array<int, 4> Shown() {
    std::array<int, 4> r{};
    for (int k = 0; k < 4; ++k) r[size_t(k)] = gBacklogSlots[size_t((gBacklogRing + k) % 4)].name;
    return r;
  }
  static void Up() { BacklogScreenClick(740, 30); }
  static void Down() { BacklogScreenClick(740, 540); }
};

TEST_F(BacklogScreenTest, OpensOnlyFromItsModes) {
  History(8);
  struct Case {
    int mode, clickWait;
    bool result, opened;
  };
  const Case kCases[] = {{GameModeText, 0, true, false},        {GameModeText, 1, true, true},
                         {GameModeTextReplay, 1, true, true},   {GameModeBacklogView, 0, true, true},
                         {GameModeChoice2, 0, true, true},      {GameModeSingleChoice, 0, true, true},
                         {GameModeCustomChoice, 0, true, true}, {GameModePictureView, 1, false, false},
                         {GameModeChoice4, 1, false, false},    {GameModeMenu, 1, false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    gGameMode = c.mode;
    gClickWait = c.clickWait;
    EXPECT_EQ(OpenBacklogScreen(), c.result);
    EXPECT_EQ(gGameMode, c.opened ? GameModeBacklog : c.mode);
    if (c.opened) {
      EXPECT_EQ(gBacklogReturnMode, c.mode);
      CloseBacklogScreen();
      EXPECT_EQ(gGameMode, c.mode);
    }
  }
  // Without SetFullLogMode there is no screen: nothing opens, and the caller is not refused.
  FreeBacklogScreen();
  gGameMode = GameModeText;
  EXPECT_TRUE(OpenBacklogScreen());
  EXPECT_EQ(gGameMode, GameModeText);
}

TEST_F(BacklogScreenTest, ArrowsScrollTheRing) {
  History(64);
  Open();
  EXPECT_EQ(Shown(), (std::array<int, 4>{1, 2, 3, 4}));
  Down();
  EXPECT_EQ(gBacklogTop, 1) << "nothing newer";
  struct Step {
    bool up;
    std::array<int, 4> shown;
  };
  const Step kSteps[] = {{true, {2, 3, 4, 5}}, {true, {3, 4, 5, 6}}, {false, {2, 3, 4, 5}}, {true, {3, 4, 5, 6}}};
  for (const Step& s : kSteps) {
    s.up ? Up() : Down();
    EXPECT_EQ(Shown(), s.shown);
  }
  // Only records 1 to 62 are shown.
  while (gBacklogTop < 58) Up();
  Up();
  EXPECT_EQ(gBacklogTop, 59);
  EXPECT_EQ(Shown(), (std::array<int, 4>{59, 60, 61, 62}));
  Up();
  EXPECT_EQ(gBacklogTop, 59);
}

TEST_F(BacklogScreenTest, ShortHistoryLeavesTheTopSlotsEmpty) {
  History(2);
  Open();
  EXPECT_EQ(Shown(), (std::array<int, 4>{1, 2, 0, 0}));
  Up();
  EXPECT_EQ(gBacklogTop, 1);
  ComposeBacklogScreen();
}

// A font whose every glyph looks at the engine lock: the render thread draws the log's slots, so the
// pages are rendered into them inside the lock.
class LockProbeFont : public platform::GlyphFont {
 public:
  explicit LockProbeFont(std::unique_ptr<platform::GlyphFont> font) : font_(std::move(font)) {}
  int Ascent() const override { return font_->Ascent(); }
  int Height() const override { return font_->Height(); }
  std::string FamilyName() const override { return font_->FamilyName(); }
  bool RenderGlyph(uint16_t code, platform::GlyphBitmap& out) override {
    EngineLockProbe::Look();
    return font_->RenderGlyph(code, out);
  }

 private:
  std::unique_ptr<platform::GlyphFont> font_;
};

// Opening the log and each scroll refill the slots with their pages under the engine lock.
TEST_F(BacklogScreenTest, PagesShiftThroughTheSlotsUnderTheLock) {
  gBacklog.fill(MessageRecord{});
  for (int r = 1; r <= 8; ++r) std::memcpy(gBacklog[size_t(r)].text.data(), "\x82\xa0\x82\xa2", 4);  // あい
  CreateMessageFont(1);
  gMessageRasterizer->SelectFont(std::make_unique<LockProbeFont>(platform::CreateGlyphFont(gMessageFont)));
  ExpectEachStepHoldsTheLock({{"opening", [] { Open(); }}, {"up", Up}, {"up again", Up}, {"down", Down}});
  EXPECT_EQ(gBacklogTop, 2);
}

TEST_F(BacklogScreenTest, VoiceIconAreaAndHighlight) {
  History(4);  // records 1 and 3 have a voice: slots 0 and 2, record 2 in slot 1 none
  Open();
  struct Case {
    int x, y;
    bool shown;
    int highlightY;
  };
  const Case kCases[] = {{720, 451, false, 0}, {720, 452, true, 451}, {720, 472, true, 451},
                         {720, 473, false, 0}, {720, 306, false, 0}, {720, 160, true, 159}, {720, 159, false, 0},
                         {740, 30, true, 20},  {740, 540, true, 515}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    BacklogScreenMouseMove(c.x, c.y);
    EXPECT_EQ(gBacklogHighlight.shown, c.shown ? 1 : 0);
    if (c.shown) {
      EXPECT_EQ(gBacklogHighlight.y, c.highlightY);
    }
  }
}

TEST_F(BacklogScreenTest, MadeOnceAndNamePlatesOutsideTheAtlasAreSkipped) {
  const uint8_t* snapshot = gBacklogSnapshot.data();
  const uint8_t* glyphs = gBacklogSlots[0].glyphs.data();
  EXPECT_TRUE(InitBacklogScreen(-1));
  EXPECT_EQ(gBacklogSnapshot.data(), snapshot) << "a second SetFullLogMode reuses the buffers";
  EXPECT_EQ(gBacklogSlots[0].glyphs.data(), glyphs);
  History(4);
  for (int name : {55, 100, -2, int(0x80000000u)}) {
    gBacklog[1].name = name;
    Open();
    std::fill(gBacklogSnapshot.begin(), gBacklogSnapshot.end(), uint8_t(0x33));
    std::fill(gNamePlateImage.begin(), gNamePlateImage.end(), uint8_t(0xEE));
    std::fill(gNamePlateMask.begin(), gNamePlateMask.end(), uint8_t(0xFF));
    ComposeBacklogScreen();
    // The bottom slot's plate would stand at (1, 442): without a cell nothing is drawn there.
    const size_t row = size_t(600 - 1 - 450);
    EXPECT_EQ(gFrameBuffer[(row * 800 + 100) * 3], 0x33) << "name " << name;
    CloseBacklogScreen();
  }
}

// The log's pictures: four pages in distinct colours over a black screen, their name plates from a
// sheet whose every pixel names its place.
class BacklogPictureTest : public BacklogScreenTest {
 public:
  void SetUp() override {
    BacklogScreenTest::SetUp();
    ProbeCpuFeatures();
    CreateMessageFont(1);
    History(4);
    for (int r = 1; r <= 4; ++r) {
      MessageRecord& m = gBacklog[size_t(r)];
      m.text.fill(0);
      const std::string text = "\x82\xa0\x82\xa0";  // two wide characters
      std::copy(text.begin(), text.end(), m.text.begin());
      const auto& c = kColours[size_t(r - 1)];
      m.colour = {c.b, c.g, c.r};
    }
    picture_probe::NameSheet(gNamePlateImage, gNamePlateMask);
    gLayers[LayerNamePlate].value4 = 136;
    gOptTextShadow = 0;
    Open();
  }
  struct Colour {
    uint8_t r, g, b;
  };
  static constexpr std::array<Colour, 4> kColours{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}};
  // The bounds of the pixels that match in the text of slot position k (lowest glyph row 507 - 146k).
  struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  };
  template <typename Pred>
  static Box BoxOf(int k, Pred pred) {
    Box b;
    for (int y = 476 - 146 * k; y <= 509 - 146 * k; ++y)  // below the plate
      for (int x = 8; x < 120; ++x)
        if (pred(picture_probe::At(gFrameBuffer, x, y))) {
          b.left = std::min(b.left, x), b.right = std::max(b.right, x);
          b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
        }
    return b;
  }
};

// Newest page at the bottom: slot position k shows record k + 1's text in its colour, and its plate.
TEST_F(BacklogPictureTest, PagesStandNewestAtTheBottomWithTheirPlates) {
  ComposeBacklogScreen();
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("slot position " + std::to_string(k));
    const Colour c = kColours[size_t(k)];
    const Box text = BoxOf(k, [&](picture_probe::Rgb p) {
      return p.r + p.g + p.b > 200 && (p.r > 0) == (c.r > 0) && (p.g > 0) == (c.g > 0) && (p.b > 0) == (c.b > 0);
    });
    ASSERT_GE(text.right, 0) << "no text of record " << k + 1;
    EXPECT_GE(text.left, 10);
    EXPECT_LE(text.bottom, 507 - 146 * k);
    EXPECT_GT(text.bottom, 507 - 146 * k - gGlyphRows);
    // Record n's plate: the cell at x 256 ((n - 1) mod 3), y 32 + 32 ((n - 1) div 3), 34 rows.
    const picture_probe::Point cell{256 * (k % 3), 32 + 32 * (k / 3)};
    const int y = 442 - 146 * k;
    EXPECT_EQ(picture_probe::SourceAt(gFrameBuffer, 1, y), cell);
    EXPECT_EQ(picture_probe::SourceAt(gFrameBuffer, 1, y + 33), (picture_probe::Point{cell.x, cell.y + 33}));
    EXPECT_FALSE(picture_probe::SourceAt(gFrameBuffer, 1, y + 34));
  }
}

// A plate is as wide as the window's name plate, or 256 while the layout's name position is shown.
TEST_F(BacklogPictureTest, NamePlateIsAsWideAsTheWindowsPlate) {
  for (int positioned : {0, 1}) {
    gWindowLayout[16].shown = positioned;
    const int width = positioned ? 256 : 136;
    ComposeBacklogScreen();
    EXPECT_EQ(picture_probe::SourceAt(gFrameBuffer, width, 442), (picture_probe::Point{width - 1, 32})) << positioned;
    EXPECT_FALSE(picture_probe::SourceAt(gFrameBuffer, width + 1, 442)) << positioned;
  }
  gWindowLayout[16].shown = 0;
}

// The shadow, in the colour of the parts sheet at (736, 31), stands one pixel right and one row
// below the text.
TEST_F(BacklogPictureTest, TextShadowFallsOnePixelRightAndBelow) {
  const picture_probe::Rgb shadow{10, 20, 200};
  for (int x = 736; x < 800; ++x) picture_probe::Put(gPartsImage, x, 31, shadow);
  const auto isText = [](picture_probe::Rgb p) { return p.r > 60 && p.b < p.r; };  // record 1 is red
  const auto isShadow = [](picture_probe::Rgb p) { return p.b > 60 && p.r < p.b && p.g < p.b; };
  ComposeBacklogScreen();
  const Box text = BoxOf(0, isText);
  ASSERT_GE(text.right, 0);
  EXPECT_LT(BoxOf(0, isShadow).right, 0) << "a shadow while the setting is off";
  gOptTextShadow = 1;
  ComposeBacklogScreen();
  const Box shade = BoxOf(0, isShadow);
  EXPECT_EQ(shade.right, text.right + 1);
  EXPECT_EQ(shade.bottom, text.bottom + 1);
  EXPECT_EQ(BoxOf(0, isText).right, text.right) << "the text itself stays";
}

}  // namespace
