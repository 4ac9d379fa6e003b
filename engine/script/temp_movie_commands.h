// Temp movie commands: JPEG movies played as the background, once, a number of times, at random
// among clips or under a movie script; the records they fill, which the compositor, the per-step
// counters and the save files read; and the fake save point of a movie scene.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/state/temp_movies.h"

struct ScriptCommand;

// While set, a save stores this statement count and clip in place of the live ones.
struct FakePointRecord {
  int32_t statementCount = 0;
  int32_t set = 0;
  int32_t clip = 0;
};
extern FakePointRecord gFakePoint;

// The name field holds 48 bytes with its NUL, so longer names are refused.
inline constexpr size_t kJpegClipNameLimit = 47;
inline constexpr size_t kJpegClipNameOffset = 48;
inline constexpr size_t kJpegClipNumberOffset = 96;
// Clip pairs of the random clips: ten slots from byte 10; a statement carries at most eight.
inline constexpr int32_t kRandomClipSlots = 10;
inline constexpr int32_t kRandomClipArguments = 8;

// The movie file named in gJpegClips, and the open clip's number.
std::string JpegClipFileName();
int32_t JpegClipNumber();
// Clip number k of the random-clip pairs (first byte x 255 + second byte); k is 0 .. 9.
int32_t RandomClipNumber(int32_t k);

// trunc(rand() x range / 32767 + base), the sum reduced to single precision before the cut.
int32_t TruncatedRandom(int32_t base, int32_t range);

// A script position that survives a save and a reload: the statements ('%') from the start of the
// current script up to the cursor. Moving to it puts the cursor just past that many statements of the
// current script, so the next statement to run is the one after the position's statement.
int32_t CursorStatementPosition();
void MoveCursorToStatementPosition(int32_t position);
// One step of the temp-movie counters (the script step calls it while a counted movie or a movie
// script plays).
void TickJpegMovieCounters();

// The movie closed and every record of this module and of the movie-script commands cleared.
void ResetTempMovieState();
// Clears the random-movie record (gRandomMovie).
void ClearRandomMovie();
// Clears the fake save point (gFakePoint).
void ClearFakePoint();

int CmdLoadJpegMovie(const ScriptCommand& c);
int CmdLoadJpegMovieEx(const ScriptCommand& c);
int CmdCreateJpegData(const ScriptCommand& c);
int CmdReleaseJpegData(const ScriptCommand& c);
int CmdSetBackGroundFromTempMovie(const ScriptCommand& c);
int CmdSetBackGroundFromTempMovieEx(const ScriptCommand& c);
int CmdWaitEndFrame(const ScriptCommand& c);
int CmdSetBackGroundRandMovie(const ScriptCommand& c);
int CmdCheckRandMovie(const ScriptCommand& c);
int CmdStopTempMovie(const ScriptCommand& c);
int CmdResumeTempMovie(const ScriptCommand& c);
int CmdReleaseTempMovie(const ScriptCommand& c);
int CmdEndTempMovie(const ScriptCommand& c);
int CmdStartTempMovie(const ScriptCommand& c);
int CmdSaveFakePoint(const ScriptCommand& c);
int CmdReleaseFakePoint(const ScriptCommand& c);
