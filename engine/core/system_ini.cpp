#include "engine/core/system_ini.h"

#include <cstdio>
#include <cstring>

#include "engine/core/placeholder_calls.h"
#include "engine/core/shell.h"
#include "platform/files.h"

std::array<char, 48> gSystemIniTitle{};
int gScreenWidth = 800;
int gScreenHeight = 600;

// Placeholder until the System.ini reader is built: a file that opens gives a fixed title and 800 x 600.
bool ReadSystemIni() {
  PlaceholderCall("ReadSystemIni", 0);
  std::FILE* f = platform::OpenGameFile("System.ini", "rb");
  if (!f) return false;
  std::fclose(f);
  gSystemIniTitle = {};
  std::strcpy(gSystemIniTitle.data(), "Pim0738");
  gScreenWidth = 800;
  gScreenHeight = 600;
  gWindowTitle = {};
  std::memcpy(gWindowTitle.data(), gSystemIniTitle.data(), gSystemIniTitle.size());
  return true;
}

int GetScreenWidth() { return gScreenWidth; }
int GetScreenHeight() { return gScreenHeight; }
