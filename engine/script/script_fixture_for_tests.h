// Test support for the script modules: banks from text, clean globals, and a stub command that logs
// which statement ran. Tests only.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/layers.h"
#include "engine/app/reset.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/script_control.h"
#include "engine/script/variables.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "tools/odnkit/script_bank_writer.h"

// Compiles kit source text ("@script N" sections) into bank `id`.
inline void InstallBankSource(ScriptBankId id, std::string_view source) {
  std::string error;
  const std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank(source, &error);
  ASSERT_TRUE(bank) << error;
  ASSERT_TRUE(InstallScriptBank(id, *bank));
}

// Raw Shift-JIS script texts, unchecked by the kit: for statements the kit would refuse.
inline void InstallBankTexts(ScriptBankId id, const std::vector<std::string>& texts) {
  const std::optional<std::vector<uint8_t>> bank = odnkit::BuildScriptBank(texts);
  ASSERT_TRUE(bank);
  ASSERT_TRUE(InstallScriptBank(id, *bank));
}

// The text from the cursor to the bank's end.
inline std::string TextAtCursor() {
  return std::string(reinterpret_cast<const char*>(gScriptCursor), size_t(gScriptBankEnd - gScriptCursor));
}

// Runs one statement given as text as if it stood at the cursor, which it leaves where it is: the text
// is parsed on its own and the command called directly. Returns the command's result.
inline int RunStatementText(const std::string& statement) {
  const uint8_t* cursor = gScriptCursor;
  const uint8_t* end = gScriptBankEnd;
  gScriptCursor = reinterpret_cast<const uint8_t*>(statement.data());
  gScriptBankEnd = gScriptCursor + statement.size();
  ScriptCommand c;
  const bool parsed = ParseScriptStatement(c);
  gScriptCursor = cursor;
  gScriptBankEnd = end;
  EXPECT_TRUE(parsed) << statement;
  const CommandHandler run = FindScriptCommand(c.Name());
  EXPECT_NE(run, nullptr) << statement;
  return run ? run(c) : -1;
}

// The reset for a run with no test commands, and the script ready to run. Script tests install no
// backend of their own; the reset needs one, so a headless one is installed when there is none.
inline void ResetScriptTestState() {
  if (!platform::HasBackend()) platform::InstallHeadless();
  ResetEngineForRun();
  ClearTestCommands();
  gScriptReady = 1;
}

// The stub command Mark(n) logs n and continues, so a test sees which statements ran and in which order.
class MarkLog {
 public:
  MarkLog() {
    SetTestCommand("Mark", [this](const ScriptCommand& c) {
      marks.push_back(c.n[0]);
      return int(CommandResultContinue);
    });
  }
  std::vector<int> marks;
};

// Runs statements until `count` have run or the bank's end stops the script.
inline void RunStatements(int count) {
  for (int i = 0; i < count && gScriptCursor != gScriptBankEnd; ++i) RunScriptCommand();
}
