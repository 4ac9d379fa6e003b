// Test support: JPEG movie files of flat-coloured frames, written with odnkit into a game folder of
// the test's own. Tests only.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "platform/files.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/jpeg_movie_writer.h"

struct MovieColour {
  uint8_t r, g, b;
};

// A flat w x h frame as a JPEG stream.
inline std::vector<uint8_t> FlatJpegFrame(MovieColour c, uint32_t w, uint32_t h) {
  odnkit::RgbaImage image{w, h, {}};
  image.pixels.reserve(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; ++i) image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b, 255});
  return odnkit::EncodeJpegFrame(image, 90).value();
}

// Makes a fresh folder under the temporary folder the game folder; removes it when the test ends.
class MovieGameFolder {
 public:
  MovieGameFolder() {
    folder_ = std::filesystem::temp_directory_path() /
              ("pim-movie-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    platform::SetGameFolder(folder_);
  }
  ~MovieGameFolder() { std::filesystem::remove_all(folder_); }
  // Writes the movie: clip k holds the listed streams.
  void Write(const std::string& name, const std::vector<odnkit::JpegMovieClipStreams>& clips) const {
    std::string error;
    const std::optional<std::vector<uint8_t>> movie = odnkit::BuildJpegMovie(clips, &error);
    ASSERT_TRUE(movie) << error;
    ASSERT_TRUE(odnkit::WriteFileBytes(folder_ / name, *movie));
  }
  const std::filesystem::path& Path() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The pixel at screen (x, y) of a work image of the current screen size is the colour, within JPEG's loss.
inline bool ScreenPixelIs(const PixelBuffer& image, int x, int y, MovieColour c, int tolerance = 8) {
  const uint8_t* p = image.data() + (size_t(gFrameHeight - 1 - y) * size_t(gFrameWidth) + size_t(x)) * 3;
  return std::abs(p[0] - c.b) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.r) <= tolerance;
}
