#include "engine/core/jpeg_movie.h"

#include <gtest/gtest.h>
#include <unistd.h>

// libjpeg's header needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/engine_fixture_for_tests.h"
#include "engine/core/frame_buffers.h"
#include "engine/app/reset.h"
#include "format/odn_format.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/jpeg_movie_writer.h"
#include "tools/odnkit/odnpack.h"
#include "tools/odnkit/png_io.h"

namespace fs = std::filesystem;
using odnkit::JpegMovieClipStreams;
using odnkit::RgbaImage;

namespace {

// Small frames keep the tests quick; the reader takes whatever the screen size is.
constexpr int kW = 80, kH = 60;
constexpr uint8_t kSentinel = 0xEE;
// JPEG is lossy: flat colours come back within this much.
constexpr int kTolerance = 8;

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 200, 0}, kGrey{128, 128, 128};

// The top half one colour and the bottom half another, so that row order shows.
RgbaImage Halves(Rgb top, Rgb bottom, uint32_t w = kW, uint32_t h = kH) {
  RgbaImage image{w, h, {}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const Rgb c = y < h / 2 ? top : bottom;
      image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b, 255});
    }
  return image;
}

std::vector<uint8_t> Jpeg(const RgbaImage& image) { return odnkit::EncodeJpegFrame(image, 90).value(); }

// A JPEG of the screen size encoded by libjpeg here, not by the kit; `fillRow` writes each screen
// row (top first) of `components` bytes a pixel. Full-resolution chroma, unlike the kit's frames.
std::vector<uint8_t> LibjpegFrame(int components, J_COLOR_SPACE space,
                                  const std::function<void(int row, std::span<uint8_t> line)>& fillRow) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kW;
  info.image_height = kH;
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  for (int c = 0; c < components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(kW) * size_t(components));
  while (info.next_scanline < info.image_height) {
    fillRow(int(info.next_scanline), row);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// A one-component JPEG of the screen size: its rows are a third as wide as the work image's.
std::vector<uint8_t> GreyJpeg() {
  return LibjpegFrame(1, JCS_GRAYSCALE, [](int, std::span<uint8_t> line) { std::fill(line.begin(), line.end(), 90); });
}

std::vector<uint8_t> Movie(const std::vector<JpegMovieClipStreams>& clips) {
  return odnkit::BuildJpegMovie(clips).value();
}

// Buffer row `row` (bottom-up) is the colour, stored blue, green, red.
::testing::AssertionResult RowIs(const PixelBuffer& buffer, int row, Rgb c) {
  for (int x = 0; x < kW; ++x) {
    const uint8_t* p = buffer.data() + (size_t(row) * kW + size_t(x)) * 3;
    if (std::abs(p[0] - c.b) > kTolerance || std::abs(p[1] - c.g) > kTolerance || std::abs(p[2] - c.r) > kTolerance)
      return ::testing::AssertionFailure() << "row " << row << " x " << x << ": " << int(p[0]) << "," << int(p[1])
                                           << "," << int(p[2]);
  }
  return ::testing::AssertionSuccess();
}

bool Untouched(const PixelBuffer& buffer) {
  for (uint8_t b : buffer)
    if (b != kSentinel) return false;
  return true;
}

class JpegMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pim-jpeg-movie-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "mv");
    engine_fixture::StartHeadlessEngine(folder_);
    gFrameWidth = kW;
    gFrameHeight = kH;
    dst_.assign(ScreenImageBytes(kW, kH), kSentinel);
  }
  void TearDown() override {
    ResetEngineForRun();
    fs::remove_all(folder_);
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / name, bytes));
  }
  fs::path folder_;
  PixelBuffer dst_;
};

