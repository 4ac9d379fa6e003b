// The one report of a data archive that cannot be opened or read, which ends the run.
#pragma once
#include <cstdint>

// Sets gQuitRequested, then shows the box owned by the game window: the text "エラーコード[0x........]"
// (each archive and reader has its fixed code, eight hex digits), the caption "ファイルが存在しません。",
// OK only. Safe from any thread: the slideshow loader reports from its own.
void ReportMissingArchive(uint32_t errorCode);
