/*
 * Encodes pictures as JPEG through libjpeg and lays the streams out as a movie file.
 * WriteJpegMovieFile runs each picture through EncodeJpegFrame, gathers the streams by clip, has
 * BuildJpegMovie assemble the bytes and writes them last, so a failure in encoding or layout stops
 * before anything is written. A libjpeg error jumps back into Compress, which returns false, and
 * EncodeJpegFrame turns that into a message.
 */
#include "tools/odnkit/jpeg_movie_writer.h"

// libjpeg's header needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include "format/odn_format.h"
#include "tools/odnkit/file_io.h"

namespace odnkit {
namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Most significant digit first: 0x1a2 in 4 digits gives "01a2". Bits above the given digits are
// dropped silently, so callers check the range first.
void AppendHex(std::vector<uint8_t>& out, uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) out.push_back(uint8_t(kDigits[(value >> (4 * i)) & 0xF]));
}

// libjpeg is C: its errors come back through longjmp to the encoder's frame, never as an exception.
struct ErrorJump {
  jpeg_error_mgr mgr;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<ErrorJump*>(info->err);
  error->mgr.format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

// No C++ object with a destructor lives in this frame: longjmp lands in it. The output buffer is
// libjpeg's malloc'd memory, handed to the caller.
bool Compress(const uint8_t* rgb, uint32_t w, uint32_t h, int quality, unsigned char** out, unsigned long* size,
              ErrorJump& error) {
  jpeg_compress_struct info{};
  info.err = jpeg_std_error(&error.mgr);
  // Must follow jpeg_std_error, which fills in a default handler that ends the process, and
  // precede jpeg_create_compress, which can already report an error.
  error.mgr.error_exit = ErrorExit;
  error.message[0] = 0;
  // setjmp gives 0 on the first pass; an error in a libjpeg call below comes back here with 1.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set before. The quality comes after, since
  // the defaults set their own quantization tables.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // libjpeg advances next_scanline itself. Rows are packed at 3 bytes a pixel, and the cast only
    // satisfies a non-const type: compressing reads the row.
    JSAMPROW row = const_cast<uint8_t*>(rgb + size_t(info.next_scanline) * w * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeJpegFrame(const RgbaImage& image, int quality, std::string* error) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t(image.width) * image.height * 4) {
    Fail(error, "a JPEG frame needs a picture with pixels");
    return std::nullopt;
  }
  if (quality < 1 || quality > 100) {
    Fail(error, "JPEG quality " + std::to_string(quality) + " is not 1 to 100");
    return std::nullopt;
  }
  const std::vector<uint8_t> rgb = DropAlpha(image.pixels);
  // A null pointer and a zero size make jpeg_mem_dest allocate the buffer with malloc, which is
  // why it is released with free.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  ErrorJump jump;
  const bool ok = Compress(rgb.data(), image.width, image.height, quality, &out, &size, jump);
  std::optional<std::vector<uint8_t>> result;
  if (ok && out != nullptr) result.emplace(out, out + size);
  std::free(out);
  if (!result) Fail(error, std::string("JPEG encoding failed: ") + jump.message);
  return result;
}

std::optional<std::vector<uint8_t>> BuildJpegMovie(std::span<const JpegMovieClipStreams> clips, std::string* error) {
  if (clips.empty()) {
    Fail(error, "a JPEG movie needs at least one clip");
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  const size_t indexBytes = clips.size() * 8;
  // Room for the index comes first, so out.size() is the real file offset when a clip starts: with
  // 2 clips the first one is at 16.
  out.resize(indexBytes);
  std::vector<uint8_t> index;
  for (size_t c = 0; c < clips.size(); ++c) {
    const JpegMovieClipStreams& frames = clips[c];
    if (frames.empty() || frames.size() > kJpegMovieMaxClipFrames) {
      Fail(error, "clip " + std::to_string(c) + " has " + std::to_string(frames.size()) + " frames (1 to 1,024)");
      return std::nullopt;
    }
    if (out.size() > 0xFFFFFFFFu) {
      Fail(error, "clip " + std::to_string(c) + " starts past what 8 hex digits hold");
      return std::nullopt;
    }
    AppendHex(index, uint32_t(out.size()) ^ kJpegMovieIndexMask, 8);
    // The reader skips the clip header; it names the clip for whoever looks at the file.
    std::string header = "clip " + std::to_string(c);
    header.resize(kJpegMovieClipHeaderBytes, ' ');
    out.insert(out.end(), header.begin(), header.end());
    // The count of 1,024 frames is stored as 0x3ff and a single frame as 0, before the mask is
    // applied.
    AppendHex(out, uint32_t(frames.size() - 1) ^ kJpegMovieCountMask, 4);
    for (size_t f = 0; f < frames.size(); ++f) {
      if (frames[f].size() > kJpegMovieMaxFrameBytes) {
        Fail(error,
             "frame " + std::to_string(f) + " of clip " + std::to_string(c) + " is larger than 6 hex digits hold");
        return std::nullopt;
      }
      AppendHex(out, uint32_t(frames[f].size()) ^ kJpegMovieSizeMask, 6);
    }
    for (const std::vector<uint8_t>& frame : frames) out.insert(out.end(), frame.begin(), frame.end());
  }
  std::copy(index.begin(), index.end(), out.begin());
  return out;
}

bool WriteJpegMovieFile(const std::filesystem::path& path, std::span<const std::vector<RgbaImage>> clips, int quality,
                        std::string* error) {
  std::vector<JpegMovieClipStreams> streams;
  for (const std::vector<RgbaImage>& clip : clips) {
    // An empty clip passes here as an empty list and is refused by BuildJpegMovie.
    JpegMovieClipStreams& frames = streams.emplace_back();
    for (const RgbaImage& image : clip) {
      std::optional<std::vector<uint8_t>> jpeg = EncodeJpegFrame(image, quality, error);
      if (!jpeg) return false;
      frames.push_back(std::move(*jpeg));
    }
  }
  const std::optional<std::vector<uint8_t>> file = BuildJpegMovie(streams, error);
  return file && WriteFileBytes(path, *file, error);
}

}  // namespace odnkit
