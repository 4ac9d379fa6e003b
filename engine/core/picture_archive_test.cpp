/*
 * Checks the run-length decoder on hand-made byte streams and the archive readers on files built
 * with the odnkit tools. The decoder tests need no engine; the reader tests use a fixture that
 * starts a headless engine on its own temporary folder, writes archives there and compares the
 * loaded pixels with the kit's conversion. Destinations are mostly pre-filled with a sentinel
 * byte, so that untouched, cleared and decoded bytes can be told apart. Recorded dialogs and
 * gQuitRequested show whether a load ended in an error box.
 */
#include "engine/core/picture_archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/engine_lock_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/app/reset.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/raw_frames.h"
#include "tools/odnkit/rle_encoder.h"

namespace fs = std::filesystem;
using odnkit::OdnOffsetMode;
using odnkit::RgbaImage;

namespace {

// One screen picture is 800 x 600 x 3 = 1,440,000 bytes, the figure behind the offsets in the
// raw-frame test.
constexpr int kW = 800, kH = 600;
// A byte that still holds this value after a load counts as not written, which a 0 could not show,
// since the readers write 0 themselves.
constexpr uint8_t kSentinel = 0xEE;

// A flat picture whose top-left pixel is marked, so that row order shows.
RgbaImage Picture(uint32_t w, uint32_t h, uint8_t red, uint8_t alpha = 255) {
  RgbaImage image{w, h, {}};
  image.pixels.reserve(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; ++i) image.pixels.insert(image.pixels.end(), {red, 20, 30, alpha});
  // Only red and green of the first pixel change. Its blue stays 30, so in the engine's blue,
  // green, red order it reads 30, 251, 250.
  image.pixels[0] = 250;
  image.pixels[1] = 251;
  return image;
}

std::vector<uint8_t> Screen(const RgbaImage& image) { return odnkit::EnginePixels(image, odnkit::OdnPictureKind::kScreen).value(); }

std::vector<uint8_t> Encoded(const RgbaImage& image, odnkit::OdnPictureKind kind) {
  return odnkit::EncodeOdnPicture(image, kind).value();
}

std::vector<uint8_t> Archive(OdnOffsetMode mode, const std::vector<std::vector<uint8_t>>& entries) {
  odnkit::OdnArchiveWriter writer(mode);
  for (const std::vector<uint8_t>& e : entries) writer.AddEntry(std::span<const uint8_t>(e));
  return writer.Build().value();
}

// Bytes 8-15 of index record `record`.
void SetDigits(std::vector<uint8_t>& archive, size_t record, const char* digits) {
  // Record 1 covers bytes 16-31, so its digits are bytes 24-31. Exactly 8 characters are copied,
  // without the terminating zero.
  std::memcpy(archive.data() + record * 16 + 8, digits, 8);
}

class PictureArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate folders.
    folder_ = fs::temp_directory_path() / ("pim-pictures-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    h_ = &engine_fixture::StartHeadlessEngine(folder_);
    gMainWindow = 1;
    gOptionBackground.assign(LargeImageBytes(kW, kH), 0);
    // The slideshow loader limits its writes to the size of this image, so it has to be allocated
    // before a loader starts.
    gCharImage0.assign(ScreenImageBytes(kW, kH), 0);
  }
  void TearDown() override {
    ResetEngineForRun();
    fs::remove_all(folder_);
  }
  void Write(const char* name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / name, bytes));
  }
  // Nothing went wrong that the player would see.
  void ExpectNoBox() {
    EXPECT_TRUE(h_->dialogs().empty());
    EXPECT_EQ(gQuitRequested, 0);
  }
  platform::HeadlessBackend* h_ = nullptr;
  fs::path folder_;
};

// ---- the run-length decoder -------------------------------------------------------------------

std::vector<uint8_t> Px(uint8_t v) { return {v, uint8_t(v + 1), uint8_t(v + 2)}; }

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& pixel, size_t n) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