TEST_F(JpegMovieTest, DecodesFramesBottomUpInBlueGreenRedAndCountsThemRound) {
  Write("mv/walk.dat",
        Movie({{Jpeg(Halves(kRed, kBlue)), Jpeg(Halves(kGreen, kGreen))}, {Jpeg(Halves(kGrey, kGrey))}}));
  // Names are the game's: backslashes and any letter case.
  ASSERT_TRUE(OpenJpegMovie(0, "MV\\Walk.dat"));
  EXPECT_EQ(GetJpegMovieLastFrame(), 1);
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 0), 1);
  // The top screen row is the last buffer row.
  EXPECT_TRUE(RowIs(dst_, kH - 1, kRed));
  EXPECT_TRUE(RowIs(dst_, 0, kBlue));
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 1), 0);
  EXPECT_TRUE(RowIs(dst_, kH - 1, kGreen));

  // The open file again: rewound, and the other clip read from it.
  ASSERT_TRUE(OpenJpegMovie(1, "MV\\Walk.dat"));
  EXPECT_EQ(GetJpegMovieLastFrame(), 0);
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 0), 0);
  EXPECT_TRUE(RowIs(dst_, 0, kGrey));
}

TEST_F(JpegMovieTest, AFrameOutsideTheClipDecodesTheFirstFrame) {
  Write("mv/a.dat", Movie({{Jpeg(Halves(kRed, kRed)), Jpeg(Halves(kBlue, kBlue)), Jpeg(Halves(kGreen, kGreen))}}));
  ASSERT_TRUE(OpenJpegMovie(0, "mv\\a.dat"));
  // A fade's rate left in the next-frame field, an index from a longer clip, a negative one.
  for (int frame : {2800, 3, -1}) {
    SCOPED_TRACE(frame);
    dst_.assign(dst_.size(), kSentinel);
    EXPECT_EQ(DecodeJpegMovieFrame(dst_, frame), 1);
    EXPECT_TRUE(RowIs(dst_, 0, kRed));
  }
}

TEST_F(JpegMovieTest, WithNoMovieOpenNothingIsDecoded) {
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 0), 0);
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 5), 0);
  EXPECT_EQ(GetJpegMovieLastFrame(), 0);
  EXPECT_TRUE(Untouched(dst_));
}

TEST_F(JpegMovieTest, ANewNameOpensThatMovieEvenWhileAnotherIsOpen) {
  Write("mv/a.dat", Movie({{Jpeg(Halves(kRed, kRed))}}));
  Write("mv/b.dat", Movie({{Jpeg(Halves(kBlue, kBlue)), Jpeg(Halves(kBlue, kBlue))}}));
  ASSERT_TRUE(OpenJpegMovie(0, "mv\\a.dat"));
  ASSERT_TRUE(OpenJpegMovie(0, "mv\\b.dat"));
  EXPECT_EQ(GetJpegMovieLastFrame(), 1);
  DecodeJpegMovieFrame(dst_, 0);
  EXPECT_TRUE(RowIs(dst_, 0, kBlue));
  // A name that cannot be opened closes the movie that was open: nothing of it plays on.
  EXPECT_FALSE(OpenJpegMovie(0, "mv\\missing.dat"));
  dst_.assign(dst_.size(), kSentinel);
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 0), 0);
  EXPECT_TRUE(Untouched(dst_));
}

