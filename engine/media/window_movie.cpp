/*
 * Plays one movie at a time into gWindowMovieTexture and keeps in gWindowMovieView the rectangle
 * it is drawn in and the size of its last frame. A graph has to be created before a load; the load
 * opens the file and places the picture, a run starts it, and polling reports the end and tears
 * everything down. Frames arrive through the sink, so the texture and the view are touched only
 * under the texture's mutex.
 */
#include "engine/media/window_movie.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/core/presentation.h"
#include "engine/core/system_ini.h"
#include "engine/media/texture_movie.h"
#include "engine/state/shell_state.h"
#include "platform/movie.h"

namespace {

constexpr int kWindowMovieMaxWidth = 800, kWindowMovieMaxHeight = 600;

struct WindowMovieState {
  bool created = false;
  std::unique_ptr<platform::Movie> movie;
  // A file that could not be played: once run, it counts as ended.
  bool failed = false;
  bool run = false;
};
WindowMovieState gWindowMovie;

// CopyMovieFrame takes and releases the texture's mutex itself, so the lock here comes after it;
// holding it across the call would deadlock. The size stored is the clipped one, the part of the
// texture that holds picture.
void CopyWindowMovieFrame(const platform::Picture& frame) {
  if (!CopyMovieFrame(gWindowMovieTexture, frame)) return;
  std::lock_guard lock(gWindowMovieTexture.mutex);
  gWindowMovieView.frameWidth = std::min(frame.width, gWindowMovieTexture.width);
  gWindowMovieView.frameHeight = std::min(frame.height, gWindowMovieTexture.height);
}

bool OpenWindowMovie(std::string_view path) {
  if (!gWindowMovie.created) return false;
  // A load over a loaded movie replaces it; its thread ends before the new one starts.
  gWindowMovie.movie.reset();
  // A failed load must not count as ended on the strength of an earlier run.
  gWindowMovie.run = false;
  {
    std::lock_guard lock(gWindowMovieTexture.mutex);
    if (gWindowMovieTexture.width != kWindowMovieMaxWidth || gWindowMovieTexture.height != kWindowMovieMaxHeight) {
      gWindowMovieTexture.width = kWindowMovieMaxWidth;
      gWindowMovieTexture.height = kWindowMovieMaxHeight;
      gWindowMovieTexture.pixels.assign(size_t(kWindowMovieMaxWidth) * kWindowMovieMaxHeight * 4, 0);
    }
    gWindowMovieView.frameWidth = gWindowMovieView.frameHeight = 0;
  }
  platform::MovieSettings settings;
  settings.width = kWindowMovieMaxWidth;
  settings.height = kWindowMovieMaxHeight;
  settings.sink = CopyWindowMovieFrame;
  gWindowMovie.movie = platform::OpenMovie(path, std::move(settings));
  gWindowMovie.failed = gWindowMovie.movie == nullptr;
  return !gWindowMovie.failed;
}

}  // namespace

bool CreateWindowMovieGraph() {
  // A graph made over a graph would leak the first and leave its movie playing.
  StopWindowMovie();
  gWindowMovie.created = true;
  return true;
}

bool LoadWindowMovie(std::string_view path) {
  if (!OpenWindowMovie(path)) return false;
  if (gScreenWidth == 640)
    PlaceWindowMovie(5, 5, 320, 240);
  else
    PlaceWindowMovie(27, 48, 320, 240);
  return true;
}

bool LoadWindowMovieFullScreen(std::string_view path) {
  if (!LoadWindowMovie(path)) return false;
  PlaceWindowMovie(0, 0, 800, 600);
  return true;
}

bool LoadWindowMovieAt(std::string_view path, int x, int y, int width, int height) {
  if (!OpenWindowMovie(path)) return false;
  PlaceWindowMovie(x, y, width, height);
  return true;
}

void RunWindowMovie() {
  if (gWindowMovie.movie) gWindowMovie.movie->Run();
  // Set even when the load failed, since PollWindowMovieEnd needs it to end a movie that never
  // opened.
  if (gWindowMovie.created) gWindowMovie.run = true;
  platform::SetFocus(GetMainWindow());
}

void PlaceWindowMovie(int x, int y, int width, int height) {
  if (!gWindowMovie.movie) return;
  std::lock_guard lock(gWindowMovieTexture.mutex);
  gWindowMovieView.x = x;
  gWindowMovieView.y = y;
  gWindowMovieView.width = width;
  gWindowMovieView.height = height;
  gWindowMovieView.shown = width > 0 && height > 0;
}

void SetWindowMovieVolume(int32_t level) {
  if (gWindowMovie.movie) gWindowMovie.movie->SetVolume(MovieVolumeOf(level));
}

int32_t PollWindowMovieEnd(int32_t movieFlags) {
  // After a failed load, flags of 1 come back as 1 until RunWindowMovie, then once as 0; the stop
  // clears `failed`, so the next poll gives 1 again.
  const bool ended = gWindowMovie.movie ? gWindowMovie.movie->TakeEnd() : gWindowMovie.failed && gWindowMovie.run;
  if (!ended) return movieFlags;
  std::lock_guard lock(gEngineLock);
  StopWindowMovie();
  return 0;
}

bool StopWindowMovie() {
  // Destroys the movie before the mutex is taken: its thread may be waiting for that mutex in the
  // sink. It also clears `created`, so loads fail until the next CreateWindowMovieGraph.
  gWindowMovie = {};
  std::lock_guard lock(gWindowMovieTexture.mutex);
  gWindowMovieView = {};
  // A zero size makes the next load allocate zeroed pixels again.
  gWindowMovieTexture.width = gWindowMovieTexture.height = 0;
  gWindowMovieTexture.pixels = {};
  return true;
}

void ResetWindowMovieState() { StopWindowMovie(); }
