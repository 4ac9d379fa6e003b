/*
 * Reads entries of the .odn archives and expands their run-length coding into pixel buffers that
 * the caller owns. The screen, sprite and free-parts readers take gEngineLock, copy one compressed
 * entry into a shared read buffer and decode it from memory, while raw frames are copied as they
 * are. The slideshow loader runs on its own thread and decodes straight from the file into
 * gCharImage0, governed by a cancel flag and a writing flag. One decoding template serves both
 * kinds of source and both pixel layouts. A new slideshow load has to join the previous thread
 * before it starts.
 */
#include "engine/core/picture_archive.h"

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/archive_reader.h"
#include "engine/core/fatal_error.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/system_ini.h"
#include "engine/state/shell_state.h"
#include "format/odn_format.h"
#include "platform/costly_steps.h"
#include "platform/files.h"

std::vector<uint8_t> gPictureReadBuffer;
std::vector<uint8_t> gSpriteReadBuffer;

namespace {

// The error codes of the missing-archive box.
constexpr uint32_t kScreenArchiveError = 0x18568700;
constexpr uint32_t kSpriteArchiveError = 0x18569501;
constexpr uint32_t kRawFrameError = 0x18947805;

std::thread gSlideshowLoader;
std::atomic<bool> gSlideshowCancel{false};
std::atomic<bool> gSlideshowWriting{false};

// A negative width or height counts as 0; cast straight to size_t it would turn into a huge pixel
// count.
size_t ScreenPixels() { return size_t(std::max(GetScreenWidth(), 0)) * size_t(std::max(GetScreenHeight(), 0)); }

size_t SpritePixels(int width, int height) {
  // With 0 pixels the decoder writes nothing, and a load of an existing entry still returns true.
  if (width <= 0 || height <= 0) return 0;
  return size_t(width) * size_t(height);
}

// ---- the run-length decoder over a byte source and a pixel sink ----

struct MemorySource {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool Read(uint8_t* out, size_t n) {
    // `at` moves only after this check has passed, so it stays within bytes.size() and the
    // subtraction cannot wrap around.
    if (bytes.size() - at < n) return false;
    std::memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  }
};

// Byte by byte from the file, within the entry, until cancelled.
struct FileSource {
  std::FILE* file;
  uint64_t left;
  const std::atomic<bool>* cancel;
  bool Read(uint8_t* out, size_t n) {
    // `left` keeps the reads inside the entry, so bytes of the next one are not taken for pixels.
    // To the decoder a cancel looks the same as the end of the source.
    if (left < n || cancel->load(std::memory_order_relaxed)) return false;
    for (size_t i = 0; i < n; ++i) {
      const int c = std::fgetc(file);
      if (c == EOF) return false;
      out[i] = uint8_t(c);
    }
    left -= n;
    return true;
  }
};

struct ColourSink {
  uint8_t* colour;
  void Put(size_t at, const uint8_t* pixel, size_t copies) {
    uint8_t* d = colour + at * 3;
    for (size_t i = 0; i < copies; ++i, d += 3) {
      d[0] = pixel[0];
      d[1] = pixel[1];
      d[2] = pixel[2];
    }
  }
  void Clear(size_t from, size_t to) { std::fill(colour + from * 3, colour + to * 3, uint8_t{0}); }
};

// Both planes are addressed by the same pixel index at 3 bytes a pixel: pixel 5 starts at byte 15
// of colour and at byte 15 of mask.
struct SplitSink {
  uint8_t* colour;
  uint8_t* mask;
  void Put(size_t at, const uint8_t* pixel, size_t copies) {
    uint8_t* c = colour + at * 3;
    uint8_t* m = mask + at * 3;
    for (size_t i = 0; i < copies; ++i, c += 3, m += 3) {
      c[0] = pixel[0];
      c[1] = pixel[1];
      c[2] = pixel[2];
      m[0] = m[1] = m[2] = pixel[3];
    }
  }
  void Clear(size_t from, size_t to) {
    std::fill(colour + from * 3, colour + to * 3, uint8_t{0});
    std::fill(mask + from * 3, mask + to * 3, uint8_t{0});
  }
};

// The sinks check no bounds, so pixelCount must already be limited to what the destinations hold.
// The first failed read ends the decoding, and the pixels not reached are cleared, also when a
// cancel made the read fail.
template <size_t kPixelBytes, class Source, class Sink>
size_t DecodeStream(Source& source, Sink& sink, size_t pixelCount) {
  size_t written = 0;
  bool more = true;
  while (more && written < pixelCount) {
    uint8_t control = 0;
    if (!source.Read(&control, 1)) break;
    for (size_t k = 0; k < odnkit::kOdnRleGroupPixels && written < pixelCount; ++k) {
      uint8_t pixel[kPixelBytes];
      uint8_t count[odnkit::kOdnRleCountBytes];
      if (!source.Read(pixel, kPixelBytes)) {
        more = false;
        break;
      }
      size_t copies = 1;
      if (control & (1u << k)) {
        // The pixel has been read but not yet put, so a run whose count is cut off adds nothing to
        // `written`.
        if (!source.Read(count, sizeof count)) {
          more = false;
          break;
        }
        // The count is stored less one: bytes 00 02 give 3 copies and FF FF give 65,536.
        copies = (size_t{count[0]} << 8 | count[1]) + 1;
      }
      // A run may reach past the picture: 10 copies at position 0 of a 5-pixel target are cut to
      // 5.
      copies = std::min(copies, pixelCount - written);
      sink.Put(written, pixel, copies);
      written += copies;
    }
  }
  sink.Clear(written, pixelCount);
  return written;
}

// The caller must hold gEngineLock, because the sprite and free-parts readers share
// gSpriteReadBuffer from the read to the end of the decoding.
bool LoadRgbaEntry(const char* archive, int entry, std::span<uint8_t> colour, std::span<uint8_t> mask, int width,
                   int height) {
  if (gSpriteReadBuffer.empty()) gSpriteReadBuffer.resize(kSpriteReadBufferBytes);
  std::FILE* f = platform::OpenGameFile(archive, "rb");
  if (!f) {
    ReportMissingArchive(kSpriteArchiveError);
    return false;
  }
  std::optional<size_t> got =
      ReadOdnEntry(f, entry, odnkit::OdnOffsetMode::kAbsolute, gSpriteReadBuffer, OdnDigits::kPictureConversion);
  std::fclose(f);
  if (!got) return false;
  // Only the bytes just read are passed on; behind them the buffer may still hold the tail of a
  // larger entry.
  DecodeOdnRle4(std::span<const uint8_t>(gSpriteReadBuffer).first(*got), colour, mask, SpritePixels(width, height));
  return true;
}

}  // namespace