// Digits of a number as the file stores it, over `at`.
void Patch(std::vector<uint8_t>& file, size_t at, const char* digits) {
  std::memcpy(file.data() + at, digits, std::strlen(digits));
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

TEST_F(JpegMovieTest, ClipTablesThatDoNotFitTheFileLeaveTheMovieClosed) {
  const std::vector<uint8_t> good = Movie({{Jpeg(Halves(kRed, kRed)), Jpeg(Halves(kBlue, kBlue))}});
  const size_t lastFrameAt = 8 + odnkit::kJpegMovieClipHeaderBytes;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int clip;
    const char* name;
  };
  std::vector<Case> cases;
  cases.push_back({"no such file", good, 0, "mv\\none.dat"});
  cases.push_back({"a name outside the game folder", good, 0, "..\\outside.dat"});
  cases.push_back({"a clip past the index", good, 4, "mv\\m.dat"});
  cases.push_back({"a negative clip", good, -1, "mv\\m.dat"});
  {
    std::vector<uint8_t> f = good;
    // 1,024 frames do not fit the size table.
    Patch(f, lastFrameAt, Hex(1023u ^ odnkit::kJpegMovieCountMask, 4).c_str());
    cases.push_back({"a last frame of 1,023 past the file", f, 0, "mv\\m.dat"});
    Patch(f, lastFrameAt, Hex(1024u ^ odnkit::kJpegMovieCountMask, 4).c_str());
    cases.push_back({"1,025 frames", f, 0, "mv\\m.dat"});
    Patch(f, lastFrameAt, Hex(0xFFFFu ^ odnkit::kJpegMovieCountMask, 4).c_str());
    cases.push_back({"65,536 frames", f, 0, "mv\\m.dat"});
  }
  {
    std::vector<uint8_t> f = good;
    Patch(f, 0, Hex(0x7FFFFFF0u ^ odnkit::kJpegMovieIndexMask, 8).c_str());
    cases.push_back({"a clip offset past the file", f, 0, "mv\\m.dat"});
  }
  {
    std::vector<uint8_t> f = good;
    Patch(f, lastFrameAt + 4, Hex(0xFFFFFFu ^ odnkit::kJpegMovieSizeMask, 6).c_str());
    cases.push_back({"a frame larger than the file", f, 0, "mv\\m.dat"});
  }
  cases.push_back({"a file cut inside the size table",
                   std::vector<uint8_t>(good.begin(), good.begin() + long(lastFrameAt + 7)), 0, "mv\\m.dat"});
  cases.push_back({"a file cut inside the frames", std::vector<uint8_t>(good.begin(), good.end() - 10), 0,
                   "mv\\m.dat"});
  cases.push_back({"a file cut inside the index", std::vector<uint8_t>(good.begin(), good.begin() + 5), 0,
                   "mv\\m.dat"});
  Write("outside.dat", good);
  Write("mv/good.dat", good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("mv/m.dat", c.file);
    // A movie open before the refusal does not play on.
    ASSERT_TRUE(OpenJpegMovie(0, "mv\\good.dat"));
    EXPECT_FALSE(OpenJpegMovie(c.clip, c.name));
    EXPECT_EQ(GetJpegMovieLastFrame(), 0);
    dst_.assign(dst_.size(), kSentinel);
    EXPECT_EQ(DecodeJpegMovieFrame(dst_, 0), 0);
    EXPECT_TRUE(Untouched(dst_));
  }
}

TEST_F(JpegMovieTest, ADamagedFrameIsSkippedAndThePlayGoesOn) {
  const std::vector<uint8_t> whole = Jpeg(Halves(kRed, kBlue));
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    bool rowsKept;  // the rows decoded before the damage stay
  };
  std::vector<uint8_t> garbage(600);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  std::vector<uint8_t> badHeader = whole;
  badHeader[0] = 0x00;
  const Case cases[] = {
      {"a frame of another size", Jpeg(Halves(kRed, kBlue, kW + 16, kH)), false},
      {"a frame taller than the screen", Jpeg(Halves(kRed, kBlue, kW, kH * 2)), false},
      {"a grey frame", GreyJpeg(), false},
      {"no JPEG at all", garbage, false},
      {"a frame without its start marker", badHeader, false},
      {"a frame cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() * 2 / 3)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("mv/d.dat", Movie({{Jpeg(Halves(kGreen, kGreen)), c.frame, Jpeg(Halves(kGrey, kGrey))}}));
    ASSERT_TRUE(OpenJpegMovie(0, "mv\\d.dat"));
    dst_.assign(dst_.size(), kSentinel);
    EXPECT_EQ(DecodeJpegMovieFrame(dst_, 1), 2);
    if (c.rowsKept)
      EXPECT_TRUE(RowIs(dst_, kH - 1, kRed));
    else
      EXPECT_TRUE(Untouched(dst_));
    // The frames around it play as before.
    EXPECT_EQ(DecodeJpegMovieFrame(dst_, 2), 0);
    EXPECT_TRUE(RowIs(dst_, 0, kGrey));
    CloseJpegMovie();
  }
}

// ---- the file as laid out byte by byte ------------------------------------------------------------

