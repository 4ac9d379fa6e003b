// The commands of the main interpreter by name, one group per module; a name not in the table matches
// nothing and yields. Names are written exactly as the scripts write them, typos and plus signs included.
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
#include "engine/script/sound_commands.h"
#include "engine/script/system_commands.h"
#include "engine/script/telop_commands.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/script/viewer_mode.h"

namespace {

constexpr CommandEntry kCommands[] = {
    // Message window and text commands (message_commands)
    {"SetNameWindow", CmdSetNameWindow},
    {"EraseNameWindow", CmdEraseNameWindow},
    {"LoadNameTemplate", CmdLoadNameTemplate},
    {"SetWindow", CmdSetWindow},
    {"SetWindowParts", CmdSetWindowParts},
    {"SetWindowColor", CmdSetWindowColor},
    {"SetWindowOption", CmdSetWindowOption},
    {"SetWindowEx", CmdSetWindowEx},
    {"ChangeWindow", CmdChangeWindow},
    {"EraseWindowOption", CmdEraseWindowOption},
    {"EraseWindow", CmdEraseWindow},
    {"EraseMessageWindow", CmdEraseMessageWindow},
    {"SetMessage", CmdSetMessage},
    {"AddMessage", CmdAddMessage},
    {"SetFontPosition", CmdSetFontPosition},
    {"SetNamePosition", CmdSetNamePosition},
    {"EraseMessage", CmdEraseMessage},
    {"MoveAll", CmdMoveAll},
    {"MoveAllEx", CmdMoveAllEx},
    {"MoveAllB", CmdMoveAllB},
    {"LogReset", CmdLogReset},
    {"WriteLogFile", CmdWriteLogFile},
    {"SetFullLogMode", CmdSetFullLogMode},

    // Choice commands (choice_commands)
    {"SetSelect", CmdSetSelect},
    {"SetSelect++", CmdSetSelectPlusPlus},
    {"SetSelectEx", CmdSetSelectEx},
    {"SetSelectExM", CmdSetSelectExM},
    {"SetSelectCst", CmdSetSelectCst},
    {"SetSelectSingle", CmdSetSelectSingle},
    {"SetSelectTM", CmdSetSelectTM},
    {"SetSelectEx+", CmdSetSelectExPlus},
    {"SetButton", CmdSetButton},
    {"EraseButton", CmdEraseButton},

    // Game variables and branch commands (variables)
    {"SetFlag", CmdSetFlag},
    {"EraseFlag", CmdEraseFlag},
    {"SetOmake", CmdSetOmake},
    {"EraseOmake", CmdEraseOmake},
    {"SetCount", CmdSetCount},
    {"AddCount", CmdAddCount},
    {"SumCount", CmdSumCount},
    {"RandCount", CmdRandCount},
    {"SubCount", CmdSubCount},
    {"SetLCount", CmdSetLCount},
    {"AddLCount", CmdAddLCount},
    {"SumLCount", CmdSumLCount},
    {"RandLCount", CmdRandLCount},
    {"CheckLCount", CmdCheckLCount},
    {"SubLCount", CmdSubLCount},
    {"GetLAverage", CmdGetLAverage},
    {"GetLOmake+", CmdGetLOmakePlus},
    {"SubCount+", CmdSubCountPlus},
    {"GetAverage", CmdGetAverage},
    {"GetOmake+", CmdGetOmakePlus},
    {"GetFlag", CmdGetFlag},
    {"CheckFlag", CmdCheckFlag},
    {"GetOmake", CmdGetOmake},
    {"GetCount", CmdGetCount},
    {"CheckCount", CmdCheckCount},
    {"ComCount", CmdComCount},
    {"GetModeFlag", CmdGetModeFlag},

    // Script control commands (script_control)
    {"LoadScript", CmdLoadScript},
    {"SkipScript", CmdSkipScript},
    {"SetScriptPos", CmdSetScriptPos},
    {"CallScript", CmdCallScript},
    {"CP_End", CmdCP_End},
    {"ReleaseScript", CmdReleaseScript},
    {"LoadAdvScript", CmdLoadAdvScript},
    {"LoadSysScript", CmdLoadSysScript},
    {"ReadScript", CmdReadScript},
    {"SetTitle", CmdSetTitle},

    // Mode, menu and system commands (system_commands).
    {"SetMode", CmdSetMode},
    {"SetModeEx", CmdSetModeEx},
    {"SetChartMode", CmdSetChartMode},
    // The viewer (viewer_mode).
    {"ViewMode", CmdViewMode},
    {"View", CmdView},
    // The menu commands (menu_commands).
    {"SetMenu", CmdSetMenu},
    {"SetRandMenu", CmdSetRandMenu},
    {"ResetMenu", CmdResetMenu},
    {"SetWait", CmdSetWait},
    {"SetQldDialog", CmdSetQldDialog},
    {"CloseSaveMenu", CmdCloseSaveMenu},
    {"OpenSaveMenu", CmdOpenSaveMenu},
    {"SetMenubar", CmdSetMenubar},
    {"EraseMenubar", CmdEraseMenubar},
    {"AutoSave", CmdAutoSave},
    {"System_Skip", CmdSystemSkip},
    {"System_Lock", CmdSystemLock},
    {"System_UnLock", CmdSystemUnLock},
    {"Game_END", CmdGameEnd},
    {"SetSaveSysSetup", CmdSetSaveSysSetup},
    {"SetOptionSetup", CmdSetOptionSetup},
    {"SetOptionSetting", CmdSetOptionSetting},
    {"Reset", CmdReset},
    {"Release", CmdRelease},
    {"SetInitialize", CmdSetInitialize},
    {"OpenFile", CmdOpenFile},
    {"SetURL", CmdSetURL},
    {"OpenExplore", CmdOpenExplore},

    // Background and screen commands (background_commands)
    {"SetBackGround", CmdSetBackGround},
    {"EraseBackGround", CmdEraseBackGround},
    {"ChangeBackGround", CmdChangeBackGround},
    {"EffectBackGround", CmdEffectBackGround},
    {"SetBGRandam", CmdSetBGRandam},
    {"EffectBGRandam", CmdEffectBGRandam},
    {"ScreenBackGround", CmdScreenBackGround},
    {"ScreenMaskBackGround", CmdScreenMaskBackGround},
    {"ScreenMaskBackGroundEx", CmdScreenMaskBackGroundEx},
    {"ScreenBackGroundRnd", CmdScreenBackGroundRnd},
    {"ScreenMaskBackGroundRnd", CmdScreenMaskBackGroundRnd},
    {"StopScreen", CmdStopScreen},
    {"EraseScreen", CmdEraseScreen},
    {"ScrollBackGround", CmdScrollBackGround},
    {"FadeOUT", CmdFadeOUT},
    {"FadeIN", CmdFadeIN},
    {"EffectFadeOut", CmdEffectFadeOut},
    {"EffectFadeIn", CmdEffectFadeIn},
    {"SetEffect", CmdSetEffect},
    {"SetBuffer", CmdSetBuffer},

    // Character commands (character_commands)
    {"SetCharactor", CmdSetCharactor},
    {"EraseCharactor", CmdEraseCharactor},
    {"EraseCharaAll", CmdEraseCharaAll},
    {"ChangeCharactor", CmdChangeCharactor},
    {"SetCharactorLst", CmdSetCharactorLst},
    {"ChangeCharactorLst", CmdChangeCharactorLst},
    {"SetCharEffect", CmdSetCharEffect},
    {"EraseCharEffect", CmdEraseCharEffect},
    {"SetCharactorEx", CmdSetCharactorEx},
    {"SetCharaPartsEx", CmdSetCharaPartsEx},
    {"ChangeCharactorEx", CmdChangeCharactorEx},
    {"ChangeCharaPartsEx", CmdChangeCharaPartsEx},
    {"ShowCharactor", CmdShowCharactor},
    {"ShowCharactorChange", CmdShowCharactorChange},
    {"ShowCharactorParts", CmdShowCharactorParts},
    {"EraseCharactorEx", CmdEraseCharactorEx},
    {"EraseCharaAllEx", CmdEraseCharaAllEx},
    {"SetCharaMode", CmdSetCharaMode},
    {"SetSpriteEx", CmdSetSpriteEx},

    // Object parts, free parts and animation commands (parts_commands)
    {"SetFreeParts", CmdSetFreeParts},
    {"EraseFreeParts", CmdEraseFreeParts},
    {"SetObjParts", CmdSetObjParts},
    {"SetObjPartsLst", CmdSetObjPartsLst},
    {"EraseObjParts", CmdEraseObjParts},
    {"MoveObjParts", CmdMoveObjParts},
    {"CreateFreeSpace", CmdCreateFreeSpace},
    {"StartPatrsEffect", CmdStartPatrsEffect},
    {"StartObjectAnime", CmdStartObjectAnime},
    {"EraseRoll", CmdEraseRoll},
    {"LoadAnimeFile", CmdLoadAnimeFile},
    {"LoadAnimeBuffer", CmdLoadAnimeBuffer},
    {"StartAnime", CmdStartAnime},
    {"StopAnime", CmdStopAnime},
    {"Anime_Setup", CmdAnimeSetup},
    {"Anime_Srart", CmdAnimeSrart},
    {"Anime_Wait", CmdAnimeWait},

    // Sound commands (sound_commands)
    {"SetBGM", CmdSetBGM},
    {"StopBGM", CmdStopBGM},
    {"SetSE", CmdSetSE},
    {"StopSE", CmdStopSE},
    {"SetRandSE", CmdSetRandSE},
    {"SetCV", CmdSetCV},
    {"SetCVEx", CmdSetCVEx},
    {"SetCVRandam", CmdSetCVRandam},
    {"StopCV", CmdStopCV},

    // Movie commands (movie_commands)
    {"LoadMovie", CmdLoadMovie},
    {"StartMovie", CmdStartMovie},
    {"LoadMovieEx", CmdLoadMovieEx},
    {"StartMovieEx", CmdStartMovieEx},
    {"StopMovie", CmdStopMovie},
    {"AltRock", CmdAltRock},
    {"EndMovie", CmdEndMovie},

    // Temp movie commands (temp_movie_commands)
    {"LoadJpegMovie", CmdLoadJpegMovie},
    {"CreateJpegData", CmdCreateJpegData},
    {"LoadJpegMovieEx", CmdLoadJpegMovieEx},
    {"EndTempMovie", CmdEndTempMovie},
    {"ReleaseJpegData", CmdReleaseJpegData},
    {"SetBackGroundFromTempMovie", CmdSetBackGroundFromTempMovie},
    {"SetBackGroundFromTempMovieEx", CmdSetBackGroundFromTempMovieEx},
    {"WaitEndFrame", CmdWaitEndFrame},
    {"SetBackGroundRandMovie", CmdSetBackGroundRandMovie},
    {"CheckRandMovie", CmdCheckRandMovie},
    {"StopTempMovie", CmdStopTempMovie},
    {"ResumeTempMovie", CmdResumeTempMovie},
    {"ReleaseTempMovie", CmdReleaseTempMovie},
    {"StartTempMovie", CmdStartTempMovie},
    {"SaveFakePoint", CmdSaveFakePoint},
    {"ReleaseFakePoint", CmdReleaseFakePoint},

    // Movie-script commands (movie_script_commands); MovieScript_EndPlay is reached only from
    // MovieScript_EndLoop, never by name.
    {"InitializeLine", CmdInitializeLine},
    {"InitializeLineEnd", CmdInitializeLineEnd},
    {"SetScriptState", CmdSetScriptState},
    {"RandScriptState", CmdRandScriptState},
    {"MovieScript_SetSound", CmdMovieScriptSetSound},
    {"LineStart", CmdLineStart},
    {"MovieScript_StopLine", CmdMovieScriptStopLine},
    {"MovieScript_StopALL", CmdMovieScriptStopALL},
    {"MovieScript_Randmize", CmdMovieScriptRandmize},
    {"MovieScript_SetWait", CmdMovieScriptSetWait},
    {"MovieScript_Wait", CmdMovieScriptWait},
    {"MovieScript_SelectPlay", CmdMovieScriptSelectPlay},
    {"MovieScript_EndLoop", CmdMovieScriptEndLoop},
    {"MovieScript_SetReturnFrame", CmdMovieScriptSetReturnFrame},

    // Caption commands (telop_commands)
    {"SetTelopMode", CmdSetTelopMode},
    {"EndTelopMode", CmdEndTelopMode},
    {"SetTelopMessage", CmdSetTelopMessage},
    {"EraseTelopMessage", CmdEraseTelopMessage},
};

}  // namespace

std::span<const CommandEntry> ScriptCommandTable() { return kCommands; }
