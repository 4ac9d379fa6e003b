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

#include "engine/core/frame_buffers.h"
#include "engine/core/shell.h"
#include "engine/core/system_ini.h"
#include "format/odn_format.h"
#include "platform/dialogs.h"
#include "platform/files.h"

std::vector<uint8_t> gPictureReadBuffer;

namespace {

// "エラーコード[0x........]" and "ファイルが存在しません。"
#define PIM_ERROR_CODE "\x83\x47\x83\x89\x81\x5B\x83\x52\x81\x5B\x83\x68"
constexpr const char* kScreenArchiveError = PIM_ERROR_CODE "[0x18568700]";
constexpr const char* kSpriteArchiveError = PIM_ERROR_CODE "[0x18569501]";
constexpr const char* kRawFrameError = PIM_ERROR_CODE "[0x18947805]";
#undef PIM_ERROR_CODE
constexpr const char* kMissingFileCaption =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81\x42";

std::thread gSlideshowLoader;
std::atomic<bool> gSlideshowCancel{false};

// The box is safe from any thread, so the slideshow loader shows it where it finds the loss.
void ReportMissingArchive(const char* code) {
  gQuitRequested = 1;
  platform::MessageBox(GetMainWindow(), code, kMissingFileCaption, platform::kMbOk);
}

size_t ScreenPixels() { return size_t(std::max(GetScreenWidth(), 0)) * size_t(std::max(GetScreenHeight(), 0)); }

size_t SpritePixels(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return size_t(width) * size_t(height);
}

// Only lower-case letters read as their value: a byte of 'a' or above loses 39, every byte loses '0'.
uint32_t ReadOffsetDigits(const uint8_t* digits) {
  uint32_t value = 0;
  for (size_t i = 0; i < odnkit::kOdnOffsetDigitCount; ++i) {
    uint32_t c = digits[i];
    if (c >= 'a') c -= 39;
    value = value * 16 + (c - '0');
  }
  return value;
}

bool IsEndRecord(const uint8_t* digits) {
  return std::memcmp(digits, odnkit::kOdnEndDigits, odnkit::kOdnOffsetDigitCount) == 0;
}

struct EntryRange {
  uint64_t start = 0;  // file position
  uint64_t size = 0;
};

// Where entry `entry` lies in the archive, or nothing when the index does not hold it sensibly:
// the entry and its closing record must come before the end record, the end record must be found
// before the end of the file, and the entry must not end before it starts, exceed `capacity` or
// reach past the file.
std::optional<EntryRange> FindEntry(std::FILE* f, int entry, odnkit::OdnOffsetMode mode, uint64_t capacity) {
  if (entry < 0) return std::nullopt;
  if (fseeko(f, 0, SEEK_END) != 0) return std::nullopt;
  const off_t fileEnd = ftello(f);
  if (fileEnd < 0 || fseeko(f, 0, SEEK_SET) != 0) return std::nullopt;
  const uint64_t fileSize = uint64_t(fileEnd);
  const uint64_t wanted = uint64_t(entry);
  uint32_t start = 0, end = 0;
  uint64_t endRecord = 0;
  for (uint64_t record = 0;; ++record) {
    uint8_t bytes[odnkit::kOdnRecordSize];
    if (std::fread(bytes, 1, sizeof bytes, f) != sizeof bytes) return std::nullopt;
    const uint8_t* digits = bytes + odnkit::kOdnOffsetFieldStart;
    if (IsEndRecord(digits)) {
      endRecord = record;
      break;
    }
    if (record == wanted) start = ReadOffsetDigits(digits);
    if (record == wanted + 1) end = ReadOffsetDigits(digits);
  }
  if (wanted + 1 >= endRecord) return std::nullopt;
  const uint64_t base = mode == odnkit::OdnOffsetMode::kRelative ? (endRecord + 1) * odnkit::kOdnRecordSize : 0;
  if (end < start || end - start > capacity || base + end > fileSize) return std::nullopt;
  return EntryRange{base + start, uint64_t(end - start)};
}

// Reads a whole entry into `buffer`; the number of bytes read, or nothing.
std::optional<size_t> ReadEntry(std::FILE* f, int entry, odnkit::OdnOffsetMode mode, std::span<uint8_t> buffer) {
  std::optional<EntryRange> range = FindEntry(f, entry, mode, buffer.size());
  if (!range || fseeko(f, off_t(range->start), SEEK_SET) != 0) return std::nullopt;
  return std::fread(buffer.data(), 1, size_t(range->size), f);
}

// ---- the run-length decoder over a byte source and a pixel sink ----

struct MemorySource {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool Read(uint8_t* out, size_t n) {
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
        if (!source.Read(count, sizeof count)) {
          more = false;
          break;
        }
        copies = (size_t{count[0]} << 8 | count[1]) + 1;
      }
      copies = std::min(copies, pixelCount - written);
      sink.Put(written, pixel, copies);
      written += copies;
    }
  }
  sink.Clear(written, pixelCount);
  return written;
}