// A baseline colour JPEG made with libjpeg: the top half one colour, the bottom half another.
std::vector<uint8_t> LibjpegHalves(Rgb top, Rgb bottom) {
  return LibjpegFrame(3, JCS_RGB, [&](int y, std::span<uint8_t> line) {
    const Rgb c = y < kH / 2 ? top : bottom;
    for (size_t x = 0; x + 2 < line.size(); x += 3) {
      line[x] = c.r;
      line[x + 1] = c.g;
      line[x + 2] = c.b;
    }
  });
}

// The stream made exactly `size` bytes long by a comment segment right after its start marker, so
// that the size fields of a file can be written out as they stand.
std::vector<uint8_t> Sized(const std::vector<uint8_t>& stream, size_t size) {
  EXPECT_GE(size, stream.size() + 4) << "the frame does not fit " << size << " bytes";
  if (size < stream.size() + 4) return stream;
  const size_t segment = size - stream.size() - 2;  // the length field counts itself
  std::vector<uint8_t> out(stream.begin(), stream.begin() + 2);
  out.insert(out.end(), {0xFF, 0xFE, uint8_t(segment >> 8), uint8_t(segment & 0xFF)});
  out.resize(out.size() + segment - 2, 'c');
  out.insert(out.end(), stream.begin() + 2, stream.end());
  return out;
}

void Append(std::vector<uint8_t>& file, std::string_view text) { file.insert(file.end(), text.begin(), text.end()); }
void Append(std::vector<uint8_t>& file, const std::vector<uint8_t>& bytes) {
  file.insert(file.end(), bytes.begin(), bytes.end());
}
// The 192 bytes skipped at the start of a clip: digits, so that a reader off by a few bytes reads a
// number, not a failure.
void AppendClipHeader(std::vector<uint8_t>& file) {
  for (int i = 0; i < 192; ++i) file.push_back(uint8_t("0123456789abcdef"[i % 16]));
}

// Two clips, every number written out as the file holds it: lower-case hex, most significant digit
// first, XORed with the masks 0x5A3C96 (clip offsets), 0x2B71 (last frame) and 0x9E4D3 (frame sizes).
struct LaidOutMovie {
  std::vector<uint8_t> bytes;
  std::vector<std::pair<size_t, size_t>> clipHeaders;  // [from, to) of each skipped header
};

LaidOutMovie TwoClipMovie(const std::vector<uint8_t>& frame0, const std::vector<uint8_t>& frame1,
                          const std::vector<uint8_t>& frame2, const std::vector<uint8_t>& frame3) {
  LaidOutMovie m;
  std::vector<uint8_t>& f = m.bytes;
  Append(f, "005a3c86");  // clip 0 at 16 = 0x10
  Append(f, "005a2570");  // clip 1 at 6,630 = 0x19e6
  // Clip 0, at 16: three frames of 2,000, 2,300 and 2,100 bytes.
  m.clipHeaders.emplace_back(f.size(), f.size() + 192);
  AppendClipHeader(f);
  Append(f, "2b73");    // last frame 2
  Append(f, "09e303");  // 2,000 = 0x7d0
  Append(f, "09ec2f");  // 2,300 = 0x8fc
  Append(f, "09ece7");  // 2,100 = 0x834
  Append(f, Sized(frame0, 2000));
  Append(f, Sized(frame1, 2300));
  Append(f, Sized(frame2, 2100));
  EXPECT_EQ(f.size(), 6630u);
  // Clip 1, at 6,630: one frame of 1,900 bytes.
  m.clipHeaders.emplace_back(f.size(), f.size() + 192);
  AppendClipHeader(f);
  Append(f, "2b71");    // last frame 0
  Append(f, "09e3bf");  // 1,900 = 0x76c
  Append(f, Sized(frame3, 1900));
  EXPECT_EQ(f.size(), 8732u);
  return m;
}

