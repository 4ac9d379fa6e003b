// Movies shown in a rectangle of their own over the game picture, standing in for the original's
// video window: the settings screen restarts one when it returns to a movie, and the skip interpreter
// loads one for LoadMovieEx. The frames go into the window-movie texture, which the presenter draws
// stretched to the placed rectangle. Main thread.
#pragma once
#include <cstdint>
#include <string_view>

// Stops a window movie that exists, then makes a new, empty one. True.
bool CreateWindowMovieGraph();
// Loads the game file into the window movie made by CreateWindowMovieGraph, placed 320 x 240 at
// (5, 5) in the 640-wide layout, else at (27, 48). False without a window movie or when the file
// cannot be played (stderr says why); the window movie then stays until the next stop.
bool LoadWindowMovie(std::string_view path);
// As LoadWindowMovie, then placed at (0, 0) 800 x 600.
bool LoadWindowMovieFullScreen(std::string_view path);
bool LoadWindowMovieAt(std::string_view path, int x, int y, int width, int height);
// Starts the movie when there is one; gives the main window the focus in any case.
void RunWindowMovie();
void PlaceWindowMovie(int x, int y, int width, int height);
// A settings level, as for the texture movie (-1, music off, gives -3150).
void SetWindowMovieVolume(int32_t level);
// 0 when the window movie has ended (it is then stopped under gEngineLock), else movieFlags
// unchanged; unchanged too without a window movie. A movie that could not be played ends once run.
int32_t PollWindowMovieEnd(int32_t movieFlags);
// Stops and releases the window movie and hides its picture. True.
bool StopWindowMovie();

// No window movie (the reset for a run).
void ResetWindowMovieState();
