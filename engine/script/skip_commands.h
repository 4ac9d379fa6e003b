// The Ctrl fast-forward's handlers of the commands of its subset (skip_interpreter.cpp), which the
// command table names beside each command's handler of normal play. Each carries its command out in its
// final state at once and returns a result of RunSkipCommand.
#pragma once
#include <cstddef>

#include "engine/script/interpreter.h"
#include "engine/script/skip_interpreter.h"

// The main command as it stands, then `result`.
template <CommandHandler run, int result>
int MainThen(const ScriptCommand& c) {
  run(c);
  return result;
}

// The main command as it stands; the loop goes on.
template <CommandHandler run>
inline constexpr SkipHandler Plain = MainThen<run, SkipStepGoOn>;

// The main command as it stands (a variable set or tested, a branch taken); the loop goes on.
template <CommandHandler run>
inline constexpr SkipHandler Branching = MainThen<run, SkipStepGoOnShown>;

// A choice is set up as in normal play, slide-in and count-down included, and the loop stops: the
// player answers it.
template <CommandHandler run>
inline constexpr SkipHandler StopsForThePlayer = MainThen<run, SkipStepStop>;

// The main command with its speed argument set to "at once".
template <CommandHandler run, size_t speedSlot, int result = SkipStepGoOnShown>
int AtOnce(const ScriptCommand& c) {
  ScriptCommand now = c;
  now.n[speedSlot] = 0;
  run(now);
  return result;
}

// Backgrounds and screen.
int SkipSetBackGround(const ScriptCommand& c);
int SkipEraseBackGround(const ScriptCommand& c);
int SkipSetBGRandam(const ScriptCommand& c);
int SkipStopScreen(const ScriptCommand& c);
int SkipFadeOUT(const ScriptCommand& c);
int SkipFadeIN(const ScriptCommand& c);
int SkipEffectFadeOut(const ScriptCommand& c);
int SkipEffectFadeIn(const ScriptCommand& c);

// Characters.
int SkipSetCharactor(const ScriptCommand& c);
int SkipSetCharEffect(const ScriptCommand& c);
int SkipEraseCharactor(const ScriptCommand& c);
int SkipEraseCharaAll(const ScriptCommand& c);
int SkipEraseCharEffect(const ScriptCommand& c);
int SkipChangeCharactorEx(const ScriptCommand& c);
int SkipShowCharactor(const ScriptCommand& c);
int SkipShowCharactorChange(const ScriptCommand& c);
int SkipShowCharactorParts(const ScriptCommand& c);
int SkipEraseCharactorEx(const ScriptCommand& c);
int SkipEraseCharaAllEx(const ScriptCommand& c);

// Message window, text and parts.
int SkipSetWindow(const ScriptCommand& c);
int SkipEraseNameWindow(const ScriptCommand& c);
int SkipSetMessage(const ScriptCommand& c);
int SkipAddMessage(const ScriptCommand& c);
int SkipEraseMessage(const ScriptCommand& c);
int SkipSetFreeParts(const ScriptCommand& c);
int SkipEraseFreeParts(const ScriptCommand& c);
int SkipMoveObjParts(const ScriptCommand& c);

// Sound: nothing is played.
int SkipSetBGM(const ScriptCommand& c);
int SkipStopBGM(const ScriptCommand& c);
int SkipSetCV(const ScriptCommand& c);
int SkipSetSE(const ScriptCommand& c);

// Variables.
int SkipGetMultiFlag(const ScriptCommand& c);

// Mode, script control and system.
int SkipSetMode(const ScriptCommand& c);
int SkipMoveAll(const ScriptCommand& c);
int SkipLoadScript(const ScriptCommand& c);
int SkipSkipScript(const ScriptCommand& c);
int SkipReleaseScript(const ScriptCommand& c);
int SkipLoadAdvScript(const ScriptCommand& c);
int SkipLoadSysScript(const ScriptCommand& c);
int SkipSetTitle(const ScriptCommand& c);
int SkipCallScript(const ScriptCommand& c);
int SkipCP_End(const ScriptCommand& c);
int SkipSystemLock(const ScriptCommand& c);
int SkipSystemUnLock(const ScriptCommand& c);
int SkipSystemSkip(const ScriptCommand& c);
int SkipLoadMovieEx(const ScriptCommand& c);
int SkipStartMovieEx(const ScriptCommand& c);

// Captions, saves and the end.
int SkipSetTelopMode(const ScriptCommand& c);
int SkipEndTelopMode(const ScriptCommand& c);
int SkipEraseTelopMode(const ScriptCommand& c);
int SkipAutoSave(const ScriptCommand& c);
int SkipGameEND(const ScriptCommand& c);
int SkipReset(const ScriptCommand& c);