TEST_F(JpegMovieTest, ReadsAFileLaidOutByHand) {
  const LaidOutMovie movie = TwoClipMovie(LibjpegHalves(kRed, kBlue), LibjpegHalves(kGreen, kGreen),
                                          LibjpegHalves(kGrey, kGrey), LibjpegHalves(kBlue, kRed));
  Write("mv/hand.dat", movie.bytes);
  ASSERT_TRUE(OpenJpegMovie(0, "mv\\hand.dat"));
  EXPECT_EQ(GetJpegMovieLastFrame(), 2);
  struct Frame {
    int next;
    Rgb top, bottom;
  };
  const Frame kClip0[] = {{1, kRed, kBlue}, {2, kGreen, kGreen}, {0, kGrey, kGrey}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    dst_.assign(dst_.size(), kSentinel);
    EXPECT_EQ(DecodeJpegMovieFrame(dst_, i), kClip0[i].next);
    EXPECT_TRUE(RowIs(dst_, kH - 1, kClip0[i].top));
    EXPECT_TRUE(RowIs(dst_, 0, kClip0[i].bottom));
  }
  // A clip of one frame loops on it.
  ASSERT_TRUE(OpenJpegMovie(1, "mv\\hand.dat"));
  EXPECT_EQ(GetJpegMovieLastFrame(), 0);
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 0), 0);
  EXPECT_TRUE(RowIs(dst_, kH - 1, kBlue));
  EXPECT_TRUE(RowIs(dst_, 0, kRed));
}

TEST_F(JpegMovieTest, TheKitWritesTheFileLaidOutByHand) {
  const std::vector<uint8_t> frames[] = {LibjpegHalves(kRed, kBlue), LibjpegHalves(kGreen, kGreen),
                                         LibjpegHalves(kGrey, kGrey), LibjpegHalves(kBlue, kRed)};
  const LaidOutMovie movie = TwoClipMovie(frames[0], frames[1], frames[2], frames[3]);
  const std::vector<uint8_t> written =
      Movie({{Sized(frames[0], 2000), Sized(frames[1], 2300), Sized(frames[2], 2100)}, {Sized(frames[3], 1900)}});
  ASSERT_EQ(written.size(), movie.bytes.size());
  // The clip headers are the writer's own; every other byte is fixed.
  std::vector<bool> writersOwn(written.size(), false);
  for (const auto& [from, to] : movie.clipHeaders)
    std::fill(writersOwn.begin() + long(from), writersOwn.begin() + long(to), true);
  for (size_t i = 0; i < written.size(); ++i) {
    if (writersOwn[i] || written[i] == movie.bytes[i]) continue;
    ADD_FAILURE() << "byte " << i << " is " << int(written[i]) << ", not " << int(movie.bytes[i]);
    break;
  }
}

