// Movies played into a texture.
#pragma once

// False when there is no movie texture.
bool StopTextureMovie();
// True when the movie reported its end since the last poll.
bool IsTextureMovieFinished();
