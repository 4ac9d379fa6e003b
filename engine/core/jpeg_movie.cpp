#include "engine/core/jpeg_movie.h"

// libjpeg's header needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <array>
#include <csetjmp>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "format/odn_format.h"
#include "platform/costly_steps.h"
#include "platform/files.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The player state; used under gEngineLock only.
struct JpegMoviePlayer {
  std::unique_ptr<std::FILE, FileCloser> file;
  std::string name;
  int64_t fileSize = 0;
  int32_t clip = 0;
  std::array<uint32_t, kJpegMovieMaxFrames> sizes{};
  int64_t firstFrame = 0;
  int32_t lastFrame = 0;
  bool open = false;
  // One message for each opened clip: a damaged frame is decoded again on every play.
  bool reported = false;
  std::vector<uint8_t> frameBytes;
};

JpegMoviePlayer gPlayer;

void ResetPlayer() {
  std::vector<uint8_t> keep = std::move(gPlayer.frameBytes);
  gPlayer = JpegMoviePlayer{};
  gPlayer.frameBytes = std::move(keep);
}

// `count` digits, most significant first: a byte above '?' counts from 'a' = 10, any other from '0'.
bool ReadDigits(std::FILE* f, int count, uint32_t& value) {
  char digits[8];
  if (count > int(sizeof digits) || std::fread(digits, 1, size_t(count), f) != size_t(count)) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t b = uint8_t(digits[i]);
    value = (value << 4) + uint32_t(b > 63 ? b - 87 : b - 48);
  }
  return true;
}

bool Seek(std::FILE* f, int64_t position) { return std::fseek(f, long(position), SEEK_SET) == 0; }

bool Refuse(const char* fileName, int clip, const char* why) {
  std::fprintf(stderr, "Pim0738: JPEG movie %s, clip %d: %s; the movie stays closed\n", fileName, clip, why);
  CloseJpegMovie();
  return false;
}

bool ReadClipTables(JpegMoviePlayer& p, int clip, const char* fileName) {
  std::FILE* f = p.file.get();
  uint32_t value = 0;
  if (clip < 0 || int64_t(clip) * 8 + 8 > p.fileSize) return Refuse(fileName, clip, "no such clip in the index");
  if (!Seek(f, int64_t(clip) * 8) || !ReadDigits(f, 8, value)) return Refuse(fileName, clip, "the index is short");
  const int64_t offset = (value ^ odnkit::kJpegMovieIndexMask) & 0xFFFFFFFFu;
  if (offset + kJpegMovieClipHeader + 4 > p.fileSize || !Seek(f, offset + kJpegMovieClipHeader) ||
      !ReadDigits(f, 4, value))
    return Refuse(fileName, clip, "the clip lies outside the file");
  const uint32_t last = (value ^ odnkit::kJpegMovieCountMask) & 0xFFFFu;
  if (last >= uint32_t(kJpegMovieMaxFrames)) return Refuse(fileName, clip, "more than 1,024 frames");
  int64_t frameBytes = 0;
  for (uint32_t i = 0; i <= last; ++i) {
    if (!ReadDigits(f, 6, value)) return Refuse(fileName, clip, "the frame-size table is short");
    p.sizes[i] = (value ^ odnkit::kJpegMovieSizeMask) & 0xFFFFFFu;
    frameBytes += p.sizes[i];
  }
  const long position = std::ftell(f);
  if (position < 0 || position + frameBytes > p.fileSize) return Refuse(fileName, clip, "the frames run past the file");
  p.firstFrame = position;
  p.lastFrame = int32_t(last);
  p.clip = clip;
  p.open = true;
  p.reported = false;
  return true;
}

