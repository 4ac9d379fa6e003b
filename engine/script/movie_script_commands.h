// Movie-script commands: script blocks run in step with a temp movie under background mode 0x800.
// They define and start the sound lines, arm the loop counters, pick random blocks and branches, and
// end the scene on the clip's last frame.
#pragma once
#include <array>
#include <cstdint>

struct ScriptCommand;

// The last block MovieScript_Randmize picked for each slot argument 0 .. 10.
inline constexpr int32_t kRandomizeSlots = 11;
extern std::array<int32_t, kRandomizeSlots> gRandomizeLastPick;
// The last branch MovieScript_EndLoop picked, so that the next pick differs. Its own value: sharing
// the pending fade-to-script target would let a pick redirect a fade in progress.
extern int32_t gLastBranchPick;
// The marker statement MovieScript_EndLoop stops its scan at; it has no handler.
inline constexpr const char* kMovieScriptEndPlay = "MovieScript_EndPlay";

// MovieScript_Wait's line-wait record names no line: the wait ends at its deadline instead.
inline constexpr int32_t kNoSoundLine = -1;

void ResetMovieScriptState();

int CmdInitializeLine(const ScriptCommand& c);
int CmdInitializeLineEnd(const ScriptCommand& c);
int CmdMovieScriptSetSound(const ScriptCommand& c);
int CmdLineStart(const ScriptCommand& c);
int CmdMovieScriptStopLine(const ScriptCommand& c);
int CmdMovieScriptStopALL(const ScriptCommand& c);
int CmdSetScriptState(const ScriptCommand& c);
int CmdRandScriptState(const ScriptCommand& c);
int CmdMovieScriptRandmize(const ScriptCommand& c);
int CmdMovieScriptSetWait(const ScriptCommand& c);
int CmdMovieScriptWait(const ScriptCommand& c);
int CmdMovieScriptSelectPlay(const ScriptCommand& c);
int CmdMovieScriptEndLoop(const ScriptCommand& c);
int CmdMovieScriptSetReturnFrame(const ScriptCommand& c);
