/*
 * Formats the code into a fixed buffer, appends it to the label and hands the text to the
 * platform's message box once the quit flag is up.
 */
#include "engine/core/fatal_error.h"

#include <cstdio>
#include <string>

#include "engine/state/shell_state.h"
#include "platform/dialogs.h"

namespace {

// "エラーコード" and "ファイルが存在しません。"
constexpr const char* kErrorCodeLabel = "\x83\x47\x83\x89\x81\x5B\x83\x52\x81\x5B\x83\x68";
constexpr const char* kMissingFileCaption =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81\x42";

std::string MissingArchiveText(uint32_t errorCode) {
  // The sample's size counts its closing zero: 13 bytes hold the 12 characters, and 0x1f prints as
  // [0x0000001f].
  char code[sizeof "[0x12345678]"];
  std::snprintf(code, sizeof code, "[0x%08x]", unsigned(errorCode));
  return std::string(kErrorCodeLabel) + code;
}

}  // namespace

void ReportMissingArchive(uint32_t errorCode) {
  gQuitRequested = 1;
  platform::MessageBox(GetMainWindow(), MissingArchiveText(errorCode).c_str(), kMissingFileCaption, platform::kMbOk);
}
