// Test support: a headless machine with a game folder of the test's own (with its "data" folder), clean
// globals and 800 x 600 work images; at the end the globals are put back and the folder removed.
// Tests only.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/app/reset.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/system_ini.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace engine_fixture {

// The headless machine with every module as when the process starts.
inline platform::HeadlessBackend& StartHeadlessEngine() {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  gCheckReusedFrames = true;
  ResetEngineForRun();
  return h;
}

// The same with `folder` as the game folder, chosen before the reset as a run chooses it.
inline platform::HeadlessBackend& StartHeadlessEngine(const std::filesystem::path& folder) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  gCheckReusedFrames = true;
  platform::SetGameFolder(folder);
  ResetEngineForRun();
  return h;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("pim-" + std::string(test->test_suite_name()) + "-" + std::to_string(::getpid()) + "-" + test->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "data");
    h_ = &StartHeadlessEngine(folder_);
    gScreenWidth = 800;
    gScreenHeight = 600;
    ASSERT_TRUE(InitFrameBuffers(1));
  }
  void TearDown() override {
    ResetEngineForRun();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::filesystem::path folder_;
  platform::HeadlessBackend* h_ = nullptr;
};

}  // namespace engine_fixture