bool LoadRgbaEntry(const char* archive, int entry, std::span<uint8_t> colour, std::span<uint8_t> mask, int width,
                   int height) {
  std::FILE* f = platform::OpenGameFile(archive, "rb");
  if (!f) {
    ReportMissingArchive(kSpriteArchiveError);
    return false;
  }
  std::optional<size_t> got = ReadEntry(f, entry, odnkit::OdnOffsetMode::kAbsolute, gOptionBackground);
  std::fclose(f);
  if (!got) return false;
  DecodeOdnRle4(std::span<const uint8_t>(gOptionBackground).first(*got), colour, mask, SpritePixels(width, height));
  return true;
}

}  // namespace

size_t DecodeOdnRle3(std::span<const uint8_t> src, std::span<uint8_t> dst, size_t pixelCount) {
  MemorySource source{src};
  ColourSink sink{dst.data()};
  return DecodeStream<odnkit::kOdnRgbPixelBytes>(source, sink, std::min(pixelCount, dst.size() / 3));
}

size_t DecodeOdnRle4(std::span<const uint8_t> src, std::span<uint8_t> colour, std::span<uint8_t> mask,
                     size_t pixelCount) {
  MemorySource source{src};
  SplitSink sink{colour.data(), mask.data()};
  const size_t count = std::min({pixelCount, colour.size() / 3, mask.size() / 3});
  return DecodeStream<odnkit::kOdnRgbaPixelBytes>(source, sink, count);
}

bool LoadScreenImage(std::span<uint8_t> dst, int bank, int entry) {
  std::lock_guard lock(gEngineLock);
  if (bank != 0 && bank != 1) return false;
  if (gPictureReadBuffer.empty()) gPictureReadBuffer.resize(kPictureReadBufferBytes);
  std::FILE* f = platform::OpenGameFile(bank == 0 ? "Data00.odn" : "Data07.odn", "rb");
  if (!f) {
    ReportMissingArchive(kScreenArchiveError);
    return false;
  }
  std::optional<size_t> got = ReadEntry(f, entry, odnkit::OdnOffsetMode::kRelative, gPictureReadBuffer);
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
  const size_t count = size_t(std::min<uint64_t>(frameBytes, dst.size()));
  const uint64_t position = frameBytes * uint64_t(frame);
  size_t got = 0;
  if (position <= uint64_t(std::numeric_limits<off_t>::max()) && fseeko(f, off_t(position), SEEK_SET) == 0)
    got = std::fread(dst.data(), 1, count, f);
  std::fclose(f);
  std::fill(dst.begin() + got, dst.begin() + count, uint8_t{0});
  return got == count;
}

void SlideshowLoaderThread(int entry) {
  std::FILE* f = platform::OpenGameFile("Data00.odn", "rb");
  if (!f) {
    ReportMissingArchive(kScreenArchiveError);
    return;
  }
  std::optional<EntryRange> range =
      FindEntry(f, entry, odnkit::OdnOffsetMode::kRelative, std::numeric_limits<uint64_t>::max());
  if (range && fseeko(f, off_t(range->start), SEEK_SET) == 0) {
    std::span<uint8_t> dst(gCharImage0);
    FileSource source{f, range->size, &gSlideshowCancel};
    ColourSink sink{dst.data()};
    DecodeStream<odnkit::kOdnRgbPixelBytes>(source, sink, std::min(ScreenPixels(), dst.size() / 3));
  }
  std::fclose(f);
}

void StartSlideshowLoader(int entry) {
  StopSlideshowLoader();
  gSlideshowLoader = std::thread(SlideshowLoaderThread, entry);
}

void WaitForSlideshowLoader() {
  if (gSlideshowLoader.joinable()) gSlideshowLoader.join();
}

void StopSlideshowLoader() {
  if (!gSlideshowLoader.joinable()) return;
  gSlideshowCancel = true;
  gSlideshowLoader.join();
  gSlideshowCancel = false;
}

void ResetPictureArchives() {
  StopSlideshowLoader();
  gPictureReadBuffer = {};
}