// Each case compares the whole destination as well as the returned count, so a write past the
// target and a missing clear both show. The count covers only pixels that came from the source,
// not those cleared afterwards.
TEST(OdnRleTest, DecodesGroupsRunsAndStopsAtEitherEnd) {
  struct Case {
    const char* name;
    std::vector<uint8_t> src;
    size_t pixelCount, capacity;  // capacity: pixels the destination holds
    std::vector<uint8_t> want;    // the whole destination afterwards (sentinel bytes untouched)
    size_t decoded;
  };
  std::vector<uint8_t> eight;
  // Builds the pixels (0, 1, 2), (10, 11, 12) and so on up to (70, 71, 72), each different, so
  // that a skipped or doubled pixel is noticed.
  for (uint8_t i = 0; i < 8; ++i) eight = Cat({eight, Px(uint8_t(10 * i))});
  std::vector<uint8_t> seven(eight.begin() + 3, eight.end());
  const std::vector<uint8_t> s = Px(kSentinel - 1);  // bytes EE EE.. are not a pixel value used here
  const std::vector<uint8_t> sentinel(3, kSentinel);
  // In the second case count 00 02 means 3 copies, and 3 + 7 gives 10 pixels. In the fourth, count
  // 00 09 asks for 10 copies but the target ends after 5, and the sixth pixel of the buffer keeps
  // its sentinel. In the early-end case the two bytes 9, 9 are no whole pixel, so 2 pixels are
  // decoded, 2 are cleared and the fifth stays as it was.
  const Case kCases[] = {
      {"control 0: eight plain pixels", Cat({{0x00}, eight}), 8, 8, eight, 8},
      {"control 1: the first pixel three times, then seven plain", Cat({{0x01}, Px(7), {0x00, 0x02}, seven}), 10, 10,
       Cat({Repeat(Px(7), 3), seven}), 10},
      {"count 0xFFFF: 65,536 copies", Cat({{0x01}, Px(7), {0xFF, 0xFF}}), 70'000, 70'000,
       Cat({Repeat(Px(7), 65'536), Repeat({0, 0, 0}, 70'000 - 65'536)}), 65'536},
      {"a run stops exactly at the target's last pixel", Cat({{0x01}, Px(7), {0x00, 0x09}}), 5, 6,
       Cat({Repeat(Px(7), 5), sentinel}), 5},
      {"a source that ends early: the rest of the target is 0", Cat({{0x00}, Px(1), Px(2), {9, 9}}), 4, 5,
       Cat({Px(1), Px(2), Repeat({0, 0, 0}, 2), sentinel}), 2},
      {"a run pixel without its count is not written", Cat({{0x01}, Px(7)}), 2, 2, Repeat({0, 0, 0}, 2), 0},
      {"the destination's capacity bounds the target", Cat({{0x00}, eight}), 100, 3,
       std::vector<uint8_t>(eight.begin(), eight.begin() + 9), 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> dst(c.capacity * 3, kSentinel);
    EXPECT_EQ(DecodeOdnRle3(c.src, dst, c.pixelCount), c.decoded);
    EXPECT_EQ(dst, c.want);
  }
}

// A round trip through the kit's encoder: at least 200,000 pixels must come back unchanged, once
// as 3-byte pixels and once as 4-byte pixels split into colour and mask.
TEST(OdnRleTest, MatchesTheKitsEncoderAndSplitsAlpha) {
  // Pixels with runs of many lengths, some longer than one count holds.
  std::vector<uint8_t> rgb, rgba;
  // The fixed seed gives the same pixels on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  while (rgb.size() < 3 * 200'000) {
    seed = seed * 1103515245 + 12345;
    // About one run in seven has 70,000 pixels, more than the 65,536 that one count can express,
    // so it needs more than one coded run. The others have 1 to 20 pixels.
    const size_t run = (seed >> 16) % 7 == 0 ? 70'000 : (seed >> 8) % 20 + 1;
    const uint8_t v = uint8_t(seed >> 24);
    for (size_t i = 0; i < run; ++i) {
      rgb.insert(rgb.end(), {v, uint8_t(v ^ 1), uint8_t(v ^ 2)});
      // The alpha differs from all three colour bytes of its pixel, so a mask filled from the
      // wrong channel would not match.
      rgba.insert(rgba.end(), {v, uint8_t(v ^ 1), uint8_t(v ^ 2), uint8_t(v ^ 0x55)});
    }
  }
  const size_t n = rgb.size() / 3;
  std::vector<uint8_t> dst(rgb.size());
  EXPECT_EQ(DecodeOdnRle3(odnkit::EncodeOdnRle(rgb, 3).value(), dst, n), n);
  EXPECT_EQ(dst, rgb);

  std::vector<uint8_t> colour(n * 3), mask(n * 3);
  EXPECT_EQ(DecodeOdnRle4(odnkit::EncodeOdnRle(rgba, 4).value(), colour, mask, n), n);
  EXPECT_EQ(colour, rgb);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t alpha = rgba[4 * i + 3];
    // The assertion stops at the first wrong pixel and prints its index, instead of reporting each
    // one.
    ASSERT_TRUE(mask[3 * i] == alpha && mask[3 * i + 1] == alpha && mask[3 * i + 2] == alpha) << i;
  }
}

// ---- the readers ------------------------------------------------------------------------------

TEST_F(PictureArchiveTest, ScreenPicturesAndRuleMasksFromRelativeArchives) {
  using odnkit::OdnPictureKind;
  // The three pictures differ in their red value, so loading entry 2 must give red 3; a
  // neighbouring entry would show as 1 or 2.
  Write("Data00.odn", Archive(OdnOffsetMode::kRelative, {Encoded(Picture(kW, kH, 1), OdnPictureKind::kScreen),
                                                         Encoded(Picture(kW, kH, 2), OdnPictureKind::kScreen),
                                                         Encoded(Picture(kW, kH, 3), OdnPictureKind::kScreen)}));
  RgbaImage mask = Picture(kW, kH, 0);
  // A grey ramp that starts again at 0 after 256 pixels. 800 is not a multiple of 256, so
  // neighbouring rows differ and a wrong row order shows.
  for (size_t i = 0; i < mask.pixels.size(); i += 4) mask.pixels[i] = mask.pixels[i + 1] = mask.pixels[i + 2] = uint8_t(i / 4 % 256);
  Write("Data07.odn", Archive(OdnOffsetMode::kRelative, {Encoded(mask, OdnPictureKind::kMask)}));

  PixelBuffer dst(ScreenImageBytes(kW, kH), kSentinel);
  ASSERT_TRUE(LoadScreenImage(dst, 0, 2));
  const std::vector<uint8_t> want = Screen(Picture(kW, kH, 3));
  EXPECT_TRUE(std::equal(want.begin(), want.end(), dst.begin()));
  // Screen row 0 is the last buffer row: the marked pixel is there, in blue, green, red order.
  EXPECT_EQ(dst[size_t(kH - 1) * kW * 3 + 2], 250);
  // Byte 2 is the red of the first buffer pixel, which belongs to the bottom screen row and is
  // therefore unmarked.
  EXPECT_EQ(dst[2], 3);
  EXPECT_EQ(std::count(dst.end() - 8, dst.end(), kSentinel), 8);  // the spare bytes

  // The mask goes into the same dst, over the picture of the first load, so the comparison also
  // shows that each screen pixel was replaced.
  ASSERT_TRUE(LoadScreenImage(dst, 1, 0));
  const std::vector<uint8_t> wantMask = odnkit::EnginePixels(mask, OdnPictureKind::kMask).value();
  EXPECT_TRUE(std::equal(wantMask.begin(), wantMask.end(), dst.begin()));
  // The read buffer has its full size whatever the length of the entries read.
  EXPECT_EQ(gPictureReadBuffer.size(), 1'920'000u);
  ExpectNoBox();
}

// Follows picture numbers across the border between the two sprite archives and checks that free
// parts use their number directly as the entry. Each picture has its own red and alpha, which
// identify the entry that was really read.
TEST_F(PictureArchiveTest, SpritesAndFreePartsFromAbsoluteArchives) {
  using odnkit::OdnPictureKind;
  // Picture 1501 is the last entry of data01.odn; 1502 is entry 0 of data05.odn.
  std::vector<std::vector<uint8_t>> data01;
  // The values wrap at 256: picture 1501 has red 1501 - 5 x 256 = 221 and alpha 222, the same
  // casts as in the case table.
  for (int i = 0; i <= 1501; ++i) data01.push_back(Encoded(Picture(2, 1, uint8_t(i), uint8_t(i + 1)), OdnPictureKind::kSprite));
  Write("data01.odn", Archive(OdnOffsetMode::kAbsolute, data01));
  Write("data05.odn", Archive(OdnOffsetMode::kAbsolute, {Encoded(Picture(2, 1, 77, 5), OdnPictureKind::kSprite),
                                                         Encoded(Picture(2, 1, 78, 6), OdnPictureKind::kSprite)}));
  Write("data08.odn", Archive(OdnOffsetMode::kAbsolute, {Encoded(Picture(2, 1, 99, 7), OdnPictureKind::kSprite)}));
  struct Case {
    const char* name;
    std::function<bool(std::span<uint8_t>, std::span<uint8_t>)> load;
    uint8_t red, alpha;
  };
  const Case kCases[] = {
      {"picture 0", [](auto c, auto m) { return LoadSpriteImage(0, c, m, 2, 1); }, 0, 1},
      {"picture 1501", [](auto c, auto m) { return LoadSpriteImage(1501, c, m, 2, 1); }, uint8_t(1501), uint8_t(1502)},
      {"picture 1502", [](auto c, auto m) { return LoadSpriteImage(1502, c, m, 2, 1); }, 77, 5},
      {"picture 1503", [](auto c, auto m) { return LoadSpriteImage(1503, c, m, 2, 1); }, 78, 6},
      {"free parts 0", [](auto c, auto m) { return LoadFreePartsImage(0, c, m, 2, 1); }, 99, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> colour(6, kSentinel), mask(6, kSentinel);
    ASSERT_TRUE(c.load(colour, mask));
    // One row: the kit's marked top-left pixel comes first.
    EXPECT_EQ(colour, (std::vector<uint8_t>{30, 251, 250, 30, 20, c.red}));
    EXPECT_EQ(mask, std::vector<uint8_t>(6, c.alpha));
  }
  // A width and height beyond the buffers: only what they hold is written.
  std::vector<uint8_t> colour(3), mask(3);
  // 400 x 300 asks for 120,000 pixels, but each buffer holds one. The entry itself has two, so it
  // is the buffer size that ends the decoding.
  EXPECT_TRUE(LoadSpriteImage(1502, colour, mask, 400, 300));
  EXPECT_EQ(colour, (std::vector<uint8_t>{30, 251, 250}));
  // Negative numbers must be refused before an archive is opened; the buffers keep their sentinel
  // and the check at the end finds no box.
  for (int picture : {-1, -1502}) {
    std::vector<uint8_t> c(6, kSentinel), m(6, kSentinel);
    EXPECT_FALSE(LoadSpriteImage(picture, c, m, 2, 1));
    EXPECT_FALSE(LoadFreePartsImage(picture, c, m, 2, 1));
    EXPECT_EQ(c, std::vector<uint8_t>(6, kSentinel));
  }
  ExpectNoBox();
}

// Raw frames have no index, so a frame is found by its number times the frame size. The cases
// cover a whole frame, one past the end, one cut short, a negative number and an offset beyond
// 2^31.
TEST_F(PictureArchiveTest, RawFramesAtTheirOffsets) {
  const RgbaImage frames[] = {Picture(kW, kH, 10), Picture(kW, kH, 20), Picture(kW, kH, 30)};
  const std::vector<uint8_t> store = odnkit::BuildRawFrames(frames).value();
  Write("data05.odn", store);
  PixelBuffer dst(ScreenImageBytes(kW, kH), kSentinel);
  ASSERT_TRUE(ReadRawFrame(2, dst));
  // Frame 2 starts at 2 x 800 x 600 x 3.
  EXPECT_TRUE(std::equal(store.begin() + 2'880'000, store.end(), dst.begin()));
  EXPECT_EQ(std::count(dst.end() - 8, dst.end(), kSentinel), 8);

  // Past the end, and cut short: false, and what the file did not hold is 0.
  EXPECT_FALSE(ReadRawFrame(3, dst));
  EXPECT_TRUE(std::all_of(dst.begin(), dst.end() - 8, [](uint8_t b) { return b == 0; }));
  // Without its last 1,000,000 bytes the store holds only 440,000 bytes of frame 2. These must
  // still arrive, and byte 440,000 is the first that has to be 0.
  Write("data05.odn", std::vector<uint8_t>(store.begin(), store.end() - 1'000'000));
  EXPECT_FALSE(ReadRawFrame(2, dst));
  EXPECT_TRUE(std::equal(store.begin() + 2'880'000, store.end() - 1'000'000, dst.begin()));
  EXPECT_EQ(dst[1'440'000 - 1'000'000], 0);
  std::fill(dst.begin(), dst.end(), kSentinel);
  // dst is filled with the sentinel again first, because a negative frame must leave it alone,
  // unlike a short read, which clears the rest.
  EXPECT_FALSE(ReadRawFrame(-1, dst));
  EXPECT_EQ(dst[0], kSentinel);

  // Frame 1492 starts past 2^31 bytes: a sparse file holds only that frame.
  const uint64_t at = uint64_t(1492) * 1'440'000;
  {
    std::FILE* f = std::fopen((folder_ / "data05.odn").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 1492 x 1,440,000 = 2,148,480,000, just above 2^31 = 2,147,483,648. Seeking there before the
    // first write leaves a gap that reads as zeros, so a frame taken from a wrong, smaller offset
    // would not match.
    ASSERT_EQ(fseeko(f, off_t(at), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(store.data() + 1'440'000, 1, 1'440'000, f), 1'440'000u);
    std::fclose(f);
  }
  ASSERT_TRUE(ReadRawFrame(1492, dst));
  // The stored data is frame 1 of the store built above, the bytes from 1,440,000 up to 2,880,000.
  EXPECT_TRUE(std::equal(store.begin() + 1'440'000, store.begin() + 2'880'000, dst.begin()));
  ExpectNoBox();
}

// Covers the life of the loader thread: a start over a running load, a wait for completion, and
// the release of the image while a load may still run.
TEST_F(PictureArchiveTest, SlideshowLoaderIsTrackedAndJoined) {
  using odnkit::OdnPictureKind;
  Write("Data00.odn", Archive(OdnOffsetMode::kRelative, {Encoded(Picture(kW, kH, 1), OdnPictureKind::kScreen),
                                                         Encoded(Picture(kW, kH, 2), OdnPictureKind::kScreen)}));
  // A second picture's loader cancels and joins the first: only one fills gCharImage0 at a time.
  StartSlideshowLoader(0);
  StartSlideshowLoader(1);
  WaitForSlideshowLoader();
  const std::vector<uint8_t> want = Screen(Picture(kW, kH, 2));
  // The result is the same whether the first loader was cancelled midway or had finished, since
  // the second writes the whole picture after it. The wait must come before this read of
  // gCharImage0.
  EXPECT_TRUE(std::equal(want.begin(), want.end(), gCharImage0.begin()));
  // Freeing the work images joins a loader that still runs.
  StartSlideshowLoader(0);
  // The loader has to be joined before the image is freed, or it would write into released memory.
  ResetFrameBuffers();
  EXPECT_TRUE(gCharImage0.empty());
  ExpectNoBox();
}

// Damages an intact two-entry archive in one way per case and expects a refusal that leaves the
// destination untouched. The end of the test turns to an oversized sprite entry and to a short but
// valid entry, which is decoded rather than refused.
TEST_F(PictureArchiveTest, CorruptArchivesAreRefusedWithoutOverflow) {
  using odnkit::OdnPictureKind;
  const std::vector<uint8_t> first = Encoded(Picture(kW, kH, 1), OdnPictureKind::kScreen);
  const std::vector<uint8_t> second = Encoded(Picture(kW, kH, 2), OdnPictureKind::kScreen);
  const std::vector<uint8_t> good = Archive(OdnOffsetMode::kRelative, {first, second});
  char digits[9];
  // One more than the length of both entries together. Used as the start of entry 1 it lies one
  // byte past that entry's end. The array has room for the 8 digits and the terminating zero.
  std::snprintf(digits, sizeof digits, "%08zx", first.size() + second.size() + 1);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    int entry;
    bool streamed = true;  // the slideshow loader streams the entry and needs no read buffer
  };
  const Case kCases[] = {
      {"start after end", [&](auto& a) { SetDigits(a, 1, digits); }, 1},
      {"entry past the end of the file", [](auto& a) { a.resize(a.size() - 1); }, 1},
      {"no end record", [](auto& a) { SetDigits(a, 3, "fffffffe"); }, 0},
      {"the closing record is no entry", [](auto&) {}, 2},
      {"beyond the index", [](auto&) {}, 40},
      {"negative entry", [](auto&) {}, -1},
      {"shorter than one record", [](auto& a) { a.resize(5); }, 0},
      {"larger than the read buffer", [](auto& a) { a = Archive(OdnOffsetMode::kRelative, {std::vector<uint8_t>(2'000'000)}); }, 0,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy, so the damage of one does not carry over to the next.
    std::vector<uint8_t> archive = good;
    c.spoil(archive);
    Write("Data00.odn", archive);
    PixelBuffer dst(ScreenImageBytes(kW, kH), kSentinel);
    EXPECT_FALSE(LoadScreenImage(dst, 0, c.entry));
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == kSentinel; }));
    // The slideshow loader streams from the file and meets the same checks.
    if (!c.streamed) continue;
    // Earlier cases or SetUp may have left other bytes here, and the check below needs the
    // sentinel everywhere.
    std::fill(gCharImage0.begin(), gCharImage0.end(), kSentinel);
    StartSlideshowLoader(c.entry);
    // The stop may cancel the loader at once, but that cannot hide an accepted entry: a cancelled
    // decode still clears the picture to 0, so an image full of sentinels means that decoding did
    // not begin.
    StopSlideshowLoader();
    EXPECT_TRUE(std::all_of(gCharImage0.begin(), gCharImage0.end(), [](uint8_t b) { return b == kSentinel; }));
  }
  // An entry larger than the sprite read buffer is refused too.
  Write("data08.odn", Archive(OdnOffsetMode::kAbsolute, {std::vector<uint8_t>(kSpriteReadBufferBytes + 1)}));
  std::vector<uint8_t> colour(6, kSentinel), mask(6, kSentinel);
  EXPECT_FALSE(LoadFreePartsImage(0, colour, mask, 2, 1));
  EXPECT_EQ(colour, std::vector<uint8_t>(6, kSentinel));

  // An entry holding fewer pixels than the screen: decoded as far as it goes, the rest 0.
  Write("Data00.odn", Archive(OdnOffsetMode::kRelative, {{0x00, 1, 2, 3, 4, 5, 6}}));
  PixelBuffer dst(ScreenImageBytes(kW, kH), kSentinel);
  ASSERT_TRUE(LoadScreenImage(dst, 0, 0));
  EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + 7), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0}));
  // Starts at byte 6, behind the two decoded pixels, and leaves out the 8 spare bytes, which the
  // decoder does not clear.
  EXPECT_TRUE(std::all_of(dst.begin() + 6, dst.end() - 8, [](uint8_t b) { return b == 0; }));
  ExpectNoBox();
}

