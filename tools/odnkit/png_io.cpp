/*
 * Decodes PNG bytes to RGBA pictures and encodes them back through libpng, working in memory. The
 * public functions check their input, set up a PngStream and call DecodeInto or EncodeInto, which
 * drive libpng; libpng calls back into the stream for bytes and errors. A libpng error jumps back
 * to the setjmp in the driving function, which frees the libpng structures and returns false, and
 * the public function then reports the stored message. The file functions add reading, writing and
 * the path in error messages.
 */
#include "tools/odnkit/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "tools/odnkit/file_io.h"

namespace odnkit {
namespace {

// libpng reports errors by longjmp. The state that must survive the jump lives here, in the caller's
// frame, and the frames that call setjmp hold nothing with a destructor.
struct PngStream {
  std::span<const uint8_t> input;
  // Never passes the input's size, which keeps the subtraction in ReadFromStream from wrapping.
  size_t position = 0;
  std::vector<uint8_t> output;
  // Pointers into the picture's pixels, one per row; they hold only while that buffer is not
  // reallocated.
  std::vector<png_bytep> rows;
  char message[160] = {};
};

// libpng requires that an error handler does not return. The text is copied before the jump,
// because the frames it may live in are gone afterwards; text over 159 characters is cut.
void OnPngError(png_structp png, png_const_charp message) {
  PngStream* stream = static_cast<PngStream*>(png_get_error_ptr(png));
  std::snprintf(stream->message, sizeof stream->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are dropped, so a file that libpng can still decode neither fails nor prints anything.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromStream(png_structp png, png_bytep out, size_t length) {
  PngStream* stream = static_cast<PngStream*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below runs only when all `length` bytes exist.
  if (stream->input.size() - stream->position < length) png_error(png, "file ends early");
  std::memcpy(out, stream->input.data() + stream->position, length);
  stream->position += length;
}

void WriteToStream(png_structp png, png_bytep data, size_t length) {
  PngStream* stream = static_cast<PngStream*>(png_get_io_ptr(png));
  stream->output.insert(stream->output.end(), data, data + length);
}

// Needed although empty: with a null flush function libpng would use its default, which treats the
// stream pointer as a FILE.
void FlushStream(png_structp) {}

bool DecodeInto(PngStream& stream, RgbaImage& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &stream, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Covers both failed allocations, as `info` is also null when `png` is.
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(stream.message, sizeof stream.message, "out of memory");
    return false;
  }
  // Returns 0 at first and non-zero after an error. `png` and `info` are set before it and not
  // changed until cleanup, so they are still valid after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &stream, ReadFromStream);
  // Must precede png_read_info, which checks the header against these limits. They cap the pixel
  // buffer below at 16384 x 16384 x 4 bytes, 1 GiB.
  png_set_user_limits(png, kLargestPngSide, kLargestPngSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  // Turns palette entries into RGB, small grey samples into 8 bits and a transparency chunk into
  // alpha. `colorType` still describes the file as stored, before these conversions.
  png_set_expand(png);
  png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  // Has to be requested before the update, so that png_read_image can merge the passes of an
  // interlaced file into the same rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The buffer is sized for 4 bytes per pixel; longer rows would be written past it.
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "cannot convert to 8-bit RGBA");
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t{width} * height * 4, 0);
  stream.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) stream.rows[y] = image.pixels.data() + size_t{y} * width * 4;
  png_read_image(png, stream.rows.data());
  // Reads on to the end chunk, so a file that stops right after its pixels fails too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool EncodeInto(PngStream& stream, const RgbaImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &stream, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(stream.message, sizeof stream.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &stream, WriteToStream, FlushStream);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  stream.rows.resize(image.height);
  // libpng takes non-const rows but only reads them when writing.
  uint8_t* pixels = const_cast<uint8_t*>(image.pixels.data());
  for (uint32_t y = 0; y < image.height; ++y) stream.rows[y] = pixels + size_t{y} * image.width * 4;
  png_write_image(png, stream.rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool LooksLikePng(std::span<const uint8_t> bytes) {
  // The length test comes first because png_sig_cmp reads 8 bytes.
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::optional<RgbaImage> DecodePng(std::span<const uint8_t> bytes, std::string* error) {
  if (!LooksLikePng(bytes)) {
    if (error != nullptr) *error = "not a PNG file";
    return std::nullopt;
  }
  PngStream stream;
  stream.input = bytes;
  RgbaImage image;
  if (!DecodeInto(stream, image)) {
    if (error != nullptr) *error = std::string("bad PNG: ") + stream.message;
    return std::nullopt;
  }
  return image;
}

std::optional<RgbaImage> ReadPngFile(const std::filesystem::path& path, std::string* error) {
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path, error);
  if (!bytes) return std::nullopt;
  std::optional<RgbaImage> image = DecodePng(*bytes, error);
  if (!image && error != nullptr) *error = path.string() + ": " + *error;
  return image;
}

std::optional<std::vector<uint8_t>> EncodePng(const RgbaImage& image, std::string* error) {
  const uint64_t count = uint64_t{image.width} * image.height;
  // The side limits are tested before the product, so `count * 4` cannot wrap when it is compared.
  if (image.width == 0 || image.height == 0 || image.width > kLargestPngSide || image.height > kLargestPngSide ||
      image.pixels.size() != count * 4) {
    if (error != nullptr) *error = "picture size does not fit its pixels or a PNG";
    return std::nullopt;
  }
  PngStream stream;
  if (!EncodeInto(stream, image)) {
    if (error != nullptr) *error = std::string("cannot write PNG: ") + stream.message;
    return std::nullopt;
  }
  // A member is not moved implicitly on return; without std::move the whole file would be copied.
  return std::move(stream.output);
}

bool WritePngFile(const std::filesystem::path& path, const RgbaImage& image, std::string* error) {
  // Encoding finishes before the file is touched, so a refused picture leaves an existing file as
  // it was.
  std::optional<std::vector<uint8_t>> bytes = EncodePng(image, error);
  if (!bytes) {
    if (error != nullptr) *error = path.string() + ": " + *error;
    return false;
  }
  return WriteFileBytes(path, *bytes, error);
}

}  // namespace odnkit