// The edges of the size table and of a damaged frame, in files laid out by hand.
TEST_F(JpegMovieTest, HandLaidClipsAtTheEdges) {
  const std::vector<uint8_t> green = Sized(LibjpegHalves(kGreen, kGreen), 1900);
  // 1,024 frames, the most the size table holds: the last one is grey.
  std::vector<uint8_t> longest;
  Append(longest, "005a3c9e");  // clip 0 at 8
  AppendClipHeader(longest);
  Append(longest, "288e");  // last frame 1,023
  for (int i = 0; i < 1024; ++i) Append(longest, "09e3bf");  // 1,900 bytes each
  for (int i = 0; i < 1023; ++i) Append(longest, green);
  Append(longest, Sized(LibjpegHalves(kGrey, kGrey), 1900));
  Write("mv/long.dat", longest);
  ASSERT_TRUE(OpenJpegMovie(0, "mv\\long.dat"));
  EXPECT_EQ(GetJpegMovieLastFrame(), 1023);
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 1023), 0);
  EXPECT_TRUE(RowIs(dst_, 0, kGrey));
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 1022), 1023);
  EXPECT_TRUE(RowIs(dst_, 0, kGreen));
  CloseJpegMovie();

  // One more frame than the table holds: refused, even with every size and frame in the file.
  std::vector<uint8_t> tooLong = longest;
  std::memcpy(tooLong.data() + 8 + 192, "2f71", 4);  // last frame 1,024
  const size_t sizesEnd = 8 + 192 + 4 + 1024 * 6;
  tooLong.insert(tooLong.begin() + long(sizesEnd), {'0', '9', 'e', '3', 'b', 'f'});
  Append(tooLong, green);
  Write("mv/toolong.dat", tooLong);
  EXPECT_FALSE(OpenJpegMovie(0, "mv\\toolong.dat"));
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 0), 0);

  // A frame cut short keeps the rows decoded before the cut, and the play goes on past it.
  // Cut halfway through the coded rows, after the start-of-scan segment.
  const std::vector<uint8_t> whole = LibjpegHalves(kRed, kBlue);
  size_t scan = 2;
  while (scan + 4 <= whole.size() && !(whole[scan] == 0xFF && whole[scan + 1] == 0xDA))
    scan += 2 + ((size_t(whole[scan + 2]) << 8) | whole[scan + 3]);
  ASSERT_LT(scan + 4, whole.size());
  const size_t coded = scan + 2 + ((size_t(whole[scan + 2]) << 8) | whole[scan + 3]);
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(coded + (whole.size() - coded) / 2));
  std::vector<uint8_t> damaged;
  Append(damaged, "005a3c9e");  // clip 0 at 8
  AppendClipHeader(damaged);
  Append(damaged, "2b70");    // last frame 1
  Append(damaged, "09e277");  // 1,700 bytes
  Append(damaged, "09e3bf");  // 1,900 bytes
  Append(damaged, Sized(cut, 1700));
  Append(damaged, green);
  Write("mv/damaged.dat", damaged);
  ASSERT_TRUE(OpenJpegMovie(0, "mv\\damaged.dat"));
  dst_.assign(dst_.size(), kSentinel);
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 0), 1);
  EXPECT_TRUE(RowIs(dst_, kH - 1, kRed));
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 1), 0);
  EXPECT_TRUE(RowIs(dst_, kH - 1, kGreen));
}

TEST_F(JpegMovieTest, OdnpackMakesAClipOfEachFolderOfFrames) {
  const struct {
    const char* file;
    RgbaImage image;
  } kFrames[] = {
      {"clips/a/00.png", Halves(kRed, kBlue)},
      {"clips/a/01.png", Halves(kGreen, kGreen)},
      {"clips/b/00.png", Halves(kGrey, kGrey)},
      {"clips/odd/00.png", Halves(kGrey, kGrey)},
      {"clips/odd/01.png", Halves(kGrey, kGrey, kW / 2, kH)},
  };
  for (const auto& f : kFrames) {
    fs::create_directories((folder_ / f.file).parent_path());
    ASSERT_TRUE(odnkit::WritePngFile(folder_ / f.file, f.image));
  }
  auto run = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    return odnkit::RunOdnpack(args, out, err);
  };
  const std::string clips = (folder_ / "clips").string();
  ASSERT_EQ(run({"jpegmovie", (folder_ / "mv/m.dat").string(), "--quality=95", clips + "/a", clips + "/b"}), 0);
  ASSERT_TRUE(OpenJpegMovie(0, "mv\\m.dat"));
  EXPECT_EQ(GetJpegMovieLastFrame(), 1);
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 0), 1);
  EXPECT_TRUE(RowIs(dst_, kH - 1, kRed));
  EXPECT_TRUE(RowIs(dst_, 0, kBlue));
  ASSERT_TRUE(OpenJpegMovie(1, "mv\\m.dat"));
  EXPECT_EQ(DecodeJpegMovieFrame(dst_, 0), 0);
  EXPECT_TRUE(RowIs(dst_, 0, kGrey));
  // A quality outside 1 to 100, or no clip at all, is a wrong command line; frames of two sizes fail.
  EXPECT_EQ(run({"jpegmovie", (folder_ / "x.dat").string(), "--quality=0", clips + "/a"}), 2);
  EXPECT_EQ(run({"jpegmovie", (folder_ / "x.dat").string()}), 2);
  EXPECT_EQ(run({"jpegmovie", (folder_ / "x.dat").string(), clips + "/odd"}), 1);
  EXPECT_FALSE(fs::exists(folder_ / "x.dat"));
}

}  // namespace
