// The temp movie, the clip table and the random-clip record that the compositor plays and the save
// files keep. State only: the commands are in engine/script/temp_movie_commands.h.
#pragma once
#include <array>
#include <cstdint>

// The temp-movie record, 11 four-byte fields as the save files keep it.
struct TempMovieRecord {
  int32_t active = 0;  // 1 while a counted play or a movie script runs
  int32_t savedScriptIndex = 0;
  int32_t savedStatementCount = 0;
  int32_t playCounter = 0;
  int32_t playLimit = 0;
  int32_t stopStep = 0;
  int32_t stepCounter = 0;
  int32_t intervalCounter = 0;
  int32_t interval = 0;
  int32_t loopPoint = 0;  // a statement position (CursorStatementPosition), never a pointer
  int32_t returnFrame = 0;
};

inline TempMovieRecord gTempMovie{};
// The clip table, 100 bytes as the save files keep it: state, random-clip counts and clip pairs, the
// movie file's name (bytes 48 to 95) and the open clip's number (bytes 96 to 99).
inline std::array<uint8_t, 100> gJpegClips{};
// The random-clip background and the movie-script branches, 5 fields as the save files keep them.
struct RandomMovieRecord {
  int32_t savedScriptPosition = 0;  // a statement position, as the loop point
  int32_t repeatLimit = 0;
  int32_t repeatCounter = 0;
  int32_t count = 0;  // clips (or branches)
  int32_t on = 0;     // a byte in the files
};
inline RandomMovieRecord gRandomMovie{};
