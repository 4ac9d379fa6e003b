// System.ini: a damaged file read at start-up. What is read is always terminated and a usable
// screen size; written again by the kit's writer, it reads back the same.
#include <cstring>
#include <string>

#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "fuzz/fuzz_support.h"
#include "tools/odnkit/system_ini_writer.h"

namespace {

// The bound of 48 matches the field, so one filled without a zero byte gives 48 characters instead
// of a read past its end.
std::string Text(const std::array<char, 48>& field) { return std::string(field.data(), strnlen(field.data(), 48)); }

// Text is compared only up to its first zero, so leftover bytes after a terminator do not count as
// a difference between the two reads.
struct IniValues {
  std::string string1, title;
  std::array<std::string, 3> names;
  int width = 0, height = 0;
  bool operator==(const IniValues&) const = default;
};

IniValues ReadValues() {
  return {Text(gSystemIniString1), Text(gSystemIniTitle),
          {Text(gCharacterNames[0]), Text(gCharacterNames[1]), Text(gCharacterNames[2])},
          GetScreenWidth(), GetScreenHeight()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteGameFile("System.ini", {data, size});
  // A refused file leaves nothing to check, so the run ends here as a pass.
  if (!ReadSystemIni()) return 0;
  for (const auto* field : {&gSystemIniString1, &gSystemIniTitle, &gCharacterNames[0], &gCharacterNames[1],
                            &gCharacterNames[2]})
    fuzz::Check((*field)[47] == 0, "a System.ini string without its terminator");
  // Comes before strcmp, which needs both strings terminated; the loop above covered the title.
  fuzz::Check(gWindowTitle[gWindowTitle.size() - 1] == 0, "a window title without its terminator");
  fuzz::Check(std::strcmp(gWindowTitle.data(), gSystemIniTitle.data()) == 0, "the window title is not the title");
  // Copied out of the globals now, because the second ReadSystemIni below fills them again.
  const IniValues first = ReadValues();
  fuzz::Check((first.width == 800 && first.height == 600) || (first.width == 640 && first.height == 480),
              "a screen size the engine does not have");

  odnkit::SystemIniContent content;
  content.string1 = first.string1;
  content.title = first.title;
  // With the sizes checked above, 800 x 600 gives 1 and 640 x 480 gives 0.
  content.screen = first.width == 800 ? 1 : 0;
  content.names = first.names;
  const std::optional<std::vector<uint8_t>> file = odnkit::EncodeSystemIni(content);
  fuzz::Check(file.has_value(), "the kit cannot write what the engine read");
  fuzz::WriteGameFile("System.ini", *file);
  fuzz::Check(ReadSystemIni(), "a written System.ini was refused");
  fuzz::Check(ReadValues() == first, "System.ini read back differently");
  return 0;
}