size_t DecodeOdnRle3(std::span<const uint8_t> src, std::span<uint8_t> dst, size_t pixelCount) {
  platform::NoteCostlyStep(platform::CostlyStep::PictureDecode);
  MemorySource source{src};
  ColourSink sink{dst.data()};
  // The division drops a partial pixel: a dst of 11 bytes holds 3 pixels, and its last 2 bytes
  // stay untouched.
  return DecodeStream<odnkit::kOdnRgbPixelBytes>(source, sink, std::min(pixelCount, dst.size() / 3));
}

size_t DecodeOdnRle4(std::span<const uint8_t> src, std::span<uint8_t> colour, std::span<uint8_t> mask,
                     size_t pixelCount) {
  platform::NoteCostlyStep(platform::CostlyStep::PictureDecode);
  MemorySource source{src};
  SplitSink sink{colour.data(), mask.data()};
  // The smaller plane sets the limit, since the sink writes both at the same index.
  const size_t count = std::min({pixelCount, colour.size() / 3, mask.size() / 3});
  return DecodeStream<odnkit::kOdnRgbaPixelBytes>(source, sink, count);
}

bool LoadScreenImage(std::span<uint8_t> dst, int bank, int entry) {
  std::lock_guard lock(gEngineLock);
  // Another bank is refused before a file is opened, so it shows no error box.
  if (bank != 0 && bank != 1) return false;
  if (gPictureReadBuffer.empty()) gPictureReadBuffer.resize(kPictureReadBufferBytes);
  std::FILE* f = platform::OpenGameFile(bank == 0 ? "Data00.odn" : "Data07.odn", "rb");
  if (!f) {
    ReportMissingArchive(kScreenArchiveError);
    return false;
  }
  std::optional<size_t> got =
      ReadOdnEntry(f, entry, odnkit::OdnOffsetMode::kRelative, gPictureReadBuffer, OdnDigits::kPictureConversion);
  std::fclose(f);
  if (!got) return false;
  DecodeOdnRle3(std::span<const uint8_t>(gPictureReadBuffer).first(*got), dst, ScreenPixels());
  return true;
}

