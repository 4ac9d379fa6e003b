// Test controls of the headless movies. A fake movie does not read its file: it shows one frame of a
// set colour when it is run, plays a quiet tone into the mixer at the movie's volume, and ends when
// its set length has passed on the virtual clock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct HeadlessMovieSpec {
  uint32_t lengthMs = 3000;
  int width = 320;  // the frame's size before the service fits it to the texture
  int height = 240;
  uint32_t bgra = 0xFF2060C0;  // 0xAARRGGBB, as the presenter's pixels read as a little-endian word
  bool decodable = true;       // false: the file opens as one with no stream that can be decoded
};

// Applies to every movie opened from now on (until the next InstallHeadless).
void SetHeadlessMovie(const HeadlessMovieSpec& spec);
// The file names of the movies opened, oldest first (the host paths' file names).
std::vector<std::string> HeadlessMoviesOpened();
// Fake movies that exist now.
int HeadlessMoviesAlive();
// The volume each movie's sound began to play at, in hundredths of a decibel, oldest first. A device
// takes a sound's first samples as soon as it plays: they are heard at this level, whatever is set later.
std::vector<int32_t> HeadlessMovieStartVolumes();
// A fresh backend starts with the default spec and no movie opened.
void ResetHeadlessMovies();

}  // namespace platform
