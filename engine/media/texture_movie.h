// Movies played into a texture.
#pragma once

// False when there is no movie texture.
bool StopTextureMovie();
