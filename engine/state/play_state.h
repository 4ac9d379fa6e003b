// The game mode and the play-state flags that every subsystem reads and writes directly. State only:
// the reset is in engine/script/play_state.h.
#pragma once
#include <atomic>
#include <cstdint>

// Any integer can be stored in gGameMode (SetMode keeps what it is given); these are the values
// that have a meaning. Values between them are composed like their neighbours and acted on by nobody.
enum GameMode : int32_t {
  GameModeText = 0,
  GameModeTextReplay = 1,
  GameModeMenu = 2,
  GameModeMenuAlt = 3,
  GameModeLoadMenu = 4,
  GameModeWindowHidden = 5,
  GameModeBacklogView = 6,
  GameModeScript = 7,
  GameModeSceneChange = 8,
  GameModeChoice2 = 9,
  GameModeChoice3 = 10,
  GameModeChoice4 = 11,
  GameModePictureView = 12,
  GameModePictureViewPlain = 13,
  GameModeFlagMenu = 14,
  GameModeCounterMenu = 15,
  GameModeFlagMenuAlt = 16,
  GameModeOmakeMenu = 17,
  GameModeMenuNoInput = 18,
  GameModeMenuChosen = 19,
  GameModeLoadMenuExit = 20,
  GameModeAnimating = 21,
  GameModeTextAlt = 22,
  GameModeViewer = 23,
  GameModeClickWait = 24,
  GameModeMovie = 25,
  GameModeWait = 27,
  GameModeSingleChoice = 28,
  GameModeSingleChoiceReplay = 29,
  GameModeLinkMenu = 30,
  GameModeLinkChosen = 31,
  GameModeLinkMenuAlt = 32,
  GameModeReplayChoice2 = 33,
  GameModeReplayChoice3 = 34,
  GameModeReplayChoice4 = 35,
  GameModeTempMovie = 40,
  GameModeTempMovieAlt = 41,
  GameModeTempMovieNoInput = 42,
  GameModePartsEffect = 43,
  GameModeSettings = 50,
  GameModeSaveScreen = 51,
  GameModeLoadScreen = 52,
  GameModeMovieSkippable = 53,
  GameModeChart = 54,
  GameModeChartMain = 55,
  GameModeChartSelect = 56,
  GameModeChartTransition = 58,
  GameModeChartBrowse = 59,
  GameModeBacklog = 60,
  GameModeProcessMenu = 61,
  GameModeProcessMenuAlt = 62,
  GameModeCustomChoice = 63,
  GameModeConfirm = 70,
};

// The mode, the script gate and the automatic modes are read by the render thread while the main
// thread changes them with single stores outside gEngineLock, so they are atomic.
inline std::atomic<int32_t> gGameMode{0};
inline std::atomic<uint8_t> gScriptReady{0};  // 1 while the script step may run the next command
inline std::atomic<int32_t> gClickWait{0};    // clicks the page or wait still needs; above 0 = waiting
inline std::atomic<uint8_t> gAutoMode{0};
inline std::atomic<uint8_t> gSkipMode{0};
inline uint8_t gSkipForbidden = 0;
inline uint8_t gSystemLock = 0;
inline int32_t gReturnMode = 0;         // where the hidden window, backlog view, waits and slides go back to
inline int32_t gOverlayReturnMode = 0;  // where the chart and the confirm box go back to
