// Whole-engine tests that play a small game made with odnkit: the engine state such a run touches, put
// back as before a run, and the writing of the game's System.ini and script banks.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/app/reset.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/script/background_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/script_bank_writer.h"
#include "tools/odnkit/system_ini_writer.h"

// The reset for a run, and no test commands left from an earlier test.
inline void ResetForGameRun() {
  ResetEngineForRun();
  ClearTestCommands();
}

// The test command Quit: the script ends the run with it.
inline void AddQuitCommand() {
  SetTestCommand("Quit", [](const ScriptCommand&) {
    gQuitRequested = 1;
    return int(CommandResultYield);
  });
}

// System.ini of the title "Pim0738", and the script source as both banks.
inline void WriteIniAndScriptBanks(const std::filesystem::path& folder, const std::string& source) {
  odnkit::SystemIniContent ini;
  ini.title = "Pim0738";
  ASSERT_TRUE(odnkit::WriteSystemIni(folder / "System.ini", ini));
  const std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank(source);
  ASSERT_TRUE(bank);
  ASSERT_TRUE(odnkit::WriteFileBytes(folder / "data02.odn", *bank));
  ASSERT_TRUE(odnkit::WriteFileBytes(folder / "data03.odn", *bank));
}

// A fresh game folder of its own for each test, the headless backend, and clean engine state.
class GameRunTest : public ::testing::Test {
 protected:
  explicit GameRunTest(const std::string& name)
      : folder_(std::filesystem::temp_directory_path() / ("pim-" + name + "-" + std::to_string(::getpid()))) {}
  void SetUp() override {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    h_ = &platform::InstallHeadless();
    platform::SetGameFolder(folder_);
    ResetForGameRun();
  }
  void TearDown() override {
    h_->SetIdleHook(nullptr);
    ResetForGameRun();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::filesystem::path folder_;
  platform::HeadlessBackend* h_ = nullptr;
};
