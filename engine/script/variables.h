// Game variables (flags, counters, long counters, unlock flags, the read marks of every page) and the
// script commands that set, combine and test them.
#pragma once
#include <array>
#include <cstdint>

#include "engine/state/unlock_flags.h"

struct ScriptCommand;

inline constexpr int kFlagCount = 100;
inline constexpr int kCounterCount = 100;
inline constexpr int kLongCounterCount = 10;

// A flag, unlock flag or read mark counts as set only when its byte is exactly 1.
extern std::array<uint8_t, kFlagCount> gFlags;
extern std::array<uint8_t, kCounterCount> gCounters;
extern std::array<int32_t, kLongCounterCount> gLongCounters;  // live only while the engine runs

// Bounded access: a write outside a table is ignored, a read outside it gives 0 (clear).
bool FlagSet(int i);
int CounterValue(int i);
int32_t LongCounterValue(int i);
bool OmakeFlagSet(int page, int i);
bool ReadMarkSet(int script, int page);
void SetReadMark(int script, int page);
// The read mark of the current page (gScriptIndex, gMessageIndex).
bool IsCurrentPageRead();

// The variables as at start-up (all clear).
void ResetGameVariables();

// The commands of this group, for the command table. Results as the interpreter returns them.
int CmdSetFlag(const ScriptCommand& c);
int CmdEraseFlag(const ScriptCommand& c);
int CmdSetOmake(const ScriptCommand& c);
int CmdEraseOmake(const ScriptCommand& c);
int CmdSetCount(const ScriptCommand& c);
int CmdAddCount(const ScriptCommand& c);
int CmdSumCount(const ScriptCommand& c);
int CmdRandCount(const ScriptCommand& c);
int CmdSubCount(const ScriptCommand& c);
int CmdSetLCount(const ScriptCommand& c);
int CmdAddLCount(const ScriptCommand& c);
int CmdSumLCount(const ScriptCommand& c);
int CmdRandLCount(const ScriptCommand& c);
int CmdCheckLCount(const ScriptCommand& c);
int CmdSubLCount(const ScriptCommand& c);
int CmdGetLAverage(const ScriptCommand& c);
int CmdGetLOmakePlus(const ScriptCommand& c);  // GetLOmake+
int CmdSubCountPlus(const ScriptCommand& c);   // SubCount+
int CmdGetAverage(const ScriptCommand& c);
int CmdGetOmakePlus(const ScriptCommand& c);  // GetOmake+
int CmdGetFlag(const ScriptCommand& c);
int CmdCheckFlag(const ScriptCommand& c);
int CmdGetOmake(const ScriptCommand& c);
int CmdGetCount(const ScriptCommand& c);
int CmdCheckCount(const ScriptCommand& c);
int CmdComCount(const ScriptCommand& c);
int CmdGetModeFlag(const ScriptCommand& c);
