#include "engine/media/texture_movie.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/state/shell_state.h"
#include "platform/movie.h"

MovieClearSize gMovieClearSize;

namespace {

// The full-screen movie's texture, shown whole.
constexpr int kFullScreenMovieWidth = 800, kFullScreenMovieHeight = 600;

struct TextureMovieState {
  std::unique_ptr<platform::Movie> movie;
  // A file that could not be played: its run counts as its end, so that a script waiting for it goes on.
  bool failed = false;
  bool endPending = false;
};
TextureMovieState gTextureMovie;

void ClearTexture(Texture& texture, MovieClearSize area) {
  const int w = std::clamp(area.width, 0, texture.width), h = std::clamp(area.height, 0, texture.height);
  for (int r = 0; r < h; ++r) std::memset(texture.pixels.data() + size_t(r) * size_t(texture.width) * 4, 0, size_t(w) * 4);
}

}  // namespace

bool CopyMovieFrame(Texture& texture, const platform::Picture& frame) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.pitch < frame.width * 4) return false;
  std::lock_guard lock(texture.mutex);
  if (texture.width <= 0 || texture.height <= 0) return false;
  const int w = std::min(frame.width, texture.width), h = std::min(frame.height, texture.height);
  for (int r = 0; r < h; ++r)
    std::memcpy(texture.pixels.data() + size_t(r) * size_t(texture.width) * 4, frame.pixels + size_t(r) * size_t(frame.pitch),
                size_t(w) * 4);
  return true;
}

bool BuildTextureMovieGraph(std::string_view path, int clearWidth, int clearHeight) {
  // A second movie over a running one would have two threads writing one texture.
  StopTextureMovie();
  gMovieClearSize = {clearWidth, clearHeight};
  {
    // The render thread draws the texture under the engine lock: it never sees one half replaced.
    std::lock_guard lock(gEngineLock);
    bool sized;
    {
      std::lock_guard textureLock(gMovieTexture.mutex);
      sized = gMovieTexture.width == clearWidth && gMovieTexture.height == clearHeight;
    }
    if (!sized) CreateMovieTexture(clearWidth, clearHeight);
  }
  platform::MovieSettings settings;
  settings.width = clearWidth;
  settings.height = clearHeight;
  // Only the top-left 320 x 240 of the small movie's texture is shown: a larger picture is fitted to
  // that, not to the texture, or its right and bottom would be cut off.
  if (clearWidth < kFullScreenMovieWidth || clearHeight < kFullScreenMovieHeight) {
    settings.width = std::min(clearWidth, kSmallMoviePictureWidth);
    settings.height = std::min(clearHeight, kSmallMoviePictureHeight);
  }
  settings.sink = [](const platform::Picture& frame) { CopyMovieFrame(gMovieTexture, frame); };
  gTextureMovie.movie = platform::OpenMovie(path, std::move(settings));
  gTextureMovie.failed = gTextureMovie.movie == nullptr;
  return !gTextureMovie.failed;
}

bool RunTextureMovie() {
  if (gTextureMovie.movie)
    gTextureMovie.movie->Run();
  else if (gTextureMovie.failed)
    gTextureMovie.endPending = true;
  return true;
}

int32_t MovieVolumeOf(int32_t level) { return level * 150 - 3000; }

bool SetTextureMovieVolume(int32_t level) {
  if (gTextureMovie.movie) gTextureMovie.movie->SetVolume(MovieVolumeOf(level));
  return true;
}

bool StopTextureMovie() {
  // The movie's thread is joined before the clear, so no late frame lands on the cleared texture.
  gTextureMovie = {};
  std::lock_guard lock(gMovieTexture.mutex);
  if (gMovieTexture.width <= 0 || gMovieTexture.height <= 0) return false;
  ClearTexture(gMovieTexture, gMovieClearSize);
  return true;
}

bool IsTextureMovieFinished() {
  if (gTextureMovie.movie) return gTextureMovie.movie->TakeEnd();
  const bool ended = gTextureMovie.endPending;
  gTextureMovie.endPending = false;
  return ended;
}

void ResetTextureMovieState() {
  gTextureMovie = {};
  gMovieClearSize = {};
}
