// The main interpreter over a generated bank of 100,000 statements of the kinds the game's scripts are
// made of: variable commands, branch tests with their markers, strings with two-byte text, and names
// that match no command. Reports statements per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "tools/odnkit/script_bank_writer.h"

namespace {

constexpr int kStatements = 100'000;

// Groups of ten statements that run straight through: each test is true and goes on after its first
// marker; its false case is empty.
std::string GeneratedScript() {
  std::string text;
  for (int i = 0; i < kStatements / 10; ++i) {
    const std::string k = std::to_string(i % 90 + 1);
    text += "%SetFlag(" + k + ");\n";
    text += "%SetCount(" + k + "," + std::to_string(i % 250) + ");\n";
    text += "%AddCount(" + k + ",3);\n";
    text += "%GetFlag(" + k + ");\n#\n";
    text += "  %SetLCount(1,123456789);\n";
    text += "  %SubLCount(2,1,1,2);\n";
    // "第一話 ..." in Shift-JIS
    text += "  %SetTitle(\"\x91\xE6\x88\xEA\x98\x62 chapter " + k + "\");\n";
    text += "  %SetMessage(\"\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\",0,1);\n";  // no command yet: yields
    text += "  %SetScriptPosX(" + k + ");\n#\n";
    text += "%GetCount(" + k + ",0);\n#\n";
  }
  return text;
}

void InstallGeneratedBank() {
  static const std::vector<uint8_t> bank = *odnkit::BuildScriptBank(std::vector<std::string>{GeneratedScript()});
  InstallScriptBank(ScriptBankSystem, bank);
  SelectScriptBank(ScriptBankSystem);
  gGameMode = GameModeText;
}

void BM_RunScriptCommand(benchmark::State& state) {
  InstallGeneratedBank();
  int64_t statements = 0;
  for (auto _ : state) {
    JumpToScript(0);
    gStatementCount = 0;
    while (true) {
      // A tick's budget is far below a whole bank; the bench gives each statement its own.
      ResetStatementBudget();
      const int32_t before = gStatementCount;
      RunScriptCommand();
      if (gStatementCount == before) break;
    }
    statements += gStatementCount;
  }
  state.counters["statements/s"] = benchmark::Counter(double(statements), benchmark::Counter::kIsRate);
  state.counters["statements"] = double(gStatementCount);
}
BENCHMARK(BM_RunScriptCommand)->Unit(benchmark::kMillisecond);

// The parser alone, over the same statements.
void BM_ParseScriptStatement(benchmark::State& state) {
  InstallGeneratedBank();
  int64_t statements = 0;
  for (auto _ : state) {
    JumpToScript(0);
    ScriptCommand command;
    while (ParseScriptStatement(command)) {
      benchmark::DoNotOptimize(command);
      ++statements;
    }
  }
  state.counters["statements/s"] = benchmark::Counter(double(statements), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseScriptStatement)->Unit(benchmark::kMillisecond);

}  // namespace
