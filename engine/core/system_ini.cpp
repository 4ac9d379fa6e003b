#include "engine/core/system_ini.h"

#include <cstdio>
#include <cstring>

#include "engine/state/shell_state.h"
#include "format/odn_format.h"
#include "platform/files.h"

std::array<char, 48> gSystemIniString1{};
std::array<char, 48> gSystemIniTitle{};
int gScreenWidth = 800;
int gScreenHeight = 600;
std::array<std::array<char, 48>, 3> gCharacterNames{};

namespace {

constexpr int kLengthDigits = 4;
constexpr size_t kKeptBytes = 47;  // the 48th byte is the terminator

// What is wrong with a damaged file goes to stderr; the outcome stays what the reader gives.
void ReportDamage(const char* what, int string) {
  std::fprintf(stderr, "Pim0738: System.ini is damaged: %s of string %d\n", what, string);
}

// A length of four bytes, each taken as a digit without a check (the byte minus '0'; past the end of
// the file a byte reads as -1), then that many masked bytes when the length is above 0. The first 47 are kept and the rest
// skipped, so the fields after an overlong string still line up. A string cut short by the end of
// the file keeps what it has; the screen byte then reads as missing. Damage is only told on stderr:
// the game starts with what could be read.
void ReadMaskedString(std::FILE* f, std::array<char, 48>& out, int string) {
  int length = 0;
  // Once the file has ended, a later string has nothing more to tell.
  bool told = std::feof(f) != 0;
  for (int i = 0; i < kLengthDigits; ++i) {
    const int c = std::fgetc(f);
    if (!told && c == EOF && string == 1 && i == 0) {
      std::fputs("Pim0738: System.ini is empty\n", stderr);
      told = true;
    }
    if (!told && (c < '0' || c > '9')) {
      ReportDamage(c == EOF ? "the file ends inside the length" : "the length is not four digits", string);
      told = true;
    }
    length = length * 10 + (c - '0');
  }
  for (int i = 0; i < length; ++i) {
    const int c = std::fgetc(f);
    if (c == EOF) {
      if (!told)
        std::fprintf(stderr, "Pim0738: System.ini is damaged: string %d claims %d bytes, the file holds %d\n",
                     string, length, i);
      break;
    }
    if (size_t(i) < kKeptBytes) out[size_t(i)] = char(uint8_t(c) ^ odnkit::kSystemIniMask);
  }
}

}  // namespace

void ResetSystemIni() {
  gSystemIniString1 = {};
  gSystemIniTitle = {};
  gScreenWidth = 800;
  gScreenHeight = 600;
  gCharacterNames = {};
}

bool ReadSystemIni() {
  ResetSystemIni();
  std::FILE* f = platform::OpenGameFile("System.ini", "rb");
  if (!f) {
    // Something that is there but will not open (a folder, a FIFO, a device) is not a missing file.
    if (platform::ResolveGamePath("System.ini")) std::fputs("Pim0738: System.ini is not a readable file\n", stderr);
    return false;
  }
  ReadMaskedString(f, gSystemIniString1, 1);
  ReadMaskedString(f, gSystemIniTitle, 2);
  // 0 or a missing byte gives the 640 x 480 layout.
  const int screen = std::fgetc(f);
  if (screen < 1) {
    gScreenWidth = 640;
    gScreenHeight = 480;
  }
  std::fgetc(f);  // a digit that nothing uses
  // The names are interleaved: byte k of name 0, of name 1, of name 2.
  for (size_t k = 0; k < gCharacterNames[0].size(); ++k) {
    for (std::array<char, 48>& name : gCharacterNames) {
      const int c = std::fgetc(f);
      name[k] = c == EOF ? 0 : char(c);
    }
  }
  for (std::array<char, 48>& name : gCharacterNames) name[kKeptBytes] = 0;
  std::fclose(f);
  gWindowTitle = {};
  std::memcpy(gWindowTitle.data(), gSystemIniTitle.data(), gSystemIniTitle.size());
  return true;
}

int GetScreenWidth() { return gScreenWidth; }
int GetScreenHeight() { return gScreenHeight; }

char GetTitleByte(int n) { return n >= 0 && size_t(n) < gSystemIniTitle.size() ? gSystemIniTitle[size_t(n)] : 0; }