// Only lower-case letters are hex digits: "0000001A" reads as 1 x 16 + 17 = 33, not 26.
TEST_F(PictureArchiveTest, UpperCaseDigitIsNotTen) {
  const std::vector<uint8_t> x = {0x01, 1, 1, 1, 0xFF, 0xFF, 0x00};  // 65,536 pixels of 1, then nothing
  const std::vector<uint8_t> y = {0x01, 2, 2, 2, 0xFF, 0xFF};        // 65,536 pixels of 2
  // The 26 filler bytes put x at offset 26 and y at 26 + 7 = 33, so the two readings of "0000001A"
  // land on different entries.
  std::vector<uint8_t> archive = Archive(OdnOffsetMode::kRelative, {std::vector<uint8_t>(26, 0), x, y});
  SetDigits(archive, 1, "0000001A");
  // Hexadecimal 27 is 39, the end of y (33 + 6). Record 2 originally holds 33, which would make
  // entry 1 empty once its start has moved to 33.
  SetDigits(archive, 2, "00000027");
  Write("Data00.odn", archive);
  PixelBuffer dst(ScreenImageBytes(kW, kH), kSentinel);
  ASSERT_TRUE(LoadScreenImage(dst, 0, 1));
  // A start of 33 decodes y and gives 2; a start of 26 would decode x and give 1.
  EXPECT_EQ(dst[0], 2);
}