bool LoadSpriteImage(int picture, std::span<uint8_t> colour, std::span<uint8_t> mask, int width, int height) {
  std::lock_guard lock(gEngineLock);
  if (picture < 0) return false;
  if (picture > kLastPictureOfData01)
    return LoadRgbaEntry("data05.odn", picture - (kLastPictureOfData01 + 1), colour, mask, width, height);
  return LoadRgbaEntry("data01.odn", picture, colour, mask, width, height);
}

bool LoadFreePartsImage(int picture, std::span<uint8_t> colour, std::span<uint8_t> mask, int width, int height) {
  std::lock_guard lock(gEngineLock);
  if (picture < 0) return false;
  return LoadRgbaEntry("data08.odn", picture, colour, mask, width, height);
}

bool ReadRawFrame(int frame, std::span<uint8_t> dst) {
  if (frame < 0) return false;
  std::FILE* f = platform::OpenGameFile("data05.odn", "rb");
  if (!f) {
    ReportMissingArchive(kRawFrameError);
    return false;
  }
  // 64-bit positions: at 800 x 600 frame 1492 already starts past 2^31.
  const uint64_t frameBytes = uint64_t(ScreenPixels()) * 3;
  // A dst shorter than a frame takes the start of the frame and can still yield true; a longer one
  // keeps its bytes behind the frame.
  const size_t count = size_t(std::min<uint64_t>(frameBytes, dst.size()));
  const uint64_t position = frameBytes * uint64_t(frame);
  size_t got = 0;
  // Seeking past the end of a file succeeds, so for a frame beyond the store it is fread that
  // delivers 0 bytes.
  if (position <= uint64_t(std::numeric_limits<off_t>::max()) && fseeko(f, off_t(position), SEEK_SET) == 0)
    got = std::fread(dst.data(), 1, count, f);
  std::fclose(f);
  std::fill(dst.begin() + got, dst.begin() + count, uint8_t{0});
  return got == count;
}

void SlideshowLoaderThread(int entry) {
  // Its writes run without the lock, after the mark that taking the span leaves: the picture is
  // marked again when they are done.
  struct Done {
    // Runs on each return of the thread function, also for a missing archive or a refused entry.
    // The flag drops last, so whoever sees it false finds the picture already marked.
    ~Done() {
      gCharImage0.MarkWritten();
      gSlideshowWriting = false;
    }
  } done;
  std::FILE* f = platform::OpenGameFile("Data00.odn", "rb");
  if (!f) {
    ReportMissingArchive(kScreenArchiveError);
    return;
  }
  // The largest uint64_t as size limit lets an entry of any length through, because it is streamed
  // and has to fit no read buffer.
  std::optional<OdnEntry> range = FindOdnEntry(f, entry, odnkit::OdnOffsetMode::kRelative,
                                               std::numeric_limits<uint64_t>::max(), OdnDigits::kPictureConversion);
  if (range && fseeko(f, off_t(range->start), SEEK_SET) == 0) {
    std::span<uint8_t> dst(gCharImage0);
    FileSource source{f, range->size, &gSlideshowCancel};
    ColourSink sink{dst.data()};
    // The template does no limiting of its own, so the screen size and the capacity of gCharImage0
    // are both applied here.
    DecodeStream<odnkit::kOdnRgbPixelBytes>(source, sink, std::min(ScreenPixels(), dst.size() / 3));
  }
  std::fclose(f);
}

void StartSlideshowLoader(int entry) {
  // Assigning to a std::thread that is still joinable terminates the program, so the old loader
  // must be joined first.
  StopSlideshowLoader();
  // Set before the thread exists, so that a query right after the start does not see false. It has
  // to follow the stop, because the old loader clears the flag as it ends.
  gSlideshowWriting = true;
  gSlideshowLoader = std::thread(SlideshowLoaderThread, entry);
}

bool SlideshowLoaderWriting() { return gSlideshowWriting; }

void WaitForSlideshowLoader() {
  // join() throws on a thread that was not started or is already joined, hence the test.
  if (gSlideshowLoader.joinable()) gSlideshowLoader.join();
}

void StopSlideshowLoader() {
  if (!gSlideshowLoader.joinable()) return;
  gSlideshowCancel = true;
  gSlideshowLoader.join();
  // Cleared only after the join, or the old loader could miss the cancel. Left set, it would stop
  // the next loader at its first read.
  gSlideshowCancel = false;
}

void ResetPictureArchives() {
  StopSlideshowLoader();
  gPictureReadBuffer = {};
  gSpriteReadBuffer = {};
}
