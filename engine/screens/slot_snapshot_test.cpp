#include "engine/screens/slot_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/screens/save_file.h"
#include "engine/script/frame_fixture_for_tests.h"
#include "platform/text.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/save_dump.h"

namespace {

using frame_fixture::FrameTest;

std::string Sjis(std::string_view utf8) { return platform::Utf8ToSjis(utf8); }

TEST(SlotDateText, ReadsAsTheTwoLinesOfTheSaveTime) {
  struct Case {
    SlotTime time;
    const char* text;  // UTF-8
  };
  const Case kCases[] = {
      {{2026, 2, 2, 3, 9, 5, 7, 0}, "/s２月/s３日/r/s/s０９：０５：０７"},
      {{2026, 12, 4, 31, 23, 59, 59, 999}, "１２月３１日/r/s/s２３：５９：５９"},
      {{2026, 10, 1, 20, 10, 40, 30, 0}, "１０月２０日/r/s/s１０：４０：３０"},
      // The day's tens digit at each decade's edge: 9, 10, 19, 29, 30 and 31.
      {{2026, 1, 5, 9, 0, 0, 0, 0}, "/s１月/s９日/r/s/s００：００：００"},
      {{2026, 1, 6, 10, 0, 0, 0, 0}, "/s１月１０日/r/s/s００：００：００"},
      {{2026, 1, 1, 19, 0, 0, 0, 0}, "/s１月１９日/r/s/s００：００：００"},
      {{2026, 1, 4, 29, 0, 0, 0, 0}, "/s１月２９日/r/s/s００：００：００"},
      {{2026, 11, 1, 30, 8, 0, 0, 0}, "１１月３０日/r/s/s０８：００：００"},
      {{2026, 3, 2, 31, 0, 0, 0, 0}, "/s３月３１日/r/s/s００：００：００"},
      {{}, "/s０日/r/s/s００：００：００"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SlotDateText(c.time), Sjis(c.text));
  }
}

// A screen whose every pixel tells its place: each thumbnail byte is the mean of its nine samples.
TEST(ShrinkToThumbnail, EachPixelIsTheMeanOfItsNineSamples) {
  struct Case {
    int w, h;
  };
  for (const Case c : {Case{800, 600}}) {
    SCOPED_TRACE(c.w);
    std::vector<uint8_t> screen(size_t(c.w) * size_t(c.h) * 3);
    for (int r = 0; r < c.h; ++r)
      for (int x = 0; x < c.w; ++x) {
        uint8_t* p = &screen[(size_t(r) * size_t(c.w) + size_t(x)) * 3];
        p[0] = uint8_t(x);
        p[1] = uint8_t(r);
        p[2] = uint8_t((x * 7 + r * 3) & 0xFF);
      }
    std::vector<uint8_t> thumb(256 * 192 * 3);
    ASSERT_TRUE(ShrinkToThumbnail(screen, c.w, c.h, thumb));
    for (int i = 0; i < 192; ++i) {
      for (int j = 0; j < 256; ++j) {
        int rows[3], cols[3];
        for (int k = 0; k < 3; ++k) {
          rows[k] = 3 * i + 3 * k;
          cols[k] = 3 * j + 16 + k;
        }
        for (int ch = 0; ch < 3; ++ch) {
          unsigned sum = 0;
          for (int r : rows)
            for (int x : cols) sum += screen[(size_t(r) * size_t(c.w) + size_t(x)) * 3 + size_t(ch)];
          ASSERT_EQ(thumb[(size_t(i) * 256 + size_t(j)) * 3 + size_t(ch)], sum / 9) << i << "," << j << "," << ch;
        }
      }
    }
  }
  // On the wide screen the 16-pixel margins and the top 20 rows never reach the thumbnail.
  std::vector<uint8_t> screen(800 * 600 * 3, 0), thumb(256 * 192 * 3);
  for (int r = 0; r < 600; ++r)
    for (int x = 0; x < 800; ++x)
      if (x < 16 || x >= 784 || r >= 580) std::fill_n(&screen[(size_t(r) * 800 + size_t(x)) * 3], 3, uint8_t(255));
  ASSERT_TRUE(ShrinkToThumbnail(screen, 800, 600, thumb));
  EXPECT_TRUE(std::all_of(thumb.begin(), thumb.end(), [](uint8_t b) { return b == 0; }));
  // Another screen size gives a black thumbnail.
  std::fill(thumb.begin(), thumb.end(), uint8_t(9));
  EXPECT_FALSE(ShrinkToThumbnail(screen, 1024, 768, thumb));
  EXPECT_EQ(thumb[0], 0);
}

class SlotSnapshotTest : public FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    std::filesystem::create_directories(folder_ / "data");
    gDibBits.assign(ScreenImageBytes(800, 600), 0);
    gScreenPartsImage.assign(ScreenImageBytes(800, 600), 0);
    InstallBankSource(ScriptBankScenario, "@script 0\n%A();\n");
  }
};

