// Save files: a damaged or replaced save read back by the loader's checks. A save the reader takes
// holds terminated texts and sizes the engine can allocate; the file reader takes only the exact
// sizes.
#include <cstring>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/screens/save_file.h"
#include "engine/script/script_bank.h"
#include "format/save_layout.h"
#include "fuzz/fuzz_support.h"
#include "tools/odnkit/script_bank_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  gFrameWidth = 800;
  gFrameHeight = 600;
  // Scenario scripts 0 to 3, so that a saved script number can be taken.
  const std::optional<std::vector<uint8_t>> bank =
      odnkit::CompileScriptBank("@script 0\n%A();\n@script 1\n%A();\n@script 2\n%A();\n@script 3\n%A();\n");
  fuzz::Check(bank && InstallScriptBank(ScriptBankScenario, *bank), "the scenario bank could not be made");
  return 0;
}

// The input: a byte choosing the variant and whether the rest is taken as it is or fitted to the
// variant's size, then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const uint8_t options = in.Byte();
  const SaveVariant variant = (options & 1) ? SaveVariant::Slot : SaveVariant::Plain;
  std::vector<uint8_t> file(in.Rest().begin(), in.Rest().end());
  if (options & 2)
    file.resize(variant == SaveVariant::Slot ? odnkit::save::kSlotBytes : odnkit::save::kPlainBytes, 0);
  fuzz::WriteGameFile("data/save99.odn", file);
  const std::optional<std::vector<uint8_t>> read = ReadSaveFileWhole("data\\save99.odn", variant);
  fuzz::Check(!read || *read == file, "the file was read other than it is");
  const std::optional<SavedGame> game = DecodeSaveGame(file, variant);
  if (!game) return 0;
  fuzz::Check(std::memchr(game->title.data(), 0, game->title.size()) != nullptr, "an unterminated title");
  fuzz::Check(game->jpegClips[95] == 0, "an unterminated movie name");
  fuzz::Check(game->mode >= 0 && game->mode <= 255 && game->mode != 5, "a mode outside a byte");
  const auto& o = game->objParts;
  fuzz::Check(o[7] == 0 || (o[4] >= 1 && o[4] <= 800 && o[5] >= 1 && o[5] <= 600), "object parts of no screen size");
  return 0;
}
