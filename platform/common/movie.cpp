// The movie service: game names resolved here, the playing left to the installed backend.
#include "platform/movie.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/text.h"

namespace platform {

MovieFrameSize MovieFrameSizeFor(int srcWidth, int srcHeight, const MovieSettings& settings) {
  if (srcWidth <= 0 || srcHeight <= 0 || settings.width <= 0 || settings.height <= 0) return {};
  if (settings.stretch) return {settings.width, settings.height};
  if (srcWidth <= settings.width && srcHeight <= settings.height) return {srcWidth, srcHeight};
  // The side that overflows most decides the scale; the other is rounded down and kept at least 1.
  const int64_t byWidth = int64_t(srcHeight) * settings.width;  // height at the target's width, x srcWidth
  if (byWidth <= int64_t(settings.height) * srcWidth) {
    const int h = int(std::max<int64_t>(1, byWidth / srcWidth));
    return {settings.width, std::min(h, settings.height)};
  }
  const int w = int(std::max<int64_t>(1, int64_t(srcWidth) * settings.height / srcHeight));
  return {std::min(w, settings.width), settings.height};
}

std::unique_ptr<Movie> OpenMovie(std::string_view gamePath, MovieSettings settings) {
  const std::optional<std::filesystem::path> file = ResolveGamePath(gamePath);
  if (!file || !std::filesystem::is_regular_file(*file)) {
    std::fprintf(stderr, "movie: %s: no such file in the game folder\n", SjisToUtf8(gamePath).c_str());
    return nullptr;
  }
  if (settings.width <= 0 || settings.height <= 0 || !settings.sink) return nullptr;
  return CurrentBackend().OpenMovie(*file, std::move(settings));
}

}  // namespace platform
