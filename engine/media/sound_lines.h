// Sound lines of the movie scripts.
#pragma once

bool StopSoundLine(int line);