// A slot save carries the time and the screen; the table and the thumbnail read them back, and the
// kit's own reader of the file finds the fields the engine wrote.
// On the 640 x 480 screen each 5 x 5 cell gives 2 x 2 thumbnail pixels whose 3 x 3 samples share the
// cell's middle row and column: one lit screen pixel reaches one, two or four of them, a ninth of it
// each.
TEST(ShrinkToThumbnail, NarrowScreenCellsShareTheirMiddleRowAndColumn) {
  struct Point {
    int row, column;  // bottom-up, as the screen's rows
    bool operator==(const Point&) const = default;
  };
  struct Case {
    Point lit;
    std::vector<Point> reached;
  };
  const Case kCases[] = {
      {{7, 12}, {{2, 4}, {2, 5}, {3, 4}, {3, 5}}},  // the middle of cell (1, 2)
      {{5, 10}, {{2, 4}}},                          // its first row and column
      {{9, 14}, {{3, 5}}},                          // its last
      {{7, 10}, {{2, 4}, {3, 4}}},                  // the middle row, first column
      {{0, 639}, {{0, 255}}},                       // the corners of the screen
      {{479, 0}, {{191, 0}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.lit.row) + "," + std::to_string(c.lit.column));
    std::vector<uint8_t> screen(640 * 480 * 3, 0), thumb(256 * 192 * 3, 0xEE);
    std::fill_n(&screen[(size_t(c.lit.row) * 640 + size_t(c.lit.column)) * 3], 3, uint8_t(90));
    ASSERT_TRUE(ShrinkToThumbnail(screen, 640, 480, thumb));
    std::vector<Point> reached;
    for (int i = 0; i < 192; ++i)
      for (int j = 0; j < 256; ++j) {
        const uint8_t v = thumb[(size_t(i) * 256 + size_t(j)) * 3];
        if (v != 0) {
          EXPECT_EQ(v, 10) << i << "," << j;
          reached.push_back({i, j});
        }
      }
    EXPECT_EQ(reached, c.reached);
  }
}

TEST_F(SlotSnapshotTest, ASlotSaveCarriesItsTimeAndThumbnail) {
  h_->SetLocalTime({2026, 3, 1, 14, 21, 8, 9, 5});
  std::fill(gBackgroundImage.begin(), gBackgroundImage.end(), uint8_t(0x60));
  gLayers[LayerBackground].flags = 1;
  gLayers[LayerBackground].alpha = 255;
  gGameMode = GameModeText;
  gFlags[7] = 1;
  gStatementCount = 300;
  std::strcpy(gSceneTitle.data(), "scene");
  gLayers[LayerChar0].image = 0;
  gMenuButtons[2].target = 5;
  gFreeParts.value0 = 0x120;
  gBlinkTables[2][5] = -3;
  ASSERT_TRUE(SaveGameToSlot(7));
  EXPECT_TRUE(RefreshSlotTimestamp(7));
  EXPECT_EQ(gSlotTimes[7], (SlotTime{2026, 3, 1, 14, 21, 8, 9, 5}));
  EXPECT_TRUE(LoadSlotThumbnail(7));
  // A flat screen shrinks to its own colour: the composed frame's.
  const uint8_t composed = gDibBits[0];
  EXPECT_GT(composed, 0x50);
  EXPECT_EQ(gScreenPartsImage[0], composed);
  EXPECT_EQ(gScreenPartsImage[256 * 192 * 3 - 1], composed);

  const std::vector<uint8_t> file = odnkit::ReadFileBytes(folder_ / "data" / "save07.odn").value();
  const std::vector<odnkit::SaveField> fields = odnkit::ReadSaveFields(file).value();
  const auto field = [&](const std::string& name) -> const odnkit::SaveField* {
    for (const odnkit::SaveField& f : fields)
      if (f.name == name) return &f;
    return nullptr;
  };
  const std::pair<const char*, int64_t> kExpected[] = {
      {"mode", 0},        {"flag[7]", 1},           {"statements", 300},       {"time.year", 2026},
      {"time.minute", 8}, {"menuButton[2][9]", 5},  {"freeParts.x", 0x120},    {"blinkTable[2][5]", -3},
      {"flag[6]", 0},     {"windowStyle", 0},
  };
  for (const auto& [name, value] : kExpected) {
    SCOPED_TRACE(name);
    const odnkit::SaveField* f = field(name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->value, value);
  }
  ASSERT_NE(field("title"), nullptr);
  EXPECT_EQ(field("title")->text, "scene");
}

TEST_F(SlotSnapshotTest, MissingFilesAndSlotsOutsideTheTableChangeNothing) {
  std::fill(gScreenPartsImage.begin(), gScreenPartsImage.end(), uint8_t(5));
  EXPECT_FALSE(LoadSlotThumbnail(3));
  EXPECT_EQ(gScreenPartsImage[0], 0);
  EXPECT_EQ(gScreenPartsImage[256 * 192 * 3 - 1], 0);
  EXPECT_EQ(gScreenPartsImage[256 * 192 * 3], 5);
  EXPECT_FALSE(RefreshSlotTimestamp(3));

  // A slot beyond the 30 of the table is read past and kept nowhere.
  gSlotTimes.fill(SlotTime{1, 1, 1, 1, 1, 1, 1, 1});
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const uint8_t stamp[16] = {0xEA, 0x07, 5};
  std::fwrite(stamp, 1, sizeof stamp, f);
  std::rewind(f);
  EXPECT_TRUE(ReadSlotTimestamp(f, 30));
  for (const SlotTime& t : gSlotTimes) EXPECT_EQ(t[0], 1);
  std::rewind(f);
  EXPECT_TRUE(ReadSlotTimestamp(f, 0));
  EXPECT_EQ(gSlotTimes[0][0], 2026);
  EXPECT_EQ(gSlotTimes[0][1], 5);
  // A short read leaves a zero entry.
  EXPECT_FALSE(ReadSlotTimestamp(f, 1));
  EXPECT_EQ(gSlotTimes[1], SlotTime{});
  std::fclose(f);
}

}  // namespace
