// The statement parser over arbitrary script text, with the main interpreter's minus sign and without it
// (the skip interpreter's reading): every statement it finds is terminated within its parsed form, and
// the cursor moves forward inside the bank until it ends.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/script/interpreter.h"
#include "engine/script/script_bank.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A bank of exactly the input's bytes, so that a read one past its end is seen.
  std::vector<uint8_t> text(data, data + size);
  gScriptBankBase = text.data();
  gScriptBankEnd = text.data() + text.size();
  for (const StatementSigns signs : {StatementSigns::Minus, StatementSigns::None}) {
    gScriptCursor = gScriptBankBase;
    ScriptCommand command;
    for (;;) {
      const uint8_t* before = gScriptCursor;
      command = ScriptCommand{};
      const bool parsed = ParseScriptStatement(command, signs);
      fuzz::Check(gScriptCursor >= gScriptBankBase && gScriptCursor <= gScriptBankEnd, "the cursor left the bank");
      if (!parsed) {
        fuzz::Check(gScriptCursor == gScriptBankEnd, "a statement cut by the end left the cursor before it");
        break;
      }
      fuzz::Check(gScriptCursor > before && *gScriptCursor == ';', "a statement did not end on its ';'");
      const size_t nameBytes = strnlen(command.name.data(), command.name.size());
      fuzz::Check(nameBytes < command.name.size(), "a name without its terminator");
      fuzz::Check(command.Name().size() <= ScriptCommand::kNameLimit, "a name longer than its limit");
      for (const auto& s : command.s)
        fuzz::Check(strnlen(s.data(), s.size()) < s.size(), "a string without its terminator");
    }
  }
  gScriptBankBase = gScriptBankEnd = gScriptCursor = nullptr;
  return 0;
}