// `load` checks the reader's result itself, where there is one; `text` is the exact message
// expected in the error box.
struct MissingCase {
  const char* name;
  std::function<void()> load;
  const char* text;
};

// No archive is written to the folder, so each open fails. Every reader must then show exactly one
// box with its own code, request the end of the run and release the lock.
TEST_F(PictureArchiveTest, MissingArchiveShowsItsBoxAndEndsTheRun) {
  PixelBuffer dst(ScreenImageBytes(kW, kH));
  std::vector<uint8_t> colour(6), mask(6);
  const MissingCase kCases[] = {
      {"Data00.odn", [&] { EXPECT_FALSE(LoadScreenImage(dst, 0, 0)); }, "エラーコード[0x18568700]"},
      {"Data07.odn", [&] { EXPECT_FALSE(LoadScreenImage(dst, 1, 0)); }, "エラーコード[0x18568700]"},
      {"data01.odn", [&] { EXPECT_FALSE(LoadSpriteImage(3, colour, mask, 2, 1)); }, "エラーコード[0x18569501]"},
      {"data05.odn sprites", [&] { EXPECT_FALSE(LoadSpriteImage(1502, colour, mask, 2, 1)); }, "エラーコード[0x18569501]"},
      {"data08.odn", [&] { EXPECT_FALSE(LoadFreePartsImage(0, colour, mask, 2, 1)); }, "エラーコード[0x18569501]"},
      {"data05.odn frames", [&] { EXPECT_FALSE(ReadRawFrame(0, dst)); }, "エラーコード[0x18947805]"},
      {"Data00.odn slideshow",
       [] {
         StartSlideshowLoader(0);
         // Joins the thread, so its box is recorded before the dialogs are read. The cancel cannot
         // suppress that box, because the loader opens the archive before it first looks at the
         // flag.
         StopSlideshowLoader();
       },
       "エラーコード[0x18568700]"},
  };
  for (const MissingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A newly installed backend and a cleared quit flag for each case, so that the box and the
    // request found below come from this load alone.
    h_ = &platform::InstallHeadless();
    gQuitRequested = 0;
    c.load();
    const std::vector<platform::RecordedDialog> dialogs = h_->dialogs();
    // An assertion rather than an expectation, because the lines below access dialogs[0].
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, c.text);
    EXPECT_EQ(dialogs[0].caption, "ファイルが存在しません。");
    EXPECT_EQ(dialogs[0].style, uint32_t(platform::kMbOk));
    EXPECT_TRUE(dialogs[0].owned);
    EXPECT_EQ(gQuitRequested, 1);
    // The lock was left on this path as well: another thread can take it.
    EXPECT_TRUE(AnotherThreadCanTakeEngineLock());
  }
}

}  // namespace
