// The script commands by name, one group per module, one row a command: its handler in normal play,
// its handler in the Ctrl fast-forward (or NotInSkipSubset) and whether the fast-forward leaves a
// background pending past it. A name not in the table matches nothing: normal play yields, the
// fast-forward goes on. Names are written exactly as the scripts write them, typos and plus signs
// included.
#include "engine/script/background_commands.h"
#include "engine/script/character_commands.h"
#include "engine/script/choice_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/menu_commands.h"
#include "engine/script/message_commands.h"
#include "engine/script/movie_commands.h"
#include "engine/script/movie_script_commands.h"
#include "engine/script/parts_commands.h"
#include "engine/script/script_control.h"
#include "engine/script/skip_commands.h"
#include "engine/script/sound_commands.h"
#include "engine/script/system_commands.h"
#include "engine/script/telop_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/script/viewer_mode.h"

namespace {

// Binds each script command name to code through constant data, so adding or rerouting a command
// means editing a row and no dispatch logic. Many rows build the fast-forward handler from the
// normal one through the templates AtOnce, Plain, Branching and StopsForThePlayer, while others
// name a separate Skip function, which several commands may share: SetBackGround,
// ChangeBackGround, EffectBackGround and ScrollBackGround all use SkipSetBackGround. A row that
// stops after three values leaves its last member at the default. Statements without a normal
// handler sit in a second, smaller table, and two accessors hand both tables out as read-only
// views of the same row type.
constexpr CommandEntry kCommands[] = {
    // Message window and text commands (message_commands)
    {"SetNameWindow", CmdSetNameWindow, AtOnce<CmdSetNameWindow, 1>},
    {"EraseNameWindow", CmdEraseNameWindow, SkipEraseNameWindow},
    {"LoadNameTemplate", CmdLoadNameTemplate, NotInSkipSubset},
    {"SetWindow", CmdSetWindow, SkipSetWindow},
    {"SetWindowParts", CmdSetWindowParts, NotInSkipSubset},
    {"SetWindowColor", CmdSetWindowColor, NotInSkipSubset},
    {"SetWindowOption", CmdSetWindowOption, NotInSkipSubset},
    {"SetWindowEx", CmdSetWindowEx, AtOnce<CmdSetWindowEx, 2>},
    {"ChangeWindow", CmdChangeWindow, Branching<CmdChangeWindow>},
    {"EraseWindowOption", CmdEraseWindowOption, NotInSkipSubset},
    {"EraseWindow", CmdEraseWindow, AtOnce<CmdEraseWindow, 0>},
    {"EraseMessageWindow", CmdEraseMessageWindow, AtOnce<CmdEraseMessageWindow, 0>},
    {"SetMessage", CmdSetMessage, SkipSetMessage},
    {"AddMessage", CmdAddMessage, SkipAddMessage},
    {"SetFontPosition", CmdSetFontPosition, Plain<CmdSetFontPosition>},
    {"SetNamePosition", CmdSetNamePosition, Plain<CmdSetNamePosition>},
    {"EraseMessage", CmdEraseMessage, SkipEraseMessage},
    {"MoveAll", CmdMoveAll, SkipMoveAll},
    {"MoveAllEx", CmdMoveAllEx, NotInSkipSubset},
    {"MoveAllB", CmdMoveAllB, NotInSkipSubset},
    {"LogReset", CmdLogReset, NotInSkipSubset},
    {"WriteLogFile", CmdWriteLogFile, NotInSkipSubset},
    {"SetFullLogMode", CmdSetFullLogMode, NotInSkipSubset},

    // Choice commands (choice_commands)
    {"SetSelect", CmdSetSelect, StopsForThePlayer<CmdSetSelect>},
    {"SetSelect++", CmdSetSelectPlusPlus, NotInSkipSubset},
    {"SetSelectEx", CmdSetSelectEx, StopsForThePlayer<CmdSetSelectEx>},
    {"SetSelectExM", CmdSetSelectExM, StopsForThePlayer<CmdSetSelectExM>},
    {"SetSelectCst", CmdSetSelectCst, StopsForThePlayer<CmdSetSelectCst>},
    {"SetSelectSingle", CmdSetSelectSingle, StopsForThePlayer<CmdSetSelectSingle>},
    {"SetSelectTM", CmdSetSelectTM, StopsForThePlayer<CmdSetSelectTM>},
    {"SetSelectEx+", CmdSetSelectExPlus, StopsForThePlayer<CmdSetSelectExPlus>},
    {"SetButton", CmdSetButton, NotInSkipSubset},
    {"EraseButton", CmdEraseButton, NotInSkipSubset},

    // Game variables and branch commands (variables)
    {"SetFlag", CmdSetFlag, Branching<CmdSetFlag>, SkipBackgroundLeftPending},
    {"EraseFlag", CmdEraseFlag, Branching<CmdEraseFlag>, SkipBackgroundLeftPending},
    {"SetOmake", CmdSetOmake, Branching<CmdSetOmake>, SkipBackgroundLeftPending},
    {"EraseOmake", CmdEraseOmake, Branching<CmdEraseOmake>, SkipBackgroundLeftPending},
    {"SetCount", CmdSetCount, Branching<CmdSetCount>, SkipBackgroundLeftPending},
    {"AddCount", CmdAddCount, Branching<CmdAddCount>, SkipBackgroundLeftPending},
    {"SumCount", CmdSumCount, Branching<CmdSumCount>, SkipBackgroundLeftPending},
    {"RandCount", CmdRandCount, Branching<CmdRandCount>, SkipBackgroundLeftPending},
    {"SubCount", CmdSubCount, Branching<CmdSubCount>, SkipBackgroundLeftPending},
    {"SetLCount", CmdSetLCount, Branching<CmdSetLCount>},
    {"AddLCount", CmdAddLCount, Branching<CmdAddLCount>},
    {"SumLCount", CmdSumLCount, Branching<CmdSumLCount>},
    {"RandLCount", CmdRandLCount, Branching<CmdRandLCount>},
    {"CheckLCount", CmdCheckLCount, Branching<CmdCheckLCount>},
    {"SubLCount", CmdSubLCount, Branching<CmdSubLCount>},
    {"GetLAverage", CmdGetLAverage, Branching<CmdGetLAverage>},
    {"GetLOmake+", CmdGetLOmakePlus, Branching<CmdGetLOmakePlus>},
    {"SubCount+", CmdSubCountPlus, Branching<CmdSubCountPlus>},
    {"GetAverage", CmdGetAverage, Branching<CmdGetAverage>},
    {"GetOmake+", CmdGetOmakePlus, Branching<CmdGetOmakePlus>},
    {"GetFlag", CmdGetFlag, Branching<CmdGetFlag>, SkipBackgroundLeftPending},
    {"CheckFlag", CmdCheckFlag, Branching<CmdCheckFlag>, SkipBackgroundLeftPending},
    {"GetOmake", CmdGetOmake, Branching<CmdGetOmake>, SkipBackgroundLeftPending},
    {"GetCount", CmdGetCount, Branching<CmdGetCount>, SkipBackgroundLeftPending},
    {"CheckCount", CmdCheckCount, Branching<CmdCheckCount>, SkipBackgroundLeftPending},
    {"ComCount", CmdComCount, Branching<CmdComCount>, SkipBackgroundLeftPending},
    {"GetModeFlag", CmdGetModeFlag, NotInSkipSubset},

    // Script control commands (script_control)
    {"LoadScript", CmdLoadScript, SkipLoadScript, SkipBackgroundLeftPending},
    {"SkipScript", CmdSkipScript, SkipSkipScript, SkipBackgroundLeftPending},
    {"SetScriptPos", CmdSetScriptPos, NotInSkipSubset},
    {"CallScript", CmdCallScript, SkipCallScript},
    {"CP_End", CmdCP_End, SkipCP_End},
    {"ReleaseScript", CmdReleaseScript, SkipReleaseScript, SkipBackgroundLeftPending},
    {"LoadAdvScript", CmdLoadAdvScript, SkipLoadAdvScript},
    {"LoadSysScript", CmdLoadSysScript, SkipLoadSysScript},
    {"ReadScript", CmdReadScript, NotInSkipSubset},
    {"SetTitle", CmdSetTitle, SkipSetTitle, SkipBackgroundLeftPending},

    // Mode, menu and system commands (system_commands).
    {"SetMode", CmdSetMode, SkipSetMode},
    {"SetModeEx", CmdSetModeEx, NotInSkipSubset},
    {"SetChartMode", CmdSetChartMode, StopsForThePlayer<CmdSetChartMode>},
    // The viewer (viewer_mode).
    {"ViewMode", CmdViewMode, NotInSkipSubset},
    {"View", CmdView, NotInSkipSubset},
    // The menu commands (menu_commands).
    {"SetMenu", CmdSetMenu, NotInSkipSubset},
    {"SetRandMenu", CmdSetRandMenu, NotInSkipSubset},
    {"ResetMenu", CmdResetMenu, NotInSkipSubset},
    {"SetWait", CmdSetWait, NotInSkipSubset},
    {"SetQldDialog", CmdSetQldDialog, NotInSkipSubset},
    {"CloseSaveMenu", CmdCloseSaveMenu, NotInSkipSubset},
    {"OpenSaveMenu", CmdOpenSaveMenu, NotInSkipSubset},
    {"SetMenubar", CmdSetMenubar, NotInSkipSubset},
    {"EraseMenubar", CmdEraseMenubar, NotInSkipSubset},
    {"AutoSave", CmdAutoSave, SkipAutoSave},
    {"System_Skip", CmdSystemSkip, SkipSystemSkip},
    {"System_Lock", CmdSystemLock, SkipSystemLock},
    {"System_UnLock", CmdSystemUnLock, SkipSystemUnLock},
    {"Game_END", CmdGameEnd, SkipGameEND},
    {"SetSaveSysSetup", CmdSetSaveSysSetup, NotInSkipSubset},
    {"SetOptionSetup", CmdSetOptionSetup, NotInSkipSubset},
    {"SetOptionSetting", CmdSetOptionSetting, NotInSkipSubset},
    {"Reset", CmdReset, SkipReset},
    {"Release", CmdRelease, NotInSkipSubset},
    {"SetInitialize", CmdSetInitialize, NotInSkipSubset},
    {"OpenFile", CmdOpenFile, NotInSkipSubset},
    {"SetURL", CmdSetURL, NotInSkipSubset},
    {"OpenExplore", CmdOpenExplore, NotInSkipSubset},

    // Background and screen commands (background_commands)
    {"SetBackGround", CmdSetBackGround, SkipSetBackGround, SkipBackgroundLeftPending},
    {"EraseBackGround", CmdEraseBackGround, SkipEraseBackGround},
    {"ChangeBackGround", CmdChangeBackGround, SkipSetBackGround, SkipBackgroundLeftPending},
    {"EffectBackGround", CmdEffectBackGround, SkipSetBackGround, SkipBackgroundLeftPending},
    {"SetBGRandam", CmdSetBGRandam, SkipSetBGRandam, SkipBackgroundLeftPending},
    {"EffectBGRandam", CmdEffectBGRandam, NotInSkipSubset},
    {"ScreenBackGround", CmdScreenBackGround, NotInSkipSubset},
    {"ScreenMaskBackGround", CmdScreenMaskBackGround, NotInSkipSubset},
    {"ScreenMaskBackGroundEx", CmdScreenMaskBackGroundEx, NotInSkipSubset},
    {"ScreenBackGroundRnd", CmdScreenBackGroundRnd, NotInSkipSubset},
    {"ScreenMaskBackGroundRnd", CmdScreenMaskBackGroundRnd, NotInSkipSubset},
    {"StopScreen", CmdStopScreen, SkipStopScreen},
    {"EraseScreen", CmdEraseScreen, NotInSkipSubset},
    {"ScrollBackGround", CmdScrollBackGround, SkipSetBackGround, SkipBackgroundLeftPending},
    {"FadeOUT", CmdFadeOUT, SkipFadeOUT},
    {"FadeIN", CmdFadeIN, SkipFadeIN},
    {"EffectFadeOut", CmdEffectFadeOut, SkipEffectFadeOut},
    {"EffectFadeIn", CmdEffectFadeIn, SkipEffectFadeIn},
    {"SetEffect", CmdSetEffect, NotInSkipSubset},
    {"SetBuffer", CmdSetBuffer, Branching<CmdSetBuffer>},

    // Character commands (character_commands)
    {"SetCharactor", CmdSetCharactor, SkipSetCharactor},
    {"EraseCharactor", CmdEraseCharactor, SkipEraseCharactor},
    {"EraseCharaAll", CmdEraseCharaAll, SkipEraseCharaAll},
    {"ChangeCharactor", CmdChangeCharactor, SkipSetCharactor},
    {"SetCharactorLst", CmdSetCharactorLst, NotInSkipSubset},
    {"ChangeCharactorLst", CmdChangeCharactorLst, NotInSkipSubset},
    {"SetCharEffect", CmdSetCharEffect, SkipSetCharEffect},
    {"EraseCharEffect", CmdEraseCharEffect, SkipEraseCharEffect},
    {"SetCharactorEx", CmdSetCharactorEx, Plain<CmdSetCharactorEx>},
    {"SetCharaPartsEx", CmdSetCharaPartsEx, Plain<CmdSetCharaPartsEx>},
    {"ChangeCharactorEx", CmdChangeCharactorEx, SkipChangeCharactorEx},
    {"ChangeCharaPartsEx", CmdChangeCharaPartsEx, Plain<CmdChangeCharaPartsEx>},
    {"ShowCharactor", CmdShowCharactor, SkipShowCharactor},
    {"ShowCharactorChange", CmdShowCharactorChange, SkipShowCharactorChange},
    {"ShowCharactorParts", CmdShowCharactorParts, SkipShowCharactorParts},
    {"EraseCharactorEx", CmdEraseCharactorEx, SkipEraseCharactorEx},
    {"EraseCharaAllEx", CmdEraseCharaAllEx, SkipEraseCharaAllEx},
    // In the skip subset, unlike the original's: without them a run that starts with Ctrl held would
    // have no buffers for the extended characters, and their pictures would never load.
    {"SetCharaMode", CmdSetCharaMode, Plain<CmdSetCharaMode>},
    {"SetSpriteEx", CmdSetSpriteEx, Plain<CmdSetSpriteEx>},

    // Object parts, free parts and animation commands (parts_commands)
    {"SetFreeParts", CmdSetFreeParts, SkipSetFreeParts},
    {"EraseFreeParts", CmdEraseFreeParts, SkipEraseFreeParts},
    {"SetObjParts", CmdSetObjParts, AtOnce<CmdSetObjParts, 7, SkipStepGoOn>},
    {"SetObjPartsLst", CmdSetObjPartsLst, AtOnce<CmdSetObjPartsLst, 6, SkipStepGoOn>},
    {"EraseObjParts", CmdEraseObjParts, AtOnce<CmdEraseObjParts, 0, SkipStepGoOn>},
    {"MoveObjParts", CmdMoveObjParts, SkipMoveObjParts},
    // In the skip subset: without it a skip that starts before the free space is made leaves no buffers
    // for the free part.
    {"CreateFreeSpace", CmdCreateFreeSpace, Plain<CmdCreateFreeSpace>},
    {"StartPatrsEffect", CmdStartPatrsEffect, NotInSkipSubset},
    {"StartObjectAnime", CmdStartObjectAnime, NotInSkipSubset},
    {"EraseRoll", CmdEraseRoll, NotInSkipSubset},
    {"LoadAnimeFile", CmdLoadAnimeFile, NotInSkipSubset},
    {"LoadAnimeBuffer", CmdLoadAnimeBuffer, NotInSkipSubset},
    {"StartAnime", CmdStartAnime, NotInSkipSubset},
    {"StopAnime", CmdStopAnime, NotInSkipSubset},
    {"Anime_Setup", CmdAnimeSetup, NotInSkipSubset},
    {"Anime_Srart", CmdAnimeSrart, NotInSkipSubset},
    {"Anime_Wait", CmdAnimeWait, NotInSkipSubset},

    // Sound commands (sound_commands)
    {"SetBGM", CmdSetBGM, SkipSetBGM},
    {"StopBGM", CmdStopBGM, SkipStopBGM},
    {"SetSE", CmdSetSE, SkipSetSE},
    {"StopSE", CmdStopSE, Plain<CmdStopSE>},
    {"SetRandSE", CmdSetRandSE, NotInSkipSubset},
    {"SetCV", CmdSetCV, SkipSetCV},
    {"SetCVEx", CmdSetCVEx, SkipSetCV},
    {"SetCVRandam", CmdSetCVRandam, NotInSkipSubset},
    {"StopCV", CmdStopCV, NotInSkipSubset},

    // Movie commands (movie_commands)
    {"LoadMovie", CmdLoadMovie, NotInSkipSubset},
    {"StartMovie", CmdStartMovie, NotInSkipSubset},
    {"LoadMovieEx", CmdLoadMovieEx, SkipLoadMovieEx},
    {"StartMovieEx", CmdStartMovieEx, SkipStartMovieEx},
    {"StopMovie", CmdStopMovie, NotInSkipSubset},
    {"AltRock", CmdAltRock, NotInSkipSubset},
    {"EndMovie", CmdEndMovie, NotInSkipSubset},

    // Temp movie commands (temp_movie_commands)
    {"LoadJpegMovie", CmdLoadJpegMovie, NotInSkipSubset},
    {"CreateJpegData", CmdCreateJpegData, NotInSkipSubset},
    {"LoadJpegMovieEx", CmdLoadJpegMovieEx, NotInSkipSubset},
    {"EndTempMovie", CmdEndTempMovie, NotInSkipSubset},
    {"ReleaseJpegData", CmdReleaseJpegData, NotInSkipSubset},
    {"SetBackGroundFromTempMovie", CmdSetBackGroundFromTempMovie, NotInSkipSubset},
    {"SetBackGroundFromTempMovieEx", CmdSetBackGroundFromTempMovieEx, NotInSkipSubset},
    {"WaitEndFrame", CmdWaitEndFrame, NotInSkipSubset},
    {"SetBackGroundRandMovie", CmdSetBackGroundRandMovie, NotInSkipSubset},
    {"CheckRandMovie", CmdCheckRandMovie, NotInSkipSubset},
    {"StopTempMovie", CmdStopTempMovie, NotInSkipSubset},
    {"ResumeTempMovie", CmdResumeTempMovie, NotInSkipSubset},
    {"ReleaseTempMovie", CmdReleaseTempMovie, NotInSkipSubset},
    {"StartTempMovie", CmdStartTempMovie, NotInSkipSubset},
    {"SaveFakePoint", CmdSaveFakePoint, NotInSkipSubset},
    {"ReleaseFakePoint", CmdReleaseFakePoint, NotInSkipSubset},

    // Movie-script commands (movie_script_commands); MovieScript_EndPlay is reached only from
    // MovieScript_EndLoop, never by name.
    {"InitializeLine", CmdInitializeLine, NotInSkipSubset},
    {"InitializeLineEnd", CmdInitializeLineEnd, NotInSkipSubset},
    {"SetScriptState", CmdSetScriptState, NotInSkipSubset},
    {"RandScriptState", CmdRandScriptState, NotInSkipSubset},
    {"MovieScript_SetSound", CmdMovieScriptSetSound, NotInSkipSubset},
    {"LineStart", CmdLineStart, NotInSkipSubset},
    {"MovieScript_StopLine", CmdMovieScriptStopLine, NotInSkipSubset},
    {"MovieScript_StopALL", CmdMovieScriptStopALL, NotInSkipSubset},
    {"MovieScript_Randmize", CmdMovieScriptRandmize, NotInSkipSubset},
    {"MovieScript_SetWait", CmdMovieScriptSetWait, NotInSkipSubset},
    {"MovieScript_Wait", CmdMovieScriptWait, NotInSkipSubset},
    {"MovieScript_SelectPlay", CmdMovieScriptSelectPlay, NotInSkipSubset},
    {"MovieScript_EndLoop", CmdMovieScriptEndLoop, NotInSkipSubset},
    {"MovieScript_SetReturnFrame", CmdMovieScriptSetReturnFrame, NotInSkipSubset},

    // Caption commands (telop_commands)
    {"SetTelopMode", CmdSetTelopMode, SkipSetTelopMode},
    {"EndTelopMode", CmdEndTelopMode, SkipEndTelopMode},
    // With Ctrl held the caption text shows at once.
    {"SetTelopMessage", CmdSetTelopMessage, Plain<CmdSetTelopMessage>},
    {"EraseTelopMessage", CmdEraseTelopMessage, NotInSkipSubset},
};

// Statements that only the fast-forward knows: reached in normal play they match no command.
constexpr CommandEntry kSkipOnlyCommands[] = {
    {"GetMultiFlag", NotInNormalPlay, SkipGetMultiFlag, SkipBackgroundLeftPending},
    {"EraseTelopMode", NotInNormalPlay, SkipEraseTelopMode},
};

}  // namespace

// The view points straight at the constant array, which has static storage, so nothing is copied
// and callers may keep the span for the whole run. Its length comes from the array type, so a new
// row is seen without updating a count. Rows are grouped by module and not sorted: SetNameWindow
// stands before EraseNameWindow, so a binary search by name would miss entries. The dictionary
// test walks this span and expects each name in script.dict with a percent sign before it and an
// opening parenthesis after it, so a new row SetFoo also needs the entry %SetFoo( there.
std::span<const CommandEntry> ScriptCommandTable() { return kCommands; }
// Kept apart from the main table so that a caller can tell names with no normal-play meaning from
// the rest; code that needs the complete set has to walk both spans, as the dictionary test does.
// The rows still fill the normal-play column, with NotInNormalPlay, which gives both tables the
// same shape and lets one loop handle either. GetMultiFlag and EraseTelopMode appear only here, so
// a search of ScriptCommandTable alone does not find them. Like the main view, this one refers to
// static constant data and stays valid for the whole run.
std::span<const CommandEntry> SkipOnlyCommandTable() { return kSkipOnlyCommands; }
