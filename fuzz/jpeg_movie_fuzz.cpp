// JPEG movie files: a damaged clip index, clip tables and frames, through opening a clip and decoding
// its frames (and frame indexes outside it) into a screen-sized work image.
#include <algorithm>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/jpeg_movie.h"
#include "fuzz/fuzz_support.h"

namespace {

// Frames of the seeds are this small, so that a decode stays quick; the reader takes any screen size.
constexpr int kW = 32, kH = 16;
// A clip of 1,024 frames is allowed; decoding a few of them shows as much.
constexpr int kDecodedFrames = 6;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  return 0;
}

// The first byte chooses the clip, the rest is the movie file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input(data, size);
  const int clip = input.Byte() % 4;
  fuzz::WriteGameFile("m.dat", input.Rest());
  gFrameWidth = kW;
  gFrameHeight = kH;
  PixelBuffer dst(ScreenImageBytes(kW, kH), 0);
  if (OpenJpegMovie(clip, "m.dat")) {
    const int last = GetJpegMovieLastFrame();
    fuzz::Check(last >= 0 && last < kJpegMovieMaxFrames, "a last frame outside the size table");
    for (int frame : {0, 1, last, last + 1, -1, 2800}) {
      const int next = DecodeJpegMovieFrame(dst, frame);
      fuzz::Check(next >= 0 && next <= last, "a next frame outside the clip");
    }
    for (int frame = 2; frame < std::min(last, kDecodedFrames); ++frame) DecodeJpegMovieFrame(dst, frame);
    // The same file again: rewound, another clip of it.
    OpenJpegMovie(clip + 1, "m.dat");
    DecodeJpegMovieFrame(dst, 0);
  } else {
    fuzz::Check(DecodeJpegMovieFrame(dst, 0) == 0, "a frame decoded from a movie that did not open");
  }
  fuzz::Check(dst.size() == ScreenImageBytes(kW, kH), "the work image changed its size");
  CloseJpegMovie();
  return 0;
}