// libjpeg's error manager, with the place its error_exit jumps back to: libjpeg is C, so its failures
// come back through longjmp, never through an exception unwinding its frames.
struct JpegErrorJump {
  jpeg_error_mgr mgr;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegErrorJump*>(info->err);
  error->mgr.format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings (a stream that ends early, a bad marker) are kept, not printed: the caller reports once.
void KeepMessage(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegErrorJump*>(info->err);
  if (error->message[0] == 0) error->mgr.format_message(info, error->message);
}

enum class Decoded { Whole, Failed, WrongLayout };

// No C++ object with a destructor lives in this frame: longjmp lands in it.
Decoded DecodeInto(const uint8_t* jpeg, size_t size, uint8_t* dst, int w, int h, JpegErrorJump& error) {
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = ErrorExit;
  error.mgr.output_message = KeepMessage;
  error.message[0] = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return Decoded::Failed;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  // The decoder writes blue, green, red itself: the work images' order.
  info.out_color_space = JCS_EXT_BGR;
  if (info.num_components != 3 || info.image_width != JDIMENSION(w) || info.image_height != JDIMENSION(h)) {
    jpeg_destroy_decompress(&info);
    return Decoded::WrongLayout;
  }
  jpeg_start_decompress(&info);
  // Rows of another size would overrun the rows of dst, or run past its start.
  if (info.output_width != JDIMENSION(w) || info.output_height != JDIMENSION(h) || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return Decoded::WrongLayout;
  }
  const size_t stride = size_t(w) * 3;
  while (info.output_scanline < info.output_height) {
    // The top scanline goes into the last row: work images are bottom-up.
    JSAMPROW row = dst + (size_t(h) - 1 - info.output_scanline) * stride;
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return Decoded::Whole;
}

}  // namespace

bool DecodeJpegFrame(std::span<const uint8_t> jpeg, std::span<uint8_t> dst, int w, int h, std::string* problem) {
  if (w <= 0 || h <= 0 || jpeg.empty() || dst.size() < size_t(w) * size_t(h) * 3) {
    if (problem != nullptr) *problem = "no frame to decode";
    return false;
  }
  platform::NoteCostlyStep(platform::CostlyStep::PictureDecode);
  JpegErrorJump error;
  const Decoded result = DecodeInto(jpeg.data(), jpeg.size(), dst.data(), w, h, error);
  if (problem != nullptr) {
    if (result == Decoded::WrongLayout)
      *problem = "not a " + std::to_string(w) + " x " + std::to_string(h) + " colour frame";
    else
      *problem = error.message;
  }
  return result == Decoded::Whole;
}

void CloseJpegMovie() { ResetPlayer(); }

bool OpenJpegMovie(int clip, const char* fileName) {
  JpegMoviePlayer& p = gPlayer;
  const std::string name = fileName != nullptr ? fileName : "";
  if (p.file && p.name == name) {
    // The same file is rewound and read again; a clip of it that does not fit closes it.
    p.open = false;
    if (!Seek(p.file.get(), 0)) return Refuse(name.c_str(), clip, "cannot rewind");
    return ReadClipTables(p, clip, name.c_str());
  }
  // Another name is another movie: the open one would play a clip of the wrong file.
  CloseJpegMovie();
  std::FILE* f = platform::OpenGameFile(name, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "Pim0738: JPEG movie %s cannot be opened; the movie stays closed\n", name.c_str());
    return false;
  }
  p.file.reset(f);
  p.name = name;
  if (std::fseek(f, 0, SEEK_END) != 0 || (p.fileSize = std::ftell(f)) < 0)
    return Refuse(name.c_str(), clip, "unreadable");
  return ReadClipTables(p, clip, name.c_str());
}

int DecodeJpegMovieFrame(PixelBuffer& dst, int frame) {
  JpegMoviePlayer& p = gPlayer;
  if (!p.open) return 0;
  // An index left from another clip (or a fade's rate in the same field) starts the clip again.
  if (frame < 0 || frame > p.lastFrame) frame = 0;
  const int next = (frame + 1) % (p.lastFrame + 1);
  int64_t position = p.firstFrame;
  for (int i = 0; i < frame; ++i) position += p.sizes[size_t(i)];
  const size_t size = p.sizes[size_t(frame)];
  p.frameBytes.resize(size);
  std::string problem;
  if (size == 0 || !Seek(p.file.get(), position) || std::fread(p.frameBytes.data(), 1, size, p.file.get()) != size) {
    problem = "the frame cannot be read";
  } else {
    DecodeJpegFrame(p.frameBytes, dst, gFrameWidth, gFrameHeight, &problem);
  }
  if (!problem.empty() && !p.reported) {
    p.reported = true;
    std::fprintf(stderr, "Pim0738: JPEG movie %s, clip %d, frame %d: %s\n", p.name.c_str(), p.clip, frame,
                 problem.c_str());
  }
  return next;
}

int GetJpegMovieLastFrame() { return gPlayer.open ? gPlayer.lastFrame : 0; }
